#!/usr/bin/env bash
# The include checker on a scratch tree of its own: the tree as laid out
# passes, and each include planted below must be refused with the planted
# file and line named, or (the last rows) still passes.
# Usage: include_graph_checker_test.sh CHECKER
set -euo pipefail
checker=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

plant() { mkdir -p "$(dirname "$1")" && printf '%s\n' "${@:2}" >>"$1"; }

lay_out_tree() {
  rm -rf "$scratch/tree" && mkdir -p "$scratch/tree" && cd "$scratch/tree"
  plant graph.txt 'src/platform:' 'src/serial: src/platform' 'src/cli: src/platform src/serial' \
    'src/shell: src/platform src/serial' 'tools/sim: src/platform' \
    'tests/serial: src/platform src/serial tests/support tools/sim' \
    'tests/shell: src/platform src/serial src/shell tests/support tools/sim' \
    'tests/support: src/platform src/serial src/shell tools/sim' \
    'carried: tests/support' 'qt-free: src/platform src/serial src/cli tools/sim' \
    'system-free: src/serial src/cli'
  plant src/platform/text.h '#pragma once'
  plant src/platform/windows_api.h '#pragma once' '#include <windows.h>'
  plant src/platform/text_posix.cpp '#include "platform/text.h"' '#include <unistd.h>'
  plant src/serial/delay.h '#pragma once' '#include "platform/text.h"'
  plant src/serial/delay.cpp '#include "serial/delay.h"'
  plant src/cli/exit_status.h '#pragma once'
  plant src/shell/tform1_qt.h '#pragma once' '#include <QWidget>'
  plant tools/sim/module_sim.h '#pragma once' '#include "platform/text.h"'
  plant tests/support/helper.h '#pragma once' '#include "platform/text.h"'
  plant tests/support/window.h '#pragma once' '#include "support/helper.h"' '#include "shell/tform1_qt.h"'
  plant tests/serial/delay_test.cpp '#include "serial/delay.h"' '#include "sim/module_sim.h"' \
    '#include "support/helper.h"'
  plant tests/shell/window_qtest.cpp '#include "support/window.h"' '#include "window_qtest.moc"'
}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

lay_out_tree
"$checker" "$scratch/tree" "$scratch/tree/graph.txt" >/dev/null 2>"$scratch/err" ||
  fail "the tree as laid out is refused: $(cat "$scratch/err")"

# file | include planted on its last line | what the checker must say, or "passes"
cases=(
  'src/serial/delay.cpp|#include "../cli/exit_status.h"|src/serial/delay.cpp:2: #include "../cli/exit_status.h": climbs out'
  'src/serial/delay.cpp|#include "serial/../cli/exit_status.h"|src/serial/delay.cpp:2: #include "serial/../cli/exit_status.h": climbs out'
  'src/serial/delay.cpp|#include "../serial/delay.h"|src/serial/delay.cpp:2: #include "../serial/delay.h": climbs out'
  'src/serial/delay.cpp|#include "cli/exit_status.h"|src/serial/delay.cpp:2: #include of src/cli/exit_status.h: src/serial may not include src/cli'
  'src/serial/delay.h|#include "shell/tform1_qt.h"|src/serial/delay.h:3: #include of src/shell/tform1_qt.h: src/serial may not include src/shell'
  'tools/sim/module_sim.h|#include "serial/delay.h"|tools/sim/module_sim.h:3: #include of src/serial/delay.h: tools/sim may not include src/serial'
  'src/serial/delay.cpp|#include "serial/gone.h"|src/serial/delay.cpp:2: #include "serial/gone.h": names no file of the tree'
  'src/serial/delay.cpp|#include <QString>|src/serial/delay.cpp:2: #include <QString>: a Qt header'
  'src/extra/more.cpp|#include "platform/text.h"|src/extra/more.cpp: its folder is not in'
  'tests/serial/delay_test.cpp|#include "shell/tform1_qt.h"|tests/serial/delay_test.cpp:4: #include of src/shell/tform1_qt.h: tests/serial may not include src/shell'
  'tests/serial/delay_test.cpp|#include "support/window.h"|tests/serial/delay_test.cpp:4 includes tests/support/window.h, tests/support/window.h:3: #include of src/shell/tform1_qt.h: tests/serial may not include src/shell'
  'tests/support/helper.h|#include "cli/exit_status.h"|tests/support/helper.h:3: #include of src/cli/exit_status.h: tests/support may not include src/cli'
  'tests/serial/delay_test.cpp|#include "../../src/serial/delay.h"|tests/serial/delay_test.cpp:4: #include "../../src/serial/delay.h": climbs out'
  'src/cli/watch/loop.cpp|#include "shell/tform1_qt.h"|src/cli/watch/loop.cpp:1: #include of src/shell/tform1_qt.h: src/cli may not include src/shell'
  'src/cli/watch/loop.cpp|#include <QString>|src/cli/watch/loop.cpp:1: #include <QString>: a Qt header'
  'src/cli/watch/loop.cpp|#include <unistd.h>|src/cli/watch/loop.cpp:1: #include <unistd.h>: a system header above'
  'src/serial/delay.cpp|#include <sys/ioctl.h>|src/serial/delay.cpp:2: #include <sys/ioctl.h>: a system header above'
  'src/cli/watch/loop.cpp|#include <windows.h>|src/cli/watch/loop.cpp:1: #include <windows.h>: a system header above'
  'src/cli/watch/loop.cpp|#include "platform/windows_api.h"|src/cli/watch/loop.cpp:1: #include "platform/windows_api.h": a Windows layer'
  'src/cli/watch/loop_posix.cpp|#include "platform/text.h"|src/cli/watch/loop_posix.cpp: a file of one system above'
  'src/platform/text.cpp|#include <fcntl.h>|passes'
  'tests/serial/delay_test.cpp|#include <unistd.h>|passes'
  'src/cli/watch/loop.cpp|#include <system_error>|passes'
  'src/serial/delay.cpp|#include "delay.h"|passes'
  'src/cli/watch/loop.cpp|#include "cli/exit_status.h"|passes'
  'src/cli/watch/loop.cpp|#include "serial/delay.h"|passes'
  'src/serial/delay.cpp|#include "./delay.h"|passes'
  'tests/serial/delay_test.cpp|#include "serial/delay.h"|passes'
)
for row in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$row"
  lay_out_tree
  plant "$file" "$include"
  status=0
  "$checker" "$scratch/tree" "$scratch/tree/graph.txt" >/dev/null 2>"$scratch/err" || status=$?
  if [[ $expected == passes ]]; then
    ((status == 0)) || fail "$include in $file is refused: $(cat "$scratch/err")"
  elif ((status != 1)); then
    fail "$include in $file: exit status $status, not 1 (said: $(cat "$scratch/err"))"
  elif ! grep -qF -- "$expected" "$scratch/err"; then
    fail "$include in $file: the checker did not say '$expected' but: $(cat "$scratch/err")"
  fi
done

if ((failures)); then
  echo "$failures of ${#cases[@]} planted includes judged wrongly" >&2
  exit 1
fi
echo "the include checker judged all ${#cases[@]} planted includes as it should"

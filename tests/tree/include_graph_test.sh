#!/usr/bin/env bash
# Reads every #include in src/, tools/ and fuzz/ and fails on one the folder
# graph does not allow: a folder including one above it or one it has no need
# of, an include that resolves to no file of the tree, a file in a folder the
# graph does not know, or a Qt header in a file that has to build without Qt.
# Usage: include_graph_test.sh SOURCE_DIR [GRAPH_FILE]
set -euo pipefail
root=$1
graph=${2:-$root/tests/tree/folder_graph.txt}
cd "$root"

declare -A allowed
qt_free=" "
while read -r key rest; do
  case $key in
    ''|'#'*) ;;
    qt-free:) qt_free=" $rest " ;;
    *:) allowed[${key%:}]=" ${key%:} $rest " ;;
    *) echo "$graph: cannot read the line '$key $rest'" >&2; exit 2 ;;
  esac
done <"$graph"

# The folder of the graph a path lies in: the longest key that is a prefix.
folder_of() {
  local best="" key
  for key in "${!allowed[@]}"; do
    if [[ $1 == "$key"/* && ${#key} -gt ${#best} ]]; then best=$key; fi
  done
  echo "$best"
}

include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]+)[">]'
qt_pattern='^Q[A-Za-z]*(/|$)'
faults=0
fault() { echo "$1" >&2; faults=$((faults + 1)); }

while IFS= read -r file; do
  from=$(folder_of "$file")
  if [[ -z $from ]]; then
    fault "$file: its folder is not in $graph"
    continue
  fi
  qt_checked=0
  [[ $qt_free == *" $from "* && $(basename "$file") != *_qt.* ]] && qt_checked=1
  line_number=0
  while IFS= read -r line; do
    line_number=$((line_number + 1))
    [[ $line =~ $include_pattern ]] || continue
    kind=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]}
    close='"'; [[ $kind == "<" ]] && close=">"
    where="$file:$line_number: #include $kind$name$close"
    if [[ $kind == '<' ]]; then
      if [[ $qt_checked == 1 && $name =~ $qt_pattern ]]; then
        fault "$where: a Qt header in a file that builds without Qt (name it *_qt.*)"
      fi
      continue
    fi
    # Resolved as the compiler does: beside the file first, then src/, tools/.
    target=""
    for candidate in "$(dirname "$file")/$name" "src/$name" "tools/$name"; do
      if [[ -f $candidate ]]; then target=$candidate; break; fi
    done
    if [[ -z $target ]]; then
      fault "$where: names no file of the tree"
      continue
    fi
    to=$(folder_of "$target")
    if [[ ${allowed[$from]} != *" $to "* ]]; then
      fault "$where: $from may not include $to"
    fi
  done <"$file"
done < <(find src tools fuzz -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if ((faults)); then
  echo "$faults include(s) against the folder graph in $graph" >&2
  exit 1
fi
echo "every include in src/, tools/ and fuzz/ keeps to $graph"

#!/usr/bin/env bash
# Start-up and peak memory of qvlk-setup next to the bare dialog, on the
# current X display (no window manager), with the simulator serving port 1.
# Both moments are taken from outside by qvlk-map-watch: the map of the window
# and its first painted frame. After one warm-up run of each, the two programs
# run in pairs, the first of a pair alternating, so that a drift of the
# machine's load touches both sides of a ratio alike. Then each runs once
# under callgrind, which counts the instructions up to its first frame: a
# count the load does not change. Prints a Markdown table of medians and of
# the pair-by-pair ratios with their spread, the Chinese fonts the machine
# has, the load, and a verdict on each target. Above the load limit the times
# get no verdict: other programs' work is in them.
# usage: startup.sh BUILD_DIR [pairs]
# Environment: QVLK_BENCH_MAX_LOAD, the highest 1-minute load average at which
# the times get a verdict (half the cores).
set -euo pipefail
build=$1 pairs=${2:-21}
watch=$build/tools/bench/qvlk-map-watch
tool=$build/qvlk-setup bare=$build/tools/bench/qvlk-bare-dialog
max_load=${QVLK_BENCH_MAX_LOAD:-$(($(nproc) / 2))}
work=$(mktemp -d)
pathfile=$work/port samples=$work/samples loads=$work/loads
"$build/qvlk-sim" >"$pathfile" & sim=$!
trap 'kill $sim 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [[ -s $pathfile ]] && break; sleep 0.1; done
export QVLK_COM1=$(head -1 "$pathfile")
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

load1() { cut -d' ' -f1 /proc/loadavg; }

# One run: "mapped painted peak_kb". 1 s after the first frame the program has
# settled, its deferred work included.
run() { "$watch" 1000 "$1" | sed 's/[a-z_]*=//g'; }

# Instructions up to the program's first frame handed to the X server: the
# profile callgrind writes just before the first backing-store flush.
instructions() {
  local out=$work/callgrind.$2
  valgrind --tool=callgrind --dump-before='QBackingStore::flush*' --callgrind-out-file="$out.%p" "$1" \
    >/dev/null 2>&1 &
  local vg=$!
  for _ in $(seq 600); do
    compgen -G "$out.*.1" >/dev/null && break
    sleep 0.2
  done
  kill $vg 2>/dev/null
  wait $vg 2>/dev/null || true
  local dump
  dump=$(compgen -G "$out.*.1" | head -1) || { echo 0; return; }
  awk '/^summary:/ {print $2}' "$dump"
}

load1 >>"$loads"
run "$tool" >/dev/null
run "$bare" >/dev/null
for i in $(seq "$pairs"); do
  if ((i % 2)); then
    t=$(run "$tool") b=$(run "$bare")
  else
    b=$(run "$bare") t=$(run "$tool")
  fi
  echo "$t $b" >>"$samples"
  load1 >>"$loads"
done
tool_ir=$(instructions "$tool" tool) bare_ir=$(instructions "$bare" bare)
load1 >>"$loads"

# The Chinese fonts fontconfig offers: each file with the first of its
# families in sorted order.
fonts=$(fc-list :lang=zh file family | sed 's/,[^:]*$//' | sort -t: -k2 | awk -F': ' '
  { n = split($1, p, "/"); f = p[n]; split($2, fam, ","); if (!(f in seen)) { seen[f] = 1; out = out sep f " (" fam[1] ")"; sep = ", " } }
  END { print out }')

python3 - "$samples" "$pairs" "$loads" "$max_load" "$tool_ir" "$bare_ir" "${fonts:-none}" <<'PY'
import statistics, sys
rows = [list(map(float, line.split())) for line in open(sys.argv[1])]
pairs = int(sys.argv[2])
loads = [float(x) for x in open(sys.argv[3])]
max_load = float(sys.argv[4])
tool_ir, bare_ir = int(sys.argv[5]), int(sys.argv[6])
fonts = sys.argv[7]
targets = {"painted": 1.15, "memory": 1.15, "instructions": 1.2}

def quartiles(xs):
    q = statistics.quantiles(xs, n=4, method="inclusive")
    return q[0], q[2]

print("| Moment | qvlk-setup | bare dialog | ratio, median of pairs | ratio quartiles | ratio range |")
print("|---|---:|---:|---:|---:|---:|")
medians = {}
for key, name, col, unit, scale in (("mapped", "window mapped", 0, "ms", 1),
                                     ("painted", "first frame painted", 1, "ms", 1),
                                     ("memory", "peak memory (VmHWM)", 2, "MiB", 1024)):
    tool = [r[col] for r in rows]
    bare = [r[col + 3] for r in rows]
    ratios = [t / b for t, b in zip(tool, bare)]
    lo, hi = quartiles(ratios)
    medians[key] = statistics.median(ratios)
    print(f"| {name} | {statistics.median(tool) / scale:.1f} {unit} | {statistics.median(bare) / scale:.1f} {unit} | "
          f"{medians[key]:.2f} | {lo:.2f} to {hi:.2f} | {min(ratios):.2f} to {max(ratios):.2f} |")
if tool_ir and bare_ir:
    medians["instructions"] = tool_ir / bare_ir
    print(f"| instructions to the first frame | {tool_ir / 1e6:.1f} M | {bare_ir / 1e6:.1f} M | "
          f"{medians['instructions']:.2f} | - | - |")
print()
print(f"{pairs} pairs after one warm-up run of each program, the first of a pair alternating; each ratio is "
      "qvlk-setup over the bare dialog of the same pair, the table gives their median, quartiles and range. "
      "Mapped is the X server's map of the window; painted is its first damage, when the server holds the "
      "program's first frame (both timed from the fork, under Xvfb without a window manager, the pointer "
      "parked in a corner). Peak memory is VmHWM 1 s after that frame, the windows built after it included. "
      "Instructions are callgrind's count from the start of each program to its first backing-store flush, "
      "one run each after the pairs; they do not depend on the load.")
print()
print("Painted ratios pair by pair: " + ", ".join(f"{t[1] / t[4]:.2f}" for t in rows) + ".")
print()
print(f"Chinese fonts on this machine (fontconfig, lang zh): {fonts}.")
print()
peak = max(loads)
print(f"1-minute load average: {loads[0]:.2f} before the pairs, at most {peak:.2f} during them, "
      f"{loads[-1]:.2f} at the end; the times get a verdict up to {max_load:g} (QVLK_BENCH_MAX_LOAD).")
print()

def verdict(key, label):
    if key not in medians:
        return f"{label}: not measured"
    ok = "met" if medians[key] <= targets[key] else "NOT met"
    return f"{label} {medians[key]:.2f}, target at most {targets[key]:.2f}: {ok}"

lines = [verdict("instructions", "instructions"), verdict("memory", "peak memory")]
if peak <= max_load:
    lines.append(verdict("painted", "painted frame"))
else:
    lines.append(f"painted frame: no verdict, the load average reached {peak:.2f}, above {max_load:g}, "
                 "so other programs' work is in the times")
print("Verdict: " + "; ".join(lines) + ".")
PY

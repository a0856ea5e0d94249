#!/usr/bin/env bash
# Runs the transcripts of the README, docs/ and the manual pages against the
# simulator and compares what the programs print with what the page shows.
#
# A transcript is a ```console block in Markdown, or a .nf block whose first
# line starts with "$ " in a manual page. Each is marked on the line right
# before it: "<!-- example: SETUP -->" (roff: '.\" example: SETUP') runs it,
# "<!-- not run: REASON -->" (roff: '.\" not run: REASON') says why it is not
# run; a transcript with neither fails the test. SETUP holds clauses split by
# ";", run before the transcript:
#   sim PATH [OPTIONS]    a qvlk-sim whose --link is PATH
#   run COMMAND           a command whose output is not shown (must succeed)
#   after N ACTION        once the transcript's first command has printed N
#                         lines: "sim PATH [OPTIONS]", "unplug PATH" and
#                         "plug PATH" (the simulator's SIGUSR1 and SIGUSR2),
#                         or "stop" (Ctrl-C to that command)
# In a transcript, "$ COMMAND" lines are run in turn (bash, in a scratch
# folder holding build/ as a link to the build tree); the lines up to the next
# one are what it prints, standard output and error together. "$ qvlk-sim
# ... &" starts a simulator whose printed path must be shown on the next line;
# later commands get the real path in its place. /tmp/ stands for a scratch
# folder of each transcript. Compared loosely: the names of pseudo-terminals,
# times, durations, record ids and process ids; "…" stands for any text (the
# values of a list) and a "^C" that starts a line is the terminal's echo.
# Usage: doc_examples_test.sh BUILD_DIR FILE...
set -uo pipefail
set -m # background commands take Ctrl-C as they do in a terminal
build=$(cd "$1" && pwd)
shift
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/bin"
for program in qvlk qvlk-sim; do
  [[ -x $build/$program ]] || { echo "FAIL: $build/$program is not built"; exit 1; }
  ln -s "$build/$program" "$work/bin/$program"
done
export PATH=$work/bin:$PATH LC_ALL=C.UTF-8
unset QVLK_COM1

status=0
fail() { echo "FAIL: $*"; status=1; }

# ---------------------------------------------------------------- extraction
count=0
# new_example WHERE MARKER: a folder for the transcript's lines, or none to skip.
new_example() {
  count=$((count + 1))
  ex=$work/examples/$count
  mkdir -p "$ex"
  printf '%s\n' "$1" >"$ex/where"
  printf '%s\n' "$2" >"$ex/setup"
  : >"$ex/transcript"
}

roff_text() { # the characters a roff line shows in a .nf block
  sed -e 's/\\-/-/g' -e 's/\\(aq/'"'"'/g' -e 's/\\(dq/"/g' -e 's/\\&//g' -e 's/\\e/\\/g'
}

extract_markdown() {
  local file=$1 n=0 line marker="" block=false skip=false
  while IFS= read -r line || [[ -n $line ]]; do
    n=$((n + 1))
    if $block; then
      if [[ $line == '```' ]]; then
        block=false
      elif ! $skip; then
        printf '%s\n' "$line" >>"$ex/transcript"
      fi
      continue
    fi
    if [[ $line =~ ^\<!--\ example:(.*)--\>$ ]]; then
      marker="run:${BASH_REMATCH[1]}"
    elif [[ $line =~ ^\<!--\ not\ run:\ .+--\>$ ]]; then
      marker=skip
    elif [[ $line == '```console' ]]; then
      block=true
      skip=true
      case $marker in
      "") fail "$file:$n: a transcript without <!-- example: --> or <!-- not run: REASON --> before it" ;;
      skip) ;;
      *) skip=false; new_example "$file:$n" "${marker#run:}" ;;
      esac
      marker=""
    else
      marker=""
    fi
  done <"$file"
}

extract_roff() {
  local file=$1 n=0 line marker="" block=false first=false skip=false where=""
  while IFS= read -r line || [[ -n $line ]]; do
    n=$((n + 1))
    if $block; then
      if [[ $line == .fi ]]; then
        block=false
        marker=""
        continue
      fi
      line=$(roff_text <<<"$line")
      if $first; then
        first=false
        [[ $line == '$ '* ]] || { skip=true; continue; } # not a transcript
        case $marker in
        "") fail "$where: a transcript without '.\\\" example:' or '.\\\" not run: REASON' before it"; skip=true ;;
        skip) skip=true ;;
        *) skip=false; new_example "$where" "${marker#run:}" ;;
        esac
      fi
      $skip || printf '%s\n' "$line" >>"$ex/transcript"
      continue
    fi
    if [[ $line =~ ^\.\\\"\ example:(.*)$ ]]; then
      marker="run:${BASH_REMATCH[1]}"
    elif [[ $line =~ ^\.\\\"\ not\ run:\ .+$ ]]; then
      marker=skip
    elif [[ $line == .nf ]]; then
      block=true
      first=true
      where="$file:$n"
    else
      marker=""
    fi
  done <"$file"
}

for file in "$@"; do
  [[ -f $file ]] || { fail "$file is not there"; continue; }
  case $file in
  *.md) extract_markdown "$file" ;;
  *) extract_roff "$file" ;;
  esac
done

# ---------------------------------------------------------------- running
# The text as it is compared: what differs from run to run made alike.
normal() {
  sed -E -e 's|/dev/pts/[0-9]+|/dev/pts/N|g' \
    -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+Z/TIME/g' \
    -e 's/"duration_ms":[0-9]+/"duration_ms":N/g' \
    -e 's/"id":"[^"]*"/"id":"ID"/g' \
    -e 's/process [0-9]+/process PID/g'
}

# The transcript's names in a command made the run's: /tmp/ and the ptys.
# The ptys in one pass, left to right: the page's /dev/pts/1 may be the run's
# /dev/pts/4 while the page's /dev/pts/4 is another, so a name replaced is
# never looked at again.
declare -A pty
real() {
  local rest=${1//\/tmp\//$tmp/} out="" found
  while [[ $rest =~ /dev/pts/[0-9]+ ]]; do
    found=${BASH_REMATCH[0]}
    out+=${rest%%"$found"*}${pty[$found]:-$found}
    rest=${rest#*"$found"}
  done
  printf '%s' "$out$rest"
}

declare -A sim_of # link path -> simulator's pid
shown_sims=()     # the pids of a transcript's "$ qvlk-sim ... &"
start_sim() {      # PATH [OPTIONS]: a simulator behind the link PATH
  local path
  path=$(real "$1")
  shift
  mkdir -p "$(dirname "$path")"
  qvlk-sim --link "$path" "$@" >/dev/null &
  pids+=($!)
  sim_of[$path]=$!
  wait_for -L "$path" || { fail "$where: qvlk-sim --link $path $* made no link"; return 1; }
}

wait_for() { # TEST PATH: up to 10 s for it to hold
  local i
  for ((i = 0; i < 200; i++)); do
    test "$1" "$2" && return 0
    sleep 0.05
  done
  return 1
}

# Compares the output of a command with the lines shown after it.
compare() { # COMMAND EXPECTED-FILE ACTUAL-FILE
  local want got
  want=$(sed 's/^\^C//' "$2" | normal)
  got=$(sed -e "s|$tmp/|/tmp/|g" -e "s|$cwd/||g" "$3" | normal)
  local wanted=() gotten=()
  [[ -n $want ]] && mapfile -t wanted <<<"$want"
  [[ -n $got ]] && mapfile -t gotten <<<"$got"
  local ok=1 i pattern
  ((${#wanted[@]} == ${#gotten[@]})) || ok=0
  for ((i = 0; ok && i < ${#wanted[@]}; i++)); do
    pattern=$(sed -e 's/[][\.*^$+?(){}|/]/\\&/g' -e 's/…/.*/g' <<<"${wanted[i]}")
    [[ ${gotten[i]} =~ ^$pattern$ ]] || ok=0
  done
  ((ok)) || fail "$where: \$ $1"$'\n'"--- the page shows:"$'\n'"$want"$'\n'"--- the program printed:"$'\n'"$got"
}

lines_in() { # FILE: how many lines it holds, 0 when it is not there yet
  local n
  n=$(wc -l <"$1" 2>/dev/null)
  echo "${n:-0}"
}

# Runs the first command in the background and the after clauses beside it.
run_with_events() { # COMMAND OUTPUT-FILE
  : >"$2"
  bash -c "exec $(real "$1")" >"$2" 2>&1 </dev/null &
  local pid=$! event lines action rest
  pids+=("$pid")
  for event in "${events[@]}"; do
    lines=${event%% *}
    action=${event#* }
    local i
    for ((i = 0; i < 1200; i++)); do
      (($(lines_in "$2") >= lines)) && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    (($(lines_in "$2") >= lines)) || { fail "$where: '$1' printed no line $lines for 'after $event'"; break; }
    read -r action rest <<<"$action"
    case $action in
    sim) eval "start_sim $rest" ;;
    unplug)
      kill -USR1 "${sim_of[$(real "$rest")]}"
      wait_for '!' "$(real "$rest")" 2>/dev/null || sleep 0.5
      ;;
    plug)
      kill -USR2 "${sim_of[$(real "$rest")]}"
      wait_for -L "$(real "$rest")"
      ;;
    stop) kill -INT "$pid" ;;
    *) fail "$where: unknown clause 'after $event'" ;;
    esac
  done
  local i
  for ((i = 0; i < 1200; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && { fail "$where: '$1' did not end"; kill -KILL "$pid"; }
  wait "$pid"
}

run_example() { # FOLDER
  local ex=$1
  where=$(cat "$ex/where")
  tmp=$ex/tmp
  cwd=$ex/cwd
  mkdir -p "$tmp" "$cwd"
  ln -s "$build" "$cwd/build"
  cd "$cwd" || return
  pty=()
  events=()
  local clause setup
  setup=$(cat "$ex/setup")
  local IFS_saved=$IFS
  IFS=';' read -ra clauses <<<"$setup"
  IFS=$IFS_saved
  for clause in "${clauses[@]}"; do
    read -r word rest <<<"$clause"
    case $word in
    "") ;;
    sim) eval "start_sim $rest" || return ;;
    run) bash -c "$(real "$rest")" >"$ex/setup.log" 2>&1 ||
      { fail "$where: the setup '$rest' failed: $(cat "$ex/setup.log")"; return; } ;;
    after) events+=("$rest") ;;
    *) fail "$where: unknown clause '$clause'"; return ;;
    esac
  done

  # Commands and the lines shown after each.
  local commands=() n=-1 line
  while IFS= read -r line; do
    if [[ $line == '$ '* ]]; then
      n=$((n + 1))
      commands[n]=${line#\$ }
      : >"$ex/want.$n"
    elif ((n >= 0)); then
      printf '%s\n' "$line" >>"$ex/want.$n"
    fi
  done <"$ex/transcript"

  local previous=0 i command
  for ((i = 0; i <= n; i++)); do
    command=${commands[i]}
    if [[ $command =~ ^(build/)?qvlk-sim( .*)?\ \&$ ]]; then
      local shown
      shown=$(head -n 1 "$ex/want.$i")
      [[ $shown == /dev/pts/* ]] || { fail "$where: '\$ $command' shows no path after it"; return; }
      $(real "${command% &}") >"$ex/sim.$i" 2>&1 &
      pids+=($!)
      shown_sims+=($!)
      wait_for -s "$ex/sim.$i" || { fail "$where: '\$ $command' printed no path"; return; }
      sleep 0.05
      pty[$shown]=$(head -n 1 "$ex/sim.$i")
      continue
    fi
    if ((i == 0 && ${#events[@]} > 0)); then
      run_with_events "$command" "$ex/got.$i"
      previous=$?
    else
      timeout 60 bash -c "(exit $previous); $(real "$command")" >"$ex/got.$i" 2>&1 </dev/null
      previous=$?
    fi
    compare "$command" "$ex/want.$i" "$ex/got.$i"
  done
  # This transcript's simulators end with it: none is left holding a pty
  # while the next transcript runs.
  for pid in "${sim_of[@]}" "${shown_sims[@]}"; do kill "$pid" 2>/dev/null; done
  sim_of=()
  shown_sims=()
  cd "$work" || return
}

for ((e = 1; e <= count; e++)); do
  run_example "$work/examples/$e"
done
((status == 0)) && echo "$count transcripts run, all as shown"
exit $status

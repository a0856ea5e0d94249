#!/usr/bin/env bash
# Reads every #include in src/, tools/, fuzz/ and tests/ and fails on one the
# folder graph does not allow: a folder including one above it or one it has
# no need of, an include that climbs with "..", one that resolves to no file
# of the tree, a file in a folder the graph does not know, or a Qt header in a
# file that has to build without Qt. An include is judged by the file it
# resolves to, as the compiler finds it. What a file of a "carried" folder
# (tests/support) includes counts as included by each file that includes it.
# Usage: include_graph_test.sh SOURCE_DIR [GRAPH_FILE]
set -euo pipefail
root=$(cd "$1" && pwd)
graph=$(realpath "${2:-$root/tests/tree/folder_graph.txt}")
cd "$root"

declare -A allowed
qt_free=" " carried=" " system_free=" "
while read -r key rest; do
  case $key in
    '' | '#'*) ;;
    qt-free:) qt_free=" $rest " ;;
    carried:) carried=" $rest " ;;
    system-free:) system_free=" $rest " ;;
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
# The headers of the systems' own interfaces: POSIX and Linux, udev, Windows.
system_pattern='^((sys|netinet|arpa|linux)/.*|(unistd|fcntl|termios|poll|dirent|pwd|grp|glob|fnmatch|dlfcn|spawn|pthread|signal|errno|libudev|windows|winbase|winioctl|winreg|setupapi|cfgmgr32|shellapi|io|process|direct)\.h)$'
faults=0
fault() { echo "$1" >&2; faults=$((faults + 1)); }

# The file of the tree an include names, as a path from the root, or nothing:
# beside the including file first, then the folders the build puts on the
# include path in its order (tests/, first, only for the tests).
resolve() {
  local file=$1 name=$2 candidate path
  local -a bases=("$(dirname "$file")" src tools)
  [[ $file == tests/* ]] && bases=("$(dirname "$file")" tests src tools)
  for candidate in "${bases[@]}"; do
    [[ -f $candidate/$name ]] || continue
    path=$(realpath -m --relative-to="$root" "$candidate/$name")
    [[ $path == ../* ]] && continue
    echo "$path"
    return
  done
}

# First pass: each file's quoted includes, resolved, as "line target" pairs;
# the faults of a file on its own (folder, "..", no such file, Qt).
declare -A includes folder
mapfile -t tops < <(for top in src tools fuzz tests; do [[ -d $top ]] && echo "$top"; done)
mapfile -t files < <(find "${tops[@]}" -type f \
  \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.cxx' \) | sort)
for file in "${files[@]}"; do
  folder[$file]=$(folder_of "$file")
  if [[ -z ${folder[$file]} ]]; then
    fault "$file: its folder is not in $graph"
    continue
  fi
  qt_checked=0 system_checked=0
  [[ $qt_free == *" ${folder[$file]} "* && $(basename "$file") != *_qt.* ]] && qt_checked=1
  if [[ $system_free == *" ${folder[$file]} "* ]]; then
    system_checked=1
    [[ $(basename "$file") =~ _(posix|windows)\. ]] &&
      fault "$file: a file of one system above the system's layer (its calls belong in src/platform)"
  fi
  line_number=0 found=""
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
      if [[ $system_checked == 1 && $name =~ $system_pattern ]]; then
        fault "$where: a system header above the system's layer (its calls belong in src/platform)"
      fi
      continue
    fi
    # What moc makes for a file is in the build tree, not here.
    [[ $name == *.moc ]] && continue
    if [[ /$name/ == */../* || $name == /* ]]; then
      fault "$where: climbs out of its folder; name the file from src/, tools/ or tests/"
      continue
    fi
    target=$(resolve "$file" "$name")
    if [[ -z $target ]]; then
      fault "$where: names no file of the tree"
      continue
    fi
    if [[ $system_checked == 1 && $(basename "$target") =~ ^windows_ && $target == src/platform/* ]]; then
      fault "$where: a Windows layer of src/platform above the system's layer"
    fi
    found+="$line_number $target"$'\n'
  done <"$file"
  includes[$file]=$found
done

# Second pass: each include against the graph row of the file's folder, and
# through a carried file, its includes against the same row.
judge() {
  local from=$1 file=$2 via=$3 line_number target to
  while read -r line_number target; do
    [[ -n $target ]] || continue
    to=${folder[$target]:-$(folder_of "$target")}
    if [[ ${allowed[$from]} != *" $to "* ]]; then
      fault "$via$file:$line_number: #include of $target: $from may not include $to"
    elif [[ $carried == *" $to "* && $to != "$from" && $via != *"includes $target, "* ]]; then
      judge "$from" "$target" "$via$file:$line_number includes $target, "
    fi
  done <<<"${includes[$file]:-}"
}
for file in "${files[@]}"; do
  [[ -n ${folder[$file]} ]] && judge "${folder[$file]}" "$file" ""
done

if ((faults)); then
  echo "$faults include(s) against the folder graph in $graph" >&2
  exit 1
fi
echo "every include in src/, tools/, fuzz/ and tests/ keeps to $graph"

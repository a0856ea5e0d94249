#!/usr/bin/env bash
# Runs qvlk's bash completion through bash and holds what it offers against
# the program itself: the commands and options its --help lists, the values
# each list option accepts (from its own refusal of a bad one), and the
# serial devices `qvlk ports` finds.
# Usage: completion_test.sh QVLK COMPLETION_FILE
set -uo pipefail
qvlk=$1
source "$2" || { echo "the completion file does not load"; exit 1; }

status=0
fail() { echo "FAIL: $*"; status=1; }

# What the completion offers for a command line whose last word is being typed
# (an empty last word after a trailing space), one word a line, sorted.
offered() {
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    # bash splits at blanks and at "=" (COMP_WORDBREAKS).
    read -ra COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    [[ $line == *"=" ]] && COMP_WORDS+=("")
    COMP_WORDS[0]=$qvlk
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _qvlk
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}
words() { tr ' ,' '\n\n' | sed '/^$/d' | sort; }
expect() { # NAME EXPECTED ACTUAL
    [[ "$2" == "$3" ]] || fail "$1: expected [$(echo $2)], offered [$(echo $3)]"
}

[[ "$(complete -p qvlk)" == "complete -F _qvlk qvlk" ]] || fail "qvlk has no completion: $(complete -p qvlk 2>&1)"

help=$("$qvlk" --help)
# The lines of one section of the help, up to the next blank line.
section() { awk -v head="$1" '$0 == head {on = 1; next} on && /^$/ {exit} on' <<<"$help"; }
options_in() { section "$1" | grep -o -- '--[a-z0-9-]*' | sort -u; }

expect commands "$(section Commands: | awk '{print $1}' | sort -u)" "$(offered 'qvlk ')"
expect "chip commands" "$(section Commands: | awk '$1 == "chip" {print $2}' | sort -u)" "$(offered 'qvlk chip ')"
expect "commands by prefix" "$(printf 'read\nrecords\n')" "$(offered 'qvlk re')"

common=$(options_in "Options for every command:")
for row in "ports|ports:" "read|" "default|" "export x|" "write|write and import:" "import x|write and import:" \
    "chip read|" "chip status|" "chip restore|" "chip write|chip write:" \
    "records|records (oldest first):"; do
    command=${row%%|*}
    own=${row#*|}
    want=$(printf '%s\n' $common $([[ -n $own ]] && options_in "$own") | sort -u)
    expect "options of $command" "$want" "$(offered "qvlk $command --json -")"
done
# watch takes the values of write as well as its own options, but no --backup.
want=$(printf '%s\n' $common $(options_in "write and import:" | grep -vx -- --backup) \
    $(options_in "watch (and the values of write, which override the profile's):") | sort -u)
expect "options of watch" "$want" "$(offered "qvlk watch --json -")"

# Each option that takes a value: a list option offers exactly the values the
# program accepts, any other offers no words of its own.
for row in "write|write and import:" "chip write|chip write:"; do
    command=${row%%|*}
    for option in $(options_in "${row#*|}"); do
        refusal=$("$qvlk" $command --port /nonexistent/qvlk-port "$option=?" 2>&1)
        case $refusal in
            *"takes no value"*)
                expect "after the flag $option" "--json" "$(offered "qvlk $command $option --j")" ;;
            *"is not one of "*)
                accepted=$(sed -n "s/.*is not one of \(.*\); nothing was sent/\1/p" <<<"$refusal" | sed 's/ ([^)]*)$//' | words)
                expect "$command $option" "$accepted" "$(offered "qvlk $command $option ")"
                expect "$command $option=" "$accepted" "$(offered "qvlk $command $option=")" ;;
            *"is not on or off"*)
                expect "$command $option" "$(echo off on | words)" "$(offered "qvlk $command $option ")" ;;
            *)
                [[ $option == --profile || $option == --backup ]] && continue
                expect "$command $option (takes any value)" "" "$(offered "qvlk $command $option ")" ;;
        esac
    done
done
# watch offers the values write does.
for option in $(options_in "write and import:" | grep -vx -e --backup -e --profile); do
    expect "watch $option" "$(offered "qvlk write $option ")" "$(offered "qvlk watch $option ")"
done
# A value that begins with "-" is the option's, not an option.
expect "negative values" "$(printf -- '-12\n-15\n-18\n')" "$(offered 'qvlk write --power -1')"
expect "options after a value" "--nearest" "$(offered 'qvlk write --power -6 --n')"

# --port offers the devices qvlk lists.
listed=$("$qvlk" ports | sed -n 's/^\(\/[^ :]*\).*/\1/p' | sort)
expect "--port" "$listed" "$(offered 'qvlk read --port ')"
expect "--port with a prefix" "$(grep '^/dev/tty' <<<"$listed")" "$(offered 'qvlk read --port /dev/tty')"

# File operands and file options complete file names.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/golden.json"
expect "export FILE" "$scratch/golden.json" "$(offered "qvlk export $scratch/gol")"
expect "--backup FILE" "$scratch/golden.json" "$(offered "qvlk write --backup $scratch/g")"
expect "watch --log FILE" "$scratch/golden.json" "$(offered "qvlk watch --log $scratch/g")"

((status == 0)) && echo "the completion agrees with $qvlk"
exit $status

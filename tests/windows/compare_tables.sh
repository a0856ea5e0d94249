#!/usr/bin/env bash
# Compares the frequency tables (frequency_table.h) that two builds print,
# after checking that the second build is the kind it claims (its first line,
# how it sees long double, contains the text given).
set -euo pipefail
reference=$1 other=$2 kind=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$reference" >"$work/reference"
"$other" >"$work/other"
echo "reference: $(head -n 1 "$work/reference")"
echo "other:     $(head -n 1 "$work/other")"
head -n 1 "$work/other" | grep -qF "$kind" || { echo "the other build is not one with $kind"; exit 1; }
if ! diff <(tail -n +2 "$work/reference") <(tail -n +2 "$work/other") >"$work/diff"; then
  echo "the words differ; first differences (< reference, > other):"
  head -n 20 "$work/diff"
  exit 1
fi
echo "$(tail -n +2 "$work/reference" | wc -l) cases, the same words"

#!/usr/bin/env bash
# Plays the same runs with two builds of the game and compares what they print, byte for byte: the guard
# for a change that must not change behaviour (speed work, refactoring).
#   scripts/same_output.sh OLD_BUSGAME NEW_BUSGAME
set -euo pipefail
old=${1:?usage: same_output.sh OLD_BUSGAME NEW_BUSGAME}
new=${2:?usage: same_output.sh OLD_BUSGAME NEW_BUSGAME}
root=$(cd "$(dirname "$0")/.." && pwd)
runs=(
  "demo"
  "monkey --seed 1 --frames 100000"
  "monkey --seed 1058 --frames 100000"
  "monkey --seed 7 --frames 50000"
  "sweep"
  "golden $root/tests/golden"
)
for f in "$root"/scripts/examples/*.txt; do runs+=("script $f"); done
status=0
for r in "${runs[@]}"; do
  # shellcheck disable=SC2086
  a=$({ "$old" $r 2>&1; echo "exit $?"; } | sha256sum)
  # shellcheck disable=SC2086
  b=$({ "$new" $r 2>&1; echo "exit $?"; } | sha256sum)
  if [[ "$a" == "$b" ]]; then echo "same      $r"; else echo "DIFFERENT $r"; status=1; fi
done
exit $status

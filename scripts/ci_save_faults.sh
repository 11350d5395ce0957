#!/usr/bin/env bash
# The save at its edges, end to end on the built program:
# - under a file-size limit (ulimit -f) the game is not killed at a write (SIGXFSZ): the writes fail, their
#   store lines say "ok":false, the run ends normally and says on stderr what could not be written;
# - a log with bytes 40 to 100 overwritten is kept aside as settings.db-wal.corrupt-<time>, the trace's first
#   lines say so, and the game goes on from the save as it was before the log.
# Usage: scripts/ci_save_faults.sh [BINARY]   (default build/asan/busgame)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(realpath "${1:-build/asan/busgame}")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "save faults: $*" >&2; exit 1; }

# File-size limit: 64 blocks of 512 bytes hold the new save and its first few writes, not 400 more.
{ for i in $(seq 400); do echo "set coin_collect $i"; done; echo store; } >"$work/many.txt"
set +e
(ulimit -f 64; exec "$bin" script "$work/many.txt" --store "$work/limit/settings.db") >"$work/limit.jsonl" 2>"$work/limit.err"
code=$?
set -e
[[ $code -eq 0 ]] || fail "under ulimit -f the game exited $code (153 is SIGXFSZ), not 0"
grep -q '"kind":"store".*"ok":false' "$work/limit.jsonl" || fail "under ulimit -f no write said \"ok\":false"
grep -q 'progress was not saved' "$work/limit.err" || { cat "$work/limit.err" >&2; fail "under ulimit -f nothing said what was not saved"; }

# A damaged log: a game killed after its writes leaves them in the log; bytes 40 to 100 are then overwritten.
printf 'set coin_collect 100\n' >"$work/first.txt"
printf 'set coin_collect 400\nset Reward 1\nwait 86400\n' >"$work/second.txt"
printf 'store\n' >"$work/dump.txt"
save="$work/wal/settings.db"
"$bin" script "$work/first.txt" --store "$save" >/dev/null
"$bin" script "$work/second.txt" --store "$save" >"$work/second.jsonl" &
pid=$!
for _ in $(seq 200); do grep -q '"key":"Reward"' "$work/second.jsonl" 2>/dev/null && break; sleep 0.05; done
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
[[ -s $save-wal ]] || fail "the killed game left no log"
printf '\xa5%.0s' $(seq 61) | dd of="$save-wal" bs=1 seek=40 conv=notrunc status=none
"$bin" script "$work/dump.txt" --store "$save" >"$work/dump.jsonl" 2>/dev/null
grep -q '"kind":"log","level":"error","text":"The latest progress in your saved game could not be read' "$work/dump.jsonl" ||
    { cat "$work/dump.jsonl" >&2; fail "the damaged log was not told"; }
ls "$save"-wal.corrupt-* >/dev/null 2>&1 || fail "the damaged log was not kept aside"
grep -q '"coin_collect":100' "$work/dump.jsonl" || fail "the save did not go on from before the log"
echo "save faults: a file-size limit fails the writes without ending the game; a damaged log is kept aside and told ($bin)"

#!/usr/bin/env bash
# Two games on one save: the second is refused (exit 1, a message naming the file and the first game's
# process) and writes nothing, also when it reaches the save through a symlink or a hard link; once the first
# has gone, the save holds the first game's coins and a new game runs on it. Runs on their own saves are
# unaffected.
# Usage: scripts/ci_two_process.sh [BINARY]   (default build/asan/busgame)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(realpath "${1:-build/asan/busgame}")"
work=$(mktemp -d)
first=""
trap '[[ -n $first ]] && kill "$first" 2>/dev/null; rm -rf "$work"' EXIT
save="$work/save/settings.db"

printf 'set coin_collect 1300\nwait 86400\nwait 86400\n' >"$work/long.txt"
printf 'set coin_collect 300\n' >"$work/short.txt"
printf 'store\n' >"$work/dump.txt"

"$bin" script "$work/long.txt" --store "$save" >"$work/first.jsonl" &
first=$!
for _ in $(seq 200); do grep -q '"key":"coin_collect"' "$work/first.jsonl" 2>/dev/null && break; sleep 0.05; done
grep -q '"key":"coin_collect"' "$work/first.jsonl" || { echo "two games: the first never started" >&2; exit 1; }

set +e
"$bin" script "$work/short.txt" --store "$save" >"$work/second.jsonl" 2>"$work/second.err"
code=$?
set -e
[[ $code -eq 1 ]] || { echo "two games: the second exited $code, not 1" >&2; exit 1; }
grep -q "$save" "$work/second.err" || { echo "two games: the message does not name the save:" >&2; cat "$work/second.err" >&2; exit 1; }
grep -q "process $first" "$work/second.err" || { echo "two games: the message does not name process $first:" >&2; cat "$work/second.err" >&2; exit 1; }
[[ ! -s $work/second.jsonl ]] || { echo "two games: the second ran:" >&2; head "$work/second.jsonl" >&2; exit 1; }

# Another name for the same file finds the same lock.
ln -s "$save" "$work/save/link.db"
mkdir -p "$work/elsewhere"
ln "$save" "$work/elsewhere/hard.db"
for other in "$work/save/link.db" "$work/elsewhere/hard.db"; do
    set +e
    "$bin" script "$work/short.txt" --store "$other" >"$work/second.jsonl" 2>"$work/second.err"
    code=$?
    set -e
    [[ $code -eq 1 ]] || { echo "two games: through $other the second exited $code, not 1" >&2; exit 1; }
    grep -q "process $first" "$work/second.err" || { echo "two games: through $other, no process $first:" >&2; cat "$work/second.err" >&2; exit 1; }
    [[ ! -s $work/second.jsonl ]] || { echo "two games: through $other the second ran:" >&2; head "$work/second.jsonl" >&2; exit 1; }
    [[ ! -e $other-wal ]] || { echo "two games: through $other the second made a log of its own" >&2; exit 1; }
done

# A run on a save of its own goes on beside the first.
"$bin" script "$work/short.txt" --store "$work/other/settings.db" >/dev/null

kill "$first"
wait "$first" 2>/dev/null || true
first=""
"$bin" script "$work/dump.txt" --store "$save" >"$work/dump.jsonl"
grep -q '"coin_collect":1300' "$work/dump.jsonl" || { echo "two games: the save lost the first game's coins:" >&2; cat "$work/dump.jsonl" >&2; exit 1; }
echo "two games on one save (one path, a symlink, a hard link): the second refused, nothing lost ($bin)"

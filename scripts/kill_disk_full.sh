#!/usr/bin/env bash
# Kills of the game with its save's disk filling and emptying: the kill test's disk-full case, on a tmpfs of
# its own (64 MiB, in a private mount namespace, so nothing is left mounted; as a normal user through a user
# namespace). Prints the kills, the writes that failed on the full disk, the reported-saved values lost and
# the values missing after a clean exit with space back; fails on any loss.
# Usage: scripts/kill_disk_full.sh [BUILD_DIR] [RUNS] [SEED]   (default build/dev, 30 runs, a random seed)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build/dev}")"
runs="${2:-30}"
seed="${3:-}"
[[ -x $build/tests/tests_app ]] || { echo "kill_disk_full: no $build/tests/tests_app (build it first)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/disk"
ns=(unshare --mount)
[[ $(id -u) -eq 0 ]] || ns=(unshare --mount --map-root-user)
"${ns[@]}" bash -c '
    set -e
    mount -t tmpfs -o size=64m busgame-full "$1/disk"
    [[ -n $3 ]] && export BUSGAME_KILL_SEED="$3"
    BUSGAME_KILL_DISK="$1/disk" BUSGAME_KILL_COUNT="$2" BUSGAME_KILL_CHILD="$4/busgame" \
        "$4/tests/tests_app" --gtest_filter="KillTest.WithTheDisk*" --gtest_brief=1
' kill_disk_full "$work" "$runs" "$seed" "$build"

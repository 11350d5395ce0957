#!/usr/bin/env bash
# The long soak: seeded monkey runs under AddressSanitizer + UBSan with the engine's every-frame validation,
# two at a time. CI runs a shorter one; run this before a release or after engine work.
# Usage: scripts/soak.sh [FRAMES] [SEED...]   (default 1000000 frames, seeds 1 2 3 1058)
# A broken invariant prints the seed, the frame and the last trace lines, and the script exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
frames="${1:-1000000}"
shift || true
seeds=("$@")
((${#seeds[@]})) || seeds=(1 2 3 1058)
[[ -x build/asan/busgame ]] || scripts/bootstrap.sh asan busgame >&2
printf '%s\n' "${seeds[@]}" | xargs -P 2 -I{} env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 build/asan/busgame monkey --seed {} --frames "$frames"

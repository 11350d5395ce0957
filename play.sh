#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the game: in the terminal when there is one, else the demo.
set -euo pipefail
cd "$(dirname "$0")"
scripts/bootstrap.sh release busgame >&2
if [[ -t 0 && -t 1 ]]; then
    exec build/release/busgame "$@"
else
    exec build/release/busgame demo "$@"
fi

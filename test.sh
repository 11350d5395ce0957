#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the whole test suite: the native suites, then the page in a
# headless browser (its traces are checked against the native runner built just before).
set -euo pipefail
cd "$(dirname "$0")"
scripts/bootstrap.sh dev
ctest --preset dev "$@"
scripts/bootstrap.sh web
BUSGAME_NATIVE="$PWD/build/dev/busgame" node --test --test-concurrency=1 web/tests/

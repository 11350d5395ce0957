#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures and builds a preset.
# Usage: scripts/bootstrap.sh PRESET [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${1:-dev}"
packages=(build-essential cmake ninja-build pkg-config libsqlite3-dev libncurses-dev libglm-dev
          nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev tmux clang
          libclang-rt-dev)
# The browser page: Debian's emscripten (its optimiser needs acorn), node and npm for the pinned page
# libraries and test tools, esbuild to put the page's modules in one file, Debian's chromium for the
# browser tests, and sqlite3 for the saves they damage.
if [[ "$preset" == web ]]; then
    packages+=(emscripten node-acorn esbuild chromium sqlite3)
    command -v npm >/dev/null || packages+=(npm)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}" >&2
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

shift || true
if [[ "$preset" == web ]]; then
    node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
    if ((node_major < 20)); then
        echo "The page's tools need Node 20 or newer (found: $(node --version 2>/dev/null || echo none))" >&2
        exit 1
    fi
    # The page's libraries exactly as the lock file pins them (reinstalled when the lock file changes).
    if [[ ! -f web/node_modules/.package-lock.json || web/package-lock.json -nt web/node_modules/.package-lock.json ]]; then
        (cd web && npm ci --no-audit --no-fund --loglevel=error >&2)
    fi
fi
cmake --preset "$preset" >/dev/null
if (($#)); then
    cmake --build --preset "$preset" --target "$@"
else
    cmake --build --preset "$preset"
fi

#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the game: in the terminal when there is one, else the demo.
#   ./play.sh web [--host 0.0.0.0] [--port 8080]   builds the page and serves it for a browser
set -euo pipefail
cd "$(dirname "$0")"
if [[ "${1:-}" == web ]]; then
    shift
    host=127.0.0.1
    port=8080
    while (($#)); do
        case "$1" in
            --host) host="$2"; shift 2 ;;
            --port) port="$2"; shift 2 ;;
            *) echo "usage: ./play.sh web [--host HOST] [--port PORT]" >&2; exit 2 ;;
        esac
    done
    scripts/bootstrap.sh web >&2
    exec node web/serve.mjs build/web/site --host "$host" --port "$port"
fi
scripts/bootstrap.sh release busgame >&2
if [[ -t 0 && -t 1 ]]; then
    exec build/release/busgame "$@"
else
    exec build/release/busgame demo "$@"
fi

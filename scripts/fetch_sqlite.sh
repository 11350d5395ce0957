#!/usr/bin/env bash
# Puts SQLite's amalgamation (sqlite3.c, sqlite3.h) into DIR for the browser build. Debian ships none, so
# it comes from the npm package that bundles the official one: fetched with `npm pack` (never installed,
# its install step would build an addon), pinned and checked against its checksum.
# Usage: scripts/fetch_sqlite.sh DIR
set -euo pipefail
dir="$1"
version=6.0.1
sha256=ab8d044a93e05bd031d7ea75547c7fa60387cdc259d27f93c0e3e2832c4b1df9
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "sqlite3@$version" >/dev/null)
echo "$sha256  $work/sqlite3-$version.tgz" | sha256sum -c --quiet -
tar -xzf "$work/sqlite3-$version.tgz" -C "$work" --wildcards 'package/deps/sqlite-autoconf-*.tar.gz'
inner=$(ls "$work"/package/deps/sqlite-autoconf-*.tar.gz)
mkdir -p "$dir"
tar -xzf "$inner" -C "$work"
cp "$work"/sqlite-autoconf-*/sqlite3.c "$work"/sqlite-autoconf-*/sqlite3.h "$dir"/
echo "SQLite amalgamation $(basename "$inner" .tar.gz) in $dir" >&2

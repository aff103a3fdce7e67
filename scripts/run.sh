#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the program.
# With no server named (no --host or --socket), it starts a throwaway local MariaDB holding a
# sample database and works against that; the server is stopped again at the end.
#   scripts/run.sh                          sample server
#   scripts/run.sh --host db.example --user me -p
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh
build=${VELUNDER_BUILD_DIR:-$root/build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUNDER_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >&2
cli="$build/src/cli/velunder-cli"

server_named=0
for a in "$@"; do
  case "$a" in --host|--host=*|--socket|--socket=*) server_named=1 ;; esac
done

if [[ $server_named -eq 1 ]]; then
  exec "$cli" databases "$@"
fi

sandbox=$(mktemp -d /tmp/velunder-sample.XXXXXX)
cleanup() {
  scripts/mariadb-sandbox.sh stop "$sandbox" || true
  rm -rf "$sandbox"
}
trap cleanup EXIT
eval "$(scripts/mariadb-sandbox.sh start "$sandbox")"
MYSQL_PWD=$VELUNDER_TEST_MYSQL_PASSWORD mariadb --no-defaults -h "$VELUNDER_TEST_MYSQL_HOST" \
  -P "$VELUNDER_TEST_MYSQL_PORT" -u "$VELUNDER_TEST_MYSQL_USER" --default-character-set=utf8mb4 \
  <scripts/sample-database.sql
echo "Started a throwaway MariaDB on 127.0.0.1:$VELUNDER_TEST_MYSQL_PORT with the sample database velunder_sample." >&2
echo "Its databases, as velunder-cli lists them:" >&2
MYSQL_PWD=$VELUNDER_TEST_MYSQL_PASSWORD "$cli" databases --host "$VELUNDER_TEST_MYSQL_HOST" \
  --port "$VELUNDER_TEST_MYSQL_PORT" --user "$VELUNDER_TEST_MYSQL_USER"

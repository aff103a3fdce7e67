#!/usr/bin/env bash
# MySQL to Access: converting a database of one million mixed rows plus 100,000 rows of 1 KB blobs
# against the MySQL client's plain read of the same rows, on a throwaway local server.
#   bench/to_access.sh [ROWS] [VERSIONS]   (default 1000000; the blob table has ROWS/10 rows;
#                                           VERSIONS: --access-version values, default "2000",
#                                           e.g. "2000 2016" for the two side by side)
# Prints wall seconds for both and each conversion's peak resident memory, then checks the file.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
versions=${2:-2000}
build=${VELUNDER_BUILD_DIR:-$PWD/build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUNDER_BUILD_TESTS=OFF \
  -DVELUNDER_BUILD_GUI=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target velunder-cli >/dev/null

work=$(mktemp -d /tmp/velunder-bench.XXXXXX)
trap 'scripts/mariadb-sandbox.sh stop "$work/db"; rm -rf "$work"' EXIT
eval "$(scripts/mariadb-sandbox.sh start "$work/db")"
export MYSQL_PWD=$VELUNDER_TEST_MYSQL_PASSWORD
sql() { mariadb --no-defaults -h 127.0.0.1 -P "$VELUNDER_TEST_MYSQL_PORT" -u velunder "$@"; }

sql <<SQL
CREATE DATABASE bench DEFAULT CHARACTER SET utf8mb4;
USE bench;
CREATE TABLE mixed (
  id int NOT NULL PRIMARY KEY, qty smallint, amount decimal(12,2), ratio double,
  created datetime, flag tinyint(1), code varchar(40) NOT NULL, name varchar(100),
  notes text, UNIQUE KEY code (code)) ENGINE=InnoDB;
INSERT INTO mixed SELECT seq, seq % 30000, seq * 1.25, seq / 7, '2000-01-01' + INTERVAL seq SECOND,
  seq % 2, CONCAT('C-', seq), CONCAT('Grüße Ωμέγα ', seq), REPEAT('Notiz ', 1 + seq % 20)
  FROM seq_1_to_${rows};
CREATE TABLE blobs (id int NOT NULL PRIMARY KEY, data blob) ENGINE=InnoDB;
INSERT INTO blobs SELECT seq, RANDOM_BYTES(1024) FROM seq_1_to_$((rows / 10));
SQL

t0=$(date +%s.%N)
sql --quick -e "select * from bench.mixed" >/dev/null
sql --quick -e "select * from bench.blobs" >/dev/null
t1=$(date +%s.%N)
client=$(echo "$t1 - $t0" | bc -l)
printf 'rows: %d mixed + %d blobs\n' "$rows" $((rows / 10))
printf 'mariadb --quick read: %.2f s\n' "$client"
for version in $versions; do
  case $version in 2007 | 2016) out=$work/bench$version.accdb ;; *) out=$work/bench$version.mdb ;; esac
  t1=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$build/src/cli/velunder-cli" to-access --database bench \
    --out "$out" --access-version "$version" --host 127.0.0.1 --port "$VELUNDER_TEST_MYSQL_PORT" \
    --user velunder
  t2=$(date +%s.%N)
  ours=$(echo "$t2 - $t1" | bc -l)
  printf 'velunder-cli to-access --access-version %s: %.2f s (%.2fx the client read), peak RSS %d MB, file %d MB\n' \
    "$version" "$ours" "$(echo "$ours / $client" | bc -l)" $(($(cat "$work/rss") / 1024)) \
    $(($(stat -c %s "$out") / 1048576))
  # The figures count only for a file that is whole: every index agrees with its rows.
  "$build/src/cli/velunder-cli" check "$out"
done

#!/usr/bin/env bash
# Verify of a converted database against the MySQL client's plain read of the same rows: the
# to-access benchmark's database (one million mixed rows plus 100,000 rows of 1 KB blobs) is
# converted into an Access file, then `velunder-cli verify` compares file and database.
#   bench/verify.sh [ROWS]        (default 1000000; the blob table has ROWS/10 rows)
# Prints wall seconds for both (best of three each) and the receipt.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
build=${VELUNDER_BUILD_DIR:-$PWD/build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUNDER_BUILD_TESTS=OFF \
  -DVELUNDER_BUILD_GUI=OFF >/dev/null
cmake --build "$build" --target velunder-cli >/dev/null
cli=$build/src/cli/velunder-cli

work=$(mktemp -d /tmp/velunder-bench.XXXXXX)
trap 'scripts/mariadb-sandbox.sh stop "$work/db"; rm -rf "$work"' EXIT
eval "$(scripts/mariadb-sandbox.sh start "$work/db")"
export MYSQL_PWD=$VELUNDER_TEST_MYSQL_PASSWORD
conn=(--host 127.0.0.1 --port "$VELUNDER_TEST_MYSQL_PORT" --user velunder)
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
"$cli" to-access --database bench --out "$work/bench.mdb" "${conn[@]}" 2>/dev/null

# Wall seconds of the fastest of three runs of a command.
best() {
  local best="" start end t
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [[ -z $best ]] || (($(echo "$t < $best" | bc -l))); then best=$t; fi
  done
  echo "$best"
}
client_read() {
  sql --quick -e "select * from bench.mixed"
  sql --quick -e "select * from bench.blobs"
}
client=$(best client_read)
ours=$(best "$cli" verify --file "$work/bench.mdb" --database bench "${conn[@]}")
printf 'rows: %d mixed + %d blobs\n' "$rows" $((rows / 10))
printf 'mariadb --quick read: %.2f s\n' "$client"
printf 'velunder-cli verify: %.2f s (%.2fx the client read)\n' "$ours" \
  "$(echo "$ours / $client" | bc -l)"
"$cli" verify --file "$work/bench.mdb" --database bench "${conn[@]}"

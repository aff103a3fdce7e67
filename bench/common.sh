# Shared by the benchmark scripts (sourced from the repository's top folder): a Release build of
# velunder-cli, a throwaway local MariaDB, and the benchmark database of mixed rows and blobs.
#   bench_build                 builds velunder-cli into $build (VELUNDER_BUILD_DIR, default
#                               build-bench); clang, as g++'s optimiser warns falsely at -O3
#   bench_server                starts the server in $work/db; defines sql and conn
#   bench_mixed_database ROWS   database `bench`: ROWS mixed rows, ROWS/10 rows of 1 KB blobs
#   bench_best CMD...           wall seconds of the fastest of three runs of CMD
set -euo pipefail
build=${VELUNDER_BUILD_DIR:-$PWD/build-bench}
cli=$build/src/cli/velunder-cli
work=$(mktemp -d /tmp/velunder-bench.XXXXXX)
trap 'if [[ -d $work/db ]]; then scripts/mariadb-sandbox.sh stop "$work/db"; fi; rm -rf "$work"' EXIT

bench_build() {
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUNDER_BUILD_TESTS=OFF \
    -DVELUNDER_BUILD_GUI=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$build" --target velunder-cli >/dev/null
}

bench_server() {
  eval "$(scripts/mariadb-sandbox.sh start "$work/db")"
  export MYSQL_PWD=$VELUNDER_TEST_MYSQL_PASSWORD
  conn=(--host 127.0.0.1 --port "$VELUNDER_TEST_MYSQL_PORT" --user velunder)
}
sql() { mariadb --no-defaults -h 127.0.0.1 -P "$VELUNDER_TEST_MYSQL_PORT" -u velunder "$@"; }

bench_mixed_database() {
  local rows=$1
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
}

bench_best() {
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

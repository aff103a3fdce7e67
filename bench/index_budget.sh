#!/usr/bin/env bash
# MySQL to Access on narrow indexed rows: (int primary key, unique varchar(30), varchar(100)),
# where the index build, not the data, sets the pace and the memory. For each size, on a throwaway
# local server: the MySQL client's plain read of the rows and the server's exact count of them,
# then `velunder-cli to-access` of the same rows, with wall and CPU seconds, peak resident memory,
# and `velunder-cli check` of the file with its own time and peak memory.
#   bench/index_budget.sh [ROWS ...]           (default: 1000000 6000000 20000000)
# VELUNDER_BUILD_DIR picks the build (default build-bench); VELUNDER_BENCH_OTHER_CLI names a
# second velunder-cli (another branch's build, say) timed on the same rows right after ours.
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000 6000000 20000000)
build=${VELUNDER_BUILD_DIR:-$PWD/build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUNDER_BUILD_TESTS=OFF \
  -DVELUNDER_BUILD_GUI=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target velunder-cli >/dev/null
clis=("$build/src/cli/velunder-cli")
[ -z "${VELUNDER_BENCH_OTHER_CLI:-}" ] || clis+=("$VELUNDER_BENCH_OTHER_CLI")

work=$(mktemp -d /tmp/velunder-bench.XXXXXX)
trap 'scripts/mariadb-sandbox.sh stop "$work/db"; rm -rf "$work"' EXIT
eval "$(scripts/mariadb-sandbox.sh start "$work/db")"
export MYSQL_PWD=$VELUNDER_TEST_MYSQL_PASSWORD
sql() { mariadb --no-defaults -h 127.0.0.1 -P "$VELUNDER_TEST_MYSQL_PORT" -u velunder "$@"; }
# The server's CPU seconds so far: on a machine shared with other work the wall times swing, the
# CPU each side spends much less.
server_pid=$(cat "$work/db/mariadb.pid")
server_cpu() {
  awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$server_pid/stat"
}

for rows in "${sizes[@]}"; do
  # Keys in no particular order (a hash prefix before the number keeps them distinct), so the
  # uniqueness check and the sort see scattered keys; short texts keep 20 million rows within
  # the 2 GB an Access 2000 file can hold.
  sql <<SQL
DROP DATABASE IF EXISTS narrow;
CREATE DATABASE narrow DEFAULT CHARACTER SET utf8mb4;
USE narrow;
CREATE TABLE t (id int NOT NULL PRIMARY KEY, code varchar(30) NOT NULL, label varchar(100))
  ENGINE=InnoDB;
INSERT INTO t SELECT seq, CONCAT(LEFT(MD5(seq), 6), '-', seq), CONCAT('Zeile ', seq)
  FROM seq_1_to_${rows};
-- Built after the rows, from one sort: filling a unique index row by row in scattered order
-- takes the server most of an hour at 20 million rows.
ALTER TABLE t ADD UNIQUE KEY code (code);
SQL
  # The client's read, warm (a first read brings the table into the server's cache).
  sql --quick -e "select * from narrow.t" >/dev/null
  t0=$(date +%s.%N)
  c0=$(server_cpu)
  /usr/bin/time -f "%U %S" -o "$work/time" \
    mariadb --no-defaults -h 127.0.0.1 -P "$VELUNDER_TEST_MYSQL_PORT" -u velunder --quick \
    -e "select * from narrow.t" >/dev/null
  c1=$(server_cpu)
  t1=$(date +%s.%N)
  client=$(echo "$t1 - $t0" | bc -l)
  client_server_cpu=$(echo "$c1 - $c0" | bc -l)
  read -r cuser csys <"$work/time"
  client_cpu=$(echo "$cuser + $csys + $client_server_cpu" | bc -l)
  # The exact count the copy takes before the rows, in a snapshot as the copy takes it: part of
  # every conversion's time that no work of ours can shorten.
  t0=$(date +%s.%N)
  c0=$(server_cpu)
  sql -e "start transaction with consistent snapshot; select count(*) from narrow.t; commit" >/dev/null
  c1=$(server_cpu)
  t1=$(date +%s.%N)
  count=$(echo "$t1 - $t0" | bc -l)
  count_cpu=$(echo "$c1 - $c0" | bc -l)
  printf 'rows: %d   load: %s\n' "$rows" "$(cut -d' ' -f1-3 /proc/loadavg)"
  printf '  mariadb --quick read: %.2f s, CPU %.2f s client + %.2f s server\n' \
    "$client" "$(echo "$cuser + $csys" | bc -l)" "$client_server_cpu"
  printf '  its count(*): %.2f s (%.2fx the read), server CPU %.2f s\n' \
    "$count" "$(echo "$count / $client" | bc -l)" "$count_cpu"
  for cli in "${clis[@]}"; do
    rm -f "$work/narrow.mdb"
    t1=$(date +%s.%N)
    c1=$(server_cpu)
    /usr/bin/time -f "%M %U %S" -o "$work/time" "$cli" to-access --database narrow \
      --out "$work/narrow.mdb" --host 127.0.0.1 --port "$VELUNDER_TEST_MYSQL_PORT" --user velunder
    t2=$(date +%s.%N)
    c2=$(server_cpu)
    read -r rss user sys <"$work/time"
    ours=$(echo "$t2 - $t1" | bc -l)
    printf '  %s to-access: %.2f s wall (%.2fx the client read), %.2f s user + %.2f s sys, peak RSS %d MB, file %d MB\n' \
      "$cli" "$ours" "$(echo "$ours / $client" | bc -l)" "$user" "$sys" $((rss / 1024)) \
      $(($(stat -c %s "$work/narrow.mdb") / 1048576))
    # CPU of both sides against the client read's: what the copy costs whatever else runs.
    printf '    server CPU meanwhile: %.2f s; CPU of both sides %.2fx the client read'"'"'s\n' \
      "$(echo "$c2 - $c1" | bc -l)" "$(echo "($user + $sys + $c2 - $c1) / $client_cpu" | bc -l)"
    # The figures count only for a file that is whole: every index agrees with its rows.
    /usr/bin/time -f "%e %M" -o "$work/time" "$cli" check "$work/narrow.mdb" | tail -1
    read -r secs rss <"$work/time"
    printf '  check: %.2f s, peak RSS %d MB\n' "$secs" $((rss / 1024))
  done
done

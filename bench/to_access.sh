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
source bench/common.sh
bench_build
bench_server
bench_mixed_database "$rows"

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
  /usr/bin/time -f "%M %U %S" -o "$work/rss" "$cli" to-access --database bench \
    --out "$out" --access-version "$version" --host 127.0.0.1 --port "$VELUNDER_TEST_MYSQL_PORT" \
    --user velunder
  t2=$(date +%s.%N)
  ours=$(echo "$t2 - $t1" | bc -l)
  read -r rss user sys <"$work/rss"
  printf 'velunder-cli to-access --access-version %s: %.2f s (%.2fx the client read), CPU %.2f s (user %.2f + sys %.2f), peak RSS %d MB, file %d MB\n' \
    "$version" "$ours" "$(echo "$ours / $client" | bc -l)" "$(echo "$user + $sys" | bc -l)" \
    "$user" "$sys" $((rss / 1024)) $(($(stat -c %s "$out") / 1048576))
  # The figures count only for a file that is whole: every index agrees with its rows.
  "$cli" check "$out"
done

#!/usr/bin/env bash
# Verify of a converted database against the MySQL client's plain read of the same rows: the
# to-access benchmark's database (one million mixed rows plus 100,000 rows of 1 KB blobs) is
# converted into an Access file, then `velunder-cli verify` compares file and database.
#   bench/verify.sh [ROWS]        (default 1000000; the blob table has ROWS/10 rows)
# Prints wall seconds for both (best of three each) and the receipt.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
source bench/common.sh
bench_build
bench_server
bench_mixed_database "$rows"
"$cli" to-access --database bench --out "$work/bench.mdb" "${conn[@]}" 2>/dev/null

client_read() {
  sql --quick -e "select * from bench.mixed"
  sql --quick -e "select * from bench.blobs"
}
client=$(bench_best client_read)
ours=$(bench_best "$cli" verify --file "$work/bench.mdb" --database bench "${conn[@]}")
printf 'rows: %d mixed + %d blobs\n' "$rows" $((rows / 10))
printf 'mariadb --quick read: %.2f s\n' "$client"
printf 'velunder-cli verify: %.2f s (%.2fx the client read)\n' "$ours" \
  "$(echo "$ours / $client" | bc -l)"
"$cli" verify --file "$work/bench.mdb" --database bench "${conn[@]}"

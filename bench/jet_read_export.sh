#!/usr/bin/env bash
# Read benchmark: `velunder-cli export` against `mdb-json` on the same table, in the same run.
# Reports rows per second (wall clock and CPU time) and peak resident memory of each.
#
#   bench/jet_read_export.sh VELUNDER_CLI [FILE TABLE] [RUNS]
#
# Without FILE/TABLE it builds a file of about a million rows from the corpus' largest table
# (nwind's "Order Details", 2155 rows, its data pages repeated 464 times).
set -euo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/velunder-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
if [[ $# -ge 3 ]]; then
  file=$2 table=$3 runs=${4:-3}
else
  corpus=${VELUNDER_CORPUS_DIR:-$here/../../shared/corpus}
  file=$work/big.mdb table="Order Details" runs=${2:-3}
  page=$("$cli" schema "$corpus/jet3/nwind.mdb" |
    python3 -c 'import json,sys; print([t["definitionPage"] for t in json.load(sys.stdin)["tables"] if t["name"]=="Order Details"][0])')
  python3 "$here/make_big_mdb.py" "$corpus/jet3/nwind.mdb" "$page" 464 "$file" >/dev/null
fi
rows=$("$cli" export "$file" "$table" | wc -l)
echo "file: $file ($(du -h "$file" | cut -f1)), table: $table, rows: $rows, runs: $runs"

measure() {  # name command...
  local name=$1
  shift
  local best_wall=999999 best_cpu=999999 peak=0
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null
    read -r wall user sys rss <"$work/time"
    cpu=$(echo "$user + $sys" | bc)
    best_wall=$(echo "if ($wall < $best_wall) $wall else $best_wall" | bc)
    best_cpu=$(echo "if ($cpu < $best_cpu) $cpu else $best_cpu" | bc)
    ((rss > peak)) && peak=$rss
  done
  printf "%-12s best wall %6.2f s (%9.0f rows/s)  best CPU %6.2f s (%9.0f rows/s)  peak RSS %6.1f MB\n" \
    "$name" "$best_wall" "$(echo "$rows / ($best_wall + 0.001)" | bc -l)" "$best_cpu" \
    "$(echo "$rows / ($best_cpu + 0.001)" | bc -l)" "$(echo "$peak / 1024" | bc -l)"
  echo "$best_wall $best_cpu" >"$work/$name"
}

measure velunder "$cli" export "$file" "$table"
measure mdb-json mdb-json -T "%Y-%m-%d %H:%M:%S" "$file" "$table"
read -r vw vc <"$work/velunder"
read -r mw mc <"$work/mdb-json"
printf "speed-up over mdb-json: %.1fx wall clock, %.1fx CPU\n" "$(echo "$mw / $vw" | bc -l)" "$(echo "$mc / $vc" | bc -l)"

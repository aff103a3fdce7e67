#!/usr/bin/env bash
# Reading Access 2007+ files: `velunder-cli export` of a table of ROWS mixed rows (the to-access
# benchmark's table `mixed`) from an Access 2016 .accdb, against mdb-export on the same file and
# against our reader on the same rows in an Access 2000 .mdb. Both files are written by
# to-access from a throwaway local server first.
#   bench/accdb_export.sh [ROWS]   (default 1000000)
# Prints the best wall and CPU seconds of three runs of each, peak memory, and the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
source bench/common.sh
bench_build
bench_server
bench_mixed_database "$rows"
"$cli" to-access --database bench --out "$work/bench.accdb" --access-version 2016 \
  "${conn[@]}" >/dev/null
"$cli" to-access --database bench --out "$work/bench.mdb" --access-version 2000 \
  "${conn[@]}" >/dev/null
scripts/mariadb-sandbox.sh stop "$work/db" >/dev/null
rm -rf "$work/db"

measure() {  # name command...: prints "wall cpu" of the best of three runs
  local name=$1
  shift
  local best_wall="" best_cpu="" peak=0
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null
    read -r wall user sys rss <"$work/time"
    cpu=$(echo "$user + $sys" | bc)
    if [[ -z $best_wall ]] || (($(echo "$wall < $best_wall" | bc))); then best_wall=$wall; fi
    if [[ -z $best_cpu ]] || (($(echo "$cpu < $best_cpu" | bc))); then best_cpu=$cpu; fi
    ((rss > peak)) && peak=$rss
  done
  printf '%-36s wall %6.2f s  CPU %6.2f s  peak RSS %5d MB\n' "$name" "$best_wall" "$best_cpu" \
    $((peak / 1024)) >&2
  echo "$best_wall $best_cpu"
}

echo "rows: $rows (table mixed), load $(cut -d' ' -f1 /proc/loadavg)"
read -r aw ac < <(measure "velunder-cli export (.accdb, 2016)" "$cli" export "$work/bench.accdb" mixed)
read -r jw jc < <(measure "velunder-cli export (.mdb, 2000)" "$cli" export "$work/bench.mdb" mixed)
read -r mw mc < <(measure "mdb-export (.accdb, 2016)" mdb-export "$work/bench.accdb" mixed)
printf 'mdb-export / ours on .accdb: %.1fx wall, %.1fx CPU\n' "$(echo "$mw / $aw" | bc -l)" \
  "$(echo "$mc / $ac" | bc -l)"
printf 'ours on .accdb / ours on .mdb: %.2fx wall, %.2fx CPU\n' "$(echo "$aw / $jw" | bc -l)" \
  "$(echo "$ac / $jc" | bc -l)"

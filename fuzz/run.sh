#!/bin/sh
# Longer fuzz runs than the test command's: each target in turn, on one core, at the lowest
# priority, over the corpus seeds.
#   fuzz/run.sh BUILD_DIR SECONDS_PER_TARGET [TARGET...]
# New inputs go to BUILD_DIR/fuzz/<target>_work; a finding is written to the current folder as
# crash-*, leak-*, timeout-* or oom-*, and the script stops with the failing target's status.
set -eu
build=$1
seconds=$2
shift 2
corpus=${VELUNDER_CORPUS_DIR:-$(dirname "$0")/../../shared/corpus}
[ -d "$corpus/jet4" ] || { echo "no corpus folder at $corpus (set VELUNDER_CORPUS_DIR)" >&2; exit 2; }
targets=${*:-jet_read_fuzz attachment_fuzz crypt_header_fuzz}
for t in $targets; do
  case $t in
    jet_read_fuzz) len=786432; timeout=20; seeds="$corpus/jet3 $corpus/jet4 $corpus/ace" ;;
    attachment_fuzz) len=1048576; timeout=20; seeds="$build/fuzz/attachment_seeds" ;;
    crypt_header_fuzz) len=8192; timeout=120; seeds="$corpus/ace $corpus/jet4" ;;
    *) echo "unknown fuzz target $t" >&2; exit 2 ;;
  esac
  work="$build/fuzz/${t}_work"
  mkdir -p "$work"
  echo "== $t for $seconds s"
  # shellcheck disable=SC2086
  nice -n 19 "$build/fuzz/$t" -max_total_time="$seconds" -max_len="$len" -timeout="$timeout" \
    -rss_limit_mb=2048 -print_final_stats=1 "$work" $seeds
done

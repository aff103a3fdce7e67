#!/usr/bin/env bash
# Appending to an Access file that exists against writing a new one: ROWS rows appended by
# `to-access --into FILE --existing append` to a table of ROWS rows (int primary key, unique
# varchar(30), varchar(100)), and the same 2 x ROWS rows written into a new file by `to-access
# --out`, in one run on a throwaway local server. Prints each side's wall and CPU (user+sys)
# seconds and peak resident memory, and the ratio of the two (the file added to is written anew
# whole, so its time is that of the whole file, old rows and new).
#   bench/into_existing.sh BUILD_DIR [ROWS]     (default ROWS 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."
export VELUNDER_BUILD_DIR=${1:?BUILD_DIR}
rows=${2:-1000000}
# shellcheck source=bench/common.sh
source bench/common.sh
cmake --build "$build" --target velunder-cli >/dev/null
bench_server

sql <<SQL
CREATE DATABASE grow DEFAULT CHARACTER SET utf8mb4;
CREATE DATABASE more DEFAULT CHARACTER SET utf8mb4;
CREATE DATABASE whole DEFAULT CHARACTER SET utf8mb4;
CREATE TABLE grow.t (id int NOT NULL PRIMARY KEY, code varchar(30) NOT NULL, label varchar(100))
  ENGINE=InnoDB;
CREATE TABLE more.t LIKE grow.t;
CREATE TABLE whole.t LIKE grow.t;
-- Keys in no particular order (a hash prefix before the number keeps them distinct), so the new
-- keys land all over the old index.
INSERT INTO whole.t SELECT seq, CONCAT(LEFT(MD5(seq), 6), '-', seq), CONCAT('Zeile ', seq)
  FROM whole.seq_1_to_$((2 * rows));
INSERT INTO grow.t SELECT * FROM whole.t WHERE id <= ${rows};
INSERT INTO more.t SELECT * FROM whole.t WHERE id > ${rows};
ALTER TABLE grow.t ADD UNIQUE KEY code (code);
ALTER TABLE more.t ADD UNIQUE KEY code (code);
ALTER TABLE whole.t ADD UNIQUE KEY code (code);
SQL
"$cli" to-access --database grow --out "$work/base.mdb" "${conn[@]}"
cp "$work/base.mdb" "$work/into.mdb"

# run NAME CMD...: wall, user+sys seconds and peak resident kB of CMD into $work/NAME.time
run() {
  local name=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/$name.time" "$@"
}
run into "$cli" to-access --database more --into "$work/into.mdb" --existing append "${conn[@]}"
run new "$cli" to-access --database whole --out "$work/new.mdb" "${conn[@]}"
"$cli" check "$work/into.mdb" >/dev/null

read -r iw iu is im <"$work/into.time"
read -r nw nu ns nm <"$work/new.time"
ic=$(echo "$iu + $is" | bc -l)
nc=$(echo "$nu + $ns" | bc -l)
printf 'rows: %d appended to %d   load: %s\n' "$rows" "$rows" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '  --into, append: %.2f s wall, %.2f s CPU, peak %d MB\n' "$iw" "$ic" $((im / 1024))
printf '  --out, new file: %.2f s wall, %.2f s CPU, peak %d MB\n' "$nw" "$nc" $((nm / 1024))
printf '  ratio: %.2f wall, %.2f CPU (target <= 1.5); peak memory target < 256 MB\n' \
  "$(echo "$iw / $nw" | bc -l)" "$(echo "$ic / $nc" | bc -l)"

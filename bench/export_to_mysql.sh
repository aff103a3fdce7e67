#!/usr/bin/env bash
# Access-to-MySQL export benchmark: our export against the mdbtools route and against reloading
# a mariadb-dump of the same rows, into a throwaway local server, MyISAM and InnoDB; then, where
# galera-4 is installed, ours into a three-node Galera cluster on loopback beside the single server.
#   bench/export_to_mysql.sh BUILD_DIR [ROWS=1000000] [BLOBS=100000]
# Needs a Release build with -DVELUNDER_BUILD_BENCH=ON (make_export_bench_mdb, velunder-cli).
# BENCH_OURS_ONLY=1 times our export alone (no mdbtools route, no dump reload, no cluster), for
# comparing two builds.
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
rows=${2:-1000000}
blobs=${3:-100000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
# The cluster's nodes run as the server's user when this runs as root, so their folder must not
# sit inside the private scratch folder.
cluster_dir=$(mktemp -d /tmp/velunder-bench-galera.XXXXXX)
trap '"$here/../scripts/mariadb-sandbox.sh" stop "$work/db" >/dev/null 2>&1 || true
  "$here/../scripts/galera-sandbox.sh" stop "$cluster_dir" >/dev/null 2>&1 || true
  rm -rf "$work" "$cluster_dir"' EXIT

eval "$("$here/../scripts/mariadb-sandbox.sh" start "$work/db")"
export MYSQL_PWD=$VELUNDER_TEST_MYSQL_PASSWORD
conn=(--host "$VELUNDER_TEST_MYSQL_HOST" --port "$VELUNDER_TEST_MYSQL_PORT" --user "$VELUNDER_TEST_MYSQL_USER")
sql() { mariadb -h "$VELUNDER_TEST_MYSQL_HOST" -P "$VELUNDER_TEST_MYSQL_PORT" -u "$VELUNDER_TEST_MYSQL_USER" "$@"; }

mdb=$work/bench.mdb
echo "making $mdb: $rows mixed rows, $blobs OLE values of 1 KB"
"$build/bench/make_export_bench_mdb" "$mdb" "$rows" "$blobs"
ls -l "$mdb"

# Prints the wall seconds of a command; peak RSS of our export goes to $work/rss.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

for type in MyISAM InnoDB; do
    ours=$(seconds /usr/bin/time -f "%M %U %S" -o "$work/rss" "$build/src/cli/velunder-cli" to-mysql \
        --file "$mdb" --database "ours_$type" --table-type "$type" "${conn[@]}")
    read -r rss user sys <"$work/rss"
    cpu=$(echo "$user + $sys" | bc)
    if [[ ${BENCH_OURS_ONLY:-0} == 1 ]]; then
        echo "$type: ours ${ours}s (CPU ${cpu}s = user ${user} + sys ${sys}, peak RSS ${rss} KB)"
        continue
    fi

    sql -e "CREATE DATABASE tools_$type DEFAULT CHARACTER SET utf8mb4"
    tools() {
        mdb-schema "$mdb" mysql | sed "s/ENGINE=[A-Za-z]*//" |
            sql --init-command="SET default_storage_engine=$type" "tools_$type"
        for t in mixed blobs; do
            # Binary as hex text: the raw form breaks the client on NUL bytes.
            mdb-export -I mysql -b hex "$mdb" "$t" | sql "tools_$type"
        done
    }
    mdbtools=$(seconds tools)

    mariadb-dump -h "$VELUNDER_TEST_MYSQL_HOST" -P "$VELUNDER_TEST_MYSQL_PORT" \
        -u "$VELUNDER_TEST_MYSQL_USER" "ours_$type" >"$work/dump.sql"
    sql -e "CREATE DATABASE reload_$type DEFAULT CHARACTER SET utf8mb4"
    reload=$(seconds sh -c "mariadb -h $VELUNDER_TEST_MYSQL_HOST -P $VELUNDER_TEST_MYSQL_PORT \
        -u $VELUNDER_TEST_MYSQL_USER reload_$type < $work/dump.sql")

    [[ $type == InnoDB ]] && single=$ours
    echo "$type: ours ${ours}s (CPU ${cpu}s = user ${user} + sys ${sys}, peak RSS ${rss} KB)," \
        "mdbtools ${mdbtools}s, dump reload ${reload}s," \
        "ours/reload $(echo "scale=2; $ours / $reload" | bc)"
done

if [[ ${BENCH_OURS_ONLY:-0} == 1 ]]; then
    :
elif dpkg-query -W -f='${Status}' galera-4 2>/dev/null | grep -q "install ok installed"; then
    # The same export through the first node of a cluster, whose every statement is certified
    # by the three nodes before it commits.
    eval "$("$here/../scripts/galera-sandbox.sh" start "$cluster_dir")"
    node1=${VELUNDER_TEST_GALERA_PORTS%%,*}
    cluster=$(MYSQL_PWD=$VELUNDER_TEST_GALERA_PASSWORD seconds "$build/src/cli/velunder-cli" \
        to-mysql --file "$mdb" --database ours_galera --table-type InnoDB \
        --host "$VELUNDER_TEST_GALERA_HOST" --port "$node1" --user "$VELUNDER_TEST_GALERA_USER")
    echo "Galera (3 nodes, InnoDB): ours ${cluster}s, single server ${single}s," \
        "cluster/single $(echo "scale=2; $cluster / $single" | bc)"
else
    echo "Galera run skipped: galera-4 is not installed"
fi

#!/usr/bin/env bash
# A throwaway three-node MariaDB Galera cluster on loopback: throwaway data folders, free ports,
# a user with a password. Small on purpose (tiny buffer pools, no fsync, a small gcache), so a
# machine with two cores runs it beside the other tests.
#   scripts/galera-sandbox.sh start DIR   prints shell assignments (VELUNDER_TEST_GALERA_*) on stdout
#   scripts/galera-sandbox.sh stop DIR
set -euo pipefail
unset MYSQL_PWD MYSQL_HOST MYSQL_TCP_PORT MYSQL_UNIX_PORT

cmd=${1:?start or stop}
dir=${2:?directory}
nodes=3

find_provider() {
  for p in /usr/lib/galera/libgalera_smm.so /usr/lib/libgalera_smm.so \
    /usr/lib/galera-4/libgalera_smm.so /usr/lib64/galera-4/libgalera_smm.so; do
    if [[ -f $p ]]; then echo "$p"; return; fi
  done
  echo "libgalera_smm.so not found; install galera-4" >&2
  exit 1
}

find_mariadbd() {
  for c in mariadbd /usr/sbin/mariadbd mysqld /usr/sbin/mysqld; do
    if command -v "$c" >/dev/null 2>&1; then command -v "$c"; return; fi
  done
  echo "mariadbd not found; install mariadb-server" >&2
  exit 1
}

# A loopback port nobody listens on and no earlier call of this run handed out.
taken=" "
free_port() {
  local port
  for _ in $(seq 1 400); do
    port=$((20000 + RANDOM % 20000))
    [[ $taken == *" $port "* ]] && continue
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      taken+="$port "
      echo "$port"
      return
    fi
  done
  echo "no free port found" >&2
  exit 1
}

client() { # node, then mariadb client arguments
  local n=$1
  shift
  mariadb --no-defaults --socket="$dir/node$n/mysql.sock" -uroot "$@"
}

wait_ready() { # node: until it answers and has joined the cluster in full
  local n=$1 state
  for _ in $(seq 1 240); do
    # A node that stopped will not join: say so now rather than at the end of the wait.
    kill -0 "$(cat "$dir/node$n/launcher.pid")" 2>/dev/null || break
    state=$(client "$n" -N -e "SHOW STATUS LIKE 'wsrep_local_state_comment'" 2>/dev/null |
      cut -f2 || true)
    if [[ $state == Synced ]]; then
      return 0
    fi
    sleep 0.5
  done
  echo "Galera node $n did not join the cluster; its log follows" >&2
  tail -n 40 "$dir/node$n/error.log" >&2 || true
  return 1
}

stop_node() { # node: asks it to stop and waits, then ends it
  local f=$dir/node$1/launcher.pid pid
  [[ -f $f ]] || return 0
  pid=$(cat "$f")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.5
  done
  kill -9 "$pid" 2>/dev/null || true
}

start_node() { # node, then extra options
  local n=$1
  shift
  local d=$dir/node$n
  # Galera replicates row images of InnoDB tables only, and needs interleaved counters. The
  # server's own retry of a conflicting auto-commit statement is off, so a conflict reaches the
  # client, whose retry is then what runs.
  "$mariadbd" --no-defaults --datadir="$d/data" --socket="$d/mysql.sock" \
    --port="${port[$n]}" --bind-address=127.0.0.1 --pid-file="$d/mariadb.pid" \
    --log-error="$d/error.log" --skip-name-resolve "${user_opt[@]}" \
    --innodb-buffer-pool-size=32M --innodb-log-file-size=16M \
    --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --sync-binlog=0 \
    --max-allowed-packet=64M --performance-schema=OFF \
    --binlog-format=ROW --default-storage-engine=InnoDB --innodb-autoinc-lock-mode=2 \
    --wsrep-on=ON --wsrep-provider="$provider" --wsrep-cluster-name=velunder-test \
    --wsrep-node-name="node$n" --wsrep-node-address="127.0.0.1:${gport[$n]}" \
    --wsrep-cluster-address="gcomm://$members" \
    --wsrep-provider-options="base_host=127.0.0.1;base_port=${gport[$n]};gmcast.listen_addr=tcp://127.0.0.1:${gport[$n]};ist.recv_addr=127.0.0.1:${iport[$n]};gcache.size=16M;gcache.page_size=16M;evs.install_timeout=PT5S" \
    --wsrep-sst-method=rsync --wsrep-sst-receive-address="127.0.0.1:${sport[$n]}" \
    --wsrep-retry-autocommit=0 --wsrep-slave-threads=2 \
    "$@" >/dev/null 2>&1 &
  echo $! >"$d/launcher.pid"
}

case "$cmd" in
start)
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  provider=$(find_provider)
  mariadbd=$(find_mariadbd)
  # The state transfer's rsync daemon runs as the server's user, but as an unprivileged one when
  # started by root; so under root the nodes run as the server package's own user, which owns
  # their folders (and must be able to reach DIR).
  user_opt=()
  owner=""
  if [[ $(id -u) -eq 0 ]]; then
    owner=$(id -u mysql >/dev/null 2>&1 && echo mysql || echo nobody)
    user_opt=(--user="$owner")
    chmod 755 "$dir"
  fi
  declare -a port gport iport sport
  members=""
  for n in $(seq 1 $nodes); do
    port[n]=$(free_port)
    gport[n]=$(free_port)
    iport[n]=$(free_port)
    sport[n]=$(free_port)
    members+="${members:+,}127.0.0.1:${gport[n]}"
    mkdir -p "$dir/node$n"
    if [[ -n $owner ]]; then chown "$owner" "$dir/node$n"; fi
  done
  mariadb-install-db --no-defaults --auth-root-authentication-method=normal \
    --datadir="$dir/node1/data" "${user_opt[@]}" --skip-test-db >"$dir/install.log" 2>&1 ||
    { cat "$dir/install.log" >&2; exit 1; }
  # The joiners start from a copy of the first node's fresh data, so each starts as a server of
  # its own before the transfer gives it the cluster's state.
  for n in $(seq 2 $nodes); do
    cp -a "$dir/node1/data" "$dir/node$n/data"
  done
  start_node 1 --wsrep-new-cluster
  wait_ready 1 || exit 1
  # One joiner at a time: the first node is the donor of each state transfer.
  for n in $(seq 2 $nodes); do
    start_node "$n"
    wait_ready "$n" || exit 1
  done
  password="pw-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  client 1 <<SQL || { cat "$dir/node1/error.log" >&2; exit 1; }
CREATE USER 'velunder'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER 'velunder'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'velunder'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO 'velunder'@'localhost' WITH GRANT OPTION;
SQL
  umask 077
  echo "$password" >"$dir/password"
  cat <<OUT
export VELUNDER_TEST_GALERA_HOST=127.0.0.1
export VELUNDER_TEST_GALERA_PORTS=${port[1]},${port[2]},${port[3]}
export VELUNDER_TEST_GALERA_USER=velunder
export VELUNDER_TEST_GALERA_PASSWORD=$password
OUT
  ;;
stop)
  # The joiners first, the first node last, each waited for, so none is left running.
  for n in $(seq $nodes -1 1); do
    stop_node "$n"
  done
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac

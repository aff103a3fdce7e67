#!/usr/bin/env bash
# A throwaway MariaDB server: its own data directory, a free loopback port, a user with a password.
#   scripts/mariadb-sandbox.sh start DIR   prints shell assignments (VELUNDER_TEST_MYSQL_*) on stdout
#   scripts/mariadb-sandbox.sh stop DIR
set -euo pipefail
# The clients below must reach this server as root without a password, whatever the caller's
# environment says: a MYSQL_PWD, MYSQL_HOST or port meant for another server would be used.
unset MYSQL_PWD MYSQL_HOST MYSQL_TCP_PORT MYSQL_UNIX_PORT

cmd=${1:?start or stop}
dir=${2:?directory}

find_mariadbd() {
  for c in mariadbd /usr/sbin/mariadbd mysqld /usr/sbin/mysqld; do
    if command -v "$c" >/dev/null 2>&1; then command -v "$c"; return; fi
  done
  echo "mariadbd not found; install mariadb-server" >&2
  exit 1
}

free_port() {
  local port
  for _ in $(seq 1 200); do
    port=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  echo "no free port found" >&2
  exit 1
}

case "$cmd" in
start)
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  mariadbd=$(find_mariadbd)
  user_opt=()
  [[ $(id -u) -eq 0 ]] && user_opt=(--user=root)
  mariadb-install-db --no-defaults --auth-root-authentication-method=normal \
    --datadir="$dir/data" "${user_opt[@]}" --skip-test-db >"$dir/install.log" 2>&1 \
    || { cat "$dir/install.log" >&2; exit 1; }
  port=$(free_port)
  password="pw-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  "$mariadbd" --no-defaults --datadir="$dir/data" --socket="$dir/mysql.sock" \
    --port="$port" --bind-address=127.0.0.1 --pid-file="$dir/mariadb.pid" \
    --log-error="$dir/error.log" --skip-name-resolve --innodb-buffer-pool-size=256M \
    --max-allowed-packet=64M "${user_opt[@]}" >/dev/null 2>&1 &
  for _ in $(seq 1 120); do
    if mariadb --no-defaults --socket="$dir/mysql.sock" -uroot -e "select 1" >/dev/null 2>&1; then
      break
    fi
    sleep 0.5
  done
  mariadb --no-defaults --socket="$dir/mysql.sock" -uroot <<SQL || { cat "$dir/error.log" >&2; exit 1; }
CREATE USER 'velunder'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER 'velunder'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO 'velunder'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO 'velunder'@'localhost' WITH GRANT OPTION;
SQL
  echo "$port" >"$dir/port"
  umask 077
  echo "$password" >"$dir/password"
  cat <<OUT
export VELUNDER_TEST_MYSQL_HOST=127.0.0.1
export VELUNDER_TEST_MYSQL_PORT=$port
export VELUNDER_TEST_MYSQL_USER=velunder
export VELUNDER_TEST_MYSQL_PASSWORD=$password
export VELUNDER_TEST_MYSQL_SOCKET=$dir/mysql.sock
OUT
  ;;
stop)
  if [[ -f "$dir/mariadb.pid" ]]; then
    pid=$(cat "$dir/mariadb.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 60); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.5
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac

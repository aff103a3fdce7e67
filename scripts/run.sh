#!/usr/bin/env bash
# The main job: installs what is missing, builds, and opens the Velunder window.
# With no server named (no --host or --socket), it starts a throwaway local MariaDB holding a
# sample database, and the window starts with that server's connection filled in; the server is
# stopped again when the window closes.
#   scripts/run.sh                          sample server
#   scripts/run.sh --host db.example --user me [--port 3306]   your server; type the password
#                                           in the window, or pass it in MYSQL_PWD
# With no display (no DISPLAY or WAYLAND_DISPLAY) the window runs on a virtual X display (Xvfb)
# and a screenshot of it is written into the build folder, so the run still shows it working.
# VELUNDER_SKIP_DEPS=1 skips the package check (for machines set up by other means).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=${VELUNDER_BUILD_DIR:-$root/build}
mkdir -p "$build"
log="$build/build.log"
: >"$log"

# One line per step; what the tools print goes to the log, which a failure points to.
step() { echo "$*" >&2; }
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    echo "Failed: $*" >&2
    echo "The full output is in $log; its last lines:" >&2
    tail -n 25 "$log" >&2
    exit 1
  fi
}

if [[ "${VELUNDER_SKIP_DEPS:-}" != 1 ]]; then
  step "Checking the Debian packages (installing what is missing) ..."
  quietly scripts/install-deps.sh
fi
step "Configuring the build in $build ..."
quietly cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUNDER_BUILD_TESTS=OFF
step "Building velunder and velunder-cli (a few minutes the first time; output in $log) ..."
quietly cmake --build "$build" -j "$(nproc)" --target velunder velunder-cli
cli="$build/src/cli/velunder-cli"
gui="$build/src/app/velunder"

server_named=0
args=()
for a in "$@"; do
  case "$a" in
  --host | --host=* | --socket | --socket=*) server_named=1 ;;
  esac
  # The window has its own password field; -p (the command line's prompt) has no meaning there.
  [[ "$a" == -p ]] || args+=("$a")
done

cleanups=()
cleanup() {
  local c
  for c in "${cleanups[@]}"; do eval "$c" || true; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [[ $server_named -eq 0 ]]; then
  sandbox=$(mktemp -d /tmp/velunder-sample.XXXXXX)
  cleanups+=("scripts/mariadb-sandbox.sh stop '$sandbox'; rm -rf '$sandbox'")
  eval "$(scripts/mariadb-sandbox.sh start "$sandbox")"
  MYSQL_PWD=$VELUNDER_TEST_MYSQL_PASSWORD mariadb --no-defaults -h "$VELUNDER_TEST_MYSQL_HOST" \
    -P "$VELUNDER_TEST_MYSQL_PORT" -u "$VELUNDER_TEST_MYSQL_USER" --default-character-set=utf8mb4 \
    <scripts/sample-database.sql
  echo "Started a throwaway MariaDB on $VELUNDER_TEST_MYSQL_HOST:$VELUNDER_TEST_MYSQL_PORT" \
    "(user $VELUNDER_TEST_MYSQL_USER) with the sample database velunder_sample." >&2
  echo "Its databases, as velunder-cli lists them:" >&2
  MYSQL_PWD=$VELUNDER_TEST_MYSQL_PASSWORD "$cli" databases --host "$VELUNDER_TEST_MYSQL_HOST" \
    --port "$VELUNDER_TEST_MYSQL_PORT" --user "$VELUNDER_TEST_MYSQL_USER" >&2
  args=(--host "$VELUNDER_TEST_MYSQL_HOST" --port "$VELUNDER_TEST_MYSQL_PORT"
    --user "$VELUNDER_TEST_MYSQL_USER")
  # The password reaches the window through the environment, never as an argument.
  export MYSQL_PWD=$VELUNDER_TEST_MYSQL_PASSWORD
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  shot="$build/velunder-window.png"
  if ! command -v Xvfb >/dev/null 2>&1; then
    "$gui" --screenshot "$shot" "${args[@]}"
    echo "No display to open the window on, and Xvfb is not installed." >&2
    echo "Wrote what the window looks like to $shot; run this again on a desktop to use it." >&2
    exit 0
  fi
  n=99
  while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  cleanups+=("kill $xvfb_pid")
  for _ in $(seq 1 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
  export DISPLAY=":$n"
  "$gui" --screenshot "$shot" "${args[@]}"
  echo "No display found: the window runs on the virtual display $DISPLAY (Xvfb)." >&2
  echo "A picture of it is in $shot. Stop it with Ctrl-C." >&2
fi

echo "Opening the Velunder window." >&2
"$gui" "${args[@]}"

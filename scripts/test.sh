#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, starts a throwaway MariaDB, runs every test through ctest,
# stops the server and exits with ctest's status.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# Nothing of the caller's environment reaches the tests but the two settings below: a MYSQL_PWD
# or MYSQL_HOST meant for another server, GoogleTest's or mdbtools' own variables, an Access
# password or sanitizer options would change what the tests see.
unset MYSQL_PWD MYSQL_HOST MYSQL_TCP_PORT MYSQL_UNIX_PORT VELUNDER_ACCESS_PASSWORD
unset MDBOPTS MDB_JET3_CHARSET MDB_ICONV
for v in ${!GTEST_@}; do unset "$v"; done
export LC_ALL=C.UTF-8
# The sample Access files (VELUNDER_CORPUS_DIR, default ../shared/corpus beside this folder).
corpus=$(realpath -m "${VELUNDER_CORPUS_DIR:-$root/../shared/corpus}")
export VELUNDER_CORPUS_DIR=$corpus

scripts/install-deps.sh --tests
(cd tests/oracle && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

build=${VELUNDER_TEST_BUILD_DIR:-$root/build-test}
# A compiler cache, where the machine has one, spares the rebuild of what did not change.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELUNDER_SANITIZE=ON \
  -DVELUNDER_BUILD_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

sandbox=$(mktemp -d /tmp/velunder-mariadb.XXXXXX)
cluster=""
cleanup() {
  scripts/mariadb-sandbox.sh stop "$sandbox" || true
  rm -rf "$sandbox"
  if [[ -n $cluster ]]; then
    scripts/galera-sandbox.sh stop "$cluster" || true
    rm -rf "$cluster"
  fi
}
trap cleanup EXIT
eval "$(scripts/mariadb-sandbox.sh start "$sandbox")"
# A three-node Galera cluster for the cluster tests, where galera-4 is installed; those tests
# fail when it is installed but the cluster does not come up, and skip where it is not.
if dpkg-query -W -f='${Status}' galera-4 2>/dev/null | grep -q "install ok installed"; then
  export VELUNDER_GALERA_EXPECTED=1
  cluster=$(mktemp -d /tmp/velunder-galera.XXXXXX)
  if settings=$(scripts/galera-sandbox.sh start "$cluster"); then
    eval "$settings"
  else
    echo "The Galera test cluster did not start; the cluster tests will fail." >&2
  fi
fi
export VELUNDER_REQUIRE_SERVER=1
export QT_QPA_PLATFORM=offscreen
export TZ=UTC
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 900 || status=$?
if [[ ! -d "$corpus" ]]; then
  echo "Skipped: the tests that read the sample Access files, as there is no folder $corpus;" \
    "set VELUNDER_CORPUS_DIR to the corpus folder (the one holding jet3/ and jet4/) to run them."
fi
exit $status

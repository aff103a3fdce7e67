#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when missing.
# Usage: scripts/install-deps.sh [--tests]
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libmariadb-dev libfmt-dev nlohmann-json3-dev libcli11-dev libisal-dev libssl-dev libexpat1-dev zlib1g-dev
  qt6-base-dev fonts-liberation xvfb
  mariadb-server mariadb-client
)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev mdbtools xvfb libxcb1-dev clang libclang-rt-14-dev
    python3 galera-4 rsync)
fi

missing=()
# Node.js may come from outside Debian's packages; only its absence matters.
if [[ "${1:-}" == "--tests" ]] && ! { command -v node && command -v npm; } >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}" >&2
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

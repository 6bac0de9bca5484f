#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent:
# packages already present are skipped. Needs root (or sudo) only to install.
set -euo pipefail

packages=(
  build-essential cmake ninja-build clang
  liblapack-dev libblas-dev libcminpack-dev libf2c2-dev libsundials-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3-numpy python3-scipy libmatio-dev
  strace
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"

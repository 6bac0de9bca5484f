#!/usr/bin/env bash
# Builds the blocks and the simulator, then runs the main simulation and
# writes its results to results/main.csv.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
mkdir -p results
build/host/plovix-sim --stop-time=2 --step-size=0.1 \
  --parameter=0=1 --parameter=2=1 --output-file=results/main.csv \
  build/demo/Plovix.mexa64
echo "Results written to results/main.csv"

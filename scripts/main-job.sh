#!/usr/bin/env bash
# Builds the whole model's block and the simulator, then simulates the whole power system
# for 900 s with the three shunts switched out: an exciter reaches its field
# limit and a tap changer steps to restore its load voltage. Prints the
# block's console text, the events and the final values, and writes the
# results to results/main.csv.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what the job runs: the whole model's block and plovix-sim.
cmake --build build -j "$(nproc)" --target plovix-whole plovix-sim
mkdir -p results

# Inputs 0-2 ShuntOn (0: shunts out), 6-8 TapVref (tap-changer set points).
build/host/plovix-sim --solver=cvode --stop-time=900 --output-interval=1 \
  --input=0=0 --input=1=0 --input=2=0 --input=6=1 --input=7=1 --input=8=1 \
  --output-file=results/main.csv build/whole/Plovix.mexa64

# Columns: time, 3 states, then the 27 outputs (Vload 1-3, Vgen 1-2, Vhigh 1-3,
# Efd 1-2, tap positions 1-3, timers, idle, wait, action, up_limit 1-2).
awk -F, '
  NR == 1 { next }
  {
    t = $1
    for (k = 1; k <= 3; ++k) {
      p = $(14 + k)
      if (NR > 2 && p != pos[k]) printf "t = %8.3f s  tap changer %d moves to position %d\n", t, k, p
      pos[k] = p
    }
    for (m = 1; m <= 2; ++m) {
      u = $(29 + m)
      if (NR > 2 && u != lim[m]) printf "t = %8.3f s  exciter %d %s\n", t, m, (u > 0.5 ? "reaches its field-voltage limit" : "leaves its limit")
      lim[m] = u
    }
    last = $0
  }
  END {
    n = split(last, v, ",")
    printf "\nFinal values at t = %s s:\n", v[1]
    printf "  load-bus voltages   %.4f %.4f %.4f\n", v[5], v[6], v[7]
    printf "  generator voltages  %.4f %.4f\n", v[8], v[9]
    printf "  field voltages      %.4f %.4f\n", v[13], v[14]
    printf "  tap positions       %d %d %d\n", v[15], v[16], v[17]
    printf "  load states         %.4f %.4f %.4f\n", v[2], v[3], v[4]
  }' results/main.csv
echo "Results written to results/main.csv"

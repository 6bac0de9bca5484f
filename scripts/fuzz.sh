#!/usr/bin/env bash
# Runs every fuzz target of a build for a time box, on a scratch copy of its
# corpus (the committed corpus is only read). Usage: fuzz.sh BUILD_DIR SECONDS
# A finding (crash, leak, sanitizer report, timeout, out-of-memory) fails the
# run and is left in the scratch folder beside the target.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-20}
status=0
found=0
for binary in "$build"/tests/fuzz/*/fuzz_*; do
  [ -x "$binary" ] || continue
  found=1
  target=$(basename "$binary")
  source=tests/fuzz/$(basename "$(dirname "$binary")")
  scratch=$(dirname "$binary")/scratch
  rm -rf "$scratch" && mkdir -p "$scratch"
  dict=()
  for d in "$source"/*.dict; do [ -f "$d" ] && dict=(-dict="$d"); done
  echo "fuzzing $target for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 "$binary" "$scratch" "$source/corpus" "${dict[@]}" \
      -max_total_time="$seconds" -malloc_limit_mb=64 -rss_limit_mb=1024 -timeout=5 -max_len=65536 \
      -artifact_prefix="$scratch/" -print_final_stats=1 >"$scratch/log" 2>&1; then
    echo "$target: finding, see $scratch/log"; tail -n 30 "$scratch/log"; status=1
  else
    grep -E '^#[0-9]+[[:space:]]+DONE' "$scratch/log" || true
  fi
done
[ "$found" -eq 1 ] || echo "no fuzz targets in $build (clang missing?)"
exit $status

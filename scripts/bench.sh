#!/usr/bin/env bash
# Runs every benchmark of a build folder.
set -euo pipefail
build=${1:-build}
for bench in $(find "$build/bench" -type f -executable -name '*_bench' | sort); do
  echo "== $bench"
  "$bench" --benchmark_min_time=0.5
done

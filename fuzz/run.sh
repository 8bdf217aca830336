#!/usr/bin/env bash
# Runs every fuzz target built in BUILD (default build-fuzz) for SECONDS each (default 60), or only
# the targets named after them. Each grows its own corpus under BUILD/fuzz/corpus, starting from
# the seeds in fuzz/corpus; an input that crashes or hangs a target is kept under
# BUILD/fuzz/artifacts, and the script fails. Store such an input in fuzz/regressions/TARGET (with
# the fix) so that `make test` replays it from then on.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-60}
shift 2 2>/dev/null || shift $#
targets=("$@")
if ((${#targets[@]} == 0)); then
  for binary in "$build"/fuzz/fuzz_*; do targets+=("${binary##*/fuzz_}"); done
fi
failed=()
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan_suppressions.txt"
for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  corpus="$build/fuzz/corpus/$target"
  artifacts="$build/fuzz/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  options=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$artifacts/")
  [[ -f fuzz/dict/$target.dict ]] && options+=(-dict="fuzz/dict/$target.dict")
  # The growing corpus first (new finds go there), then the seeds and stored regressions.
  inputs=("$corpus" "fuzz/corpus/$target")
  [[ -d fuzz/regressions/$target ]] && inputs+=("fuzz/regressions/$target")
  echo "== $target: ${seconds}s"
  if ! "$binary" "${options[@]}" "${inputs[@]}" >"$build/fuzz/$target.log" 2>&1; then
    failed+=("$target")
    tail -n 60 "$build/fuzz/$target.log"
  fi
  grep -E "stat::number_of_executed_units|cov: " "$build/fuzz/$target.log" | tail -n 2
done
if ((${#failed[@]} > 0)); then
  echo "fuzz: findings in ${failed[*]} (inputs under $build/fuzz/artifacts)" >&2
  exit 1
fi

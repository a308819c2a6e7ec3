#!/usr/bin/env bash
# The value fuzzer over every component type, longer than CI runs it: builds the harness in the
# instrumented tree, writes the seeds (every type id the factory makes, with each part: its
# inputs one at a time and together, its stored record byte by byte and its counts together,
# and the growth check, which here looks at the time too), runs each once, then lets libFuzzer
# vary them for SECONDS (default 600).
# scripts/fuzz-values.sh [SECONDS] [TYPE_ID...]: with type ids, only their seeds run.
# A finding stops the run with its report and leaves the input as crash-* or slow-unit-* in
# build/sanitize/tests/fuzz/values-findings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-600}
shift || true
export VELMORANT_JOBS=${VELMORANT_JOBS:-3}
tree=build/sanitize
scripts/build.sh "$tree" --configure-only -DVELMORANT_TESTS=ON -DVELMORANT_TEST_SET=unit \
  -DCMAKE_BUILD_TYPE=None -DVELMORANT_SANITIZE=ON -DCMAKE_C_COMPILER=clang-16 \
  -DCMAKE_CXX_COMPILER=clang++-16
scripts/build.sh "$tree" --build-only --target fuzz_values fuzz_growth fuzz-seeds
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export VELMORANT_VALUES_TIME_GROWTH=1
export ASAN_SYMBOLIZER_PATH=/usr/bin/addr2line
fuzz=$tree/tests/fuzz
"$fuzz/fuzz-seeds" "$fuzz/corpus" >/dev/null
# The readers' growth at the full n, unless only some type ids are asked for.
if [ $# -eq 0 ]; then
  "$fuzz/fuzz_growth" -runs=0 "$fuzz/corpus/growth_all"
fi
seeds=$fuzz/corpus/values_all
if [ $# -gt 0 ]; then
  seeds=$(mktemp -d)
  for id in "$@"; do
    cp "$fuzz/corpus/values_all/"*-"$id" "$seeds/"
  done
fi
findings=$fuzz/values-findings
mkdir -p "$findings"
limits=(-malloc_limit_mb=512 -rss_limit_mb=4096 -timeout=600 -artifact_prefix="$findings/")
# Each seed in a process of its own, VELMORANT_JOBS at a time: a finding ends its own process
# and leaves its report in values-findings/SEED.log, and the others run on.
run_seed() {
  local name
  name=$(basename "$1")
  if "$fuzz/fuzz_values" -runs=0 -malloc_limit_mb=512 -rss_limit_mb=4096 -timeout=600 \
    -artifact_prefix="$findings/$name-" "$1" >"$findings/$name.log" 2>&1; then
    rm -f "$findings/$name.log"
  else
    echo "finding: $name (report in $findings/$name.log)"
  fi
}
export -f run_seed
export fuzz findings
find "$seeds" -type f | sort | xargs -P "$VELMORANT_JOBS" -n 1 bash -c 'run_seed "$1"' _ |
  tee "$findings/summary.txt"
if [ -s "$findings/summary.txt" ]; then
  echo "$(wc -l <"$findings/summary.txt") seeds with findings" >&2
  exit 1
fi
if [ "$seconds" -gt 0 ]; then
  work=$(mktemp -d)
  cp "$seeds"/* "$work/"
  "$fuzz/fuzz_values" -max_total_time="$seconds" -max_len=64 "${limits[@]}" "$work"
fi

#!/usr/bin/env bash
# The value fuzzer over every component type, longer than CI runs it: builds the harness in the
# instrumented tree, writes the seeds (every type id the factory makes, its inputs and its
# stored record), runs each once, then lets libFuzzer vary them for SECONDS (default 600).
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
scripts/build.sh "$tree" --build-only --target fuzz_values fuzz-seeds
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_SYMBOLIZER_PATH=/usr/bin/addr2line
fuzz=$tree/tests/fuzz
"$fuzz/fuzz-seeds" "$fuzz/corpus" >/dev/null
seeds=$fuzz/corpus/values_all
if [ $# -gt 0 ]; then
  seeds=$(mktemp -d)
  for id in "$@"; do
    cp "$fuzz/corpus/values_all/inputs-$id" "$fuzz/corpus/values_all/stored-$id" "$seeds/"
  done
fi
findings=$fuzz/values-findings
mkdir -p "$findings"
limits=(-malloc_limit_mb=512 -rss_limit_mb=4096 -timeout=600 -artifact_prefix="$findings/")
"$fuzz/fuzz_values" -runs=0 "${limits[@]}" "$seeds"
if [ "$seconds" -gt 0 ]; then
  work=$(mktemp -d)
  cp "$seeds"/* "$work/"
  "$fuzz/fuzz_values" -max_total_time="$seconds" -max_len=64 "${limits[@]}" "$work"
fi

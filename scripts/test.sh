#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test, each in the tree it needs: a
# Release tree for the tests that measure optimised code (rendered sound, whole plug-ins in
# the command-line host, the benchmarks in their quick mode), a tree with AddressSanitizer and
# UndefinedBehaviorSanitizer for every other test, where any report fails, and the fuzz
# harnesses over their corpora. Prints the wall time of each phase at the end.
# The ThreadSanitizer run of the stress tool (-DVELMORANT_TSAN=ON, see README.md) is left out:
# a third tree would not fit CI's time on two cores. The Release tree runs the tool briefly.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

phases=()
phase_start=0
begin() { phase_start=$(date +%s%N); }
end() {
  local tenths=$((($(date +%s%N) - phase_start) / 100000000))
  phases+=("$(printf '%-22s %5d.%d s' "$1" $((tenths / 10)) $((tenths % 10)))")
}
report() {
  echo
  echo "Phase times (wall clock):"
  printf '  %s\n' "${phases[@]}"
}
trap report EXIT

jobs=${VELMORANT_JOBS:-$(nproc)}

begin
scripts/install-deps.sh
end "install"

# tree NAME DIR TEST_SET [cmake arguments...]: configures, builds and tests one tree.
tree() {
  local name=$1 dir=$2 set=$3
  shift 3
  begin
  scripts/build.sh "$dir" --configure-only -DVELMORANT_TESTS=ON -DVELMORANT_TEST_SET="$set" "$@"
  end "$name: configure"
  begin
  scripts/build.sh "$dir" --build-only
  end "$name: build"
  begin
  (cd "$dir" && ctest --output-on-failure --parallel "$jobs")
  end "$name: tests"
}

tree release build/release optimised -DCMAKE_BUILD_TYPE=Release

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
tree sanitize build/sanitize unit -DCMAKE_BUILD_TYPE=None -DVELMORANT_SANITIZE=ON

# The libFuzzer harnesses (tests/fuzz), built with clang in a tree of their own, run once over
# their seed corpora (made from the demos and small files of each reader) and the regression
# inputs; any finding fails.
# Only the harnesses link the fuzzer's runtime, so only they are built there.
if command -v clang++-16 >/dev/null; then
  begin
  CC=clang-16 CXX=clang++-16 scripts/build.sh build/fuzz --configure-only \
    -DCMAKE_BUILD_TYPE=None -DVELMORANT_FUZZ=ON -DVELMORANT_TESTS=OFF
  end "fuzz: configure"
  begin
  scripts/build.sh build/fuzz --build-only --target fuzz-harnesses
  end "fuzz: build"
  begin
  corpus=build/fuzz/corpus
  rm -rf "$corpus"
  build/fuzz/tests/fuzz/fuzz-seeds "$corpus"
  regressions=tests/fixtures/regressions
  for harness in container schematic schematic_zip program_chunk preset_table dsp_translator \
                 assembler svg audio_file mp3 midi_file automation_file sfz settings expression \
                 path_args string_format rules image; do
    inputs=("$corpus/$harness")
    case $harness in
      schematic*) inputs+=("$regressions/schematic") ;;
      svg) inputs+=("$regressions/svg") ;;
      audio_file) inputs+=("$regressions/wav") ;;
      rules) inputs+=("$regressions/rules") ;;
    esac
    build/fuzz/tests/fuzz/fuzz_$harness -runs=0 "${inputs[@]}"
  done
  end "fuzz: harness runs"
fi

#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test, each in the tree it needs: a
# Release tree (gcc) for the tests that measure optimised code (rendered sound, whole plug-ins
# in the command-line host, the benchmarks in their quick mode), and one instrumented tree
# (clang, AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails) for every
# other test and the fuzz harnesses, each run once over its seed corpus and its regression
# inputs. Prints the wall time of each phase and the slowest tests at the end.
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
# The ctest lines "N/M Test #K: NAME .... Passed  12.34 sec" of every tree, for the report.
timings=$(mktemp)
report() {
  echo
  echo "Phase times (wall clock):"
  printf '  %s\n' "${phases[@]}"
  if [ -s "$timings" ]; then
    echo "Slowest tests (wall clock):"
    sort -k2 -rn "$timings" | head -10 | awk '{printf "  %-40s %8.2f s\n", $1, $2}'
  fi
  rm -f "$timings"
}
trap report EXIT

jobs=${VELMORANT_JOBS:-$(nproc)}

begin
scripts/install-deps.sh
end "install"

# tree NAME DIR TEST_SET TARGET [cmake arguments...]: configures a tree, builds the target
# and runs the tree's tests.
tree() {
  local name=$1 dir=$2 set=$3 target=$4
  shift 4
  begin
  scripts/build.sh "$dir" --configure-only -DVELMORANT_TESTS=ON -DVELMORANT_TEST_SET="$set" "$@"
  end "$name: configure"
  begin
  scripts/build.sh "$dir" --build-only --target "$target"
  end "$name: build"
  begin
  local status=0
  (cd "$dir" && ctest --output-on-failure --parallel "$jobs") | tee "$dir/ctest.log" ||
    status=$?
  sed -n 's/^ *[0-9]*\/[0-9]* *Test *#[0-9]*: *\([^ ]*\) .* \([0-9.]*\) sec$/\1 \2/p' \
    "$dir/ctest.log" | awk -v tree="$name" '{print tree ":" $1, $2}' >> "$timings"
  end "$name: tests"
  return "$status"
}

tree release build/release optimised all -DCMAKE_BUILD_TYPE=Release

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Reports name files and lines through binutils' addr2line, which any tree has.
export ASAN_SYMBOLIZER_PATH=/usr/bin/addr2line
tree instrumented build/sanitize unit velmorant-tests -DCMAKE_BUILD_TYPE=None \
  -DVELMORANT_SANITIZE=ON -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16

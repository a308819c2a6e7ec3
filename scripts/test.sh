#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test, each in the tree it needs: a
# Release tree for the tests that measure optimised code (rendered sound, whole plug-ins in
# the command-line host, the benchmarks in their quick mode), and a tree with
# AddressSanitizer and UndefinedBehaviorSanitizer for every other test, where any report
# fails. Prints the wall time of each phase at the end.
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

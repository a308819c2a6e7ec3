#!/usr/bin/env bash
# The thread stress over every component type in the ThreadSanitizer tree (build/tsan): each
# type's inputs driven at once from the audio thread, our GUI thread, the host's user-interface
# thread and a script thread (tests/stress). Every report is a finding; at the end it prints
# the reports of each type id and exits non-zero when there is one.
# scripts/stress-types.sh [BLOCKS] [GTEST_FILTER]: BLOCKS per type (default 400); the filter
# picks types, e.g. 'Types/EveryTypeStress.*/type235'. The log is build/tsan/stress-types.log,
# or the file VELMORANT_STRESS_LOG names (for runs side by side, each with a share of the types:
# GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX).
# --asan as the first argument runs it in the instrumented tree (build/sanitize) instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export VELMORANT_JOBS=${VELMORANT_JOBS:-3}
if [ "${1:-}" = --asan ]; then
  shift
  tree=build/sanitize
  scripts/build.sh "$tree" --configure-only -DVELMORANT_TESTS=ON -DVELMORANT_TEST_SET=unit \
    -DCMAKE_BUILD_TYPE=None -DVELMORANT_SANITIZE=ON -DCMAKE_C_COMPILER=clang-16 \
    -DCMAKE_CXX_COMPILER=clang++-16
  export ASAN_OPTIONS=detect_leaks=0:halt_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  tree=build/tsan
  scripts/build.sh "$tree" --configure-only -DCMAKE_BUILD_TYPE=None -DVELMORANT_TSAN=ON \
    -DVELMORANT_TESTS=ON -DVELMORANT_TEST_SET=unit
  # Every report, not only the first, each one once.
  export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp halt_on_error=0 second_deadlock_stack=1"
fi
scripts/build.sh "$tree" --build-only --target test_stress
export VELMORANT_STRESS_ALL=1
export VELMORANT_STRESS_BLOCKS=${1:-400}
export VELMORANT_STRESS_EDITOR_CYCLES=${VELMORANT_STRESS_EDITOR_CYCLES:-20}
filter=${2:-*}
log=${VELMORANT_STRESS_LOG:-$tree/stress-types.log}
status=0
# No display: the editor opens in the plug-in's own window system, as in the unit tests.
env -u DISPLAY "$tree/tests/test_stress" --gtest_filter="$filter" >"$log" 2>&1 || status=$?
# Each report belongs to the type whose marker came last before it.
awk '/^stress: type id/ { type = $4 }
     /^WARNING: ThreadSanitizer|^==[0-9]+==ERROR/ { count[type]++; first[type] = first[type] ? first[type] : $0 }
     END { for (t in count) printf "type id %s: %d report(s), first: %s\n", t, count[t], first[t] }' \
  "$log" | sort -n -k3
# The longest holds of the audio mutex, by a pass and by a block, of the types that held it
# longest (the whole list is in the log).
echo "longest holds of the audio mutex by a pass (ms), the first 20 types:"
grep '^stress: type id .* holds:' "$log" | sort -t' ' -k7,7gr | head -20 || true
echo "longest holds of the audio mutex by a block (ms), the first 20 types:"
grep '^stress: type id .* holds:' "$log" | sort -t' ' -k13,13gr | head -20 || true
grep -E '^\[  (PASSED|FAILED|SKIPPED) ' "$log" || true
echo "log: $log (exit status $status)"
exit "$status"

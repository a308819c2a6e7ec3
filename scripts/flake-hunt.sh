#!/usr/bin/env bash
# Hunts flaky tests: repeats the timing-sensitive test sets, or the whole CI test set, while
# every processor is busy, and prints each failure with its output.
#
#   scripts/flake-hunt.sh [-n ROUNDS] [-j PARALLEL] [-l LOAD] [-s SETS] [-r REGEX] [-k]
#
#   -n ROUNDS    how many times every set runs (default 5)
#   -j PARALLEL  test processes at once (default: the number of processors)
#   -l LOAD      busy loops beside the tests, each keeping one processor busy (default: the
#                number of processors; 0 runs the tests on a quiet machine)
#   -s SETS      a comma-separated choice of the sets below (default: all of them but ci)
#   -r REGEX     the ci set runs only the CTest tests whose names match (ctest -R), to try it
#   -k           keep the logs of the runs that passed too (in build/flake-hunt/)
#
# The sets:
#   windows    the X11 back end, dialogs, view windows and editor windows (instrumented tree)
#   script     the script host and the script component (instrumented tree)
#   tools      the plug-in in the command-line host and the process-state host (Release tree)
#   rendering  block rendering, timed events and their scheduler, redraws (instrumented tree)
#   ci         every test scripts/test.sh runs: CTest over the Release tree, then over the
#              instrumented tree (every test executable and shard, the fuzz harnesses' passes
#              over their inputs), PARALLEL tests at once, as CI runs them
#
# Builds what it runs as scripts/test.sh does (the instrumented tree in build/sanitize, the
# Release tree in build/release; VELMORANT_JOBS sets the build's parallelism), then runs
# ROUNDS x every set's executables, PARALLEL at a time, and ROUNDS x the ci set's two CTest runs
# one after the other. Ends with the figures of the hunt: runs, tests, failures, wall time and
# the load average seen, and exits 1 if anything failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

rounds=5
parallel=$(nproc)
load=$(nproc)
sets=windows,script,tools,rendering
only=
keep=0
while getopts "n:j:l:s:r:k" option; do
  case $option in
    n) rounds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    l) load=$OPTARG ;;
    s) sets=$OPTARG ;;
    r) only=$OPTARG ;;
    k) keep=1 ;;
    *) sed -n '2,28p' "$0" >&2; exit 2 ;;
  esac
done

# SET TREE EXECUTABLE FILTER, one a line; the executable "ctest" stands for CTest over the tree.
catalogue() {
  cat <<'EOF'
windows sanitize test_platform_ui *
windows sanitize test_editor_code X11*
windows sanitize test_editor_schematic X11*:*Window*:*Canvas*
windows sanitize test_editor_schematic_widgets *
windows sanitize test_editor_support_export *
windows sanitize test_primitives_gui X11*
windows sanitize test_media_sequencer X11*
script sanitize test_script *
script sanitize test_script_component *
tools release test_tools ProcessState*:HostEditor*:HostScript*:HostRacing*:HostNetwork*
rendering sanitize test_engine *Render*:*Block*:*TimedEvent*:*Scheduler*:*Redraw*:*Ticker*:*GuiThread*
rendering sanitize test_primitives_flow *
ci release ctest *
ci sanitize ctest *
EOF
}

chosen=$(catalogue | awk -v sets=",$sets," 'index(sets, "," $1 ",") > 0')
if [ -z "$chosen" ]; then
  echo "no set chosen: $sets" >&2
  exit 2
fi

targets() { echo "$chosen" | awk -v tree="$1" '$2 == tree { print $3 }' | sort -u; }
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_SYMBOLIZER_PATH=/usr/bin/addr2line
if [ -n "$(targets sanitize)" ]; then
  scripts/build.sh build/sanitize --configure-only -DVELMORANT_TESTS=ON -DVELMORANT_TEST_SET=unit \
    -DCMAKE_BUILD_TYPE=None -DVELMORANT_SANITIZE=ON -DCMAKE_C_COMPILER=clang-16 \
    -DCMAKE_CXX_COMPILER=clang++-16
  # The test executables run programs and load libraries of the whole tree.
  scripts/build.sh build/sanitize --build-only --target velmorant-tests
fi
if [ -n "$(targets release)" ]; then
  scripts/build.sh build/release --configure-only -DVELMORANT_TESTS=ON \
    -DVELMORANT_TEST_SET=optimised -DCMAKE_BUILD_TYPE=Release
  # CTest over the tree runs every test, as scripts/test.sh does after building all of it.
  release_target=velmorant-tests
  if targets release | grep -qx ctest; then
    release_target=all
  fi
  scripts/build.sh build/release --build-only --target "$release_target"
fi

logs=build/flake-hunt
rm -rf "$logs"
mkdir -p "$logs"

# The busy loops, ended with the hunt.
busy=()
stop_load() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_load EXIT
for ((n = 0; n < load; n++)); do
  (while :; do :; done) &
  busy+=($!)
done

# The load average, sampled every 10 s while the tests run.
(while sleep 10; do cut -d' ' -f1 /proc/loadavg; done) > "$logs/load" &
busy+=($!)

# Every run: ROUND SET TREE EXECUTABLE FILTER; the CTest runs apart, each of them runs PARALLEL
# tests itself.
runs="$logs/runs"
for ((round = 1; round <= rounds; round++)); do
  echo "$chosen" | awk -v round="$round" '{ print round, $0 }'
done > "$runs"
grep -v ' ctest ' "$runs" > "$logs/runs-executables" || true
grep ' ctest ' "$runs" > "$logs/runs-ctest" || true

run_one() {
  local round=$1 set=$2 tree=$3 executable=$4 filter=$5
  local log="$logs/$set-$tree-$executable-$round.log"
  local status=0
  if [ "$executable" = ctest ]; then
    (cd "build/$tree" && timeout 7200 ctest --output-on-failure --parallel "$parallel" \
      ${only:+-R "$only"}) > "$log" 2>&1 || status=$?
  else
    (cd "build/$tree" && timeout 1800 "tests/$executable" --gtest_filter="$filter" \
      --gtest_brief=1) > "$log" 2>&1 || status=$?
  fi
  if [ "$status" = 0 ]; then
    echo "pass $round $set $executable $log"
  else
    echo "FAIL $round $set $executable $log"
  fi
}
export -f run_one
export logs parallel only

start=$(date +%s)
# One run a line; xargs hands each field to run_one as one argument, '*' unexpanded.
xargs -r -P "$parallel" -L 1 bash -c 'run_one "$@"' _ < "$logs/runs-executables" > "$logs/results"
xargs -r -P 1 -L 1 bash -c 'run_one "$@"' _ < "$logs/runs-ctest" >> "$logs/results"
seconds=$(($(date +%s) - start))
stop_load
trap - EXIT

failures=0
tests=0
ctests=0
while read -r verdict round set executable log; do
  tests=$((tests + $(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log" | head -1)
    + 0))
  # CTest's summary: "N% tests passed, F tests failed out of T".
  ctests=$((ctests + $(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\? failed out of \([0-9]*\)$/\2 - \1/p' \
    "$log" | head -1) + 0))
  if [ "$verdict" = FAIL ]; then
    failures=$((failures + 1))
    echo "=== failed: round $round, set $set, $executable ($log)"
    grep -E '^\[  FAILED  \]|Failure|ERROR: AddressSanitizer|runtime error|Timeout|\*\*\*Failed|\*\*\*Exception' \
      "$log" | head -20 || tail -20 "$log"
  elif [ "$keep" = 0 ]; then
    rm -f "$log"
  fi
done < "$logs/results"

loads=$(sort -n "$logs/load" | awk 'NR == 1 { low = $1 } { high = $1 } END { print low "-" high }')
echo
echo "Flake hunt: $rounds rounds of the sets $sets, $parallel at once beside $load busy loops"
echo "  $(wc -l < "$logs/results") runs, $tests tests passed in executables and $ctests CTest" \
  "tests in CTest runs, $failures runs failed"
echo "  wall time $((seconds / 60)) min $((seconds % 60)) s, load average $loads"
[ "$failures" = 0 ]

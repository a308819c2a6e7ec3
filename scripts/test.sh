#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a Release build, and a
# build with AddressSanitizer and UndefinedBehaviorSanitizer in which any report fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh

jobs=${VELMORANT_JOBS:-$(nproc)}
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DVELMORANT_TESTS=ON
(cd build/release && ctest --output-on-failure --parallel "$jobs")

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/build.sh build/sanitize -DCMAKE_BUILD_TYPE=None -DVELMORANT_SANITIZE=ON -DVELMORANT_TESTS=ON
(cd build/sanitize && ctest --output-on-failure --parallel "$jobs")

# The libFuzzer harnesses (tests/fuzz), built with clang in a tree of their own, run once over
# their seed corpora (made from the demos) and the regression inputs; any finding fails.
# Only the harnesses link the fuzzer's runtime, so only they are built there.
if command -v clang++-16 >/dev/null; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  CC=clang-16 CXX=clang++-16 cmake -S "$root" -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DVELMORANT_FUZZ=ON -DVELMORANT_TESTS=OFF >/dev/null
  cmake --build build/fuzz --parallel "$jobs" --target fuzz-harnesses
  corpus=build/fuzz/corpus
  rm -rf "$corpus"
  build/fuzz/tests/fuzz/fuzz-seeds "$corpus"
  regressions=tests/fixtures/regressions/schematic
  for harness in container schematic schematic_zip program_chunk preset_table dsp_translator \
                 assembler; do
    inputs=("$corpus/$harness")
    case $harness in schematic*) inputs+=("$regressions") ;; esac
    build/fuzz/tests/fuzz/fuzz_$harness -runs=0 "${inputs[@]}"
  done
fi

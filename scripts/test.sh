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

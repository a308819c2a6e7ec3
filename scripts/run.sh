#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and its tools, and runs the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DVELMORANT_TESTS=OFF
build/release/tools/plugin-probe build/release/Velmorant.so

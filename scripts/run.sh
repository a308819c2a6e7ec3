#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and its tools, makes the demo plug-ins and
# renders them (the synthesizer from a MIDI file of its own, at three rates) with the
# command-line host into WAV files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DVELMORANT_TESTS=OFF

demo=build/release/demo
scripts/render-demos.sh build/release "$demo"

echo "Demo plug-ins, the test signal, the demo song (MIDI) and the rendered WAV files are in $root/$demo:"
ls -1 "$demo"

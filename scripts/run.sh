#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and its tools, makes the demo plug-ins and
# renders them with the command-line host into WAV files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DVELMORANT_TESTS=OFF

tools=build/release/tools
demo=build/release/demo
build/release/examples/velmorant-examples build/release/Velmorant.so "$demo" >/dev/null

# The tone at three settings of its parameters (0 Pitch, 1 Level): 110 Hz at full level,
# 440 Hz at half level, 1760 Hz at a quarter.
render() {
  "$tools/velmorant-host" "$@" >/dev/null
}
render "$demo/VelmorantTone.so" --seconds 2 --parameter 0=0 --parameter 1=1 --output "$demo/tone-110Hz.wav"
render "$demo/VelmorantTone.so" --seconds 2 --parameter 0=0.5 --parameter 1=0.5 --output "$demo/tone-440Hz.wav"
render "$demo/VelmorantTone.so" --seconds 2 --parameter 0=1 --parameter 1=0.25 --output "$demo/tone-1760Hz.wav"
# The soft clip on the test signal (a 220 Hz sine rising from silence to full scale), with
# its gain parameter at 0.5 (a gain of 2).
render "$demo/VelmorantSoftClip.so" --parameter 0=0.5 --input "$demo/test-signal.wav" --output "$demo/soft-clip.wav"

echo "Demo plug-ins, the test signal and the rendered WAV files are in $root/$demo:"
ls -1 "$demo"

#!/usr/bin/env bash
# Makes the demo plug-ins from a build's plug-in, renders them with its command-line host and
# saves a picture of the synthesizer's front panel opened in the host.
# Usage: scripts/render-demos.sh BUILD_FOLDER OUTPUT_FOLDER
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_FOLDER OUTPUT_FOLDER" >&2
  exit 2
fi
build=$1
demo=$2
host=$build/tools/velmorant-host

"$build/examples/velmorant-examples" "$build/Velmorant.so" "$demo" >/dev/null

# The tone at three settings of its parameters (0 Pitch, 1 Level): 110 Hz at full level,
# 440 Hz at half level, 1760 Hz at a quarter.
"$host" "$demo/VelmorantTone.so" --seconds 2 --parameter 0=0 --parameter 1=1 --output "$demo/tone-110Hz.wav" >/dev/null
"$host" "$demo/VelmorantTone.so" --seconds 2 --parameter 0=0.5 --parameter 1=0.5 --output "$demo/tone-440Hz.wav" >/dev/null
"$host" "$demo/VelmorantTone.so" --seconds 2 --parameter 0=1 --parameter 1=0.25 --output "$demo/tone-1760Hz.wav" >/dev/null
# The soft clip on the test signal (a 220 Hz sine rising from silence to full scale), with
# its gain parameter at 0.5 (a gain of 2).
"$host" "$demo/VelmorantSoftClip.so" --parameter 0=0.5 --input "$demo/test-signal.wav" --output "$demo/soft-clip.wav" >/dev/null
# The synthesizer playing the demo song (a chord of four notes, a run of single notes, then
# sixteen notes held together) at three sample rates.
for rate in 44100 48000 96000; do
  "$host" "$demo/VelmorantSynth.so" --midi "$demo/demo-song.mid" --rate "$rate" --output "$demo/synth-$rate.wav" >/dev/null
done
# The synthesizer's front panel as the host's editor window shows it, on a virtual X server
# of its own when there is no display.
panel=("$host" "$demo/VelmorantSynth.so" --editor 1 --screenshot "$demo/synth-panel.png")
if [ -n "${DISPLAY:-}" ]; then
  "${panel[@]}" >/dev/null
else
  xvfb-run -a -s "-screen 0 640x480x24" "${panel[@]}" >/dev/null
fi

#pragma once
// Standard MIDI files for the host's tests: the writer the demos use.

#include "../../tools/host/MidiFileWriter.h"

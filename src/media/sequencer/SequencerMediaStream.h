#pragma once
// The sequencer's shared media in a schematic stream. They go between the image pool and the
// root module, so that the pool's indexed list is filled, in its saved order, before any track
// endpoint loads its clips. A mark comes first where the root module's type id would stand;
// no component has a negative type id (and 0xFFFF is an empty slot), so the mark is never the
// start of a root. Nothing is written while the pool holds no media: such a stream, and every
// stream written before the media were stored, reads exactly as before.
//
// The media go with the tracks: under the engine's export flag the track endpoints write no
// data and the exported run times read none, so an export carries no media either.

#include <cstdint>

class CSynth;

namespace platform
{
class Archive;
}

constexpr int16_t kSequencerMediaMark = -2;

// The mark and the pool of the engine's sequencer, under the sequencer's lock; nothing without
// an engine or media, or while the engine's export flag is set.
void WriteSequencerMedia(platform::Archive& archive, CSynth* synth);
// When the mark is next, reads the pool into the engine's sequencer (the pool's Load: "File
// corrupted!" for a count beyond the stream or an unknown kind); otherwise leaves the stream
// where it was.
void ReadSequencerMedia(platform::Archive& archive, CSynth* synth, int version);

/*
 * Builds a constant table of symbols for sound files, image processing, stream playback and
 * sequencer tracks, and returns it as a read-only view. Connector strings list type codes in
 * position order, with 23x5 standing for five of type 23, so row 599 has 1 + 1 + 5 = 7 outputs.
 * The two track rows, 804 and 805, use kInOut and differ only in id and connector type, 28 against
 * 4; the others use kStandard and set no name. C++ requires designated initialisers to follow the
 * declaration order of the struct, so fields added to a row must keep that order.
 */
#include "registry/SymbolRow.h"

// Descriptor rows of the media, vision and sequencer, in ascending id order.

namespace
{

using enum SymbolRecipe;

// clang-format off
constexpr SymbolRow kMediaRows[] = {
    // CInstWaveLoad
    {.id = 340, .recipe = kStandard, .flags = 0x1, .inputs = "1 9 9 3", .outputs = "35 3x4"},
    // CInstWaveFileArray
    {.id = 364, .recipe = kStandard, .flags = 0x1, .inputs = "3 9 9 3 1 9 15 9 15", .outputs = "36 24 24 3"},
    // CInstSFZ
    {.id = 489, .recipe = kStandard, .flags = 0x1, .inputs = "1 9", .outputs = "3 21"},
    // CInstWaveSave
    {.id = 539, .recipe = kStandard, .flags = 0x1, .inputs = "35 9 1 3 1", .outputs = "9 9"},
    // CInstGaussianBlur
    {.id = 595, .recipe = kStandard, .badge = true, .flags = 0x8, .inputs = "16 3 3 2 2", .outputs = "16"},
    // CInstHaarFace
    {.id = 596, .recipe = kStandard, .badge = true, .flags = 0x1, .inputs = "16 1 3 15x3", .outputs = "8 3"},
    // CInstCamShift
    {.id = 597, .recipe = kStandard, .badge = true, .flags = 0x1, .inputs = "16 8 9 9 3 3", .outputs = "8 2 15"},
    // CInstColorDetect
    {.id = 598, .recipe = kStandard, .badge = true, .flags = 0x1, .inputs = "16 1 1 3", .outputs = "16 8 3 3 3"},
    // CInstMotionDetect
    {.id = 599, .recipe = kStandard, .badge = true, .flags = 0x1, .inputs = "16 3 2 2 2", .outputs = "16 15 23x5"},
    // CInstVideoSave
    {.id = 600, .recipe = kStandard, .badge = true, .flags = 0x1, .inputs = "16 1 1 3 9 9", .outputs = "15"},
    // CInstVideoDelay
    {.id = 602, .recipe = kStandard, .badge = true, .flags = 0x1, .inputs = "16 3", .outputs = "16"},
    // CInstVlcAudioStreamIn
    {.id = 603, .recipe = kStandard, .badge = true, .flags = 0x1, .inputs = "1 9 9 9 2", .outputs = "6 6 3 2"},
    // CInstWebCam
    {.id = 648, .recipe = kStandard, .badge = true, .flags = 0x1, .inputs = "3 9 9 9 15", .outputs = "16"},
    // CInstImShow
    {.id = 649, .recipe = kStandard, .badge = true, .flags = 0x8, .inputs = "16 1", .outputs = "16"},
    // CInstCannyEdge
    {.id = 650, .recipe = kStandard, .badge = true, .flags = 0x1, .inputs = "16 2 2 3", .outputs = "16"},
    // CInstVlcVideoStreamIn
    {.id = 661, .recipe = kStandard, .badge = true, .flags = 0x1, .inputs = "1 3 3 9 9 9 9 15 9 15", .outputs = "16 3 2"},
    // CInstSeqStream
    {.id = 804, .recipe = kInOut, .name = "Track", .kind = 3, .width = 10, .flags = 0x5, .inputs = "28", .outputs = "28"},
    // CInstSeqMidi
    {.id = 805, .recipe = kInOut, .name = "Track", .kind = 3, .width = 10, .flags = 0x5, .inputs = "4", .outputs = "4"},
};
// clang-format on

} // namespace

// The span points straight at the static array, so it can be kept for as long as the program runs
// and must not be freed. Its elements are const, so a caller that wants to alter a row has to work
// on a copy.
std::span<const SymbolRow> GetMediaSymbolRows()
{
    // The span takes its length from the array type, so there is no separate row count to keep in
    // step.
    return kMediaRows;
}

/*
 * Describes audio, MIDI, memory and array symbols as constant rows and returns them as one
 * read-only view. The recipe goes with the shape of a row: kRound has two inputs and one output,
 * kInline one of each, kSource one output and no input, kInlineTwoOutputs one input and two
 * outputs, while kCustom gives a body, explicit connector positions and a graphics array. One
 * class can stand behind several rows, as CInstStreamMath does for ids 15, 20 and 85, so the id
 * tells rows apart, not the class comment. The graphics arrays come first because the row
 * initialisers refer to them.
 */
#include "registry/SymbolRow.h"

// Descriptor rows of the audio streams and devices, in ascending id order.

namespace
{

using enum SymbolRecipe;

// Used by row 1139, whose connectors are written as position:type with an optional #text id. Its
// inputs 1:39#21200 3:39#21199 5:44 sit at positions 1, 3 and 5, and the output 2:39 sits at 2,
// between the first two inputs. The text ids run against the positions, 21200 at position 1 and
// 21199 at position 3, so putting them in numeric order would swap the texts of the two inputs.
// The input at 5 and the output carry no text id.
constexpr SymbolGraphic kGraphics1139[] = {
    {SymbolGraphic::kRoundBackground, 1, "S", {1, 1, 2, 2}},
};

// Equal in content to kGraphics1139 but a separate array, so a change to the look of both symbols
// has to be made twice. Row 1140 has the same body and connector positions as row 1139 and
// replaces type 39 with 45 on the inputs at 1 and 3 and on the output, while the input at 5 stays
// 44. Its text ids are each five higher: 21198 becomes 21203 for the name, 21200 becomes 21205 and
// 21199 becomes 21204 for the inputs, again with the higher id at position 1.
constexpr SymbolGraphic kGraphics1140[] = {
    {SymbolGraphic::kRoundBackground, 1, "S", {1, 1, 2, 2}},
};

// Row 1165 needs kCustom because it has two inputs, 1:5 3:3, as well as two outputs, 1:6 3:1,
// whereas the kInlineTwoOutputs rows have a single input. Inputs and outputs share the positions 1
// and 3. The body is {-1, 0, 6, 4}, against {-1, 0, 6, 6} in row 1139: the last number is one more
// than the highest connector position in both, 3 + 1 = 4 and 5 + 1 = 6. A connector added at
// position 5 would therefore call for a new body as well as a new connector string.
constexpr SymbolGraphic kGraphics1165[] = {
    {SymbolGraphic::kInlineBackground, 0, "H", {0.5, 1, 3, 2}},
};

// Same drawing as kGraphics1165. Rows 1165 and 1176 share name, body and inputs and part only at
// the output in position 1, type 6 in the first and 28 in the second, so neither the letter nor
// the name tells them apart. The kInlineTwoOutputs rows split the same way: 8, 1112 and 1113 have
// the outputs 6 1, and 1173, 1174 and 1175 repeat their names and titles with 28 1. A change to
// the look of one row usually has a counterpart to consider.
constexpr SymbolGraphic kGraphics1176[] = {
    {SymbolGraphic::kInlineBackground, 0, "H", {0.5, 1, 3, 2}},
};

// Keeps the rectangle of kGraphics1176 and changes the letter to S. Row 1177 also differs from row
// 1176 in its second input, 3:6 instead of 3:3, while the body and the outputs 1:28 3:1 are the
// same. The letter S is used by kGraphics1139 and kGraphics1140 too, but there with
// kRoundBackground and a 1 as the second value, so the letter alone does not identify a symbol.
constexpr SymbolGraphic kGraphics1177[] = {
    {SymbolGraphic::kInlineBackground, 0, "S", {0.5, 1, 3, 2}},
};

// clang-format off
constexpr SymbolRow kStreamRows[] = {
    // CInstMidiVstInput
    {.id = 6, .recipe = kSource, .nameId = 26351, .width = 9, .flags = 0x8, .outputs = "4"},
    // CInstStreamPolyToMono
    {.id = 8, .recipe = kInlineTwoOutputs, .name = "Poly", .title = "", .width = 6, .flags = 0x3, .inputs = "5", .outputs = "6 1"},
    // CInstStreamMath
    {.id = 15, .recipe = kRound, .name = "Add", .kind = 1, .flags = 0x1, .inputs = "39 39", .outputs = "39"},
    // CInstStreamMath
    {.id = 20, .recipe = kRound, .name = "Mul", .kind = 1, .flags = 0x1, .inputs = "39 39", .outputs = "39"},
    // CInstStreamOscSaw
    {.id = 27, .recipe = kStandard, .nameId = 25179, .flags = 0x3, .inputs = "39 39 44", .outputs = "39", .firstTextId = 25180, .lastTextId = 25186, .texts = {19106}},
    // CInstStreamDelaySample
    {.id = 30, .recipe = kInlineById, .nameId = 21242, .width = 8, .flags = 0x3, .inputs = "39", .outputs = "39"},
    // CInstStreamRamp
    {.id = 32, .recipe = kStandard, .nameId = 24904, .flags = 0x3, .inputs = "39 44", .outputs = "39", .firstTextId = 24905, .lastTextId = 24909, .texts = {19106}},
    // CInstStreamOscSine
    {.id = 33, .recipe = kStandard, .nameId = 25321, .flags = 0x3, .inputs = "39 39 44", .outputs = "39", .firstTextId = 25322, .lastTextId = 25328, .texts = {19106}},
    // CInstStreamPitchToFreq
    {.id = 35, .recipe = kInline, .name = "ToFreq", .title = "P-F", .width = 7, .flags = 0x1, .inputs = "39", .outputs = "39"},
    // CInstStreamImpulse
    {.id = 36, .recipe = kSource, .nameId = 21557, .kind = 1, .width = 9, .flags = 0x3, .outputs = "39"},
    // CInstStreamMath
    {.id = 38, .recipe = kInline, .name = "Reciprocal", .title = "1/x", .width = 7, .flags = 0x3, .inputs = "39", .outputs = "39"},
    // CInstStreamBiquad
    {.id = 40, .recipe = kStandard, .nameId = 20002, .flags = 0x3, .inputs = "39x6", .outputs = "39", .firstTextId = 20003, .lastTextId = 20014, .texts = {19106}},
    // CInstStreamBiquadCoefs
    {.id = 41, .recipe = kStandard, .nameId = 20887, .flags = 0x3, .inputs = "39 39", .outputs = "39x5", .firstTextId = 20888, .lastTextId = 20896, .texts = {19106}},
    // CInstStreamSin1
    {.id = 42, .recipe = kInline, .name = "Sin1", .width = 7, .flags = 0x3, .inputs = "39", .outputs = "39"},
    // CInstStreamCos1
    {.id = 43, .recipe = kInline, .name = "Cos1", .width = 7, .flags = 0x3, .inputs = "39", .outputs = "39"},
    // CInstStreamTan1
    {.id = 44, .recipe = kInline, .name = "Tan1", .width = 7, .flags = 0x3, .inputs = "39", .outputs = "39"},
    // CInstStreamDelay
    {.id = 77, .recipe = kStandard, .nameId = 21226, .flags = 0x3, .inputs = "39 3", .outputs = "39", .firstTextId = 21227, .lastTextId = 21230, .texts = {19106}},
    // CInstStreamMath
    {.id = 85, .recipe = kRound, .name = "Max", .title = "M", .kind = 1, .flags = 0x1, .inputs = "39 39", .outputs = "39"},
    // CInstStreamMath
    {.id = 86, .recipe = kRound, .name = "Min", .title = "m", .kind = 1, .flags = 0x1, .inputs = "39 39", .outputs = "39"},
    // CInstMidiInputSelector
    {.id = 144, .recipe = kStandard, .flags = 0x1, .outputs = "4"},
    // CInstSignalAnalyser
    {.id = 145, .recipe = kStandard, .nameId = 20179, .flags = 0x1, .inputs = "5 3 9", .outputs = "23 1 23", .firstTextId = 20180, .lastTextId = 20188},
    // CInstStreamAsioIn
    {.id = 158, .recipe = kStandard, .flags = 0x1},
    // CInstStreamAsioOut
    {.id = 160, .recipe = kStandard, .flags = 0x1, .outputs = "1"},
    // CInstStreamOscTriangle
    {.id = 165, .recipe = kStandard, .nameId = 24706, .flags = 0x3, .inputs = "39 39 44", .outputs = "39", .firstTextId = 24707, .lastTextId = 24713, .texts = {19106}},
    // CInstMidiCC
    {.id = 166, .recipe = kStandard, .flags = 0x3, .inputs = "4 3", .outputs = "3 9"},
    // CInstStreamDirectSoundOut
    {.id = 169, .recipe = kStandard, .flags = 0x1, .inputs = "6 6", .outputs = "1"},
    // CInstStreamSamplePos
    {.id = 180, .recipe = kSource, .nameId = 25141, .kind = 1, .width = 9, .flags = 0x3, .outputs = "39"},
    // CInstFloatArrayNorm
    {.id = 195, .recipe = kInline, .name = "Norm", .width = 7, .flags = 0x1, .inputs = "23", .outputs = "23"},
    // CInstMidiEvent
    {.id = 199, .recipe = kStandard, .flags = 0x3, .inputs = "3 3 3 3 9", .outputs = "4"},
    // CInstStreamPack
    {.id = 205, .recipe = kStandard, .nameId = 25819, .flags = 0x1, .inputs = "6x4", .outputs = "28", .firstTextId = 25822, .lastTextId = 25826, .texts = {19114}},
    // CInstStreamUnpack
    {.id = 206, .recipe = kStandard, .nameId = 25835, .flags = 0x1, .inputs = "28", .outputs = "6x4", .firstTextId = 25838, .lastTextId = 25842, .texts = {19114}},
    // CInstMidiNoteEqual
    {.id = 212, .recipe = kStandard, .flags = 0x3, .inputs = "4 3", .outputs = "4"},
    // CInstStreamToFloat
    {.id = 227, .recipe = kStandard, .nameId = 23006, .flags = 0x1, .inputs = "6 9", .outputs = "2", .firstTextId = 23007, .lastTextId = 23011},
    // CInstMidiPitchBend
    {.id = 228, .recipe = kInline, .name = "PitchBend", .title = "PBend", .width = 8, .flags = 0x3, .inputs = "4", .outputs = "3"},
    // CInstFloatArrayMax
    {.id = 232, .recipe = kStandard, .flags = 0x1, .inputs = "23", .outputs = "3 2"},
    // CInstStreamToFloatArray
    {.id = 233, .recipe = kStandard, .flags = 0x1, .inputs = "6 3 9", .outputs = "23"},
    // CInstMidiAftertouch
    {.id = 234, .recipe = kInline, .name = "Aftertouch", .title = "ATouch", .width = 8, .flags = 0x3, .inputs = "4", .outputs = "3"},
    // CInstMidiSplit
    {.id = 235, .recipe = kStandard, .flags = 0x3, .inputs = "4", .outputs = "3 3 3 3 9"},
    // CInstMidiNote
    {.id = 239, .recipe = kStandard, .flags = 0x3, .inputs = "4", .outputs = "3 3 2"},
    // CInstMidiNoteEvent
    {.id = 263, .recipe = kStandard, .flags = 0x3, .inputs = "3 3 3 3 9", .outputs = "4"},
    // CInstStreamMath
    {.id = 294, .recipe = kRound, .name = "Div", .kind = 1, .flags = 0x1, .inputs = "39 39", .outputs = "39"},
    // CInstStreamMath
    {.id = 295, .recipe = kRound, .name = "Sub", .kind = 1, .flags = 0x1, .inputs = "39 39", .outputs = "39"},
    // CInstStreamCompare
    {.id = 318, .recipe = kRound, .name = "Less", .title = "<", .kind = 1, .flags = 0x3, .inputs = "39 39", .outputs = "44"},
    // CInstStreamCompare
    {.id = 319, .recipe = kRound, .name = "LessEq", .title = "<=", .kind = 1, .flags = 0x3, .inputs = "39 39", .outputs = "44"},
    // CInstStreamCompare
    {.id = 320, .recipe = kRound, .name = "Greater", .title = ">", .kind = 1, .flags = 0x3, .inputs = "39 39", .outputs = "44"},
    // CInstStreamCompare
    {.id = 321, .recipe = kRound, .name = "GreaterEq", .title = ">=", .kind = 1, .flags = 0x3, .inputs = "39 39", .outputs = "44"},
    // CInstMidiOutputSelector
    {.id = 330, .recipe = kStandard, .flags = 0x1, .inputs = "4"},
    // CInstMidiVstOutput
    {.id = 331, .recipe = kSink, .nameId = 26352, .width = 9, .flags = 0x8, .inputs = "4"},
    // CInstMidiBuffer
    {.id = 339, .recipe = kStandard, .flags = 0x3, .inputs = "4 9 9", .outputs = "4 9"},
    // CInstStreamCounter
    {.id = 343, .recipe = kStandard, .nameId = 24668, .flags = 0x1, .inputs = "9", .outputs = "39", .firstTextId = 24669, .lastTextId = 24670, .texts = {19115}},
    // CInstMemCreate
    {.id = 344, .recipe = kStandard, .flags = 0x1, .inputs = "3 9 9 15", .outputs = "35"},
    // CInstStreamWaveWriteStereo
    {.id = 345, .recipe = kStandard, .flags = 0x1, .inputs = "35 39 39 39", .outputs = "39 39"},
    // CInstMemArrayGetAt
    {.id = 346, .recipe = kStandard, .flags = 0x1, .inputs = "36 3 9", .outputs = "35 9"},
    // CInstMemMinMax
    {.id = 347, .recipe = kStandard, .flags = 0x1, .inputs = "35 3", .outputs = "23x4 3"},
    // CInstStreamWaveWriteMono
    {.id = 355, .recipe = kStandard, .flags = 0x1, .inputs = "35 39 39", .outputs = "39"},
    // CInstBiquadFreq
    {.id = 356, .recipe = kStandard, .flags = 0x1, .inputs = "2x8 3 2 15 15", .outputs = "23"},
    // CInstBiquadPhase
    {.id = 357, .recipe = kStandard, .flags = 0x1, .inputs = "2x8 3 2 15", .outputs = "23"},
    // CInstMemToMemArray
    {.id = 362, .recipe = kStandard, .flags = 0x10, .inputs = "35 3", .outputs = "36"},
    // CInstMidiToVoices
    {.id = 365, .recipe = kStandard, .flags = 0x3, .inputs = "4 3 15 15 15 15 15", .outputs = "42"},
    // CInstMidiChannelFilter
    {.id = 367, .recipe = kStandard, .flags = 0x10, .inputs = "4 3", .outputs = "4"},
    // CInstMemReadByte
    {.id = 378, .recipe = kStandard, .flags = 0x10, .inputs = "35 3 9", .outputs = "3"},
    // CInstMemWriteByte
    {.id = 380, .recipe = kStandard, .flags = 0x10, .inputs = "35 3 3 9"},
    // CInstMemToMipmap
    {.id = 448, .recipe = kStandard, .flags = 0x10, .inputs = "35 3 2 2 3 15", .outputs = "36 3"},
    // CInstStreamWaveRead
    {.id = 451, .recipe = kStandard, .flags = 0x1, .inputs = "35 39", .outputs = "39 39"},
    // CInstFloatArrayToFloatMem
    {.id = 457, .recipe = kStandard, .flags = 0x1, .inputs = "23", .outputs = "35"},
    // CInstIntArrayToFloatMem
    {.id = 458, .recipe = kStandard, .flags = 0x1, .inputs = "24", .outputs = "35"},
    // CInstStreamPPQPos
    {.id = 467, .recipe = kSource, .nameId = 24724, .kind = 1, .width = 9, .flags = 0x3, .outputs = "39"},
    // CInstStreamBarStartPos
    {.id = 468, .recipe = kSource, .nameId = 20867, .kind = 1, .width = 9, .flags = 0x3, .outputs = "39"},
    // CInstStreamTimeSignature
    {.id = 469, .recipe = kStandard, .flags = 0x3, .outputs = "39 39"},
    // CInstStreamTempo
    {.id = 470, .recipe = kSource, .nameId = 25664, .kind = 1, .width = 9, .flags = 0x3, .outputs = "39"},
    // CInstVSTEditorOpen
    {.id = 476, .recipe = kSource, .nameId = 21783, .kind = 1, .width = 9, .flags = 0x3, .outputs = "15"},
    // CInstIntArrayToIntMem
    {.id = 490, .recipe = kStandard, .flags = 0x1, .inputs = "24", .outputs = "35"},
    // CInstMidiToMultiVoice
    {.id = 492, .recipe = kStandard, .flags = 0x3, .inputs = "4 3 24 24 24 24 15 15 15 15 15", .outputs = "42"},
    // CInstClearAudio
    {.id = 501, .recipe = kStandard, .flags = 0x1},
    // CInstMidiSysexToString
    {.id = 505, .recipe = kStandard, .flags = 0x3, .inputs = "4", .outputs = "1 9"},
    // CInstMidiStringToSysex
    {.id = 506, .recipe = kStandard, .flags = 0x3, .inputs = "1 9", .outputs = "4"},
    // CInstMidiInSelect
    {.id = 512, .recipe = kStandard, .flags = 0x3, .inputs = "3", .outputs = "4 3 9"},
    // CInstMidiOutSelect
    {.id = 513, .recipe = kStandard, .flags = 0x3, .inputs = "4 3", .outputs = "3 9"},
    // CInstMidiInDevices
    {.id = 514, .recipe = kStandard, .flags = 0x1, .outputs = "3 33 24"},
    // CInstMidiOutDevices
    {.id = 515, .recipe = kStandard, .flags = 0x1, .outputs = "3 33 24"},
    // CInstStreamToDouble
    {.id = 520, .recipe = kInline, .name = "ToDouble", .title = "", .width = 6, .flags = 0x1, .inputs = "39", .outputs = "45"},
    // CInstStreamDoubleToStream
    {.id = 521, .recipe = kInline, .name = "ToStream", .title = "", .width = 6, .flags = 0x1, .inputs = "45", .outputs = "39"},
    // CInstStreamMathDouble
    {.id = 522, .recipe = kRound, .name = "Add", .kind = 1, .flags = 0x1, .inputs = "45 45", .outputs = "45"},
    // CInstStreamRoundDouble
    {.id = 523, .recipe = kInline, .name = "Round", .width = 8, .flags = 0x1, .inputs = "45", .outputs = "45"},
    // CInstStreamMathDouble
    {.id = 524, .recipe = kRound, .name = "Sub", .kind = 1, .flags = 0x1, .inputs = "45 45", .outputs = "45"},
    // CInstStreamMathDouble
    {.id = 525, .recipe = kRound, .name = "Mul", .kind = 1, .flags = 0x1, .inputs = "45 45", .outputs = "45"},
    // CInstFloatArrayResample
    {.id = 529, .recipe = kStandard, .flags = 0x1, .inputs = "23 3 3 15", .outputs = "23"},
    // CInstStreamWaveReadHop
    {.id = 532, .recipe = kStandard, .flags = 0x1, .inputs = "35 39 3", .outputs = "39 39"},
    // CInstStreamGlide
    {.id = 533, .recipe = kStandard, .nameId = 22247, .flags = 0x1, .inputs = "39 39", .outputs = "39", .firstTextId = 22248, .lastTextId = 22251, .texts = {19106}},
    // CInstStreamDezip
    {.id = 535, .recipe = kStandard, .nameId = 21210, .flags = 0x3, .inputs = "39 2", .outputs = "39", .firstTextId = 21211, .lastTextId = 21214, .texts = {19106}},
    // CInstMemArraySetAt
    {.id = 537, .recipe = kStandard, .flags = 0x1, .inputs = "3 9 9 3 35 9 15", .outputs = "36 24 3"},
    // CInstModMatrix
    {.id = 541, .recipe = kStandard, .flags = 0x10, .inputs = "1 20", .outputs = "20"},
    // CInstAudioDevices
    {.id = 545, .recipe = kStandard, .flags = 0x1, .outputs = "3 33"},
    // CInstAudioSelect
    {.id = 546, .recipe = kStandard, .flags = 0x1, .inputs = "3", .outputs = "3"},
    // CInstFloatArrayMin
    {.id = 550, .recipe = kStandard, .flags = 0x1, .inputs = "23", .outputs = "3 2"},
    // CInstStreamDirectSoundIn
    {.id = 552, .recipe = kStandard, .flags = 0x1, .outputs = "6 6"},
    // CInstStreamToFloatArray
    {.id = 553, .recipe = kStandard, .flags = 0x1, .inputs = "6x2 3 9", .outputs = "23x2"},
    // CInstStreamToFloatArray
    {.id = 554, .recipe = kStandard, .flags = 0x1, .inputs = "6x4 3 9", .outputs = "23x4"},
    // CInstStreamToFloatArray
    {.id = 555, .recipe = kStandard, .flags = 0x1, .inputs = "6x8 3 9", .outputs = "23x8"},
    // CInstStreamFloatDezip
    {.id = 594, .recipe = kStandard, .nameId = 26250, .flags = 0x3, .inputs = "2 2", .outputs = "39", .firstTextId = 26251, .lastTextId = 26254, .texts = {19106}},
    // CInstVoicesToPoly
    {.id = 610, .recipe = kStandard, .flags = 0x3, .inputs = "42", .outputs = "5 5 5 25 5 5 5 5"},
    // CInstASIOPanel
    {.id = 1004, .recipe = kStandard, .nameId = 20909, .flags = 0x1, .inputs = "9", .outputs = "15", .firstTextId = 20910, .lastTextId = 20913, .texts = {19102}},
    // CInstStreamRubyToMono
    {.id = 1033, .recipe = kInline, .name = "ToMono", .title = "", .width = 6, .flags = 0x3, .inputs = "51", .outputs = "6", .texts = {19114}},
    // CInstStreamToRuby
    {.id = 1034, .recipe = kInline, .name = "ToFrame", .title = "", .width = 6, .flags = 0x3, .inputs = "6", .outputs = "51", .texts = {19114}},
    // CInstStreamRubyToMono
    {.id = 1035, .recipe = kSource, .nameId = 25170, .kind = 1, .width = 9, .flags = 0x3, .outputs = "51", .texts = {19109}},
    // CInstStreamToRuby
    {.id = 1036, .recipe = kStandard, .nameId = 23504, .flags = 0x3, .inputs = "6 51", .outputs = "51", .firstTextId = 23505, .lastTextId = 23510, .texts = {19114}},
    // CInstDirectSoundInDevices
    {.id = 1061, .recipe = kStandard, .nameId = 21521, .flags = 0x1, .outputs = "3 33", .firstTextId = 21522, .lastTextId = 21525, .texts = {19109}},
    // CInstDirectSoundInSelect
    {.id = 1062, .recipe = kStandard, .nameId = 21529, .flags = 0x1, .inputs = "3", .outputs = "3", .firstTextId = 21530, .lastTextId = 21532, .texts = {19102}},
    // CInstFrameDll
    {.id = 1069, .recipe = kStandard, .nameId = 21282, .flags = 0x0, .inputs = "51 1 1 23", .outputs = "51", .firstTextId = 21283, .lastTextId = 21317, .texts = {19106}},
    // CInstStreamPolyToMonoMin
    {.id = 1112, .recipe = kInlineTwoOutputs, .name = "MonoMin", .title = "m", .width = 6, .flags = 0x3, .inputs = "5", .outputs = "6 1", .texts = {19114}},
    // CInstStreamPolyToMonoMax
    {.id = 1113, .recipe = kInlineTwoOutputs, .name = "MonoMax", .title = "M", .width = 6, .flags = 0x3, .inputs = "5", .outputs = "6 1", .texts = {19114}},
    // CInstStreamMathDouble
    {.id = 1114, .recipe = kRound, .name = "Div", .kind = 1, .flags = 0x1, .inputs = "45 45", .outputs = "45", .texts = {19103}},
    // CInstStreamMathDouble
    {.id = 1118, .recipe = kRound, .name = "Min", .title = "m", .kind = 1, .flags = 0x1, .inputs = "45 45", .outputs = "45", .texts = {19103}},
    // CInstStreamMathDouble
    {.id = 1119, .recipe = kRound, .name = "Max", .title = "M", .kind = 1, .flags = 0x1, .inputs = "45 45", .outputs = "45", .texts = {19103}},
    // CInstStreamRoundDouble
    {.id = 1120, .recipe = kInline, .name = "Floor", .width = 8, .flags = 0x1, .inputs = "45", .outputs = "45", .texts = {19103}},
    // CInstStreamRound
    {.id = 1121, .recipe = kInline, .name = "Round", .width = 8, .flags = 0x1, .inputs = "39", .outputs = "39", .texts = {19103}},
    // CInstStreamRound
    {.id = 1122, .recipe = kInline, .name = "Floor", .width = 8, .flags = 0x1, .inputs = "39", .outputs = "39", .texts = {19103}},
    // CInstStreamCompare
    {.id = 1123, .recipe = kRound, .name = "Equal", .title = "=", .kind = 1, .flags = 0x3, .inputs = "39 39", .outputs = "44", .texts = {19116}},
    // CInstStreamCompareDouble
    {.id = 1124, .recipe = kRound, .name = "Equal", .title = "=", .kind = 1, .flags = 0x3, .inputs = "45 45", .outputs = "44", .texts = {19116}},
    // CInstStreamCompareDouble
    {.id = 1125, .recipe = kRound, .name = "Less", .title = "<", .kind = 1, .flags = 0x3, .inputs = "45 45", .outputs = "44", .texts = {19116}},
    // CInstStreamCompareDouble
    {.id = 1126, .recipe = kRound, .name = "LessEq", .title = "<=", .kind = 1, .flags = 0x3, .inputs = "45 45", .outputs = "44", .texts = {19116}},
    // CInstStreamCompareDouble
    {.id = 1127, .recipe = kRound, .name = "Greater", .title = ">", .kind = 1, .flags = 0x3, .inputs = "45 45", .outputs = "44", .texts = {19116}},
    // CInstStreamCompareDouble
    {.id = 1128, .recipe = kRound, .name = "GreaterEq", .title = ">=", .kind = 1, .flags = 0x3, .inputs = "45 45", .outputs = "44", .texts = {19116}},
    // CInstStreamFloatArrayRead
    {.id = 1129, .recipe = kStandard, .nameId = 21676, .flags = 0x1, .inputs = "23 39", .outputs = "39", .firstTextId = 21677, .lastTextId = 21681, .texts = {19114, 19113}},
    // CInstStreamPackDouble
    {.id = 1130, .recipe = kStandard, .nameId = 25827, .flags = 0x1, .inputs = "47x4", .outputs = "48", .firstTextId = 25830, .lastTextId = 25834, .texts = {19114}},
    // CInstStreamUnpackDouble
    {.id = 1131, .recipe = kStandard, .nameId = 25843, .flags = 0x1, .inputs = "48", .outputs = "47x4", .firstTextId = 25846, .lastTextId = 25850, .texts = {19114}},
    // CInstStreamMathDouble
    {.id = 1132, .recipe = kInline, .name = "Reciprocal", .title = "1/x", .width = 7, .flags = 0x3, .inputs = "45", .outputs = "45", .texts = {19103}},
    // CInstStreamMath
    {.id = 1133, .recipe = kInline, .name = "Abs", .width = 7, .flags = 0x3, .inputs = "39", .outputs = "39", .texts = {19103}},
    // CInstStreamMathDouble
    {.id = 1134, .recipe = kInline, .name = "Abs", .width = 7, .flags = 0x3, .inputs = "45", .outputs = "45", .texts = {19103}},
    // CInstStreamMath
    {.id = 1135, .recipe = kInline, .name = "Inv", .width = 7, .flags = 0x3, .inputs = "39", .outputs = "39", .texts = {19103}},
    // CInstStreamMathDouble
    {.id = 1136, .recipe = kInline, .name = "Inv", .width = 7, .flags = 0x3, .inputs = "45", .outputs = "45", .texts = {19103}},
    // CInstStreamMath
    {.id = 1137, .recipe = kInline, .name = "Sqrt", .width = 7, .flags = 0x3, .inputs = "39", .outputs = "39", .texts = {19103}},
    // CInstStreamMathDouble
    {.id = 1138, .recipe = kInline, .name = "Sqrt", .width = 7, .flags = 0x3, .inputs = "45", .outputs = "45", .texts = {19103}},
    // CInstStreamSelect
    {.id = 1139, .recipe = kCustom, .nameId = 21198, .body = {-1, 0, 6, 6}, .flags = 0x1, .inputs = "1:39#21200 3:39#21199 5:44", .outputs = "2:39", .graphics = kGraphics1139, .texts = {19105}},
    // CInstStreamSelectDouble
    {.id = 1140, .recipe = kCustom, .nameId = 21203, .body = {-1, 0, 6, 6}, .flags = 0x1, .inputs = "1:45#21205 3:45#21204 5:44", .outputs = "2:45", .graphics = kGraphics1140, .texts = {19105}},
    // CInstStreamDelayDouble
    {.id = 1141, .recipe = kStandard, .nameId = 21233, .flags = 0x3, .inputs = "45 3", .outputs = "45", .firstTextId = 21234, .lastTextId = 21237, .texts = {19106}},
    // CInstStreamIsPlaying
    {.id = 1142, .recipe = kSource, .nameId = 22622, .kind = 1, .width = 9, .flags = 0x3, .outputs = "44", .texts = {19121}},
    // CInstStreamDelaySampleDouble
    {.id = 1143, .recipe = kInlineById, .nameId = 21245, .width = 8, .flags = 0x3, .inputs = "45", .outputs = "45", .texts = {19106}},
    // CInstStreamCounterDouble
    {.id = 1144, .recipe = kStandard, .nameId = 24673, .flags = 0x1, .inputs = "9", .outputs = "45", .firstTextId = 24674, .lastTextId = 24675, .texts = {19115}},
    // CInstStreamSin1Double
    {.id = 1145, .recipe = kInline, .name = "Sin1", .width = 7, .flags = 0x3, .inputs = "45", .outputs = "45", .texts = {19103}},
    // CInstStreamCos1Double
    {.id = 1146, .recipe = kInline, .name = "Cos1", .width = 7, .flags = 0x3, .inputs = "45", .outputs = "45", .texts = {19103}},
    // CInstStreamTan1Double
    {.id = 1147, .recipe = kInline, .name = "Tan1", .width = 7, .flags = 0x3, .inputs = "45", .outputs = "45", .texts = {19103}},
    // CInstStreamOscSineDouble
    {.id = 1148, .recipe = kStandard, .nameId = 25331, .flags = 0x3, .inputs = "45 45 44", .outputs = "45", .firstTextId = 25332, .lastTextId = 25338, .texts = {19106}},
    // CInstStreamOscSawDouble
    {.id = 1149, .recipe = kStandard, .nameId = 25189, .flags = 0x3, .inputs = "45 45 44", .outputs = "45", .firstTextId = 25190, .lastTextId = 25196, .texts = {19106}},
    // CInstStreamOscTriangleDouble
    {.id = 1150, .recipe = kStandard, .nameId = 24716, .flags = 0x3, .inputs = "45 45 44", .outputs = "45", .firstTextId = 24717, .lastTextId = 24723, .texts = {19106}},
    // CInstStreamPitchToFreqDouble
    {.id = 1151, .recipe = kInline, .name = "ToFreq", .title = "P-F", .width = 7, .flags = 0x1, .inputs = "45", .outputs = "45", .texts = {19103}},
    // CInstStreamSamplePosDouble
    {.id = 1152, .recipe = kSource, .nameId = 25144, .kind = 1, .width = 9, .flags = 0x3, .outputs = "45", .texts = {19121}},
    // CInstStreamPPQPosDouble
    {.id = 1153, .recipe = kSource, .nameId = 24833, .kind = 1, .width = 9, .flags = 0x3, .outputs = "45", .texts = {19121}},
    // CInstStreamBarStartPosDouble
    {.id = 1154, .recipe = kSource, .nameId = 20872, .kind = 1, .width = 9, .flags = 0x3, .outputs = "45", .texts = {19121}},
    // CInstStreamTimeSignatureDouble
    {.id = 1155, .recipe = kStandard, .nameId = 25637, .flags = 0x3, .outputs = "45 45", .firstTextId = 25638, .lastTextId = 25641, .texts = {19121}},
    // CInstStreamTempoDouble
    {.id = 1156, .recipe = kSource, .nameId = 25668, .kind = 1, .width = 9, .flags = 0x3, .outputs = "45", .texts = {19121}},
    // CInstStreamBiquadDouble
    {.id = 1157, .recipe = kStandard, .nameId = 20017, .flags = 0x3, .inputs = "45x6", .outputs = "45", .firstTextId = 20018, .lastTextId = 20029, .texts = {19106}},
    // CInstStreamBiquadCoefsDouble
    {.id = 1158, .recipe = kStandard, .nameId = 20899, .flags = 0x3, .inputs = "45 45", .outputs = "45x5", .firstTextId = 20900, .lastTextId = 20908, .texts = {19106}},
    // CInstAudioInOuts
    {.id = 1162, .recipe = kStandard, .nameId = 25689, .flags = 0x1, .outputs = "33 33", .firstTextId = 25690, .lastTextId = 25693, .texts = {19102}},
    // CInstStreamPolyToMonoHop
    {.id = 1165, .recipe = kCustom, .name = "Hop", .body = {-1, 0, 6, 4}, .flags = 0x3, .inputs = "1:5 3:3", .outputs = "1:6 3:1", .graphics = kGraphics1165, .texts = {19114}},
    // CInstStreamMonoToPoly
    {.id = 1167, .recipe = kInline, .name = "Mono", .title = "", .width = 6, .flags = 0x3, .inputs = "6", .outputs = "5", .texts = {19114}},
    // CInstStreamPolyToMono
    {.id = 1173, .recipe = kInlineTwoOutputs, .name = "Poly", .title = "", .width = 6, .flags = 0x3, .inputs = "5", .outputs = "28 1", .texts = {19114}},
    // CInstStreamPolyToMonoMin
    {.id = 1174, .recipe = kInlineTwoOutputs, .name = "MonoMin", .title = "m", .width = 6, .flags = 0x3, .inputs = "5", .outputs = "28 1", .texts = {19114}},
    // CInstStreamPolyToMonoMax
    {.id = 1175, .recipe = kInlineTwoOutputs, .name = "MonoMax", .title = "M", .width = 6, .flags = 0x3, .inputs = "5", .outputs = "28 1", .texts = {19114}},
    // CInstStreamPolyToMonoHop
    {.id = 1176, .recipe = kCustom, .name = "Hop", .body = {-1, 0, 6, 4}, .flags = 0x3, .inputs = "1:5 3:3", .outputs = "1:28 3:1", .graphics = kGraphics1176, .texts = {19114}},
    // CInstStreamPolyToMonoSelective
    {.id = 1177, .recipe = kCustom, .name = "Selective", .body = {-1, 0, 6, 4}, .flags = 0x3, .inputs = "1:5 3:6", .outputs = "1:28 3:1", .graphics = kGraphics1177, .texts = {19114}},
    // CInstCreateWaveTable
    {.id = 1178, .recipe = kStandard, .nameId = 25672, .flags = 0x1, .inputs = "23 15 24 9", .outputs = "35 9", .firstTextId = 25673, .lastTextId = 25682, .texts = {19106, 19114, 19113, 19119}},
    // CInstMemToFloatArray
    {.id = 1179, .recipe = kStandard, .nameId = 23318, .flags = 0x1, .inputs = "35 3 3 9", .outputs = "23", .firstTextId = 23319, .lastTextId = 23326, .texts = {19114, 19113, 19119}},
    // CInstMemSection
    {.id = 1180, .recipe = kStandard, .nameId = 23329, .flags = 0x1, .inputs = "35 3 3 9", .outputs = "35", .firstTextId = 23330, .lastTextId = 23337, .texts = {19119}},
    // CInstMemCopy
    {.id = 1181, .recipe = kStandard, .nameId = 23340, .flags = 0x1, .inputs = "35 3 35 9", .firstTextId = 23341, .lastTextId = 23348, .texts = {19119}},
    // CInstMemInfo
    {.id = 1182, .recipe = kStandard, .nameId = 20132, .flags = 0x1, .inputs = "35", .outputs = "3x4", .firstTextId = 20133, .lastTextId = 20141, .texts = {19119}},
    // CInstStreamWaveArrayRead
    {.id = 1183, .recipe = kStandard, .nameId = 24920, .flags = 0x1, .inputs = "36 39 39", .outputs = "39 39", .firstTextId = 24921, .lastTextId = 24927, .texts = {19119, 19113, 19106}},
    // CInstStreamTableRead
    {.id = 1184, .recipe = kStandard, .nameId = 24964, .flags = 0x1, .inputs = "35 39 39 44", .outputs = "39", .firstTextId = 24965, .lastTextId = 24973, .texts = {19119, 19106}},
    // CInstStreamMidiCC
    {.id = 1186, .recipe = kStandard, .nameId = 23382, .flags = 0x3, .inputs = "4 3 2x3", .outputs = "39", .firstTextId = 23383, .lastTextId = 23392, .texts = {19120}},
    // CInstStreamMidiAftertouch
    {.id = 1187, .recipe = kInline, .name = "Aftertouch", .title = "ATouch", .width = 8, .flags = 0x3, .inputs = "4", .outputs = "39", .texts = {19120}},
    // CInstStreamMidiPitchBend
    {.id = 1188, .recipe = kInline, .name = "PitchBend", .title = "PBend", .width = 8, .flags = 0x3, .inputs = "4", .outputs = "39", .texts = {19120}},
    // CInstFloatArrayFFT
    {.id = 1195, .recipe = kStandard, .nameId = 21865, .flags = 0x1, .inputs = "23 23 9", .outputs = "23 23", .firstTextId = 21866, .lastTextId = 21873, .texts = {19114, 19113}},
    // CInstFloatArrayIFFT
    {.id = 1196, .recipe = kStandard, .nameId = 22597, .flags = 0x1, .inputs = "23 23 9", .outputs = "23 23", .firstTextId = 22598, .lastTextId = 22605, .texts = {19114, 19113}},
    // CInstFloatArrayToMagPhase
    {.id = 1197, .recipe = kStandard, .nameId = 22996, .flags = 0x1, .inputs = "23 23 9", .outputs = "23 23", .firstTextId = 22997, .lastTextId = 23004, .texts = {19114, 19113}},
    // CInstFloatArrayFromMagPhase
    {.id = 1198, .recipe = kStandard, .nameId = 24976, .flags = 0x1, .inputs = "23 23 9", .outputs = "23 23", .firstTextId = 24977, .lastTextId = 24984, .texts = {19114, 19113}},
};
// clang-format on

} // namespace

// Code that walks these rows has to expect unset fields, which designated initialisers leave at
// their defaults. Rows 158 and 501 set neither inputs nor outputs, row 1181 sets inputs only and
// row 160 outputs only. A name is given either as a literal, as in row 15, or as a text id, as in
// row 27, and some kStandard rows such as 144 give neither. The texts list can hold several ids,
// four in row 1178, and they are not in numeric order. The view refers to static storage, so it
// outlives any caller.
std::span<const SymbolRow> GetStreamSymbolRows()
{
    // An index into this span is not a symbol id: index 0 holds id 6 and index 1 holds id 8, so
    // finding a row by id takes a search. The ascending order makes a binary search possible, but
    // only while new rows are inserted at the place their id demands and not just appended. The
    // length follows from the array type.
    return kStreamRows;
}

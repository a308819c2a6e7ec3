/*
 * Supplies a compile-time table that gives each hardware symbol an id, a recipe, flags and its
 * connectors as compact strings. In those strings a plain number is a connector type code, 15x16
 * repeats code 15 sixteen times, and [11] moves the position on to 11, leaving a gap. The group
 * arrays label runs of positions in these strings and are attached to their row through groups, so
 * a change to a connector list has to be carried into its groups. GetHardwareSymbolRows hands the
 * finished table out as a read-only view.
 */
#include "registry/SymbolRow.h"

// Descriptor rows of the hardware I/O, in ascending id order.

namespace
{

using enum SymbolRecipe;

// Entries read as output flag, first position, run length, literal label and label text id. The
// flag is true for outputs, and positions count from 1 once the repeats are expanded. Row 584 has
// the outputs 15 15 2x2 15 2x2 15 2x2 15 2x2, which is 13 connectors: position 1 stands alone,
// then the runs 2-4, 5-7, 8-10 and 11-13 each hold 15 2 2. Start plus length gives the next start,
// 2 + 3 = 5, so inserting an output ahead of a run means shifting that run and those after it.
constexpr SymbolGroupLabel kGroups584[] = {
    {true, 2, 3, "Dot1", 0},
    {true, 5, 3, "Dot2", 0},
    {true, 8, 3, "Dot3", 0},
    {true, 11, 3, "Dot4", 0},
};

// With the flag false, runs count along the inputs of row 1028, 9 1 15 3 3 9 15 3 3 9: positions
// 3-6 and 7-10 both hold 15 3 3 9 and end at the tenth and last input. The row's outputs, 15 [3] 2
// 3 3 [7] 2 3 3, jump to 3 and 7 so that each set starts level with an input run; move one without
// the other and they no longer line up. Gaps count as positions, also for indentedInputs: in row
// 1025, [13] 50x16 9 fills 13-28 and then 29, matching its 13-29.
constexpr SymbolGroupLabel kGroups1028[] = {
    {false, 3, 4, "0", 0},
    {false, 7, 4, "1", 0},
};

// Four pairs of 15 2 follow the leading 9 1 in the inputs of row 1029, so run n, counted from 0
// like its label, starts at 3 + 2n: 3, 5, 7 and 9. The last run covers 9-10 and uses up the ten
// inputs. The row has a single output, so there is nothing to line up with the runs and its output
// string needs no jumps.
constexpr SymbolGroupLabel kGroups1029[] = {
    {false, 3, 2, "0", 0},
    {false, 5, 2, "1", 0},
    {false, 7, 2, "2", 0},
    {false, 9, 2, "3", 0},
};

// Starts are one higher than in kGroups1029 because row 1030 has three leading inputs, 9 1 3,
// instead of two. The four pairs of 15 3 then occupy 4-5, 6-7, 8-9 and 10-11. The output string
// jumps to the same starts, 15 [4] 2 [6] 2 [8] 2 [10] 2, which puts one output level with the
// first input of each pair and leaves positions 2, 3, 5, 7 and 9 empty. One more leading input
// would move all four starts and all four jumps by one.
constexpr SymbolGroupLabel kGroups1030[] = {
    {false, 4, 2, "", 0},
    {false, 6, 2, "", 0},
    {false, 8, 2, "", 0},
    {false, 10, 2, "", 0},
};

// Start 16 comes from expanding the outputs of row 1074, 15 1 15x4 3x4 15x4 41 3x4: 1 + 1 + 4 + 4
// + 4 + 1 = 15 connectors come before the final four, which therefore sit at 16-19. The earlier
// 3x4 at 7-10 has the same type and length but no label, so the run can be told apart by position
// only. Changing a repeat count anywhere before the last item moves this start.
constexpr SymbolGroupLabel kGroups1074[] = {
    {true, 16, 4, "Claws", 0},
};

// Covers outputs 2-3 of row 1077, the two 15s in 41 15 15 3. The 41 at position 1 and the 3 at
// position 4 stay outside, so a run need not reach the end of its list.
constexpr SymbolGroupLabel kGroups1077[] = {
    {true, 2, 2, "Button", 0},
};

// An input run, unlike its neighbours: row 1078 takes 3 15 15, and positions 2-3 are the two 15s.
// The row has a single output, 41, so a true flag here would point at positions that the output
// list does not have.
constexpr SymbolGroupLabel kGroups1078[] = {
    {false, 2, 2, "Relay", 0},
};

// Outputs 41 2x3 of row 1083 expand to four connectors, and the run takes 2-4, the three of type 2
// after the leading 41. The label is a literal, so the text id stays 0.
constexpr SymbolGroupLabel kGroups1083[] = {
    {true, 2, 3, "Axis", 0},
};

// Same bounds as kGroups1083, but row 1086 has the outputs 41 3x3, so the three labelled
// connectors are of type 3 instead of 2. A run stores positions and no type, which is why the two
// entries can be equal while their rows differ. As the arrays are separate, an edit to one leaves
// the other row alone.
constexpr SymbolGroupLabel kGroups1086[] = {
    {true, 2, 3, "Axis", 0},
};

// Labels come by text id with a null literal, and 26265-26273 are the first nine ids of the row's
// text range 26265-26323. The first entry covers inputs 3-4, the two 2s in 3 15 2 2. The others
// tile outputs 2-21 of 15x15 2x6 without a gap: two runs of four and six of two, 8 + 12 = 20, with
// output 1 unlabelled. The 15s end at position 15 and a run starts at 16, so no run mixes types.
// The remaining 50 ids match two for each of the 4 inputs and 21 outputs.
constexpr SymbolGroupLabel kGroups1093[] = {
    {false, 3, 2, nullptr, 26265}, {true, 2, 4, nullptr, 26266},  {true, 6, 4, nullptr, 26267},
    {true, 10, 2, nullptr, 26268}, {true, 12, 2, nullptr, 26269}, {true, 14, 2, nullptr, 26270},
    {true, 16, 2, nullptr, 26271}, {true, 18, 2, nullptr, 26272}, {true, 20, 2, nullptr, 26273},
};

// clang-format off
constexpr SymbolRow kHardwareRows[] = {
    // CInstPhidgets0_16_16
    {.id = 564, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1 15x16", .outputs = "15 [3] 15x16"},
    // CInstPhidgets0_0_8
    {.id = 565, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1 15x8", .outputs = "15"},
    // CInstPhidgets0_0_4
    {.id = 566, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1 15x4", .outputs = "15"},
    // CInstPhidgets8_8_8LCD
    {.id = 567, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1 1 3 3 15 3 3 3 1", .outputs = "15"},
    // CInstPhidgetsTouch
    {.id = 568, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1", .outputs = "15 15 15 3"},
    // CInstPhidgetsTemp
    {.id = 569, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1 1x4 2x4", .outputs = "15 2x5"},
    // CInstPhidgetsAccel
    {.id = 570, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1 2x3", .outputs = "15 2x3"},
    // CInstPhidgetsIR
    {.id = 571, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1 1 9", .outputs = "15 1 1 3"},
    // CInstPhidgetsAdvServo
    {.id = 574, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1 3 3 15 15 2x5", .outputs = "15 3 15 2x8"},
    // CInstPhidgetsStepper
    {.id = 575, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1 3 15 3 2x3 9", .outputs = "15 3 15 3 2x7 3 3 15x4"},
    // CInstPhidgetsLED
    {.id = 576, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1 3x4", .outputs = "15 3 3"},
    // CInstPhidgetsMotorControl
    {.id = 577, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1 3 2x3 3 15", .outputs = "15 3 2x3 15x4 3x3 2"},
    // CInstPhidgetsEncoder
    {.id = 578, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1 3 15 3", .outputs = "15 3x6 15x4"},
    // CInstPhidgetsSpatial
    {.id = 579, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1 3 9", .outputs = "15 3x3 2x12"},
    // CInstPhidgetsRFID
    {.id = 580, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1 15x4", .outputs = "15 15 15 1"},
    // CInstWiimote
    {.id = 583, .recipe = kStandard, .flags = 0x2001, .inputs = "9 15x5", .outputs = "15x12 2x5 3"},
    // CInstWiimoteIR
    {.id = 584, .recipe = kStandard, .flags = 0x2001, .inputs = "3", .outputs = "15 15 2x2 15 2x2 15 2x2 15 2x2", .groups = kGroups584},
    // CInstWiiNunchuck
    {.id = 585, .recipe = kStandard, .flags = 0x2001, .inputs = "3", .outputs = "15x3 2x7"},
    // CInstComPortString
    {.id = 586, .recipe = kStandard, .flags = 0x1, .inputs = "3x5 9x2 1 3 9 15x2 9 15 9x2", .outputs = "15 1 9 1 24 15 3"},
    // CInstEmacsys
    {.id = 604, .recipe = kStandard, .flags = 0x41, .inputs = "9 15x16", .outputs = "15x17 3x9"},
    // CInstPhidgets8_8_8
    {.id = 645, .recipe = kStandard, .flags = 0x1001, .inputs = "9 1 [10] 15x8", .outputs = "15 3x8 15x8"},
    // CInstEmacsysGSM
    {.id = 1005, .recipe = kStandard, .nameId = 21974, .flags = 0x41, .inputs = "3 1 1 9x3", .outputs = "3x4 33 33", .firstTextId = 21975, .lastTextId = 21998, .texts = {19100}},
    // CInstLabJack
    {.id = 1013, .recipe = kStandard, .nameId = 22649, .flags = 0x101, .inputs = "9 1 1 9 3 1 3 9 3 [11] 2 2 50x16", .outputs = "15 2 [9] 2x4 15x16", .firstTextId = 22650, .lastTextId = 22747, .indentedInputs = "9 11-28", .texts = {19100}},
    // CInstLabJackLV
    {.id = 1014, .recipe = kStandard, .nameId = 22748, .flags = 0x101, .inputs = "9 1 1 9 3 1 3 9 3 [11] 2 2 50x20", .outputs = "15 2 [13] 15x20", .firstTextId = 22749, .lastTextId = 22854, .indentedInputs = "13-32", .texts = {19100}},
    // CInstXimea
    {.id = 1024, .recipe = kStandard, .nameId = 26326, .flags = 0x8001, .inputs = "3 9x3 3x5 2 3", .outputs = "16", .firstTextId = 26327, .lastTextId = 26350, .texts = {19107}},
    // CInstMCDAQ1208FS
    {.id = 1025, .recipe = kStandard, .nameId = 23071, .badge = true, .flags = 0x201, .inputs = "3 1 9 [5] 3 3 [13] 50x16 9", .outputs = "1 [5] 2x8 15x16 3", .firstTextId = 23072, .lastTextId = 23167, .indentedInputs = "5 6 13-29", .texts = {19100}},
    // CInstPhidgets2_2_2
    {.id = 1026, .recipe = kStandard, .nameId = 24267, .flags = 0x1001, .inputs = "9 1 [4] 15 15", .outputs = "15 3 3 15 15", .firstTextId = 24268, .lastTextId = 24285, .texts = {19100}},
    // CInstPhidgetsGPS
    {.id = 1027, .recipe = kStandard, .nameId = 24097, .flags = 0x1001, .inputs = "9 1", .outputs = "15 15 2x5", .firstTextId = 24098, .lastTextId = 24115, .texts = {19100}},
    // CInstPhidgetsFreqCtr
    {.id = 1028, .recipe = kStandard, .nameId = 24006, .flags = 0x1001, .inputs = "9 1 15 3 3 9 15 3 3 9", .outputs = "15 [3] 2 3 3 [7] 2 3 3", .firstTextId = 24007, .lastTextId = 24040, .groups = kGroups1028, .texts = {19100}},
    // CInstPhidgetsAnalog
    {.id = 1029, .recipe = kStandard, .nameId = 24041, .flags = 0x1001, .inputs = "9 1 15 2 15 2 15 2 15 2", .outputs = "15", .firstTextId = 24042, .lastTextId = 24063, .groups = kGroups1029, .texts = {19100}},
    // CInstPhidgetsBridge
    {.id = 1030, .recipe = kStandard, .nameId = 24064, .flags = 0x1001, .inputs = "9 1 3 15 3 15 3 15 3 15 3", .outputs = "15 [4] 2 [6] 2 [8] 2 [10] 2", .firstTextId = 24065, .lastTextId = 24096, .groups = kGroups1030, .texts = {19100}},
    // CInstMCDAQ1608FS
    {.id = 1031, .recipe = kStandard, .nameId = 23168, .badge = true, .flags = 0x201, .inputs = "3 1 9 [11] 50x8 9", .outputs = "1 [3] 2x8 15x8 3", .firstTextId = 23169, .lastTextId = 23228, .indentedInputs = "3 11-19", .texts = {19100}},
    // CInstOWL
    {.id = 1032, .recipe = kStandard, .nameId = 23837, .flags = 0x801, .inputs = "9 9 [5] 3", .outputs = "15 1 24 23 2", .firstTextId = 23840, .lastTextId = 23855, .texts = {19100}},
    // CInstNetvoxUSB
    {.id = 1037, .recipe = kStandard, .nameId = 23775, .badge = true, .flags = 0x403, .inputs = "9 3 3", .outputs = "15 1", .firstTextId = 23778, .lastTextId = 23787, .texts = {19100}},
    // CInstNetvoxPowerOutlet
    {.id = 1038, .recipe = kStandard, .nameId = 23723, .badge = true, .flags = 0x403, .inputs = "1 9 9 15 9", .outputs = "1 3 15 3x3 2", .firstTextId = 23724, .lastTextId = 23747, .texts = {19100}},
    // CInstNetvoxTempSensor
    {.id = 1039, .recipe = kStandard, .nameId = 23750, .badge = true, .flags = 0x403, .inputs = "1 9 9 3x3", .outputs = "1 3 2 2 3", .firstTextId = 23751, .lastTextId = 23772, .texts = {19100}},
    // CInstNetvoxAlarmSecurity
    {.id = 1040, .recipe = kStandard, .nameId = 23677, .badge = true, .flags = 0x403, .inputs = "1 9 9 3", .outputs = "1 3 1 3 15x3", .firstTextId = 23678, .lastTextId = 23699, .texts = {19100}},
    // CInstNetvoxLightSensor
    {.id = 1041, .recipe = kStandard, .nameId = 23702, .badge = true, .flags = 0x403, .inputs = "1 9 9 3x3", .outputs = "1 3 3", .firstTextId = 23703, .lastTextId = 23720, .texts = {19100}},
    // CInstDMX
    {.id = 1064, .recipe = kStandard, .nameId = 21318, .flags = 0x21, .inputs = "3 9 9 1 9", .outputs = "1", .firstTextId = 21321, .lastTextId = 21332, .texts = {19100}},
    // CInstHID
    {.id = 1065, .recipe = kStandard, .nameId = 22435, .flags = 0x1, .inputs = "3 9 9 1 9 9", .outputs = "15 33x3 1", .firstTextId = 22438, .lastTextId = 22459, .texts = {19100}},
    // CInstExternalDll
    {.id = 1070, .recipe = kStandard, .nameId = 21284, .flags = 0x1, .inputs = "1 1 15 9 9 51", .outputs = "15x3 41x3", .firstTextId = 21286, .lastTextId = 21309, .texts = {19109}},
    // CInstMCDAQUSBTEMP
    {.id = 1073, .recipe = kStandard, .nameId = 23229, .badge = true, .flags = 0x201, .inputs = "3 1 9 [11] 50x8", .outputs = "1 [3] 2x8 15x8", .firstTextId = 23230, .lastTextId = 23285, .indentedInputs = "11-18", .texts = {19100}},
    // CInstQuillbox
    {.id = 1074, .recipe = kStandard, .nameId = 21999, .flags = 0x41, .inputs = "9 1 15x4 3x9", .outputs = "15 1 15x4 3x4 15x4 41 3x4", .firstTextId = 22002, .lastTextId = 22071, .groups = kGroups1074, .texts = {19100}},
    // CInstQbxDigitalIO
    {.id = 1075, .recipe = kStandard, .nameId = 20739, .flags = 0x41, .inputs = "3 15x4", .outputs = "41 15x3", .firstTextId = 20740, .lastTextId = 20757, .texts = {19100}},
    // CInstQbxTempIR
    {.id = 1076, .recipe = kStandard, .nameId = 20769, .flags = 0x41, .inputs = "3", .outputs = "41 2 2", .firstTextId = 20770, .lastTextId = 20777, .texts = {19100}},
    // CInstQbxCapSense
    {.id = 1077, .recipe = kStandard, .nameId = 20728, .flags = 0x41, .inputs = "3", .outputs = "41 15 15 3", .firstTextId = 20729, .lastTextId = 20738, .groups = kGroups1077, .texts = {19100}},
    // CInstQbxRelay
    {.id = 1078, .recipe = kStandard, .nameId = 20800, .flags = 0x41, .inputs = "3 15 15", .outputs = "41", .firstTextId = 20801, .lastTextId = 20808, .groups = kGroups1078, .texts = {19100}},
    // CInstQbx7SegLED
    {.id = 1079, .recipe = kStandard, .nameId = 20686, .flags = 0x41, .inputs = "3 3 15", .outputs = "41", .firstTextId = 20687, .lastTextId = 20694, .texts = {19100}},
    // CInstQbxBuzzer
    {.id = 1080, .recipe = kStandard, .nameId = 20717, .flags = 0x41, .inputs = "3x3 9", .outputs = "15", .firstTextId = 20718, .lastTextId = 20727, .texts = {19100}},
    // CInstQbx8x8LED
    {.id = 1081, .recipe = kStandard, .nameId = 20695, .flags = 0x41, .inputs = "3 3 1 9", .outputs = "41", .firstTextId = 20696, .lastTextId = 20705, .texts = {19100}},
    // CInstQbxProximity
    {.id = 1082, .recipe = kStandard, .nameId = 20793, .flags = 0x41, .inputs = "3", .outputs = "41 2", .firstTextId = 20794, .lastTextId = 20799, .texts = {19100}},
    // CInstQbxAccel
    {.id = 1083, .recipe = kStandard, .nameId = 20706, .flags = 0x41, .inputs = "3", .outputs = "41 2x3", .firstTextId = 20707, .lastTextId = 20716, .groups = kGroups1083, .texts = {19100}},
    // CInstQbxSpeakup
    {.id = 1084, .recipe = kStandard, .nameId = 20816, .flags = 0x41, .inputs = "3", .outputs = "41 3", .firstTextId = 20817, .lastTextId = 20822, .texts = {19100}},
    // CInstQbxGyro
    {.id = 1086, .recipe = kStandard, .nameId = 20758, .flags = 0x41, .inputs = "3", .outputs = "41 3x3", .firstTextId = 20759, .lastTextId = 20768, .groups = kGroups1086, .texts = {19100}},
    // CInstQbxRFID
    {.id = 1087, .recipe = kStandard, .nameId = 20809, .flags = 0x41, .inputs = "3", .outputs = "41 1", .firstTextId = 20810, .lastTextId = 20815, .texts = {19100}},
    // CInstQbxSegway
    {.id = 1088, .recipe = kStandard, .nameId = 20653, .flags = 0x41, .inputs = "1 3 3 2x3 3 3 2 2 3 9x3", .outputs = "41 2", .firstTextId = 20654, .lastTextId = 20685, .texts = {19100}},
    // CInstQbxLEDStrip
    {.id = 1089, .recipe = kStandard, .nameId = 20782, .flags = 0x41, .inputs = "3x6 9", .outputs = "41", .firstTextId = 20778, .lastTextId = 20792, .texts = {19100}},
    // CInstXBox360
    {.id = 1093, .recipe = kStandard, .nameId = 26264, .flags = 0x4001, .inputs = "3 15 2 2", .outputs = "15x15 2x6", .firstTextId = 26265, .lastTextId = 26323, .groups = kGroups1093, .texts = {19100}},
};
// clang-format on

} // namespace

// Gives the rest of the program access to a table that the unnamed namespace otherwise keeps
// private to this source file. The rows are constexpr with static storage, so the view stays valid
// for the whole run and can be taken even while other globals are still being initialised. Callers
// see const elements and own nothing.
std::span<const SymbolRow> GetHardwareSymbolRows()
{
    // The array converts to a span implicitly and the length comes from the array type, so an
    // added row is counted without an edit here. No row is copied.
    return kHardwareRows;
}

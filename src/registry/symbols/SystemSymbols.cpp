/*
 * Supplies a read-only table that describes primitive symbols by id, drawing recipe, name, pins
 * and text ids. Small constant arrays of graphics and group labels come first, the table rows
 * refer to them by name, and one accessor at the end hands out the whole table as a span. The
 * small arrays must stand before the table because its initialisers name them. Everything here is
 * constant data, so no state changes at run time. Rows use designated initialisers, so their
 * fields must follow the order in which SymbolRow declares them, and a field left out takes its
 * default.
 */
#include "registry/SymbolRow.h"

// Descriptor rows of the system, text and network primitives, in ascending id order.

namespace
{

using enum SymbolRecipe;

constexpr SymbolGraphic kGraphics244[] = {
    {SymbolGraphic::kInlineBackground, 2, "real", {0, 0, 5, 2}},
};

// A shorter label than in row 244, so both shapes shrink by one: 4 here against 6 in the body of
// row 245. The difference of two, and so the one-unit margin, stays the same.
constexpr SymbolGraphic kGraphics245[] = {
    {SymbolGraphic::kInlineBackground, 2, "int", {0, 0, 4, 2}},
};

// The rectangle keeps the value 4 although the text is a single character, so 4 serves as the
// smallest size among the inline backgrounds here. The sizes are written by hand and are not
// computed from the text, so a changed label needs its rectangle checked too.
constexpr SymbolGraphic kGraphics246[] = {
    {SymbolGraphic::kInlineBackground, 2, "|", {0, 0, 4, 2}},
};

// Row 247 has its second pin on the input side ("1:30 3:1"), where rows 244 to 246 have it on the
// output side. The body still ends in 4, because that value follows the highest pin position on
// either side.
constexpr SymbolGraphic kGraphics247[] = {
    {SymbolGraphic::kInlineBackground, 2, "str", {0, 0, 4, 2}},
};

// The one entry with a round background, and the one whose rectangle does not start at 0. Read as
// origin and size, it runs from 1 to 3 within a body from -1 to 5, so both are centred on 2.
// Changing the body's third value without moving this origin would put the shape off centre. Row
// 249 has no array of its own, since it uses the inline recipe with a name and title.
constexpr SymbolGraphic kGraphics248[] = {
    {SymbolGraphic::kRoundBackground, 2, "Star", {1, 0, 2, 2}},
};

// Row 250 has the tallest body of this family. Its outputs "1:30 3:30 5:1" reach position 5 and
// the body's last value is 6, one more than the highest position. The same sum gives 4 for rows
// that reach 3 and 2 for rows that stop at 1. Adding a pin therefore means raising the body as
// well, while this rectangle keeps its 2.
constexpr SymbolGraphic kGraphics250[] = {
    {SymbolGraphic::kInlineBackground, 2, "Action", {0, 0, 7, 2}},
};

// Row 251 has one input and one output, both at position 1, so its body ends in 2, the same as the
// last value of this rectangle. The third values are 7 here and 9 in the body.
constexpr SymbolGraphic kGraphics251[] = {
    {SymbolGraphic::kInlineBackground, 2, "Alnum", {0, 0, 7, 2}},
};

// Two characters get 5 here, one more than the single-character labels, and the body of row 252
// has 7 to match. The text is just a label; the row's name comes separately from its nameId.
constexpr SymbolGraphic kGraphics252[] = {
    {SymbolGraphic::kInlineBackground, 2, ">>", {0, 0, 5, 2}},
};

// Same measures as the array for row 251, since both labels have five characters. There is no row
// 253 in the table, so the gap in the array numbers is not a lost entry.
constexpr SymbolGraphic kGraphics254[] = {
    {SymbolGraphic::kInlineBackground, 2, "Alpha", {0, 0, 7, 2}},
};

// Uses the single-character size of 4 with a body of 6. The body ends in 2 because row 255 has no
// pin beyond position 1.
constexpr SymbolGraphic kGraphics255[] = {
    {SymbolGraphic::kInlineBackground, 2, "+", {0, 0, 4, 2}},
};

// Matches the array for row 255 apart from the text, and rows 255 and 264 share the same body
// values too. Row 262, which lies between them, uses the standard recipe and needs no graphics.
constexpr SymbolGraphic kGraphics264[] = {
    {SymbolGraphic::kInlineBackground, 2, "!", {0, 0, 4, 2}},
};

// This label gets 5, although "int" and "str", also three characters long, get 4. The body of row
// 265 allows for it with 7, so copying the size from another three-character label would break the
// margin.
constexpr SymbolGraphic kGraphics265[] = {
    {SymbolGraphic::kInlineBackground, 2, "rng", {0, 0, 5, 2}},
};

// Each entry gives a side, a first pin, a pin count, a literal text and a text id. The flag is
// false for inputs, and row 607 has no outputs. The first group takes pin 5 and the second starts
// right after it, covering pins 6 to 9. The literal is null, so the label depends on the id.
// Inserting an input before pin 5 shifts both groups, and their start values must follow.
constexpr SymbolGroupLabel kGroups607[] = {
    {false, 5, 1, nullptr, 26033},
    {false, 6, 4, nullptr, 26034},
};

// The flag is true for outputs. Counted from one, the outputs "15 24 2x12" make 14 pins, with the
// repeated part at 3 to 14. The groups cover exactly that stretch: 3 to 5, 6 to 8, 9 to 10 and 11
// to 14, and 3 + 3 + 2 + 4 = 12. Changing the repeat count means changing these ranges too. The
// four label ids are the first four of the row's text range, 26433 to 26468.
constexpr SymbolGroupLabel kGroups1091[] = {
    {true, 3, 3, nullptr, 26433},
    {true, 6, 3, nullptr, 26434},
    {true, 9, 2, nullptr, 26435},
    {true, 11, 4, nullptr, 26436},
};

// clang-format off
constexpr SymbolRow kSystemRows[] = {
    // CInstSelector
    {.id = 137, .recipe = kStandard, .flags = 0x1, .inputs = "3 20", .outputs = "20"},
    // CInstXSettings
    {.id = 167, .recipe = kStandard, .flags = 0x8, .outputs = "2"},
    // CInstStringFormat
    {.id = 216, .recipe = kStandard, .flags = 0x1, .inputs = "1 1 1", .outputs = "18"},
    // CInstTriggerDiv
    {.id = 231, .recipe = kRound, .name = "Div", .flags = 0x1, .inputs = "9 3", .outputs = "9"},
    // CInstCustomParser
    {.id = 243, .recipe = kStandard, .flags = 0x8, .inputs = "1", .outputs = "30 15 9 9"},
    // CInstRuleReal
    {.id = 244, .recipe = kCustom, .nameId = 25070, .body = {-1, 0, 7, 4}, .flags = 0x8, .inputs = "1:30", .outputs = "1:30 3:2", .graphics = kGraphics244},
    // CInstRuleInt
    {.id = 245, .recipe = kCustom, .nameId = 25056, .body = {-1, 0, 6, 4}, .flags = 0x8, .inputs = "1:30", .outputs = "1:30 3:3", .graphics = kGraphics245},
    // CInstRuleOr
    {.id = 246, .recipe = kCustom, .nameId = 25060, .body = {-1, 0, 6, 4}, .flags = 0x8, .inputs = "1:30", .outputs = "1:30 3:30", .graphics = kGraphics246},
    // CInstRuleString
    {.id = 247, .recipe = kCustom, .nameId = 25090, .body = {-1, 0, 6, 4}, .flags = 0x8, .inputs = "1:30 3:1", .outputs = "1:30", .graphics = kGraphics247},
    // CInstRuleStar
    {.id = 248, .recipe = kCustom, .nameId = 25500, .body = {-1, 0, 6, 2}, .flags = 0x8, .inputs = "1:30", .outputs = "1:30", .graphics = kGraphics248},
    // CInstStringSpecialCharacters
    {.id = 249, .recipe = kInline, .name = "SpecialCharacters", .title = "SpChar", .width = 8, .flags = 0x1, .inputs = "3", .outputs = "1"},
    // CInstRuleAction
    {.id = 250, .recipe = kCustom, .nameId = 24901, .body = {-1, 0, 9, 6}, .flags = 0x8, .inputs = "1:30", .outputs = "1:30 3:30 5:1", .graphics = kGraphics250},
    // CInstRuleAlnum
    {.id = 251, .recipe = kCustom, .nameId = 24902, .body = {-1, 0, 9, 2}, .flags = 0x8, .inputs = "1:30", .outputs = "1:30", .graphics = kGraphics251},
    // CInstRuleSequence
    {.id = 252, .recipe = kCustom, .nameId = 25499, .body = {-1, 0, 7, 4}, .flags = 0x8, .inputs = "1:30", .outputs = "1:30 3:30", .graphics = kGraphics252},
    // CInstRuleAlpha
    {.id = 254, .recipe = kCustom, .nameId = 24903, .body = {-1, 0, 9, 2}, .flags = 0x8, .inputs = "1:30", .outputs = "1:30", .graphics = kGraphics254},
    // CInstRulePlus
    {.id = 255, .recipe = kCustom, .nameId = 25068, .body = {-1, 0, 6, 2}, .flags = 0x8, .inputs = "1:30", .outputs = "1:30", .graphics = kGraphics255},
    // CInstTriggerThread
    {.id = 262, .recipe = kStandard, .flags = 0x1, .inputs = "9", .outputs = "9"},
    // CInstRuleOptional
    {.id = 264, .recipe = kCustom, .nameId = 25059, .body = {-1, 0, 6, 2}, .flags = 0x8, .inputs = "1:30", .outputs = "1:30", .graphics = kGraphics264},
    // CInstRuleRange
    {.id = 265, .recipe = kCustom, .nameId = 25069, .body = {-1, 0, 7, 4}, .flags = 0x8, .inputs = "1:30 3:1", .outputs = "1:30", .graphics = kGraphics265},
    // CInstStateMachine
    {.id = 268, .recipe = kStandard, .flags = 0x1, .inputs = "3 1 9", .outputs = "3 15"},
    // CInstFindFiles
    {.id = 271, .recipe = kStandard, .flags = 0x1, .inputs = "1 9", .outputs = "33 3 9"},
    // CInstShellExecute
    {.id = 286, .recipe = kStandard, .flags = 0x1, .inputs = "1 1 9 15", .outputs = "9"},
    // CInstTextSave
    {.id = 287, .recipe = kStandard, .flags = 0x1, .inputs = "1 1 9", .outputs = "9"},
    // CInstTextLoad
    {.id = 288, .recipe = kStandard, .flags = 0x1, .inputs = "1 9", .outputs = "1 9"},
    // CInstShowCursor
    {.id = 329, .recipe = kStandard, .flags = 0x1, .inputs = "15 15"},
    // CInstSetPixel
    {.id = 376, .recipe = kStandard, .flags = 0x1, .inputs = "16 3 3 13 9"},
    // CInstStringFormatAttributes
    {.id = 383, .recipe = kStandard, .flags = 0x1, .inputs = "18", .outputs = "1 1 1"},
    // CInstLowLevel
    {.id = 405, .recipe = kStandard, .flags = 0xA},
    // CInstFormatString
    {.id = 407, .recipe = kStandard, .flags = 0x1, .inputs = "1 1", .outputs = "1"},
    // CInstAsciiToString
    {.id = 431, .recipe = kInline, .name = "Ascii", .width = 7, .flags = 0x1, .inputs = "3", .outputs = "1"},
    // CInstStringToAscii
    {.id = 432, .recipe = kInline, .name = "Ascii", .width = 7, .flags = 0x1, .inputs = "1", .outputs = "3"},
    // CInstStringSubStr
    {.id = 433, .recipe = kStandard, .flags = 0x1, .inputs = "1 3 3", .outputs = "1"},
    // CInstStringFind
    {.id = 435, .recipe = kStandard, .flags = 0x1, .inputs = "1 1 15 15", .outputs = "3"},
    // CInstStringSplit
    {.id = 436, .recipe = kStandard, .flags = 0x1, .inputs = "1 3", .outputs = "1 1"},
    // CInstStringOverride
    {.id = 437, .recipe = kStandard, .flags = 0x1, .inputs = "1 3 1", .outputs = "1"},
    // CInstStringToStringArray
    {.id = 438, .recipe = kInline, .name = "S2SA", .title = "", .width = 6, .flags = 0x1, .inputs = "1", .outputs = "33"},
    // CInstStringArrayToString
    {.id = 441, .recipe = kInline, .name = "SA2S", .title = "", .width = 6, .flags = 0x1, .inputs = "33", .outputs = "1"},
    // CInstSystemFonts
    {.id = 445, .recipe = kStandard, .flags = 0x1, .inputs = "9", .outputs = "33"},
    // CInstWebURL
    {.id = 455, .recipe = kStandard, .flags = 0x1, .inputs = "1 9"},
    // CInstPluginFolder
    {.id = 456, .recipe = kStandard, .flags = 0x3, .inputs = "1", .outputs = "1"},
    // CInstPresetBypass
    {.id = 463, .recipe = kStandard, .flags = 0x1},
    // CInstSampleRate
    {.id = 472, .recipe = kSource, .nameId = 25175, .kind = 1, .width = 9, .flags = 0x3, .outputs = "2"},
    // CInstOfflineMode
    {.id = 473, .recipe = kSource, .nameId = 23517, .kind = 1, .width = 9, .flags = 0x3, .outputs = "15"},
    // CInstTempo
    {.id = 474, .recipe = kSource, .nameId = 25694, .kind = 1, .width = 9, .flags = 0x3, .outputs = "2"},
    // CInstRedrawsSuspended
    {.id = 477, .recipe = kSource, .nameId = 23807, .kind = 1, .width = 9, .flags = 0x12, .outputs = "15"},
    // CInstRedrawLimiter
    {.id = 478, .recipe = kInline, .name = "Limit", .width = 7, .flags = 0x3, .inputs = "9", .outputs = "9"},
    // CInstSystemTime
    {.id = 484, .recipe = kStandard, .flags = 0x1, .inputs = "9", .outputs = "3x8"},
    // CInstVoiceFilterLayer
    {.id = 488, .recipe = kStandard, .flags = 0x10, .inputs = "42 24x5", .outputs = "42"},
    // CInstStringArrayFind
    {.id = 493, .recipe = kStandard, .flags = 0x1, .inputs = "33 1 15 15", .outputs = "3"},
    // CInstStringArraySplit
    {.id = 494, .recipe = kStandard, .flags = 0x1, .inputs = "33 3", .outputs = "33 33"},
    // CInstTimeSignature
    {.id = 495, .recipe = kStandard, .flags = 0x3, .outputs = "2 2"},
    // CInstIntToHex
    {.id = 510, .recipe = kInline, .name = "ToHex", .title = "Hex", .width = 7, .flags = 0x1, .inputs = "3", .outputs = "1"},
    // CInstHexToInt
    {.id = 511, .recipe = kInline, .name = "ToInt", .title = "Dec", .width = 7, .flags = 0x1, .inputs = "1", .outputs = "3"},
    // CInstMAC
    {.id = 530, .recipe = kStandard, .flags = 0x1, .inputs = "9", .outputs = "1"},
    // CInstHDSerial
    {.id = 531, .recipe = kStandard, .flags = 0x1, .inputs = "9", .outputs = "1"},
    // CInstSystemFolders
    {.id = 544, .recipe = kStandard, .flags = 0x1, .inputs = "[3] 3", .outputs = "1 1 1"},
    // CInstSetSampleRate
    {.id = 556, .recipe = kStandard, .flags = 0x1, .inputs = "3 9", .outputs = "9"},
    // CInstQuitExe
    {.id = 558, .recipe = kStandard, .flags = 0x1, .inputs = "9"},
    // CInstStringToStringArray2
    {.id = 572, .recipe = kStandard, .flags = 0x1, .inputs = "1 1 3", .outputs = "33"},
    // CInstStringArrayToString2
    {.id = 573, .recipe = kStandard, .flags = 0x1, .inputs = "33 1", .outputs = "1"},
    // CInstStringToHex
    {.id = 592, .recipe = kInline, .name = "S2Hex", .width = 8, .flags = 0x1, .inputs = "1", .outputs = "1"},
    // CInstHexToString
    {.id = 593, .recipe = kInline, .name = "Hex2S", .width = 8, .flags = 0x1, .inputs = "1", .outputs = "1"},
    // CInstGenerateGuid
    {.id = 606, .recipe = kStandard, .flags = 0x1, .inputs = "9", .outputs = "1"},
    // CInstVstPluginInfo
    {.id = 607, .recipe = kStandard, .flags = 0x3, .inputs = "1x3 3 1x4 15x3 1", .groups = kGroups607},
    // CInstMathEvaluator
    {.id = 663, .recipe = kStandard, .flags = 0x1, .inputs = "1", .outputs = "2"},
    // CInstHttpStringRequest
    {.id = 683, .recipe = kStandard, .flags = 0x1, .inputs = "1 33 33 9", .outputs = "1 15 1"},
    // CInstStringReplace
    {.id = 684, .recipe = kStandard, .flags = 0x1, .inputs = "1 1 1 15", .outputs = "1"},
    // CInstStringCharset
    {.id = 685, .recipe = kStandard, .flags = 0x1, .inputs = "1 1 1", .outputs = "1"},
    // CInstHttpBitmapRequest
    {.id = 686, .recipe = kStandard, .flags = 0x1, .inputs = "1 33 33 9", .outputs = "16 15 1"},
    // CInstHttpFileRequest
    {.id = 687, .recipe = kStandard, .flags = 0x1, .inputs = "1 33 33 1 15 9", .outputs = "15 1"},
    // CInstStringBinaryToHex
    {.id = 1000, .recipe = kInline, .name = "B2Hex", .width = 8, .flags = 0x1, .inputs = "1", .outputs = "1", .texts = {19114}},
    // CInstHexToBinary
    {.id = 1001, .recipe = kInline, .name = "Hex2B", .width = 8, .flags = 0x1, .inputs = "1", .outputs = "1", .texts = {19114}},
    // CInstSchematicFolder
    {.id = 1066, .recipe = kStandard, .nameId = 21730, .flags = 0x3, .outputs = "1 1", .firstTextId = 21731, .lastTextId = 21734, .texts = {19109}},
    // CInstTriggerToIndex
    {.id = 1085, .recipe = kStandard, .nameId = 22563, .flags = 0x1, .inputs = "9", .outputs = "3", .firstTextId = 23467, .lastTextId = 23467, .texts = {19115}},
    // CInstRacing
    {.id = 1090, .recipe = kStandard, .nameId = 25972, .flags = 0x81, .inputs = "15", .outputs = "15 1", .firstTextId = 25973, .lastTextId = 25977, .texts = {19100}},
    // CInstDirectInputJoystick
    {.id = 1091, .recipe = kStandard, .nameId = 26432, .flags = 0x1, .inputs = "1 15", .outputs = "15 24 2x12", .firstTextId = 26433, .lastTextId = 26468, .groups = kGroups1091, .texts = {19100}},
    // CInstDirectInputJoystickList
    {.id = 1092, .recipe = kStandard, .nameId = 26423, .flags = 0x1, .inputs = "9", .outputs = "33 33", .firstTextId = 26424, .lastTextId = 26429, .texts = {19100}},
    // CInstNetworkServer
    {.id = 1115, .recipe = kStandard, .nameId = 25213, .flags = 0x1, .inputs = "1 3 1 9 9 1 15 9 15 9", .outputs = "15 1 1 9 1", .firstTextId = 25214, .lastTextId = 25243, .texts = {19100}},
    // CInstNetworkClient
    {.id = 1116, .recipe = kStandard, .nameId = 20828, .flags = 0x1, .inputs = "1 3 3 1 9 9 1 15 9 15 9", .outputs = "15 1 9 1", .firstTextId = 20829, .lastTextId = 20858, .texts = {19100}},
    // CInstPresetFromPlainText
    {.id = 1159, .recipe = kStandard, .nameId = 23860, .flags = 0x1, .inputs = "1 3 15 9", .outputs = "27 1 9 9", .firstTextId = 23861, .lastTextId = 23872, .texts = {19111}},
    // CInstPresetToPlainText
    {.id = 1160, .recipe = kStandard, .nameId = 23875, .flags = 0x1, .inputs = "1 15 9", .outputs = "27 1 9", .firstTextId = 23876, .lastTextId = 23884, .texts = {19111}},
    // CInstPresetShowOrder
    {.id = 1161, .recipe = kStandard, .nameId = 25712, .flags = 0x1, .inputs = "15 9", .outputs = "27 1", .firstTextId = 25713, .lastTextId = 25718, .texts = {19111}},
    // CInstPresetLoad
    {.id = 1163, .recipe = kStandard, .nameId = 20368, .flags = 0x1, .inputs = "1 3 15 1 3 3 9", .outputs = "27 1 9 9 3", .firstTextId = 20369, .lastTextId = 20387, .texts = {19111}},
    // CInstPresetSave
    {.id = 1164, .recipe = kStandard, .nameId = 20390, .flags = 0x1, .inputs = "1 1 15 1 3 9", .outputs = "27 9 9", .firstTextId = 20391, .lastTextId = 20405, .texts = {19111}},
};
// clang-format on

} // namespace

// Callers get a view and not a copy. The table has static storage, so the span stays valid for the
// whole run, and its elements are const. Nothing here sorts the rows or checks for duplicate ids,
// so the order seen by callers is the order written above. A new row 253, for instance, would have
// to go between 252 and 254.
std::span<const SymbolRow> GetSystemSymbolRows()
{
    // The span takes its length from the array type, so adding or removing a row needs no count to
    // be updated. The array is constant-initialised, which makes this call valid even while other
    // globals are still being set up.
    return kSystemRows;
}

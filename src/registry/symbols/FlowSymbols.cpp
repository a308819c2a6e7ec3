/*
 * Supplies the descriptor recipes of the data-flow components, such as arrays, counters, switches,
 * comparisons and math operators, as constant data that is complete at compile time. The recipe of
 * a row decides which fields matter: inline and round rows show the title, or the name when title
 * is null, while standard rows rely on connector lists and a range of string ids. The two custom
 * rows place their connectors themselves and point to graphics lists that stand ahead of the
 * table. GetFlowSymbolRows hands out a view of the rows, and ApplySymbolRow turns a row into a
 * descriptor.
 */
#include "registry/SymbolRow.h"

// Descriptor rows of the data-flow primitives, in ascending id order.

namespace
{

using enum SymbolRecipe;

// Round "S" background of row 1057. The numbers belong together with those of the row: taken as x,
// y, width and height, {1, 1, 2, 2} has its centre at (2, 2), which is also the middle of the body
// in x (-1 to 5) and the y of the output. The two inputs of type 20 sit at 1 and 3, level with the
// top and bottom of the circle, and the type 15 input at 5 lies below it, still inside the body
// height of 6. Moving one of these means checking the others. The letter is set here because a
// custom row does not take it from title.
constexpr SymbolGraphic kGraphics1057[] = {
    {SymbolGraphic::kRoundBackground, 0, "S", {1, 1, 2, 2}},
};

// Inline ">>" background of row 1060. Its rectangle covers y 0 to 2, so its middle is level with
// the input and the output at y 1. The type 15 input at y 3 lies below the background, and the
// body height of 4 is what makes room for it; a body of height 2 would end above that connector.
// In x the background runs from 0 to 4 and the body from -1 to 5, which leaves a margin of 1 on
// both sides. The list has to be declared before the table and have static storage, because the
// constexpr row keeps a span that points to it.
constexpr SymbolGraphic kGraphics1060[] = {
    {SymbolGraphic::kInlineBackground, 1, ">>", {0, 0, 4, 2}},
};

// clang-format off
constexpr SymbolRow kFlowRows[] = {
    // CInstBusCreate
    {.id = 134, .recipe = kStandard, .nameId = 21853, .flags = 0x1, .inputs = "1", .outputs = "21", .texts = {19118}},
    // CInstMultiplexer
    {.id = 149, .recipe = kStandard, .nameId = 23642, .flags = 0x1, .inputs = "3 20", .outputs = "20", .texts = {19105}},
    // CInstBoolToTrue
    {.id = 197, .recipe = kInline, .name = "ToTrue", .title = "B2T", .width = 7, .flags = 0x1, .inputs = "15", .outputs = "9"},
    // CInstBoolToFalse
    {.id = 198, .recipe = kInline, .name = "ToFalse", .title = "B2F", .width = 7, .flags = 0x1, .inputs = "15", .outputs = "9"},
    // CInstBusExtract
    {.id = 200, .recipe = kStandard, .nameId = 21849, .flags = 0x1, .inputs = "1 21", .texts = {19118}},
    // CInstBoolNot
    {.id = 256, .recipe = kInline, .name = "Not", .width = 7, .flags = 0x1, .inputs = "15", .outputs = "15"},
    // CInstCounterUpDown
    {.id = 257, .recipe = kStandard, .nameId = 21142, .flags = 0x1, .inputs = "9 9 3 3 3 3", .outputs = "3 9 9", .firstTextId = 21143, .lastTextId = 21157},
    // CInstIntTransition
    {.id = 266, .recipe = kStandard, .nameId = 25786, .flags = 0x1, .inputs = "3 3 3", .outputs = "9", .firstTextId = 25787, .lastTextId = 25793},
    // CInstIntLoop
    {.id = 272, .recipe = kStandard, .nameId = 22931, .flags = 0x1, .inputs = "3 3 9 15", .outputs = "3 9 9", .firstTextId = 22933, .lastTextId = 22943},
    // CInstCounter
    {.id = 326, .recipe = kStandard, .nameId = 21133, .flags = 0x1, .inputs = "9 9", .outputs = "3", .firstTextId = 21135, .lastTextId = 21139},
    // CInstCustomTimer
    {.id = 327, .recipe = kStandard, .nameId = 25771, .flags = 0x1, .inputs = "3 9 9", .outputs = "9", .firstTextId = 25772, .lastTextId = 25778},
    // CInstFloatSlide
    {.id = 328, .recipe = kStandard, .nameId = 25384, .flags = 0x1, .inputs = "2 3 2 2", .outputs = "2", .firstTextId = 25385, .lastTextId = 25393},
    // CInstAllToDecibel
    {.id = 371, .recipe = kInline, .name = "dB", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllArray
    {.id = 391, .recipe = kStandard, .nameId = 20271, .flags = 0x1, .inputs = "20 3 9 9 20 9 9", .outputs = "20 9 3", .firstTextId = 20272, .lastTextId = 20288, .texts = {19113}},
    // CInstAllArrayGet
    {.id = 392, .recipe = kStandard, .nameId = 22184, .flags = 0x1, .inputs = "20 3 9", .outputs = "20 9", .firstTextId = 22185, .lastTextId = 22192, .texts = {19113}},
    // CInstIndexSelector
    {.id = 408, .recipe = kStandard, .nameId = 22558, .flags = 0x1, .inputs = "1 15 1", .outputs = "3 1"},
    // CInstAllFromDecibel
    {.id = 429, .recipe = kInline, .name = "lin", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllReciprocal
    {.id = 465, .recipe = kInline, .name = "Reciprocal", .title = "1/x", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllInverse
    {.id = 466, .recipe = kInline, .name = "Inv", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstFloatRand
    {.id = 483, .recipe = kStandard, .nameId = 24910, .flags = 0x1, .inputs = "9 3", .outputs = "3", .firstTextId = 24911, .lastTextId = 24915},
    // CInstAllArrayFixedSize
    {.id = 617, .recipe = kStandard, .nameId = 20408, .flags = 0x1, .inputs = "20 3 20 9", .outputs = "20", .firstTextId = 20409, .lastTextId = 20417, .texts = {19113}},
    // CInstAllArrayHistory
    {.id = 619, .recipe = kStandard, .nameId = 21787, .flags = 0x1, .inputs = "3 20 9 15", .outputs = "20", .firstTextId = 21788, .lastTextId = 21796, .texts = {19113}},
    // CInstAllArrayQueue
    {.id = 620, .recipe = kStandard, .nameId = 24840, .flags = 0x1, .inputs = "20 9 9 9 20", .outputs = "20 3 20", .firstTextId = 24841, .lastTextId = 24856, .texts = {19113}},
    // CInstAllCompareTrigger
    {.id = 622, .recipe = kRound, .name = "Equal", .title = "=", .flags = 0x1, .inputs = "20 20", .outputs = "9"},
    // CInstAllCompareTrigger
    {.id = 623, .recipe = kRound, .name = "Less", .title = "<", .flags = 0x1, .inputs = "20 20", .outputs = "9"},
    // CInstAllCompareTrigger
    {.id = 624, .recipe = kRound, .name = "LessEq", .title = "<=", .flags = 0x1, .inputs = "20 20", .outputs = "9"},
    // CInstAllCompareTrigger
    {.id = 625, .recipe = kRound, .name = "Greater", .title = ">", .flags = 0x1, .inputs = "20 20", .outputs = "9"},
    // CInstAllCompareTrigger
    {.id = 626, .recipe = kRound, .name = "GreaterEq", .title = ">=", .flags = 0x1, .inputs = "20 20", .outputs = "9"},
    // CInstAllArrayStack
    {.id = 627, .recipe = kStandard, .nameId = 25436, .flags = 0x1, .inputs = "20 9 9 9 20", .outputs = "20 3 20", .firstTextId = 25437, .lastTextId = 25452, .texts = {19113}},
    // CInstAllArraySection
    {.id = 628, .recipe = kStandard, .nameId = 25199, .flags = 0x1, .inputs = "20 3 3 9", .outputs = "20", .firstTextId = 25200, .lastTextId = 25207, .texts = {19113}},
    // CInstAllArrayRotate
    {.id = 629, .recipe = kStandard, .nameId = 25455, .flags = 0x1, .inputs = "20 3 9", .outputs = "20", .firstTextId = 25456, .lastTextId = 25461, .texts = {19113}},
    // CInstAllSin
    {.id = 651, .recipe = kInline, .name = "Sin", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllCos
    {.id = 652, .recipe = kInline, .name = "Cos", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllTan
    {.id = 654, .recipe = kInline, .name = "Tan", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllAsin
    {.id = 655, .recipe = kInline, .name = "Asin", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllAcos
    {.id = 656, .recipe = kInline, .name = "Acos", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllAtan
    {.id = 658, .recipe = kInline, .name = "Atan", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllSinh
    {.id = 659, .recipe = kInline, .name = "Sinh", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllCosh
    {.id = 664, .recipe = kInline, .name = "Cosh", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllTanh
    {.id = 665, .recipe = kInline, .name = "Tanh", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllLog10
    {.id = 666, .recipe = kInline, .name = "Log10", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllLog2
    {.id = 667, .recipe = kInline, .name = "Log2", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllLn
    {.id = 668, .recipe = kInline, .name = "Ln", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllPitchToFreq
    {.id = 669, .recipe = kInline, .name = "PitchToFreq", .title = "P-F", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllFreqToPitch
    {.id = 670, .recipe = kInline, .name = "FreqToPitch", .title = "F-P", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllPitchToHz
    {.id = 671, .recipe = kInline, .name = "PitchToHz", .title = "P-Hz", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllHzToPitch
    {.id = 672, .recipe = kInline, .name = "HzToPitch", .title = "Hz-P", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllFreqToHz
    {.id = 673, .recipe = kInline, .name = "FreqToHz", .title = "F-Hz", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllHzToFreq
    {.id = 674, .recipe = kInline, .name = "HzToFreq", .title = "Hz-F", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstAllPow
    {.id = 675, .recipe = kRound, .name = "Pow", .flags = 0x1, .inputs = "20 20", .outputs = "20"},
    // CInstAllAnd
    {.id = 676, .recipe = kRound, .name = "And", .title = "&&", .flags = 0x1, .inputs = "20 20", .outputs = "20"},
    // CInstAllOr
    {.id = 677, .recipe = kRound, .name = "Or", .title = "BitOr", .flags = 0x1, .inputs = "20 20", .outputs = "20"},
    // CInstAllXor
    {.id = 678, .recipe = kRound, .name = "Xor", .flags = 0x1, .inputs = "20 20", .outputs = "20"},
    // CInstAllShiftLeft
    {.id = 679, .recipe = kRound, .name = "ShiftLeft", .title = "<<", .flags = 0x1, .inputs = "20 20", .outputs = "20"},
    // CInstAllShiftRight
    {.id = 680, .recipe = kRound, .name = "ShiftRight", .title = ">>", .flags = 0x1, .inputs = "20 20", .outputs = "20"},
    // CInstAllFromNoteName
    {.id = 681, .recipe = kInline, .name = "NoteToInt", .title = "Note", .width = 8, .flags = 0x3, .inputs = "20", .outputs = "20"},
    // CInstAllToNoteName
    {.id = 682, .recipe = kInline, .name = "IntToNote", .title = "Note", .width = 8, .flags = 0x3, .inputs = "20", .outputs = "20"},
    // CInstIfThenElse
    {.id = 1006, .recipe = kStandard, .nameId = 22540, .flags = 0x1, .inputs = "1x3 33 33 1", .outputs = "1", .firstTextId = 22543, .lastTextId = 22556, .texts = {19105}},
    // CInstIntNot
    {.id = 1023, .recipe = kInline, .name = "Not", .width = 7, .flags = 0x1, .inputs = "3", .outputs = "3", .texts = {19103}},
    // CInstAllAdd
    {.id = 1042, .recipe = kRound, .name = "Add", .flags = 0x1, .inputs = "20 20", .outputs = "20", .texts = {19103}},
    // CInstAllSubtract
    {.id = 1043, .recipe = kRound, .name = "Sub", .flags = 0x1, .inputs = "20 20", .outputs = "20", .texts = {19103}},
    // CInstAllMultiply
    {.id = 1044, .recipe = kRound, .name = "Mul", .flags = 0x1, .inputs = "20 20", .outputs = "20", .texts = {19103}},
    // CInstAllDivide
    {.id = 1045, .recipe = kRound, .name = "Div", .flags = 0x1, .inputs = "20 20", .outputs = "20", .texts = {19103}},
    // CInstAllMax
    {.id = 1046, .recipe = kRound, .name = "Max", .title = "M", .flags = 0x1, .inputs = "20 20", .outputs = "20", .texts = {19103}},
    // CInstAllMin
    {.id = 1047, .recipe = kRound, .name = "Min", .title = "m", .flags = 0x1, .inputs = "20 20", .outputs = "20", .texts = {19103}},
    // CInstAllCompare
    {.id = 1048, .recipe = kRound, .name = "Equal", .title = "=", .flags = 0x1, .inputs = "20 20", .outputs = "15", .texts = {19116}},
    // CInstAllCompare
    {.id = 1049, .recipe = kRound, .name = "Less", .title = "<", .flags = 0x1, .inputs = "20 20", .outputs = "15", .texts = {19116}},
    // CInstAllCompare
    {.id = 1050, .recipe = kRound, .name = "LessEq", .title = "<=", .flags = 0x1, .inputs = "20 20", .outputs = "15", .texts = {19116}},
    // CInstAllCompare
    {.id = 1051, .recipe = kRound, .name = "Greater", .title = ">", .flags = 0x1, .inputs = "20 20", .outputs = "15", .texts = {19116}},
    // CInstAllCompare
    {.id = 1052, .recipe = kRound, .name = "GreaterEq", .title = ">=", .flags = 0x1, .inputs = "20 20", .outputs = "15", .texts = {19116}},
    // CInstAllTSwitch
    {.id = 1053, .recipe = kRound, .name = "Switch", .title = "T", .flags = 0x1, .inputs = "20 9", .outputs = "20", .texts = {19115}},
    // CInstAllLSwitch
    {.id = 1054, .recipe = kRound, .name = "Last", .title = "L", .flags = 0x1, .inputs = "20 20", .outputs = "20", .texts = {19115}},
    // CInstAllTriggerBlocker
    {.id = 1056, .recipe = kInline, .name = "Blocker", .title = ">>>", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20", .texts = {19115}},
    // CInstAllSelect
    {.id = 1057, .recipe = kCustom, .nameId = 20600, .body = {-1, 0, 6, 6}, .flags = 0x1, .inputs = "1:20#20601 3:20#20602 5:15", .outputs = "2:20", .graphics = kGraphics1057, .texts = {19105}},
    // CInstAllChanged
    {.id = 1058, .recipe = kInline, .name = "Changed", .title = "Change", .width = 8, .flags = 0x1, .inputs = "20", .outputs = "20", .texts = {19115}},
    // CInstAllArrayBuilder
    {.id = 1059, .recipe = kStandard, .nameId = 20916, .body = {-1, 0, 6, 2}, .flags = 0x1, .inputs = "20", .outputs = "20", .texts = {19114, 19113}},
    // CInstAllTriggerSwitch
    {.id = 1060, .recipe = kCustom, .nameId = 25809, .body = {-1, 0, 6, 4}, .flags = 0x1, .inputs = "1:20 3:15", .outputs = "1:20", .graphics = kGraphics1060, .texts = {19115}},
    // CInstAllArraySplit
    {.id = 1063, .recipe = kStandard, .nameId = 25428, .body = {-1, 0, 6, 2}, .flags = 0x1, .inputs = "20", .outputs = "20", .texts = {19114, 19113}},
    // CInstAllTeachingGoal
    {.id = 1071, .recipe = kSink, .name = "Goal", .kind = 2, .width = 8, .flags = 0x1, .inputs = "9", .texts = {19101}},
    // CInstAllAbs
    {.id = 1166, .recipe = kInline, .name = "Abs", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20", .texts = {19103}},
    // CInstAllSum
    {.id = 1168, .recipe = kInline, .name = "Sum", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20", .texts = {19103}},
    // CInstAllSort
    {.id = 1169, .recipe = kInline, .name = "Sort", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20", .texts = {19113}},
    // CInstAllModulo
    {.id = 1170, .recipe = kRound, .name = "Mod", .flags = 0x1, .inputs = "20 20", .outputs = "20", .texts = {19103}},
    // CInstAllArrayAppend
    {.id = 1171, .recipe = kRound, .name = "Append", .title = "a", .flags = 0x1, .inputs = "20 20", .outputs = "20", .texts = {19113}},
    // CInstAllLength
    {.id = 1172, .recipe = kInline, .name = "Len", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "3", .texts = {19103}},
    // CInstAllAtan2
    {.id = 1194, .recipe = kRound, .name = "Atan2", .flags = 0x1, .inputs = "20 20", .outputs = "20", .texts = {19103}},
    // CInstAllHypot
    {.id = 1199, .recipe = kRound, .name = "Hypot", .flags = 0x1, .inputs = "20 20", .outputs = "20", .texts = {19103}},
};
// clang-format on

} // namespace

// The table has internal linkage, so this function is the way to its rows from other files. A new
// row goes in by id, not at the end: the ids have gaps, and a row with id 653, were it free, would
// belong between 652 and 654. Fields must be written in the order in which SymbolRow declares
// them, or the designated initializers do not compile; a field left out keeps its default. One
// class may serve several ids: CInstAllCompareTrigger and CInstAllCompare have five rows each with
// the same names and titles, but output type 9 in the first group and 15 in the second.
std::span<const SymbolRow> GetFlowSymbolRows()
{
    // The span takes its length from the array type, so a new row needs no count to be updated. It
    // owns nothing and copies nothing; it stays valid after the return because the array, its
    // strings and the graphics lists have static storage, and being constexpr they can be read
    // even during the start-up of other files. A reader must not work out text ranges from
    // connector counts: id 1006 has 7 connectors and 14 string ids (22543 to 22556), while id 257
    // has 9 connectors and 15 ids (21143 to 21157).
    return kFlowRows;
}

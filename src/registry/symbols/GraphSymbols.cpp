/*
 * Supplies the descriptor recipes of the component graph: the custom component, its inputs and
 * outputs, wireless links, load and duplicate triggers and module GUI parts. Sources fill only
 * outputs and sinks only inputs, while row 1 starts with a fixed body and no connectors at all.
 */
#include "registry/SymbolRow.h"

// Descriptor rows of the component graph, in ascending id order.

namespace
{

using enum SymbolRecipe;

// clang-format off
constexpr SymbolRow kGraphRows[] = {
    // CInstCustom
    {.id = 1, .recipe = kCustom, .nameId = 23005, .body = {-1, -2, 9, 4}, .flags = 0x5},
    // CInstAllIn
    {.id = 138, .recipe = kSource, .name = "In", .width = 8, .flags = 0x5, .outputs = "20"},
    // CInstAllOut
    {.id = 139, .recipe = kSink, .name = "Out", .width = 8, .flags = 0x5, .inputs = "20"},
    // CInstMHelp
    {.id = 170, .recipe = kStandard, .flags = 0x3, .inputs = "1"},
    // CInstAfterLoad
    {.id = 258, .recipe = kSource, .nameId = 20080, .kind = 1, .width = 9, .flags = 0x1, .outputs = "9"},
    // CInstWirelessOut
    {.id = 401, .recipe = kSink, .name = "Link", .width = 8, .flags = 0x3, .inputs = "20"},
    // CInstWirelessIn
    {.id = 402, .recipe = kSource, .name = "Link", .width = 8, .flags = 0x3, .outputs = "20"},
    // CInstWirelessOut
    {.id = 419, .recipe = kSink, .name = "Out", .width = 8, .flags = 0x3, .inputs = "20"},
    // CInstAfterDuplicate
    {.id = 551, .recipe = kSource, .nameId = 20075, .kind = 1, .width = 9, .flags = 0x1, .outputs = "9"},
    // CInstAboutToClose
    {.id = 1068, .recipe = kStandard, .nameId = 21011, .flags = 0x1, .inputs = "15 9", .outputs = "9", .firstTextId = 21012, .lastTextId = 21017, .texts = {19115}},
    // CInstGoalProgress
    {.id = 1072, .recipe = kStandard, .nameId = 22369, .flags = 0x1, .inputs = "9", .outputs = "3 3 1", .firstTextId = 22372, .lastTextId = 22379, .texts = {19101}},
    // CInstModuleGui
    {.id = 1191, .recipe = kStandard, .nameId = 23358, .flags = 0x1, .inputs = "7 15 15", .outputs = "7", .firstTextId = 23359, .lastTextId = 23368, .texts = {19108}},
    // CInstModuleGui
    {.id = 1192, .recipe = kStandard, .nameId = 24820, .flags = 0x1, .inputs = "7 15", .outputs = "7", .firstTextId = 24821, .lastTextId = 24827, .texts = {19108}},
};
// clang-format on

} // namespace

// Look rows up by id, not by class: CInstWirelessOut has id 401, named "Link", and id 419, named
// "Out", and CInstModuleGui has 1191 and 1192 with different inputs.
std::span<const SymbolRow> GetGraphSymbolRows()
{
    // The view points into the constexpr table, which lives as long as the program, so callers may
    // keep it.
    return kGraphRows;
}

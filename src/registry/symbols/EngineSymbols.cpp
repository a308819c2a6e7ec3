#include "registry/SymbolRow.h"

// Descriptor rows of the engine and plug-in frame, in ascending id order.

namespace
{

using enum SymbolRecipe;

// clang-format off
constexpr SymbolRow kEngineRows[] = {
    // CInstTicker40
    {.id = 181, .recipe = kSource, .nameId = 25743, .kind = 1, .width = 9, .flags = 0x1, .outputs = "9"},
    // CInstPresetFloat
    {.id = 189, .recipe = kStandard, .flags = 0x1},
    // CInstPresetManager
    {.id = 190, .recipe = kStandard, .flags = 0x1},
    // CInstPresetFloatArray
    {.id = 409, .recipe = kStandard, .flags = 0x1},
    // CInstVSTDelayCompensation
    {.id = 453, .recipe = kStandard, .flags = 0x3},
    // CInstTicker25
    {.id = 459, .recipe = kSource, .nameId = 25738, .kind = 1, .width = 9, .flags = 0x1, .outputs = "9"},
    // CInstTicker10
    {.id = 460, .recipe = kSource, .nameId = 25733, .kind = 1, .width = 9, .flags = 0x1, .outputs = "9"},
    // CInstPresetBool
    {.id = 462, .recipe = kStandard, .flags = 0x1},
    // CInstIsPlayingBool
    {.id = 475, .recipe = kStandard, .flags = 0x3},
    // CInstPresetString
    {.id = 536, .recipe = kStandard, .flags = 0x1},
    // CInstVstHostInfo
    {.id = 1117, .recipe = kStandard, .nameId = 26375, .flags = 0x1, .inputs = "1 1 3", .outputs = "1 1 3", .firstTextId = 26376, .lastTextId = 26387, .texts = {19121}},
};
// clang-format on

} // namespace

std::span<const SymbolRow> GetEngineSymbolRows()
{
    return kEngineRows;
}

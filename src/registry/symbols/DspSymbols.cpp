/*
 * Gives the table build the three descriptor rows of the DSP translator: two custom rows with
 * their own edit graphics and fixed body, and one standard row.
 */
#include "registry/SymbolRow.h"

// Descriptor rows of the DSP code translator, in ascending id order.

namespace
{

using enum SymbolRecipe;

constexpr SymbolGraphic kGraphics22[] = {
    {SymbolGraphic::kEditBackground, 2, nullptr, {0, -0.4, 22, 18.8}},
    {SymbolGraphic::kEditArea, 2, nullptr, {1, 0, 20, 16}},
};

// Differs from kGraphics22 only in the background kind, 3 instead of 2; the edit area keeps kind
// 2, so the two kinds need not match.
constexpr SymbolGraphic kGraphics154[] = {
    {SymbolGraphic::kEditBackground, 3, nullptr, {0, -0.4, 22, 18.8}},
    {SymbolGraphic::kEditArea, 2, nullptr, {1, 0, 20, 16}},
};

// clang-format off
constexpr SymbolRow kDspRows[] = {
    // CInstStreamCode
    {.id = 22, .recipe = kCustom, .nameId = 20917, .body = {-1, 0, 24, 20}, .flags = 0x1, .outputs = "1:1", .graphics = kGraphics22},
    // CInstStreamCode
    {.id = 154, .recipe = kCustom, .nameId = 20880, .body = {-1, 0, 24, 20}, .flags = 0x1, .outputs = "1:1", .graphics = kGraphics154},
    // CInstStreamEnvelope
    {.id = 481, .recipe = kStandard, .flags = 0x3, .inputs = "44 15", .outputs = "39 44"},
};
// clang-format on

} // namespace

std::span<const SymbolRow> GetDspSymbolRows()
{
    return kDspRows;
}

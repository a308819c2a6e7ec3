#include "registry/SymbolRow.h"

// Descriptor rows of the script host, in ascending id order.

namespace
{

using enum SymbolRecipe;

constexpr SymbolGraphic kGraphics1110[] = {
    {SymbolGraphic::kEditBackground, 4, nullptr, {0, -0.4, 22, 18.8}},
};

// clang-format off
constexpr SymbolRow kScriptRows[] = {
    // CInstRubyEdit
    {.id = 1110, .recipe = kCustom, .nameId = 25091, .body = {-1, 0, 24, 20}, .flags = 0x1, .inputs = "1:1#25092", .outputs = "1:1#25093", .graphics = kGraphics1110, .texts = {19117}},
};
// clang-format on

} // namespace

std::span<const SymbolRow> GetScriptSymbolRows()
{
    return kScriptRows;
}

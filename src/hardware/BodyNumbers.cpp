/*
 * Writes one text per row, keeping positions in grid units and applying the zoom only when each
 * rectangle is made.
 */
#include "hardware/BodyNumbers.h"

#include "editor/schematic/UiFont.h"
#include "graph/ConnectorOut.h"
#include "graph/Inst.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "style/SchematicStyle.h"

namespace
{

constexpr int32_t kNumberFontRole = 11;
constexpr float kNumberFontScale = 1.1f;
constexpr int32_t kNumberColourSetting = 148;

} // namespace

void DrawBodyNumbers(CInst& component, platform::Graphics* graphics, platform::PointF position,
                     float zoom, int firstOutput, std::span<const char* const> texts)
{
    CConnectorOut* first = component.GetOutput(firstOutput);
    if (graphics == nullptr || first == nullptr)
        return;
    // The body rectangle holds a connector stub of 1 unit on either side.
    const float width = component.GetRect(1).Width - 2;
    const auto font = CreateUiFont(kNumberFontRole, kNumberFontScale * zoom);
    const uint32_t colour = GetSchematicColour(kNumberColourSetting);
    // A row is 2 units high, so it starts 1 above the output: position 10 and offset 3 give a row
    // from 12 to 14, centred on 13.
    float y = position.Y + float(first->m_yOffset) - 1;
    for (const char* text : texts)
    {
        const platform::RectF rect{position.X * zoom, y * zoom, width * zoom, 2 * zoom};
        DrawStringInRect(*graphics, rect, text, font.get(), colour, 1, 1, false);
        // Only the first output's offset is read, so the numbers line up with later outputs only
        // if those are 2 units apart.
        y += 2;
    }
}

#include "primitives/gui/InstDrawText.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/TextBound.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/StringFormat.h"
#include "primitives/gui/InputValues.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr const char* kDefaultFontFamily = "Arial Black";

// The font of the input at scale 1, made again at the zoom; the default font without one.
std::unique_ptr<platform::Font> MakeDrawFont(CInst& component, float zoom)
{
    CConnectorIn* input = component.GetInput(4);
    if (platform::Font* font =
            input != nullptr ? input->R2L_GetFont(component.NewPassId(), 1.0f) : nullptr)
        return std::make_unique<platform::Font>(&font->GetFamily(), font->GetSize() * zoom,
                                                font->GetStyle(), font->GetUnit());
    return std::make_unique<platform::Font>(kDefaultFontFamily, zoom, platform::FontStyleRegular,
                                            platform::Unit::Pixel);
}

// The most text a draw takes, however large its area.
constexpr double kMostShownTextBytes = 1 << 20;

// The bytes of text that can show in a layout rectangle of pixels: a character takes at least a
// pixel of its line, a line the font's line spacing (at least a pixel), each line ends in a line
// break and a character takes at most four bytes. A width or height of 0 is open (the layout
// sets no limit there): only the largest draw bounds it.
size_t ShowableTextBytes(const platform::RectF& layout, const platform::Font& font)
{
    const auto pixels = [](double length)
    { return length > 0 ? std::ceil(length) : kMostShownTextBytes; };
    const double spacing = std::max(double(font.GetHeight()), 1.0);
    const double lines = pixels(std::min(double(layout.Height), kMostShownTextBytes)) / spacing + 1;
    const double columns = pixels(std::min(double(layout.Width), kMostShownTextBytes)) + 1;
    return size_t(std::min(lines * (columns + 2) * 4, kMostShownTextBytes));
}

} // namespace

CInstDrawText::CInstDrawText(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInstViewBase(typeId, parent, position)
{
}

std::string CInstDrawText::GetName()
{
    return ComponentText(21490, "Draw Text");
}

std::string CInstDrawText::GetHelpText()
{
    return ComponentText(21489, "Draws a text in an area");
}

void CInstDrawText::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                             float zoom, const platform::RectF& clip, uint32_t flags, int)
{
    CConnectorIn* colourInput = GetInput(2);
    const platform::RectF* area = InputArea(*this, 1, passId);
    const platform::Color* colour =
        area != nullptr && colourInput != nullptr ? colourInput->GetColor(passId) : nullptr;
    if (graphics != nullptr && colour != nullptr)
    {
        std::unique_ptr<platform::Font> font = MakeDrawFont(*this, zoom);
        const platform::RectF layout = ViewRectToPixels(*area, origin, zoom);
        // Only what can show is asked for: a huge array's text costs what the area holds.
        std::string text;
        {
            const CTextBound bound(ShowableTextBytes(layout, *font));
            text = InputString(*this, 3, passId);
        }
        CConnectorIn* formatInput = GetInput(5);
        const platform::StringFormat* format =
            formatInput != nullptr ? formatInput->R2L_GetStringFormat(NewPassId()) : nullptr;
        platform::StringFormat centred;
        if (format == nullptr)
        {
            centred.SetAlignment(platform::StringAlignment::Center);
            centred.SetLineAlignment(platform::StringAlignment::Center);
            format = &centred;
        }
        const platform::SolidBrush brush(*colour);
        graphics->DrawString(text, font.get(), layout, format, &brush);
    }
    RelayDraw(passId, graphics, origin, zoom, clip, flags);
}

#include "primitives/gui/InstDrawText.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/StringFormat.h"
#include "primitives/gui/InputValues.h"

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
        const std::string text = InputString(*this, 3, passId);
        std::unique_ptr<platform::Font> font = MakeDrawFont(*this, zoom);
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
        graphics->DrawString(text, font.get(), ViewRectToPixels(*area, origin, zoom), format,
                             &brush);
    }
    RelayDraw(passId, graphics, origin, zoom, clip, flags);
}

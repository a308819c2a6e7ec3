/*
 * Measures texts for layout in grid units, using the editor's UI fonts on a graphics that records
 * instead of painting. An atomic pointer holds the measurer in use; it starts at the built-in font
 * measurer and returns to it when null is set.
 */
#include "editor/support/TextMeasurer.h"

#include "editor/schematic/UiFont.h"
#include "platform/draw/Font.h"
#include "platform/draw/RecordingGraphics.h"

#include <atomic>

namespace
{

// Texts measure at 8 pixels per grid unit whatever the zoom, in a layout 1000 pixels wide:
// titles in UI font role 6, labels in role 8, both 1.1 grid units high.
class CFontTextMeasurer : public ITextMeasurer
{
public:
    platform::Graphics* CreateMeasuringGraphics() override
    {
        return new platform::RecordingGraphics();
    }
    void DeleteMeasuringGraphics(platform::Graphics* graphics) override { delete graphics; }
    float MeasureTextWidth(platform::Graphics* graphics, const std::string& text,
                           Font font) override
    {
        // Turns pixels back into grid units: 40 pixels give 40 / 8 = 5 units.
        return Measure(graphics, text, font).Width / kPixelsPerUnit;
    }
    float MeasureTextHeight(platform::Graphics* graphics, const std::string& text,
                            Font font) override
    {
        return Measure(graphics, text, font).Height / kPixelsPerUnit;
    }

private:
    static platform::RectF Measure(platform::Graphics* graphics, const std::string& text, Font font)
    {
        platform::RectF bounds{0, 0, 0, 0};
        if (graphics == nullptr)
            return bounds;
        // The font is 8 x 1.1 = 8.8 pixels high; it lives until the measuring below is done.
        const std::unique_ptr<platform::Font> uiFont =
            CreateUiFont(RoleOf(font), kPixelsPerUnit * 1.1f);
        // The layout width of 1000 pixels equals 125 grid units.
        graphics->MeasureString(text, uiFont.get(), platform::RectF{0, 0, 1000, 1000000}, nullptr,
                                &bounds);
        return bounds;
    }
    static constexpr int32_t kTitleRole = 6;
    static constexpr int32_t kLabelRole = 8;
    static constexpr int32_t kGroupLabelRole = 10;
    static int32_t RoleOf(Font font)
    {
        switch (font)
        {
        case Font::kTitle:
            return kTitleRole;
        case Font::kGroupLabel:
            return kGroupLabelRole;
        default:
            return kLabelRole;
        }
    }
    static constexpr float kPixelsPerUnit = 8;
};

CFontTextMeasurer g_fontMeasurer;
std::atomic<ITextMeasurer*> g_measurer{&g_fontMeasurer};

} // namespace

ITextMeasurer& GetTextMeasurer()
{
    return *g_measurer.load();
}

void SetTextMeasurer(ITextMeasurer* measurer)
{
    // Change the measurer while no CMeasuringGraphicsScope is alive: the scope looks it up again
    // when it ends, and would hand its graphics to a measurer that did not make it.
    g_measurer = measurer ? measurer : &g_fontMeasurer;
}

// The status pane's contents: the error report, or the Quick Watch entries, the result text and
// the console text, rendered into a cached image that the body painter draws.

#include "editor/schematic/UiFont.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "script/component/InstRubyEdit.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

// Style entries of the enabled set; the disabled set follows 26 entries later.
constexpr int32_t kPaneBackground = 211;
constexpr int32_t kErrorText = 221;
constexpr int32_t kResultText = 222;
constexpr int32_t kConsoleText = 223;
constexpr int32_t kSeparator = 224;
constexpr int32_t kWatchName = 225;
constexpr int32_t kWatchEquals = 226;
constexpr int32_t kWatchValue = 227;
constexpr int32_t kDisabledOffset = 26;
// The cached image is cut to this many pixels each way: a huge body or zoom, or a long text,
// makes no huge image.
constexpr int32_t kMaximumStatusImageSide = 8192;

// UI font roles.
constexpr int32_t kErrorFont = 42;
constexpr int32_t kTextFont = 43;
constexpr int32_t kNameFont = 45;
constexpr int32_t kEqualsFont = 46;
constexpr int32_t kValueFont = 47;

constexpr float kFontScale = 1.3f;
// In units of the zoom, on each side. At zoom 8 the text starts 2 pixels in and the width it gets
// is 4 pixels less than the body's.
constexpr float kMargin = 0.25f;
// A watch name wider than this many units puts its value on the next line.
constexpr float kWideName = 10.0f;

// One pass over the content: measures, and draws when given a target offset.
class StatusLayout
{
public:
    // The width is in pixels, already multiplied by the zoom; positions inside the layout are
    // pixels too and start at 0.
    StatusLayout(platform::Graphics& graphics, float zoom, float width, bool off)
        : m_graphics(graphics), m_zoom(zoom), m_width(width), m_off(off)
    {
    }

    // Has to come before the first Block or Watch. The offset shifts what is drawn but not m_y, so
    // a drawing pass steps down just as the measuring pass did.
    void Draw(platform::PointF offset)
    {
        m_drawing = true;
        m_offset = offset;
    }
    float Bottom() const { return m_y; }

    // Adds a text below what is there, with a separator if something is above it. At zoom 10 the
    // line lies 1 pixel down and the text starts 2 pixels down. The gap counts while measuring as
    // well, or the image would come out too short for the drawn text.
    void Block(const std::string& text, int32_t role, int32_t colour)
    {
        if (m_y > 0)
        {
            if (m_drawing)
            {
                const platform::Pen pen(platform::Color(Colour(kSeparator)), m_zoom * 0.125f);
                const float y = m_offset.Y + m_y + m_zoom * 0.1f;
                m_graphics.DrawLine(&pen, m_offset.X, y, m_offset.X + m_width, y);
            }
            m_y += 2 * m_zoom * 0.1f;
        }
        m_y += Text(text, role, colour, 0, m_y, m_width).Height;
    }
    // Lays out "name = value". At zoom 8 the limit is 80 pixels: a name 60 wide keeps the rest on
    // its row from x 60, while one 96 wide and 12 high sends the equals sign and value to x 0, 12
    // pixels lower.
    void Watch(const std::string& name, const std::string& value)
    {
        const platform::RectF nameSize = Text(name, kNameFont, kWatchName, 0, m_y, m_width);
        float x = nameSize.Width;
        float y = m_y;
        if (nameSize.Width > kWideName * m_zoom)
        {
            x = 0;
            y += nameSize.Height;
        }
        x += Text("= ", kEqualsFont, kWatchEquals, x, y, m_width - x).Width;
        m_y = y + Text(value, kValueFont, kWatchValue, x, y, m_width - x).Height;
    }

private:
    uint32_t Colour(int32_t enabledId) const
    {
        return GetSchematicColour(enabledId + (m_off ? kDisabledOffset : 0));
    }
    // Measures the text in the width and draws it at (x, y) when drawing; its size.
    platform::RectF Text(const std::string& text, int32_t role, int32_t colour, float x, float y,
                         float width)
    {
        // The width can reach 0 or less here, when a watch's name and equals sign use up the row;
        // such a text takes no room and is not drawn.
        if (text.empty() || width <= 0)
            return {};
        const std::unique_ptr<platform::Font> font = CreateUiFont(role, m_zoom * kFontScale);
        platform::RectF size = MeasureTextRect(m_graphics, text, font.get(), width);
        if (m_drawing)
            DrawStringInRect(m_graphics,
                             {m_offset.X + x, m_offset.Y + y, width, size.Height + size.Y + 1},
                             text, font.get(), Colour(colour), 0, 0, true);
        return size;
    }

    platform::Graphics& m_graphics;
    float m_zoom;
    float m_width;
    bool m_off;
    bool m_drawing = false;
    platform::PointF m_offset{};
    float m_y = 0;
};

} // namespace

// Renders the cached image when it is out of date. The caller's graphics serve to measure the
// height first; the drawing then goes into a bitmap of that size, with the same layout steps.
void CInstRubyEdit::DrawStatusPane(platform::Graphics& graphics, float zoom)
{
    std::lock_guard lock(m_textLock);
    const float margin = zoom * kMargin;
    const float width = m_bodyWidth * zoom - 2 * margin;
    const bool off = IsInErrorState();
    const int32_t imageWidth =
        std::min(static_cast<int32_t>(std::ceil(width + 2 * margin)), kMaximumStatusImageSide);
    const bool changed = m_textsChanged;
    m_textsChanged = false;
    if (!changed)
    {
        if (!m_statusImage)
            return;
        // The stored width is the cut one, so it is compared with the cut width. With an uncut
        // width, a body of 10000 pixels would never match its 8192 pixel image and would be
        // rendered at each paint.
        if (zoom == m_statusImageScale && off == m_statusImageOff &&
            m_statusImage->GetWidth() == imageWidth)
            return;
    }
    m_statusImage.reset();
    m_showStatusText = false;
    auto layOut = [&](StatusLayout& layout)
    {
        // An error report takes the whole pane and hides the watches, result and console text.
        if (!m_errorText.empty())
        {
            layout.Block(m_errorText, kErrorFont, kErrorText);
            return;
        }
        for (const auto& [name, value] : m_watches)
            layout.Watch(name, value);
        if (!m_outputText.empty())
            layout.Block(m_outputText, kTextFont, kResultText);
        if (!m_consoleText.empty())
            layout.Block(m_consoleText, kTextFont, kConsoleText);
    };
    StatusLayout measure(graphics, zoom, width, off);
    layOut(measure);
    const float height = measure.Bottom();
    // With nothing to lay out no image is kept, and later calls return early until the texts
    // change.
    if (height <= 0 || width <= 0)
    {
        m_showStatusText = true;
        return;
    }
    // The scale is also what LimitConsoleScroll uses to turn the image's pixels back into units,
    // so it must be set before that call.
    m_statusImageScale = zoom;
    m_statusImageOff = off;
    m_statusImage = std::make_unique<platform::Bitmap>(
        imageWidth,
        std::min(static_cast<int32_t>(std::ceil(height + 2 * margin)), kMaximumStatusImageSide),
        platform::kPixelFormat32bppPArgb);
    {
        platform::Graphics target(m_statusImage.get());
        target.Clear(
            platform::Color(GetSchematicColour(kPaneBackground + (off ? kDisabledOffset : 0))));
        StatusLayout draw(target, zoom, width, off);
        draw.Draw({margin, margin});
        layOut(draw);
    }
    // The new image may be shorter than the last one, which can leave the scroll position past its
    // end.
    LimitConsoleScroll();
}

// Keeps the scroll position between 0 and the part of the content that does not fit. An image 400
// pixels high at scale 10 is 40 units; a pane of 20.5 units shows 20 of them, so the scroll may
// reach 20. Without an image it goes back to 0.
void CInstRubyEdit::LimitConsoleScroll()
{
    const float content = m_statusImage && m_statusImageScale > 0
                              ? static_cast<float>(m_statusImage->GetHeight()) / m_statusImageScale
                              : 0.0f;
    const float pane = std::max(GetStatusPaneHeight() - 0.5f, 0.0f);
    m_consoleScroll = std::clamp(m_consoleScroll, 0.0f, std::max(content - pane, 0.0f));
}

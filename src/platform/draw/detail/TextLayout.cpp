/*
 * Places text in a rectangle with Pango and draws it with Cairo. The constructor does nearly all
 * the work: it cuts the text down to what can show, gives the rest to a Pango layout, then records
 * where each visible line goes and what box the block fills. Positions are kept in local
 * coordinates that run along the lines, so level and vertical text share the same arithmetic until
 * ToLocal or ToWorld maps them to the world. Show only replays the recorded positions. The Pango
 * calls run under FontLock, which the helpers expect their caller to hold.
 */
#include "platform/draw/detail/TextLayout.h"

#include "platform/CodePage.h"
#include "platform/draw/Font.h"
#include "platform/draw/StringFormat.h"
#include "platform/draw/detail/FontSystem.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::detail
{

namespace
{

// A double, so that dividing Pango's integer units keeps the fraction: 1536 units are 1.5 pixels,
// not 1.
constexpr double kPangoScale = PANGO_SCALE;

// Pango objects made for one layout.
struct FontSetup
{
    // The caller holds FontLock from before the construction until after the destruction, so the
    // lock must be declared ahead of a FontSetup.
    FontSetup(const Font& font, TextRenderingHint hint, bool rightToLeft)
    {
        context = pango_font_map_create_context(GetFontMap());
        // Unhinted advances: positions and sizes do not depend on the hinting of the
        // rendering, the target or the machine. Only the glyph shapes follow the hint.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        const bool gridFit = hint == TextRenderingHint::SingleBitPerPixelGridFit ||
                             hint == TextRenderingHint::AntiAliasGridFit ||
                             hint == TextRenderingHint::ClearTypeGridFit;
        // Hints without grid fitting, SystemDefault among them, leave the glyph outlines as
        // designed.
        cairo_font_options_set_hint_style(options, gridFit ? CAIRO_HINT_STYLE_SLIGHT
                                                           : CAIRO_HINT_STYLE_NONE);
        const bool singleBit = hint == TextRenderingHint::SingleBitPerPixelGridFit ||
                               hint == TextRenderingHint::SingleBitPerPixel;
        // The ClearType hint gets plain gray smoothing too; only the two single-bit hints turn
        // smoothing off.
        cairo_font_options_set_antialias(options,
                                         singleBit ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        // Pango would otherwise round glyph positions to whole pixels, and the error would add up
        // along a line.
        pango_context_set_round_glyph_positions(context, FALSE);
        // A fixed language keeps the choice of fonts and the metrics from following the user's
        // locale.
        pango_context_set_language(context, pango_language_from_string("en"));
        pango_context_set_base_dir(context,
                                   rightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);

        description = pango_font_description_new();
        const FontFamily& family = font.GetFamily();
        pango_font_description_set_family(description, family.GetInstalledName().c_str());
        // The style can only raise the weight of the family: with a family weight of 600, regular
        // text gets 600 and bold text 700, while a family weight of 900 stays 900 in both.
        const int weight =
            std::max((font.GetStyle() & FontStyleBold) != 0 ? 700 : 400, family.GetWeight());
        pango_font_description_set_weight(description, PangoWeight(weight));
        pango_font_description_set_style(description, (font.GetStyle() & FontStyleItalic) != 0
                                                          ? PANGO_STYLE_ITALIC
                                                          : PANGO_STYLE_NORMAL);
        // An absolute size is in pixels and does not pass through the resolution, as a size in
        // points would. A size of 12 becomes 12288 units.
        pango_font_description_set_absolute_size(description, font.GetSize() * kPangoScale);
    }
    ~FontSetup()
    {
        pango_font_description_free(description);
        g_object_unref(context);
    }
    FontSetup(const FontSetup&) = delete;
    FontSetup& operator=(const FontSetup&) = delete;

    // A font that cannot be loaded gives metrics of zero, which the TextLayout constructor takes
    // as a reason to lay out nothing.
    LineMetrics Metrics() const
    {
        LineMetrics metrics;
        PangoFont* font = pango_font_map_load_font(GetFontMap(), context, description);
        if (font == nullptr)
            return metrics;
        PangoFontMetrics* fontMetrics = pango_font_get_metrics(font, nullptr);
        metrics.ascent = float(pango_font_metrics_get_ascent(fontMetrics) / kPangoScale);
        const int height = pango_font_metrics_get_height(fontMetrics);
        // Pango reports a height of 0 when the font states none; ascent plus descent then stands
        // in, so that the spacing does not become zero.
        metrics.lineSpacing = float((height > 0 ? height
                                                : pango_font_metrics_get_ascent(fontMetrics) +
                                                      pango_font_metrics_get_descent(fontMetrics)) /
                                    kPangoScale);
        pango_font_metrics_unref(fontMetrics);
        g_object_unref(font);
        return metrics;
    }

    PangoContext* context = nullptr;
    PangoFontDescription* description = nullptr;
};

int CountCharacters(const std::string& utf8, size_t begin, size_t end)
{
    int count = 0;
    // Continuation bytes of UTF-8 have the form 10xxxxxx and are skipped, so each character counts
    // once at its first byte: the two bytes C3 A9 count as one.
    for (size_t i = begin; i < end && i < utf8.size(); ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80)
            ++count;
    return count;
}

// The advance of a line, without the blanks at its end unless they are measured too.
float LineWidth(PangoLayoutLine* line, const std::string& utf8, bool withTrailingBlanks)
{
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    // Offsets are bytes into the text the layout was given, so utf8 has to be exactly that text
    // and not the one before it was cut.
    const int begin = line->start_index;
    int end = begin + line->length;
    // Lines resolved right to left skip the trimming and keep their full logical width.
    if (!withTrailingBlanks && line->resolved_dir == PANGO_DIRECTION_LTR)
    {
        while (end > begin && (utf8[size_t(end - 1)] == ' ' || utf8[size_t(end - 1)] == '\t'))
            --end;
        // A line of nothing but blanks has no width, though its padding is still added by the
        // caller.
        if (end == begin)
            return 0;
        if (end < begin + line->length)
        {
            int x = 0;
            // The left edge of the first trimmed blank is the width of what precedes it. For "ab"
            // and two blanks starting at 0, end is 2 and x is where the first blank begins.
            pango_layout_line_index_to_x(line, end, FALSE, &x);
            return float(x / kPangoScale);
        }
    }
    return float(logical.width / kPangoScale);
}

void SetTabStops(PangoLayout* layout, const StringFormat& format, const std::string& utf8)
{
    const std::vector<float>& widths = format.GetTabStops();
    // Without any usable width the layout keeps Pango's own default stops.
    if (widths.empty() || std::all_of(widths.begin(), widths.end(), [](float w) { return w == 0; }))
        return;
    // One stop for every tab of the text is enough; past the given ones they repeat.
    const size_t count =
        std::max(widths.size(), size_t(std::count(utf8.begin(), utf8.end(), '\t')));
    PangoTabArray* tabs = pango_tab_array_new(int(count), FALSE);
    double position = format.GetFirstTabOffset();
    for (size_t i = 0; i < count; ++i)
    {
        // Each width is a distance from the stop before it, while Pango wants positions from the
        // start of the line. A first offset of 10 and widths of 20 and 30 with three tabs in the
        // text give stops at 30, 60 and 90.
        position += widths[std::min(i, widths.size() - 1)];
        pango_tab_array_set_tab(tabs, int(i), PANGO_TAB_LEFT,
                                int(std::lround(std::max(position, 0.0) * kPangoScale)));
    }
    pango_layout_set_tabs(layout, tabs);
    // The layout keeps its own copy of the tabs.
    pango_tab_array_free(tabs);
}

// Glyphs keep their own advances, without kerning or ligatures, as the drawing API of the
// stored files measured them; underline and strikeout come from the style.
void SetAttributes(PangoLayout* layout, int32_t style)
{
    PangoAttrList* attributes = pango_attr_list_new();
    // The list takes over each attribute inserted into it, so only the list itself is released
    // below.
    pango_attr_list_insert(attributes, pango_attr_font_features_new("kern 0, liga 0, clig 0"));
    if ((style & FontStyleUnderline) != 0)
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if ((style & FontStyleStrikeout) != 0)
        pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
}

// The end of the paragraphs that can reach into a rectangle the given number of lines high,
// with two more; a carriage return and line feed count as two breaks, which keeps more.
size_t ShownParagraphsEnd(const std::string& utf8, float lines)
{
    // For a rectangle 2.5 lines high this is 2 * (3 + 2) = 10 breaks.
    const double breaks = 2 * (std::ceil(double(lines)) + 2);
    // A text with no more bytes than that cannot hold more breaks. The negated comparison also
    // sends a NaN here, and a huge count never reaches the conversion to size_t.
    if (!(breaks < double(utf8.size())))
        return utf8.size();
    size_t left = size_t(breaks);
    for (size_t i = 0; i < utf8.size(); ++i)
        if ((utf8[i] == '\n' || utf8[i] == '\r') && --left == 0)
            return i + 1;
    return utf8.size();
}

// Calls the function with the offset of each paragraph break, as the layout engine breaks
// paragraphs (a line feed, a carriage return, both together, or U+2029), and the offset past
// it, until the function returns false.
template <typename Visit> void ForEachParagraphBreak(const std::string& utf8, Visit&& visit)
{
    // The visitor gets non-overlapping breaks in rising order, which lets CountParagraphs and
    // ParagraphRange number them alike.
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        size_t next = 0;
        if (utf8[i] == '\n')
            next = i + 1;
        else if (utf8[i] == '\r')
            next = i + 1 < utf8.size() && utf8[i + 1] == '\n' ? i + 2 : i + 1;
        else if (utf8.compare(i, 3, "\xE2\x80\xA9") == 0)
            next = i + 3;
        else
            continue;
        if (!visit(i, next))
            return;
        // The loop's own increment then lands on next, so the line feed of a pair is not visited
        // as a second break.
        i = next - 1;
    }
}

int CountParagraphs(const std::string& utf8)
{
    // There is one paragraph more than there are breaks, so a text that ends with a break has an
    // empty last paragraph: "a\nb\n" counts 3.
    int paragraphs = 1;
    ForEachParagraphBreak(utf8,
                          [&](size_t, size_t)
                          {
                              ++paragraphs;
                              return true;
                          });
    return paragraphs;
}

// The paragraphs from `first` up to `end` of the text, without the break after the last.
std::string ParagraphRange(const std::string& utf8, int first, int end)
{
    // The defaults serve the outer cases: no break comes before paragraph 0, and none ends the
    // last one. For "a\nb\nc" with first 1 and end 2, the break at 1 sets begin to 2, the break at
    // 3 sets stop to 3, and "b" remains. First must be less than end, or begin would pass stop.
    size_t begin = 0, stop = utf8.size();
    int index = 0;
    ForEachParagraphBreak(utf8,
                          [&](size_t at, size_t next)
                          {
                              if (index == first - 1)
                                  begin = next;
                              if (index == end - 1)
                              {
                                  stop = at;
                                  return false;
                              }
                              ++index;
                              return true;
                          });
    return utf8.substr(begin, stop - begin);
}

// The share of the free space that goes before the text. When the text is larger than its space
// the free space is negative, and the same factor spreads the overflow.
float AlignmentFraction(StringAlignment alignment)
{
    switch (alignment)
    {
    case StringAlignment::Center:
        return 0.5f;
    case StringAlignment::Far:
        return 1;
    default:
        return 0;
    }
}

} // namespace

namespace
{

// The u8string type is what selects the UTF-8 constructor; the bytes are copied unchanged.
std::u8string AsUtf8Text(const std::string& utf8)
{
    return std::u8string(utf8.begin(), utf8.end());
}

} // namespace

LineMetrics GetLineMetrics(const Font& font)
{
    std::lock_guard lock(FontLock());
    return FontSetup(font, TextRenderingHint::SystemDefault, false).Metrics();
}

// The text is cut at the NUL before the conversion, so bytes after it are never converted. Without
// a NUL, find returns npos and substr keeps everything.
TextLayout::TextLayout(const std::string& text, const Font& font, const RectF& layoutRect,
                       const StringFormat* format, TextRenderingHint hint, const RectF* shown)
    : TextLayout(AsUtf8Text(ConvertCodePage(text.substr(0, text.find('\0')), kCodePageWindows1252,
                                            kCodePageUtf8)),
                 font, layoutRect, format, hint, shown)
{
}

// The steps depend on each other: the metrics decide how much text is kept, the kept text is laid
// out, and the number of lines then places the block. Every early return leaves m_lines empty,
// which makes Show do nothing.
TextLayout::TextLayout(const std::u8string& text, const Font& font, const RectF& layoutRect,
                       const StringFormat* format, TextRenderingHint hint, const RectF* shown)
    : m_rect(layoutRect), m_bounds{layoutRect.X, layoutRect.Y, 0, 0}
{
    const std::u8string source = text.substr(0, text.find(u8'\0'));
    if (source.empty() || !font.IsAvailable() || GetFontMap() == nullptr)
        return;
    const StringFormat defaultFormat;
    const StringFormat& style = format != nullptr ? *format : defaultFormat;
    const int32_t flags = style.GetFormatFlags();
    m_vertical = (flags & StringFormatFlagsDirectionVertical) != 0;
    const bool rightToLeft = (flags & StringFormatFlagsDirectionRightToLeft) != 0;
    // From here on width means along the lines and height across them. A vertical rectangle 100
    // wide and 40 high has width 40 and height 100. Negative sizes become 0, which means no limit.
    const float width = std::max(0.0f, m_vertical ? m_rect.Height : m_rect.Width);
    const float height = std::max(0.0f, m_vertical ? m_rect.Width : m_rect.Height);
    std::string utf8(source.begin(), source.end());

    std::lock_guard lock(FontLock());
    const FontSetup setup(font, hint, rightToLeft);
    const LineMetrics metrics = setup.Metrics();
    if (metrics.lineSpacing <= 0)
        return;
    const bool wrap = (flags & StringFormatFlagsNoWrap) == 0 && width > 0;
    // A rectangle with a height shows the first lines that fit, whatever the alignments, and
    // each paragraph takes one line at least: the paragraphs past them are not laid out, so
    // that a long text in a small rectangle costs what shows.
    if (height > 0)
        utf8.resize(ShownParagraphsEnd(utf8, height / metrics.lineSpacing));
    // An open height shows every line, the block placed by the line alignment around the
    // rectangle's position. Without wrapping a paragraph is a line, so the lines outside what
    // the target shows are known before the layout and are left out of it.
    int firstLine = 0;
    // Stays -1 while the lines laid out are the whole block; otherwise it holds the full number of
    // lines, so that leaving some out does not move the rest.
    int blockLines = -1;
    if (shown != nullptr && height == 0 && !wrap)
    {
        const int paragraphs = CountParagraphs(utf8);
        const double spacing = metrics.lineSpacing;
        // The same top as the one computed after the layout, with a height of 0. A hundred
        // centered paragraphs spaced 10 apart start at -500; a band from 0 to 50 then keeps
        // paragraphs 49 to 55, one spare on each side.
        const double blockTop = -paragraphs * spacing * AlignmentFraction(style.GetLineAlignment());
        double bandTop = shown->Y - m_rect.Y, bandBottom = bandTop + shown->Height;
        if (m_vertical)
        {
            // Vertical lines stack from the right edge leftwards, so the band is measured back
            // from that edge. With the edge at 100, a shown area from x 20 to 50 becomes the band
            // from 50 to 80.
            const double right = m_rect.X + std::max(0.0f, m_rect.Width);
            bandTop = right - shown->X - shown->Width;
            bandBottom = right - shown->X;
        }
        // A line's glyphs may reach into the lines beside it.
        firstLine = int(
            std::clamp(std::floor((bandTop - blockTop) / spacing) - 1, 0.0, double(paragraphs)));
        const int endLine = int(std::clamp(std::ceil((bandBottom - blockTop) / spacing) + 1,
                                           double(firstLine), double(paragraphs)));
        if (firstLine == endLine)
            return;
        if (firstLine > 0 || endLine < paragraphs)
        {
            blockLines = paragraphs;
            utf8 = ParagraphRange(utf8, firstLine, endLine);
        }
    }
    m_laidOutLength = utf8.size();
    // The layout holds its own reference to the context and copies the description and the text,
    // so it outlives setup and utf8.
    m_layout = pango_layout_new(setup.context);
    pango_layout_set_font_description(m_layout, setup.description);
    // The direction comes from the format alone and not from the first strong letter of each
    // paragraph.
    pango_layout_set_auto_dir(m_layout, FALSE);
    pango_layout_set_text(m_layout, utf8.data(), int(utf8.size()));
    SetAttributes(m_layout, font.GetStyle());
    SetTabStops(m_layout, style, utf8);

    // A size of 12 pads each end by 2, which leaves 96 of a width of 100 for glyphs.
    const float padding = font.GetSize() / 6;
    const float available = std::max(0.0f, width - 2 * padding);
    const bool lineLimit = (flags & StringFormatFlagsLineLimit) != 0;
    if (wrap)
    {
        pango_layout_set_width(m_layout, int(available * kPangoScale));
        pango_layout_set_wrap(m_layout, PANGO_WRAP_WORD_CHAR);
    }
    const StringTrimming trimming = style.GetTrimming();
    // The comparison relies on the ellipsis modes standing after the others in StringTrimming.
    const bool ellipsis = trimming >= StringTrimming::EllipsisCharacter && width > 0;
    if (ellipsis)
    {
        pango_layout_set_ellipsize(m_layout, trimming == StringTrimming::EllipsisPath
                                                 ? PANGO_ELLIPSIZE_MIDDLE
                                                 : PANGO_ELLIPSIZE_END);
        // Needed here as well because Pango shortens lines only against a width, and without
        // wrapping none has been set.
        pango_layout_set_width(m_layout, int(available * kPangoScale));
    }

    // Lines whose top lies inside the rectangle are shown; with the line limit only whole
    // lines.
    int lineCount = pango_layout_get_line_count(m_layout);
    int visible = lineCount;
    if (height > 0)
    {
        // At height 25 and spacing 10 the fit is 2.5: three lines show, or two with the line
        // limit. The small tolerance keeps a rounding error in an exact fit, such as 2.99999 or
        // 3.00001, from losing or adding a line.
        const float fit = height / metrics.lineSpacing;
        visible =
            std::min(lineCount, int(lineLimit ? std::floor(fit + 1e-4f) : std::ceil(fit - 1e-4f)));
        if (ellipsis && wrap && visible < lineCount && visible > 0)
        {
            // The last shown line ends with the ellipsis.
            PangoRectangle logical;
            pango_layout_line_get_extents(pango_layout_get_line_readonly(m_layout, 0), nullptr,
                                          &logical);
            pango_layout_set_height(m_layout, visible * logical.height);
            lineCount = pango_layout_get_line_count(m_layout);
            visible = std::min(visible, lineCount);
        }
    }

    const bool trailingBlanks = (flags & StringFormatFlagsMeasureTrailingSpaces) != 0;
    float horizontal = AlignmentFraction(style.GetAlignment());
    // Near means the right side for right-to-left text, so the fraction is mirrored; centered text
    // stays at one half.
    if (rightToLeft)
        horizontal = 1 - horizontal;
    const float blockHeight = float(blockLines >= 0 ? blockLines : visible) * metrics.lineSpacing;
    // With an open height this is zero or negative, which puts the block below, around or above
    // the rectangle's position.
    const float top = (height - blockHeight) * AlignmentFraction(style.GetLineAlignment());
    float left = 0, right = 0;
    for (int i = 0; i < visible; ++i)
    {
        PangoLayoutLine* line = pango_layout_get_line_readonly(m_layout, i);
        const float lineWidth = LineWidth(line, utf8, trailingBlanks);
        const float box = lineWidth + 2 * padding;
        const float x = (width - box) * horizontal;
        // The index counts lines within m_layout, while the baseline counts from the top of the
        // whole block, hence firstLine.
        m_lines.push_back(
            {i, x + padding, top + float(firstLine + i) * metrics.lineSpacing + metrics.ascent});
        left = i == 0 ? x : std::min(left, x);
        right = i == 0 ? x + box : std::max(right, x + box);

        // A line that does not wrap keeps the characters that fit before the rectangle's end.
        const size_t next =
            i + 1 < lineCount ? size_t(pango_layout_get_line_readonly(m_layout, i + 1)->start_index)
                              : utf8.size();
        // Running up to the next line's start counts trailing blanks and the break itself: the
        // first line of "ab\ncd" counts 3.
        size_t end = next;
        if (!wrap && !ellipsis && width > 0 && lineWidth > available)
        {
            int index = 0, trailing = 0;
            pango_layout_line_x_to_index(line, int(available * kPangoScale), &index, &trailing);
            // The index is that of the character lying across the limit, so that character is not
            // counted.
            end = size_t(index);
        }
        m_charactersFitted += CountCharacters(utf8, size_t(line->start_index), end);
    }
    // Happens when the line limit is set and the rectangle is lower than one line.
    if (m_lines.empty())
        return;
    RectF local{left, top, right - left, blockHeight};
    // A box from -10 to 120 in a width of 100 is cut to 0 to 100. An axis without a limit is left
    // uncut.
    if (width > 0)
        local = {std::max(local.X, 0.0f), local.Y,
                 std::min(local.X + local.Width, width) - std::max(local.X, 0.0f), local.Height};
    if (height > 0)
        local = {local.X, std::max(local.Y, 0.0f), local.Width,
                 std::min(local.Y + local.Height, height) - std::max(local.Y, 0.0f)};
    m_bounds = ToWorld(local);
    // An open axis has no edge to clip at, so clipping needs both sizes.
    m_clips = (flags & StringFormatFlagsNoClip) == 0 && width > 0 && height > 0;
}

// The lock is taken only when there is a layout to release, since the fonts behind it are shared
// with other layouts.
TextLayout::~TextLayout()
{
    if (m_layout == nullptr)
        return;
    std::lock_guard lock(FontLock());
    g_object_unref(m_layout);
}

void TextLayout::ToLocal(cairo_t* cairo) const
{
    if (m_vertical)
    {
        cairo_translate(cairo, m_rect.X + std::max(0.0f, m_rect.Width), m_rect.Y);
        // Cairo's y axis points down, so a positive quarter turn is clockwise: local (x, y) lands
        // at (right - y, top + x).
        cairo_rotate(cairo, std::numbers::pi / 2);
    }
    else
        cairo_translate(cairo, m_rect.X, m_rect.Y);
}

// Must stay the same mapping as ToLocal, or the bounds would not match the drawing. In a rectangle
// at 0, 0 that is 100 wide, the vertical box {10, 20, 50, 30} becomes {50, 10, 30, 50}.
RectF TextLayout::ToWorld(const RectF& local) const
{
    if (!m_vertical)
        return {m_rect.X + local.X, m_rect.Y + local.Y, local.Width, local.Height};
    const float right = m_rect.X + std::max(0.0f, m_rect.Width);
    return {right - local.Y - local.Height, m_rect.Y + local.X, local.Height, local.Width};
}

void TextLayout::Show(cairo_t* cairo) const
{
    if (m_lines.empty())
        return;
    std::lock_guard lock(FontLock());
    cairo_save(cairo);
    ToLocal(cairo);
    if (m_clips)
    {
        // The clip is set after ToLocal and so is given in local coordinates, with the sides
        // swapped for vertical text. The restore at the end removes both.
        cairo_rectangle(cairo, 0, 0, m_vertical ? m_rect.Height : m_rect.Width,
                        m_vertical ? m_rect.Width : m_rect.Height);
        cairo_clip(cairo);
    }
    for (const Line& line : m_lines)
    {
        // Pango draws a single line from its baseline at the current point, which is why baselines
        // and not tops are recorded.
        cairo_move_to(cairo, line.x, line.baseline);
        pango_cairo_show_layout_line(cairo, pango_layout_get_line_readonly(m_layout, line.index));
    }
    cairo_restore(cairo);
}

} // namespace platform::detail

#pragma once
// Text laid out as the drawing API lays it out, over Pango: lines broken at words (or at
// characters inside a word too long for its line), each line as wide as its glyphs' advances
// without trailing blanks and with a padding of a sixth of the em size at both ends, lines a
// font's line spacing apart, the block aligned in the layout rectangle on both axes. Only the
// text layer and the drawing targets include it.

#include "platform/draw/DrawEnums.h"
#include "platform/draw/Geometry.h"

#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace platform
{

class Font;
class StringFormat;

namespace detail
{

struct LineMetrics
{
    // From the top of a line to its baseline, and from one baseline to the next, in pixels.
    float ascent = 0;
    float lineSpacing = 0;
};

// The metrics of an available font.
LineMetrics GetLineMetrics(const Font& font);

class TextLayout
{
public:
    // Lays out the text (Windows-1252, up to its first NUL) with the font in the rectangle
    // (world units) with the format (null: the default format). A width or height of 0 sets
    // no limit on that axis; the alignments then place the text around the rectangle's
    // position. Nothing is laid out for an empty text or a font that is not available.
    // With `shown` (world units: what the target can show), lines that lie outside it are
    // not laid out where the layout can tell them without laying them out (an open height
    // without wrapping): they are neither drawn nor counted, and the bounds still span the
    // whole block.
    TextLayout(const std::string& text, const Font& font, const RectF& layoutRect,
               const StringFormat* format,
               TextRenderingHint hint = TextRenderingHint::SystemDefault,
               const RectF* shown = nullptr);
    // The same for a text in UTF-8, which may hold characters beyond Windows-1252.
    TextLayout(const std::u8string& text, const Font& font, const RectF& layoutRect,
               const StringFormat* format,
               TextRenderingHint hint = TextRenderingHint::SystemDefault,
               const RectF* shown = nullptr);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The box of the visible lines with their padding, cut to the layout rectangle where it
    // has a size, in world units.
    const RectF& GetBounds() const { return m_bounds; }
    int GetCharactersFitted() const { return m_charactersFitted; }
    int GetLinesFilled() const { return int(m_lines.size()); }
    bool IsEmpty() const { return m_lines.empty(); }
    // The bytes of UTF-8 text handed to the layout engine.
    size_t GetLaidOutLength() const { return m_laidOutLength; }

    // Draws the visible lines with the Cairo context's source; its matrix maps world units to
    // the device.
    void Show(cairo_t* cairo) const;

private:
    struct Line
    {
        int index;
        float x;
        float baseline;
    };

    // Local coordinates run along the lines: the rectangle's, or for vertical text turned a
    // quarter clockwise about its upper right corner.
    void ToLocal(cairo_t* cairo) const;
    RectF ToWorld(const RectF& local) const;

    PangoLayout* m_layout = nullptr;
    std::vector<Line> m_lines;
    RectF m_rect;
    bool m_vertical = false;
    bool m_clips = false;
    RectF m_bounds;
    int m_charactersFitted = 0;
    size_t m_laidOutLength = 0;
};

} // namespace detail
} // namespace platform

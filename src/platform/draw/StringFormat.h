#pragma once
// How text is laid out in its rectangle: direction, wrapping, alignment on both axes, tab
// stops and trimming, with the codes stored files and scripts use.

#include "platform/draw/Status.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform
{

enum StringFormatFlags : int32_t
{
    StringFormatFlagsDirectionRightToLeft = 0x0001,
    StringFormatFlagsDirectionVertical = 0x0002,
    StringFormatFlagsNoFitBlackBox = 0x0004,
    StringFormatFlagsDisplayFormatControl = 0x0020,
    StringFormatFlagsNoFontFallback = 0x0400,
    StringFormatFlagsMeasureTrailingSpaces = 0x0800,
    StringFormatFlagsNoWrap = 0x1000,
    StringFormatFlagsLineLimit = 0x2000,
    StringFormatFlagsNoClip = 0x4000,
};

// Near is the start of a line (left, or right for right-to-left text) or the top.
enum class StringAlignment : int32_t
{
    Near = 0,
    Center = 1,
    Far = 2,
};

// What happens to a line that does not fit: cut at a character or word, or shortened with an
// ellipsis at its end (character, word) or in its middle (path).
enum class StringTrimming : int32_t
{
    None = 0,
    Character = 1,
    Word = 2,
    EllipsisCharacter = 3,
    EllipsisWord = 4,
    EllipsisPath = 5,
};

class StringFormat : public StatusHolder
{
public:
    explicit StringFormat(int32_t flags = 0) : m_flags(flags) {}

    std::unique_ptr<StringFormat> Clone() const;

    Status SetFormatFlags(int32_t flags);
    int32_t GetFormatFlags() const { return m_flags; }
    Status SetAlignment(StringAlignment alignment);
    StringAlignment GetAlignment() const { return m_alignment; }
    Status SetLineAlignment(StringAlignment alignment);
    StringAlignment GetLineAlignment() const { return m_lineAlignment; }
    Status SetTrimming(StringTrimming trimming);
    StringTrimming GetTrimming() const { return m_trimming; }

    // Tab stops: the first lies firstTabOffset + tabStops[0] from the start of the line, each
    // next one tabStops[i] further; past the last, stops repeat at the last distance.
    Status SetTabStops(float firstTabOffset, int32_t count, const float* tabStops);
    int32_t GetTabStopCount() const { return int32_t(m_tabStops.size()); }
    Status GetTabStops(int32_t count, float* firstTabOffset, float* tabStops) const;
    float GetFirstTabOffset() const { return m_firstTabOffset; }
    const std::vector<float>& GetTabStops() const { return m_tabStops; }

private:
    int32_t m_flags;
    StringAlignment m_alignment = StringAlignment::Near;
    StringAlignment m_lineAlignment = StringAlignment::Near;
    StringTrimming m_trimming = StringTrimming::Character;
    float m_firstTabOffset = 0;
    std::vector<float> m_tabStops;
};

} // namespace platform

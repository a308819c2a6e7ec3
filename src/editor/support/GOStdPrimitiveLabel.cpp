/*
 * Places row labels and group labels on the same grid of connector rows and measures their width
 * from the text; both start with width 0.
 */
#include "editor/support/GOStdPrimitiveLabel.h"

#include "editor/support/TextMeasurer.h"

namespace
{

// Connector rows are 2 units apart below the title; a label sits 0.2 below its row's top.
float RowTop(unsigned rowIndex)
{
    // Row 0 starts at 2.2 and row 3 at 8.2.
    return static_cast<float>(rowIndex) * 2 + 2.2f;
}

} // namespace

CGOStdPrimitiveLabel::CGOStdPrimitiveLabel(unsigned rowIndex, std::string text, float gap)
    : m_rowIndex(rowIndex), m_text(std::move(text)), m_gap(gap)
{
    m_rect = {gap, RowTop(rowIndex), 0, 1.6f};
}

platform::SizeF CGOStdPrimitiveLabel::MeasureSize(platform::Graphics* graphics, float, float)
{
    float text = GetTextMeasurer().MeasureTextWidth(graphics, m_text, ITextMeasurer::Font::kLabel);
    return {text + kMargin, m_rect.Height};
}

CGOStdPrimitiveGroupLabel::CGOStdPrimitiveGroupLabel(unsigned firstRowIndex, unsigned rowCount,
                                                     std::string text)
    : m_firstRowIndex(firstRowIndex), m_rowCount(rowCount), m_text(std::move(text))
{
    // The height ends the group level with its last row's label: first row 1 and count 3 give top
    // 4.2 and height 5.6, so bottom 9.8, the same as row 3's 8.2 + 1.6.
    m_rect = {0, RowTop(firstRowIndex), 0, static_cast<float>(rowCount) * 2 - 0.4f};
}

platform::SizeF CGOStdPrimitiveGroupLabel::MeasureSize(platform::Graphics* graphics, float, float)
{
    float text = GetTextMeasurer().MeasureTextWidth(graphics, m_text, ITextMeasurer::Font::kLabel);
    return {text + CGOStdPrimitiveLabel::kMargin, m_rect.Height};
}

#pragma once
// Labels of a component of the standard look: the label of one connector row and the label
// beside a group of rows, on the input or the output side. A label centres itself on its
// rows; the descriptor's fitting gives it its width and, on the output side, its x.

#include "editor/support/GOPrimitiveElement.h"

#include <string>

class CGOStdPrimitiveLabel : public CGOPrimitiveElement
{
public:
    static constexpr float kMargin = 1.75f;

    // Row index 0 is the first connector row; the gap is the label's indent.
    CGOStdPrimitiveLabel(unsigned rowIndex, std::string text, float gap);

    // The text width plus the margin.
    platform::SizeF MeasureSize(platform::Graphics* graphics = nullptr, float = 0,
                                float = 0) override;

    unsigned GetRowIndex() const { return m_rowIndex; }
    float GetGap() const { return m_gap; }
    const std::string& GetText() const { return m_text; }

private:
    unsigned m_rowIndex;
    std::string m_text;
    float m_gap;
};

class CGOStdPrimitiveInputLabel : public CGOStdPrimitiveLabel
{
public:
    static constexpr int kKind = 2006;
    using CGOStdPrimitiveLabel::CGOStdPrimitiveLabel;
    int GetKind() const override { return kKind; }
};

class CGOStdPrimitiveOutputLabel : public CGOStdPrimitiveLabel
{
public:
    static constexpr int kKind = 2007;
    using CGOStdPrimitiveLabel::CGOStdPrimitiveLabel;
    int GetKind() const override { return kKind; }
};

class CGOStdPrimitiveGroupLabel : public CGOPrimitiveElement
{
public:
    // Spans rowCount connector rows from the row index firstRowIndex.
    CGOStdPrimitiveGroupLabel(unsigned firstRowIndex, unsigned rowCount, std::string text);

    // The text width plus the margin of a connector label.
    platform::SizeF MeasureSize(platform::Graphics* graphics = nullptr, float = 0,
                                float = 0) override;

    unsigned GetFirstRowIndex() const { return m_firstRowIndex; }
    unsigned GetRowCount() const { return m_rowCount; }
    const std::string& GetText() const { return m_text; }

private:
    unsigned m_firstRowIndex;
    unsigned m_rowCount;
    std::string m_text;
};

class CGOStdPrimitiveInputGroupLabel : public CGOStdPrimitiveGroupLabel
{
public:
    static constexpr int kKind = 2003;
    using CGOStdPrimitiveGroupLabel::CGOStdPrimitiveGroupLabel;
    int GetKind() const override { return kKind; }
};

class CGOStdPrimitiveOutputGroupLabel : public CGOStdPrimitiveGroupLabel
{
public:
    static constexpr int kKind = 2004;
    using CGOStdPrimitiveGroupLabel::CGOStdPrimitiveGroupLabel;
    int GetKind() const override { return kKind; }
};

#pragma once
// Labels of a component of the standard look: the label of one connector row and the label
// beside a group of rows, on the input or the output side. A label centres itself on its
// rows; the descriptor's fitting gives it its width and, on the output side, its x. Each label
// draws its rounded tab and the text it embeds.

#include "editor/support/graphics/GOPrimitiveElement.h"
#include "editor/support/graphics/GOSingleLineText.h"

#include <functional>
#include <memory>
#include <string>

class CGOStdPrimitiveLabel : public CGOPrimitiveElement
{
public:
    static constexpr float kMargin = 1.75f;

    // Row index 0 is the first connector row. The centre width is what the descriptor's
    // fitting keeps free between the input and the output label of the row.
    CGOStdPrimitiveLabel(unsigned rowIndex, std::string text, float centreWidth);

    // The text width plus the margin.
    platform::SizeF MeasureSize(platform::Graphics* graphics = nullptr, float = 0,
                                float = 0) override;
    // Stores the rectangle and places the text in it.
    bool SetRect(const platform::RectF& rect) override;
    // The tab (square towards the body's edge, round towards its middle) and the text, in the
    // disabled colours when the label is set disabled.
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    // The same in the enabled or the disabled colours, whatever the label's own setting.
    void DrawAs(platform::Graphics* graphics, float scale, platform::PointF offset, bool disabled);

    unsigned GetRowIndex() const { return m_rowIndex; }
    float GetCentreWidth() const { return m_centreWidth; }
    const std::string& GetText() const { return m_text.GetText(); }
    const CGOSingleLineText& GetTextObject() const { return m_text; }
    void SetDisabled(bool disabled) { m_disabled = disabled; }
    bool IsDisabled() const { return m_disabled; }

protected:
    virtual bool IsInput() const = 0;

private:
    CGOSingleLineText m_text;
    unsigned m_rowIndex;
    float m_centreWidth;
    bool m_disabled = false;
};

class CGOStdPrimitiveInputLabel : public CGOStdPrimitiveLabel
{
public:
    static constexpr int kKind = 2006;
    CGOStdPrimitiveInputLabel(unsigned rowIndex, std::string text, float centreWidth);
    int GetKind() const override { return kKind; }

protected:
    bool IsInput() const override { return true; }
};

class CGOStdPrimitiveOutputLabel : public CGOStdPrimitiveLabel
{
public:
    static constexpr int kKind = 2007;
    CGOStdPrimitiveOutputLabel(unsigned rowIndex, std::string text, float centreWidth);
    int GetKind() const override { return kKind; }

protected:
    bool IsInput() const override { return false; }
};

class CGOStdPrimitiveGroupLabel : public CGOPrimitiveElement
{
public:
    static constexpr float kMargin = 1.5f;

    // Spans rowCount connector rows from the row index firstRowIndex.
    CGOStdPrimitiveGroupLabel(unsigned firstRowIndex, unsigned rowCount, std::string text);

    // The text width plus the margin.
    platform::SizeF MeasureSize(platform::Graphics* graphics = nullptr, float = 0,
                                float = 0) override;
    bool SetRect(const platform::RectF& rect) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;

    unsigned GetFirstRowIndex() const { return m_firstRowIndex; }
    unsigned GetRowCount() const { return m_rowCount; }
    const std::string& GetText() const { return m_text.GetText(); }
    const CGOSingleLineText& GetTextObject() const { return m_text; }

protected:
    virtual bool IsInput() const = 0;

private:
    CGOSingleLineText m_text;
    unsigned m_firstRowIndex;
    unsigned m_rowCount;
};

class CGOStdPrimitiveInputGroupLabel : public CGOStdPrimitiveGroupLabel
{
public:
    static constexpr int kKind = 2003;
    CGOStdPrimitiveInputGroupLabel(unsigned firstRowIndex, unsigned rowCount, std::string text);
    int GetKind() const override { return kKind; }

protected:
    bool IsInput() const override { return true; }
};

class CGOStdPrimitiveOutputGroupLabel : public CGOStdPrimitiveGroupLabel
{
public:
    static constexpr int kKind = 2004;
    CGOStdPrimitiveOutputGroupLabel(unsigned firstRowIndex, unsigned rowCount, std::string text);
    int GetKind() const override { return kKind; }

protected:
    bool IsInput() const override { return false; }
};

// The text cut to fit a label at most width wide (grid units, the margin included): the whole
// text when it fits, else the longest prefix followed by "..." that fits; empty when not even
// one character does.
std::string FitLabelText(platform::Graphics* measuring, const std::string& text, float width);
// The same cut for any measure: fits tells whether a candidate text fits; a longer prefix must
// never be narrower.
std::string FitLabelText(const std::string& text,
                         const std::function<bool(const std::string&)>& fits);

// The label of a connector at the y offset (grid units below the component's position), in a
// rectangle from x at most width wide: as wide as its text, which is cut to fit, and on the
// output side flush with the rectangle's right edge. Null when no text fits.
std::unique_ptr<CGOStdPrimitiveLabel> MakeFittedConnectorLabel(platform::Graphics* measuring,
                                                               bool input, float yOffset, float x,
                                                               float width,
                                                               const std::string& text);
// Draws that label at the component's position (grid units) and zoom; nothing when no text
// fits.
void DrawFittedConnectorLabel(platform::Graphics* graphics, platform::PointF position, float zoom,
                              bool input, float yOffset, float x, float width,
                              const std::string& text);

/*
 * Fills descriptors along two paths. A standard descriptor starts with InitStdSymbol; connectors
 * and labels follow, and FitSymbolWidth comes last, because it measures what has been added and
 * then moves the outputs to the final right edge. The fixed shapes set their body first and place
 * connectors and graphics from its width, with no fitting. On both paths the connectors are made
 * in each run mode, while the graphics depend on MakesGraphics. An unknown connector type ends the
 * call with an exception, and what was added before it stays.
 */
#include "registry/SymbolBuilders.h"

#include "editor/support/graphics/GOEditPrimitive.h"
#include "editor/support/graphics/GOInOutPrimitiveBackground.h"
#include "editor/support/graphics/GOInlinePrimitiveBackground.h"
#include "editor/support/graphics/GORoundPrimitiveBackground.h"
#include "editor/support/graphics/GOStdPrimitiveBackground.h"
#include "editor/support/graphics/GOStdPrimitiveLabel.h"
#include "editor/support/graphics/GOStdPrimitiveTitle.h"
#include "platform/Format.h"
#include "platform/ProcessState.h"
#include "platform/StringTable.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

bool MakesGraphics()
{
    return GetRunMode() == 0;
}

// Runs before a connector is made, so an unknown code leaves the symbol's connectors as they were.
// The thrown text is no std::exception, and a handler for that class alone lets it pass.
CGOConnectorSymbol* TypeRecord(CPrimitiveSymbol* symbol, int type, bool input)
{
    CGOConnectorSymbol* record = GetConnectorSymbol(type);
    if (record)
        return record;
    int id = symbol->GetId();
    throw input ? platform::Format("Symbol %d: input symbol %d not found", id, type)
                : platform::Format("Symbol %d: output symbol %d not found", id, type);
}

// A single text is the connector's name; a label is kept only beside a name.
void SplitTexts(std::string& label, std::string& name)
{
    // A label "Gain" with an empty name becomes the name "Gain" without a label. Two given texts
    // stay as they are.
    if (name.empty())
    {
        name = label;
        label.clear();
    }
}

// Row 1 is at y 3 and row 4 at y 9. FitSymbolWidth gets the row count back as y / 2 in whole
// numbers, so both formulas must change together.
float RowY(int row)
{
    return static_cast<float>(2 * row + 1);
}

} // namespace

std::string LoadSymbolText(unsigned id)
{
    return id == 0 ? std::string() : platform::LoadResourceString(id & 0xFFFF);
}

void AddSymbolInput(CPrimitiveSymbol* symbol, float y, int type, const std::string& label,
                    const std::string& name)
{
    CGOConnectorSymbol* record = TypeRecord(symbol, type, true);
    symbol->AddInput(std::make_unique<CSymbolConnector>(record, label, name, 0.0f, y));
}

void AddSymbolOutput(CPrimitiveSymbol* symbol, float y, int type, const std::string& label,
                     const std::string& name)
{
    CGOConnectorSymbol* record = TypeRecord(symbol, type, false);
    // The x is taken from the width the body has now, so SetBody has to run first: width 14 gives
    // x 12. A standard descriptor starts with width 0, and its outputs are placed by
    // FitSymbolWidth later.
    symbol->AddOutput(
        std::make_unique<CSymbolConnector>(record, label, name, symbol->GetWidth() - 2, y));
}

void AddLabelledInput(CPrimitiveSymbol* symbol, int row, int type, const std::string& label,
                      const std::string& name, float gap)
{
    std::string labelText = label;
    std::string nameText = name;
    SplitTexts(labelText, nameText);
    AddSymbolInput(symbol, RowY(row), type, labelText, nameText);
    // The label takes a 0-based index, the connector the 1-based row. Row 0 wraps to the largest
    // unsigned value here, which FitSymbolWidth keeps out of its sums.
    if (MakesGraphics() && !labelText.empty())
        symbol->AddGraphic(std::make_unique<CGOStdPrimitiveInputLabel>(
            static_cast<unsigned>(row - 1), labelText, gap));
}

void AddLabelledOutput(CPrimitiveSymbol* symbol, int row, int type, const std::string& label,
                       const std::string& name, float gap)
{
    std::string labelText = label;
    std::string nameText = name;
    SplitTexts(labelText, nameText);
    AddSymbolOutput(symbol, RowY(row), type, labelText, nameText);
    if (MakesGraphics() && !labelText.empty())
        symbol->AddGraphic(std::make_unique<CGOStdPrimitiveOutputLabel>(
            static_cast<unsigned>(row - 1), labelText, gap));
}

void AddLabelledInputById(CPrimitiveSymbol* symbol, int row, int type, unsigned labelId,
                          unsigned nameId, float gap)
{
    AddLabelledInput(symbol, row, type, LoadSymbolText(labelId), LoadSymbolText(nameId), gap);
}

void AddLabelledOutputById(CPrimitiveSymbol* symbol, int row, int type, unsigned labelId,
                           unsigned nameId, float gap)
{
    AddLabelledOutput(symbol, row, type, LoadSymbolText(labelId), LoadSymbolText(nameId), gap);
}

void AddInputGroupLabel(CPrimitiveSymbol* symbol, int firstRow, int rowCount,
                        const std::string& text)
{
    // First row 3 with 2 rows covers the indexes 2 and 3. The rows need no connectors of their
    // own.
    if (MakesGraphics())
        symbol->AddGraphic(std::make_unique<CGOStdPrimitiveInputGroupLabel>(
            static_cast<unsigned>(firstRow - 1), static_cast<unsigned>(rowCount), text));
}

void AddOutputGroupLabel(CPrimitiveSymbol* symbol, int firstRow, int rowCount,
                         const std::string& text)
{
    if (MakesGraphics())
        symbol->AddGraphic(std::make_unique<CGOStdPrimitiveOutputGroupLabel>(
            static_cast<unsigned>(firstRow - 1), static_cast<unsigned>(rowCount), text));
}

void InitStdSymbol(CPrimitiveSymbol* symbol, const std::string& name, bool plainTitle)
{
    symbol->SetBody({-1, 0, 0, 2});
    symbol->SetName(name);
    if (MakesGraphics())
    {
        // The order counts: FitSymbolWidth expects the background at position 0 and the title at
        // position 1, so no graphic may be added before these two. The 9 by 11 rectangle holds
        // until the fitting replaces its size.
        symbol->AddGraphic(
            std::make_unique<CGOStdPrimitiveBackground>(platform::RectF{0, 0, 9, 11}));
        symbol->AddGraphic(
            std::make_unique<CGOStdPrimitiveTitle>(platform::RectF{0, 0, 9, 0}, name, plainTitle));
    }
}

void InitStdSymbolById(CPrimitiveSymbol* symbol, unsigned nameId, bool plainTitle)
{
    InitStdSymbol(symbol, LoadSymbolText(nameId), plainTitle);
}

void SizeStdSymbolBody(CPrimitiveSymbol* symbol, float width, float height)
{
    // Only the rectangles of the two graphics change. The body size and the x of the outputs are
    // not adjusted here.
    if (symbol == nullptr)
        return;
    if (CGOPrimitiveElement* background = symbol->FindGraphic(CGOStdPrimitiveBackground::kKind))
        background->SetRect({0, 0, width, height});
    if (CGOPrimitiveElement* title = symbol->FindGraphic(CGOStdPrimitiveTitle::kKind))
        title->SetRect({0, 0, width, 0});
}

// The first pass over the graphics measures the labels and sums them per row, the widest row sets
// the inner width, and the second pass stretches group labels and right-aligns the output side.
// The new size goes back into the symbol, where another fitting would take it as its minimum and
// add to it again, so this runs once, after the last connector and label.
void FitSymbolWidth(platform::Graphics* measuring, CPrimitiveSymbol* symbol)
{
    if (GetRunMode() != 0 || !measuring)
        return;
    const CPrimitiveSymbol::Graphics& graphics = symbol->GetGraphics();
    if (graphics.size() < 2 || graphics[0]->GetKind() != CGOStdPrimitiveBackground::kKind ||
        graphics[1]->GetKind() != CGOStdPrimitiveTitle::kKind)
        throw 42;

    // m is the body height or the y of the lowest connector, whichever is larger. With body height
    // 2 and the last connector in row 4, m is 9 and n is 4, which gives the row indexes 0 to 3.
    float m = symbol->GetHeight();
    for (const auto& input : symbol->GetInputs())
        m = std::max(m, input->GetY());
    for (const auto& output : symbol->GetOutputs())
        m = std::max(m, output->GetY());
    const size_t n = static_cast<size_t>(static_cast<int>(m) / 2);
    std::vector<float> inputWidths(n, 0.0f);
    std::vector<float> outputWidths(n, 0.0f);
    std::vector<float> gaps(n, 0.0f);

    // Rows of a group label that fall outside the connector rows are left out of the sums.
    auto groupRows = [n](const CGOStdPrimitiveGroupLabel* group)
    {
        // The index is widened before the count is added, so that a huge index does not wrap to a
        // small row where size_t is wider than unsigned. Index 2 with 5 rows and n 4 gives 2 to 4,
        // end excluded.
        size_t first = std::min<size_t>(group->GetFirstRowIndex(), n);
        size_t last = std::min<size_t>(size_t(group->GetFirstRowIndex()) + group->GetRowCount(), n);
        return std::pair{first, last};
    };

    // First pass: every label takes its measured width; the rows sum them.
    for (size_t i = 2; i < graphics.size(); ++i)
    {
        CGOPrimitiveElement* graphic = graphics[i].get();
        int kind = graphic->GetKind();
        bool inputSide = kind == CGOStdPrimitiveInputLabel::kKind ||
                         kind == CGOStdPrimitiveInputGroupLabel::kKind;
        std::vector<float>& widths = inputSide ? inputWidths : outputWidths;
        if (kind == CGOStdPrimitiveInputLabel::kKind || kind == CGOStdPrimitiveOutputLabel::kKind)
        {
            auto* label = static_cast<CGOStdPrimitiveLabel*>(graphic);
            platform::RectF rect = label->GetRect();
            rect.Width = label->MeasureSize(measuring, 0, 0).Width;
            label->SetRect(rect);
            // A label outside the connector rows (row index from a row below 1) adds nothing.
            if (label->GetRowIndex() < n)
            {
                widths[label->GetRowIndex()] += rect.Width;
                gaps[label->GetRowIndex()] += label->GetCentreWidth();
            }
        }
        else if (kind == CGOStdPrimitiveInputGroupLabel::kKind ||
                 kind == CGOStdPrimitiveOutputGroupLabel::kKind)
        {
            auto* group = static_cast<CGOStdPrimitiveGroupLabel*>(graphic);
            platform::RectF rect = group->GetRect();
            rect.Width = group->MeasureSize(measuring, 0, 0).Width;
            group->SetRect(rect);
            // The text stands beside the labels of all its rows, so its width counts in each of
            // them. A group without text adds nothing and is stretched in the second pass.
            if (!group->GetText().empty())
            {
                auto [first, last] = groupRows(group);
                for (size_t row = first; row < last; ++row)
                    widths[row] += rect.Width;
            }
        }
    }

    auto* title = static_cast<CGOStdPrimitiveTitle*>(graphics[1].get());
    float inner =
        std::max(symbol->GetWidth(), std::ceil(title->MeasureSize(measuring, 0, 0).Width));
    // The title was rounded up, but the label sums are rounded down. That takes less than 1 of the
    // 2 spare units in each candidate: 3.4 + 4.3 + 2 = 9.7 becomes 9 and leaves 1.3 between the
    // sides.
    auto tryWidth = [&inner](float candidate)
    {
        if (candidate > inner)
            inner = std::trunc(candidate);
    };
    for (size_t row = 0; row < n; ++row)
    {
        // The centre width stays free in the middle of the body, so each side counts twice. With
        // inputs 3, outputs 4 and centre 2 the candidates are 10 and 12, and the plain sum below
        // gives 9; 12 wins.
        if (gaps[row] > 0)
        {
            tryWidth(2 * inputWidths[row] + gaps[row] + 2);
            tryWidth(2 * outputWidths[row] + gaps[row] + 2);
        }
        tryWidth(outputWidths[row] + inputWidths[row] + 2);
    }

    // Second pass: group labels take their width, the output side is right-aligned.
    for (size_t i = 2; i < graphics.size(); ++i)
    {
        CGOPrimitiveElement* graphic = graphics[i].get();
        int kind = graphic->GetKind();
        bool isLabel =
            kind == CGOStdPrimitiveInputLabel::kKind || kind == CGOStdPrimitiveOutputLabel::kKind;
        bool isGroup = kind == CGOStdPrimitiveInputGroupLabel::kKind ||
                       kind == CGOStdPrimitiveOutputGroupLabel::kKind;
        if (!isLabel && !isGroup)
            continue;
        platform::RectF rect = graphic->GetRect();
        if (isGroup)
        {
            auto* group = static_cast<CGOStdPrimitiveGroupLabel*>(graphic);
            if (group->GetText().empty())
                rect.Width = inner;
            else
            {
                // The row sums already contain the group's own text, so the group label spans the
                // labels of its rows too: text 3 beside labels of 4 and 5 gives the sums 7 and 8
                // and the width 8.
                const std::vector<float>& widths =
                    kind == CGOStdPrimitiveInputGroupLabel::kKind ? inputWidths : outputWidths;
                auto [first, last] = groupRows(group);
                float widest = 0;
                for (size_t row = first; row < last; ++row)
                    widest = std::max(widest, widths[row]);
                rect.Width = widest;
            }
        }
        // The right edge is known only after all rows were compared, which is why the first pass
        // cannot place the output side.
        if (kind == CGOStdPrimitiveOutputLabel::kKind ||
            kind == CGOStdPrimitiveOutputGroupLabel::kKind)
            rect.X = inner - rect.Width;
        graphic->SetRect(rect);
    }

    platform::RectF background = graphics[0]->GetRect();
    background.Width = inner;
    background.Height = m + 2;
    graphics[0]->SetRect(background);
    platform::RectF titleRect = title->GetRect();
    titleRect.Width = inner;
    title->SetRect(titleRect);

    // The body is 2 wider than the background. The outputs move to inner, the new width minus 2,
    // which is the rule AddSymbolOutput follows.
    symbol->SetSize(inner + 2, m + 2);
    for (const auto& output : symbol->GetOutputs())
        output->SetX(inner);
}

void BuildEditSymbol(CPrimitiveSymbol* symbol, int type, const std::string& name)
{
    const float w = type == kCtBoolean ? 10.0f : 14.0f;
    symbol->SetBody({-1, -1, w, 4});
    symbol->SetName(name);
    AddSymbolInput(symbol, 1, type, "", "");
    AddSymbolOutput(symbol, 1, type, "", "");
    if (!MakesGraphics())
        return;
    symbol->AddGraphic(
        std::make_unique<CGOEditPrimitiveBackground>(0, platform::RectF{0, -0.4f, w - 2, 2.8f}));
    // For float and integer the drag area takes the last unit of the edit area: with w 14 they run
    // from 1 to 10 and from 10 to 11. Other types edit up to w - 3, which is 7 for a boolean.
    if (type == kCtFloat || type == kCtInt)
    {
        symbol->AddGraphic(
            std::make_unique<CGOEditPrimitiveEditArea>(0, platform::RectF{1, 0, w - 5, 2}));
        symbol->AddGraphic(
            std::make_unique<CGOEditPrimitiveDragArea>(platform::RectF{w - 4, 0, 1, 2}));
    }
    else
        symbol->AddGraphic(
            std::make_unique<CGOEditPrimitiveEditArea>(0, platform::RectF{1, 0, w - 4, 2}));
}

void BuildInOutSymbol(CPrimitiveSymbol* symbol, int inputType, int outputType, int kind,
                      const std::string& name, float width)
{
    // The body reaches one unit beyond the drawing on both sides. The input sits on the drawing's
    // left edge at 0, the output on its right edge at width - 2.
    symbol->SetBody({-1, 0, width, 2});
    symbol->SetName(name);
    AddSymbolInput(symbol, 1, inputType, "", "");
    AddSymbolOutput(symbol, 1, outputType, "", "");
    if (MakesGraphics())
        symbol->AddGraphic(std::make_unique<CGOInOutPrimitiveBackground>(
            kind, name, platform::RectF{0, 0, width - 2, 2}));
}

void BuildInlineSymbol(CPrimitiveSymbol* symbol, int inputType, int outputType,
                       const std::string& name, const std::string& title, float width)
{
    symbol->SetBody({-1, 0, width, 2});
    symbol->SetName(name);
    AddSymbolInput(symbol, 1, inputType, "", "");
    AddSymbolOutput(symbol, 1, outputType, "", "");
    if (MakesGraphics())
        symbol->AddGraphic(std::make_unique<CGOInlinePrimitiveBackground>(
            0, title, platform::RectF{0, 0.125f, width - 2, 1.75f}));
}

void BuildInlineSymbolTwoOutputs(CPrimitiveSymbol* symbol, int inputType, int outputType1,
                                 int outputType2, const std::string& name, const std::string& title,
                                 float width)
{
    symbol->SetBody({-1, 0, width, 4});
    symbol->SetName(name);
    AddSymbolInput(symbol, 1, inputType, "", "");
    AddSymbolOutput(symbol, 1, outputType1, "", "");
    // The second output lies below the background, which covers the upper row only; the body
    // height of 4 includes it.
    AddSymbolOutput(symbol, 3, outputType2, "", "");
    if (MakesGraphics())
        symbol->AddGraphic(std::make_unique<CGOInlinePrimitiveBackground>(
            0, title, platform::RectF{0, 0.125f, width - 2, 1.75f}));
}

void BuildInlineSymbolById(CPrimitiveSymbol* symbol, int inputType, int outputType, unsigned textId,
                           float width)
{
    std::string text = LoadSymbolText(textId);
    BuildInlineSymbol(symbol, inputType, outputType, text, text, width);
}

void BuildSourceSymbol(CPrimitiveSymbol* symbol, int outputType, int kind, const std::string& name,
                       float width)
{
    symbol->SetBody({-1, 0, width, 2});
    symbol->SetName(name);
    AddSymbolOutput(symbol, 1, outputType, "", "");
    // With no input, the drawing takes the left margin too: it runs from -1 to width - 2, where
    // the output sits.
    if (MakesGraphics())
        symbol->AddGraphic(std::make_unique<CGOInOutPrimitiveBackground>(
            kind, name, platform::RectF{-1, 0, width - 1, 2}));
}

void BuildSinkSymbol(CPrimitiveSymbol* symbol, int inputType, int kind, const std::string& name,
                     float width)
{
    symbol->SetBody({-1, 0, width, 2});
    symbol->SetName(name);
    AddSymbolInput(symbol, 1, inputType, "", "");
    // Here the drawing takes the right margin instead, from the input at 0 up to width - 1.
    if (MakesGraphics())
        symbol->AddGraphic(std::make_unique<CGOInOutPrimitiveBackground>(
            kind, name, platform::RectF{0, 0, width - 1, 2}));
}

void BuildRoundSymbol(CPrimitiveSymbol* symbol, int inputType1, int inputType2, int outputType,
                      int kind, const std::string& name, const std::string& symbolText)
{
    symbol->SetBody({-1, 0, 6, 4});
    symbol->SetName(name);
    AddSymbolInput(symbol, 1, inputType1, "", "");
    AddSymbolInput(symbol, 3, inputType2, "", "");
    // The output lies midway between the inputs and level with the centre of the 2 by 2 drawing.
    // The body width of 6 puts it at x 4.
    AddSymbolOutput(symbol, 2, outputType, "", "");
    if (MakesGraphics())
        symbol->AddGraphic(std::make_unique<CGORoundPrimitiveBackground>(
            kind, symbolText, platform::RectF{1, 1, 2, 2}));
}

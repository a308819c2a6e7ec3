/*
 * Holds what the components of one type have in common, such as body, texts, graphics objects and
 * connector descriptions, and answers queries and draws from them. Labels and connectors are
 * stored apart and are matched only by position, a label's row index against a connector's y.
 * Drawing uses that match to ask the component how a connector label should look, so the shared
 * descriptor stays unchanged.
 */
#include "registry/PrimitiveSymbol.h"

#include "editor/support/graphics/GOPrimitiveElement.h"
#include "editor/support/graphics/GOStdPrimitiveLabel.h"
#include "graph/GOConnectorSymbol.h"
#include "graph/Inst.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>

CSymbolConnector::CSymbolConnector(CGOConnectorSymbol* typeRecord, std::string label,
                                   std::string name, float x, float y)
    : m_typeRecord(typeRecord), m_label(std::move(label)), m_name(std::move(name)), m_x(x), m_y(y)
{
}

// Reads the record on each call without a null check, so the constructor must be given a real
// record.
int CSymbolConnector::GetTypeCode() const
{
    return m_typeRecord->GetCode();
}

CPrimitiveSymbol::CPrimitiveSymbol(int id) : m_id(static_cast<int16_t>(id)) {}

// Defined here because the header only declares CGOPrimitiveElement, and destroying the graphics
// list needs the complete class.
CPrimitiveSymbol::~CPrimitiveSymbol() = default;

void CPrimitiveSymbol::SetBody(const platform::RectF& body)
{
    m_x = body.X;
    m_y = body.Y;
    m_width = body.Width;
    m_height = body.Height;
}

void CPrimitiveSymbol::SetSize(float width, float height)
{
    m_width = width;
    m_height = height;
}

void CPrimitiveSymbol::AddText(const std::string& text)
{
    if (!text.empty())
        m_texts.push_back(text);
}

bool CPrimitiveSymbol::HasKeyword(const std::string& text) const
{
    return std::find(m_keywords.begin(), m_keywords.end(), text) != m_keywords.end();
}

void CPrimitiveSymbol::AddGraphic(std::unique_ptr<CGOPrimitiveElement> graphic)
{
    m_graphics.push_back(std::move(graphic));
}

CGOPrimitiveElement* CPrimitiveSymbol::FindGraphic(int kind) const
{
    for (const auto& graphic : m_graphics)
        if (graphic->GetKind() == kind)
            return graphic.get();
    return nullptr;
}

CGOPrimitiveElement* CPrimitiveSymbol::FindBackground() const
{
    for (const auto& graphic : m_graphics)
        if (graphic->IsBackground())
            return graphic.get();
    return nullptr;
}

std::vector<CGOStdPrimitiveLabel*> CPrimitiveSymbol::GetConnectorLabels(bool inputs) const
{
    // The kind picks the side and is also what makes the static_cast below valid.
    int kind = inputs ? CGOStdPrimitiveInputLabel::kKind : CGOStdPrimitiveOutputLabel::kKind;
    std::vector<CGOStdPrimitiveLabel*> labels;
    for (const auto& graphic : m_graphics)
        if (graphic->GetKind() == kind)
            labels.push_back(static_cast<CGOStdPrimitiveLabel*>(graphic.get()));
    // The list is in drawing order, so the labels are sorted by row here; labels that share a row
    // index come out in no fixed order.
    std::sort(labels.begin(), labels.end(),
              [](CGOStdPrimitiveLabel* a, CGOStdPrimitiveLabel* b)
              { return a->GetRowIndex() < b->GetRowIndex(); });
    return labels;
}

// Row index 0 gives y 3 and row index 2 gives y 7. The comparison is exact, so a connector at y
// 3.5 belongs to no label row; if two connectors share a y, the first one is returned.
int CPrimitiveSymbol::ConnectorOnLabelRow(bool input, unsigned rowIndex) const
{
    // Label row index r belongs to the connector row r + 1, at y 2 (r + 1) + 1.
    const float y = 2.0f * float(rowIndex) + 3.0f;
    const Connectors& connectors = input ? m_inputs : m_outputs;
    for (size_t i = 0; i < connectors.size(); ++i)
        if (connectors[i]->GetY() == y)
            return static_cast<int>(i);
    return -1;
}

void CPrimitiveSymbol::DrawGraphics(platform::Graphics* graphics, float zoom,
                                    platform::PointF position, bool shadowPass,
                                    CInst* component) const
{
    for (const auto& graphic : m_graphics)
    {
        if (!graphic->IsVisible())
            continue;
        if (shadowPass)
        {
            // Only backgrounds cast shadows; the continue keeps the other objects from being drawn
            // in this pass.
            if (graphic->IsBackground())
                static_cast<CGOPrimitiveBackground*>(graphic.get())
                    ->DrawShadow(graphics, zoom, position);
            continue;
        }
        const int kind = graphic->GetKind();
        const bool input = kind == CGOStdPrimitiveInputLabel::kKind;
        if (component != nullptr && (input || kind == CGOStdPrimitiveOutputLabel::kKind))
        {
            auto* label = static_cast<CGOStdPrimitiveLabel*>(graphic.get());
            const int index = ConnectorOnLabelRow(input, label->GetRowIndex());
            // A label without a connector on its row is shown without asking the component, which
            // would otherwise be given index -1.
            const ConnectorLabelLook look = index < 0
                                                ? ConnectorLabelLook::kShown
                                                : component->GetConnectorLabelLook(input, index);
            if (look == ConnectorLabelLook::kHidden)
                continue;
            if (look == ConnectorLabelLook::kDimmed)
            {
                label->DrawAs(graphics, zoom, position, true);
                continue;
            }
        }
        graphic->Draw(graphics, zoom, position);
    }
}

void CPrimitiveSymbol::AddInput(std::unique_ptr<CSymbolConnector> input)
{
    m_inputs.push_back(std::move(input));
}

void CPrimitiveSymbol::AddOutput(std::unique_ptr<CSymbolConnector> output)
{
    m_outputs.push_back(std::move(output));
}

bool CPrimitiveSymbol::UsesType(int code) const
{
    auto uses = [code](const std::unique_ptr<CSymbolConnector>& connector)
    {
        // The generic match works one way: a Stream connector matches a code from the float stream
        // category, but asking for Stream does not match a connector of a concrete float type.
        int type = connector->GetTypeCode();
        return type == code || (type == kCtStream && IsConnectorTypeInCategory(code, 1)) ||
               (type == kCtStreamBoolean && IsConnectorTypeInCategory(code, 3)) ||
               (type == kCtStreamDouble && IsConnectorTypeInCategory(code, 2));
    };
    return std::any_of(m_inputs.begin(), m_inputs.end(), uses) ||
           std::any_of(m_outputs.begin(), m_outputs.end(), uses);
}

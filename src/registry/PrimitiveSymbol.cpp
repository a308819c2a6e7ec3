#include "registry/PrimitiveSymbol.h"

#include "editor/support/graphics/GOPrimitiveElement.h"
#include "editor/support/graphics/GOStdPrimitiveLabel.h"
#include "graph/GOConnectorSymbol.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>

CSymbolConnector::CSymbolConnector(CGOConnectorSymbol* typeRecord, std::string label,
                                   std::string name, float x, float y)
    : m_typeRecord(typeRecord), m_label(std::move(label)), m_name(std::move(name)), m_x(x), m_y(y)
{
}

int CSymbolConnector::GetTypeCode() const
{
    return m_typeRecord->GetCode();
}

CPrimitiveSymbol::CPrimitiveSymbol(int id) : m_id(static_cast<int16_t>(id)) {}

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
    int kind = inputs ? CGOStdPrimitiveInputLabel::kKind : CGOStdPrimitiveOutputLabel::kKind;
    std::vector<CGOStdPrimitiveLabel*> labels;
    for (const auto& graphic : m_graphics)
        if (graphic->GetKind() == kind)
            labels.push_back(static_cast<CGOStdPrimitiveLabel*>(graphic.get()));
    std::sort(labels.begin(), labels.end(),
              [](CGOStdPrimitiveLabel* a, CGOStdPrimitiveLabel* b)
              { return a->GetRowIndex() < b->GetRowIndex(); });
    return labels;
}

void CPrimitiveSymbol::DrawGraphics(platform::Graphics* graphics, float zoom,
                                    platform::PointF position, bool shadowPass) const
{
    for (const auto& graphic : m_graphics)
    {
        if (!graphic->IsVisible())
            continue;
        if (!shadowPass)
            graphic->Draw(graphics, zoom, position);
        else if (graphic->IsBackground())
            static_cast<CGOPrimitiveBackground*>(graphic.get())
                ->DrawShadow(graphics, zoom, position);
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
        int type = connector->GetTypeCode();
        return type == code || (type == kCtStream && IsConnectorTypeInCategory(code, 1)) ||
               (type == kCtStreamBoolean && IsConnectorTypeInCategory(code, 3)) ||
               (type == kCtStreamDouble && IsConnectorTypeInCategory(code, 2));
    };
    return std::any_of(m_inputs.begin(), m_inputs.end(), uses) ||
           std::any_of(m_outputs.begin(), m_outputs.end(), uses);
}

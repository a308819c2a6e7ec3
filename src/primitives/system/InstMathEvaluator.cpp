/*
 * Evaluates a text expression whose variables are fed by inputs that come and go with the
 * expression. A trigger parses the text when needed, fits the inputs after the expression's own
 * input to the variable names, copies their values into the evaluator and stores the result, which
 * the outputs then answer without evaluating again. Inputs no longer needed move from m_inputs to
 * m_spareInputs and return from there in the same order. The parse has to come before the fitting,
 * and the fitting before the values are read, because inputs and variables are matched by name.
 */
#include "primitives/system/InstMathEvaluator.h"

#include "editor/support/graphics/GOStdPrimitiveLabel.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/StoredGeometry.h"
#include "platform/Archive.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"
#include "registry/SymbolBuilders.h"

#include <algorithm>
#include <cmath>

CInstMathEvaluator::CInstMathEvaluator(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    m_width = MinimumWidth();
}

CInstMathEvaluator::~CInstMathEvaluator()
{
    // Spares are no longer in m_inputs, so they are deleted here.
    for (CConnectorIn* input : m_spareInputs)
        delete input;
}

std::string CInstMathEvaluator::GetName()
{
    return ComponentText(0, "Expression");
}

std::string CInstMathEvaluator::GetHelpText()
{
    return ComponentText(0, "Evaluates the expression; each variable has an input of its own.");
}

float CInstMathEvaluator::MinimumWidth()
{
    CPrimitiveSymbol* symbol = GetSymbol();
    // m_width leaves out the 2 units that GetRect adds again.
    return symbol != nullptr ? std::max(symbol->GetWidth() - 2, 0.0f) : 0.0f;
}

void CInstMathEvaluator::UpdateOutputs()
{
    // Surplus inputs stay as loaded until the next trigger.
    Reparse(NewPassId());
    AdjustInputs(false);
}

void CInstMathEvaluator::Reparse(int32_t passId)
{
    // The old variables go first, since AdjustInputs builds the inputs from the names the
    // evaluator holds. A missing expression input is parsed as an empty text.
    m_evaluator.ClearVariables();
    CConnectorIn* expression = GetInput(0);
    m_parsed = m_evaluator.Parse(expression != nullptr ? expression->GetString(passId) : "");
}

void CInstMathEvaluator::AdjustInputs(bool removeSurplus)
{
    std::vector<std::string> names = m_evaluator.GetVariableNames();
    // The saved data counts the inputs in one byte: later variables get no input and stay 0.
    if (names.size() > kMaxVariableInputs)
        names.resize(kMaxVariableInputs);
    FitInputs(names.size(), removeSurplus);
    NameInputs(names);
}

CConnectorIn* CInstMathEvaluator::NewVariableInput()
{
    const int index = static_cast<int>(m_inputs.size());
    // Connector rows lie 2 units apart from 3 down, the expression's input in the first.
    const auto row = static_cast<int16_t>(2 * index + 3);
    CConnectorIn* input;
    if (!m_spareInputs.empty())
    {
        input = m_spareInputs.front();
        // Taking the first spare keeps the order in which FitInputs put them away. Index and row
        // are set anew, as the input may return at another place.
        m_spareInputs.erase(m_spareInputs.begin());
        input->SetIndex(index);
        input->m_yOffset = row;
    }
    else
        input = new CConnectorIn(this, index, 0, row);
    input->SetType(kCtFloat);
    m_inputs.push_back(input);
    return input;
}

void CInstMathEvaluator::FitInputs(size_t variableCount, bool removeSurplus)
{
    // Spares up to the last one that has links come back first, in their order.
    auto lastLinked = std::find_if(m_spareInputs.rbegin(), m_spareInputs.rend(),
                                   [](CConnectorIn* input) { return input->HasLinks(); });
    // With spares a, b, c and links only on b the count is 2: a and b return, c stays. It is 0
    // when no spare has links. The distance is taken once, before NewVariableInput erases from the
    // vector and invalidates the iterator.
    for (auto count = std::distance(lastLinked, m_spareInputs.rend()); count > 0; --count)
        NewVariableInput();
    // The 1 taken off is the expression's input. It has to exist, since the unsigned size of an
    // empty list would wrap.
    while (m_inputs.size() - 1 < variableCount)
        NewVariableInput();
    // Inputs go from the back only, so their indices stay without gaps. The loop ends at the first
    // linked one: with x, y, z shrinking to one variable and y linked, z goes and y stays. An
    // unlinked input in front of a linked one therefore stays too.
    while (removeSurplus && m_inputs.size() - 1 > variableCount && !m_inputs.back()->HasLinks())
    {
        // Kept, not deleted: the trigger may come from this input as its last link goes.
        m_spareInputs.insert(m_spareInputs.begin(), m_inputs.back());
        m_inputs.pop_back();
    }
}

void CInstMathEvaluator::NameInputs(const std::vector<std::string>& names)
{
    for (size_t index = 1; index < m_inputs.size(); ++index)
    {
        CConnectorIn* input = m_inputs[index];
        input->SetType(kCtFloat);
        // Input 1 takes names[0]; inputs beyond the names are marked as unused.
        input->SetName(index <= names.size() ? names[index - 1] : kUnusedInputName);
    }
}

void CInstMathEvaluator::L2R_TriggerId(int32_t passId, int index)
{
    // Triggers from variable inputs reuse the last parse, and only the values change. After a
    // failed parse every trigger tries again.
    if (index == 0 || !m_parsed)
        Reparse(passId);
    // Every trigger fits the inputs: a surplus input goes once its last link has gone, and a
    // spare whose link came back returns.
    AdjustInputs(true);
    // All values are read with the trigger's pass id. An input whose name finds no variable is
    // skipped.
    for (size_t i = 1; i < m_inputs.size(); ++i)
        if (double* variable = m_evaluator.FindVariable(m_inputs[i]->GetName()))
            *variable = m_inputs[i]->GetFloat(passId);
    // A failed parse may leave part of a program: the result stays as it was.
    double result = 0;
    if (m_parsed && m_evaluator.Evaluate(result))
        m_result = static_cast<float>(result);
    // Triggered even when nothing could be evaluated; the output then answers the earlier result.
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(passId);
}

float CInstMathEvaluator::R2L_GetFloat(int32_t, int)
{
    return m_result;
}

bool CInstMathEvaluator::IsInputLinked(int)
{
    return true;
}

void CInstMathEvaluator::Save(platform::Archive& archive)
{
    // Returning spares can push the count past the limit, and without the bound 256 would be
    // stored as 0. Load reads these three values in the same order.
    archive << static_cast<uint8_t>(std::min(m_inputs.size() - 1, kMaxVariableInputs)) << m_width
            << m_result;
}

void CInstMathEvaluator::Load(platform::Archive& archive, int)
{
    const uint8_t variables = archive.Get<uint8_t>();
    m_width = archive.Get<float>();
    m_result = archive.Get<float>();
    for (uint8_t i = 0; i < variables; ++i)
        NewVariableInput();
    // The names are not saved, so every variable input is called "*n/a" until AdjustInputs names
    // it.
    NameInputs({});
    // Within the extent any schematic uses: the outputs' places are 16-bit.
    if (!std::isfinite(m_width))
        m_width = 0;
    // The minimum is applied last, so it wins over the stored width.
    m_width = std::max(std::min(m_width, kMaxStoredGridExtent), MinimumWidth());
    PlaceOutputs();
}

bool CInstMathEvaluator::HasBodyControl()
{
    return true;
}

bool CInstMathEvaluator::Resize(platform::PointF size)
{
    CPrimitiveSymbol* symbol = GetSymbol();
    const float minimum = symbol != nullptr ? symbol->GetWidth() : 2.0f;
    const float wanted = std::isfinite(size.X) ? std::max(size.X, minimum) : minimum;
    // The size asked for is the whole width, and m_width is 2 less: 10.4 with a minimum of 6 gives
    // 8.
    const float width = std::min(std::round(wanted - 2), kMaxStoredGridExtent);
    const bool changed = width != m_width;
    m_width = width;
    PlaceOutputs();
    return changed;
}

float CInstMathEvaluator::GetRows() const
{
    // The expression and three variables make 4 inputs, hence 5 rows and a height of 11 in
    // GetRect; the last connector lies at 9.
    return std::max(2.0f, static_cast<float>(std::max(m_inputs.size(), m_outputs.size()) + 1));
}

platform::RectF CInstMathEvaluator::GetRect(float zoom)
{
    return {(static_cast<float>(m_x) - 1) * zoom, static_cast<float>(m_y) * zoom,
            (m_width + 2) * zoom, (2 * GetRows() + 1) * zoom};
}

void CInstMathEvaluator::DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                                const platform::RectF* clip, uint32_t flags)
{
    // Sized just before the base class draws, so the body follows the current width and number of
    // inputs.
    SizeStdSymbolBody(GetSymbol(), m_width, 2 * GetRows() + 1);
    CInst::DrawAt(graphics, position, zoom, clip, flags);
}

void CInstMathEvaluator::DrawBody(platform::Graphics* graphics, platform::PointF position,
                                  float zoom, const platform::RectF*, uint32_t)
{
    if (graphics == nullptr || m_width <= 2)
        return;
    for (size_t i = 1; i < m_inputs.size(); ++i)
        DrawFittedConnectorLabel(graphics, position, zoom, true, float(m_inputs[i]->m_yOffset),
                                 0.0f, m_width - 2, m_inputs[i]->GetName());
}

platform::RectF CInstMathEvaluator::GetLabelRect(platform::PointF point)
{
    return {point.X, point.Y - 1.5f, m_width + 2, 2.0f};
}

void CInstMathEvaluator::PlaceOutputs()
{
    // Load and Resize call this after setting m_width, which keeps the outputs at the right edge.
    for (CConnectorOut* output : m_outputs)
        output->m_xOffset = static_cast<int16_t>(m_width);
}

/*
 * Remembers the last value seen at the input and fires the output when a new one differs. A
 * trigger runs TestChange, which pulls the input, compares it with m_cell through the Same
 * overloads and holds it if it changed. A change of type runs the same test without firing. The
 * held value is saved with the component, so after a load the comparison goes on from it.
 */
#include "primitives/flow/InstAllChanged.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "primitives/flow/MathsTypeTables.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>
#include <concepts>

namespace
{

using Cell = CInstAllChanged::Cell;

template <typename T> bool Same(const T& a, const T& b)
{
    return a == b;
}
// Floats compare as floats, so a NaN always differs and -0 equals +0.
bool Same(float a, float b)
{
    return a == b;
}
bool Same(platform::PointF a, platform::PointF b)
{
    return a.X == b.X && a.Y == b.Y;
}
bool Same(const platform::RectF& a, const platform::RectF& b)
{
    return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
}
// Declared after the other overloads because the call in the lambda must find them by ordinary
// lookup. Arrays of different lengths differ, two empty ones are the same, and a float array
// holding a NaN differs even from itself.
template <typename T> bool Same(const std::vector<T>& a, const std::vector<T>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const T& x, const T& y) { return Same(x, y); });
}

} // namespace

CInstAllChanged::CInstAllChanged(int16_t, CInstCustom* parent, platform::PointF position)
    : CInstAllHeldValue(kTypeId, parent, position)
{
}

std::string CInstAllChanged::GetName()
{
    return ComponentText(20086, "Changed");
}

std::string CInstAllChanged::GetHelpText()
{
    return ComponentText(20085, "Triggers its output when the value at its input changes.");
}

void CInstAllChanged::Load(platform::Archive& archive, int version)
{
    // The base reads versions 148 and 149 as 147, while ReadCell below still gets the real
    // version. The base goes first, as the type of input 0 decides which kind of cell follows.
    CInstAllBase::Load(archive, version == 148 || version == 149 ? 147 : version);
    if (version < 132)
        return;
    const int type = m_inputs.empty() ? kCtTemplate : m_inputs[0]->GetType();
    m_cell = EmptyCellFor(type);
    ReadCell(archive, m_cell, version);
}

void CInstAllChanged::Save(platform::Archive& archive)
{
    CInstAllBase::Save(archive);
    WriteCell(archive, m_cell, m_inputs.empty() ? kCtTemplate : m_inputs[0]->GetType());
}

bool CInstAllChanged::CanChangeInputType(int)
{
    return true;
}

bool CInstAllChanged::TestChange(int32_t passId)
{
    CConnectorIn* input = GetInput(0);
    const Cell empty = EmptyCellFor(input != nullptr ? input->GetType() : kCtTemplate);
    bool changed = false;
    // After a change of type the cell is first replaced by an empty one of the new kind. This
    // counts as a change even if the new value is 0 or empty, and it makes the held and the read
    // value the same kind for std::get below.
    if (m_cell.index() != empty.index())
    {
        Cell cell = empty;
        Hold(cell);
        changed = true;
    }
    if (input == nullptr || m_cell.index() == 0)
        return changed;
    Cell value = ReadInput(*input, passId, m_cell.index());
    changed = changed || !std::visit(
                             [&value](const auto& held)
                             {
                                 using T = std::decay_t<decltype(held)>;
                                 // Kinds outside the table never meet here.
                                 if constexpr (std::is_same_v<T, std::monostate> ||
                                               !std::equality_comparable<T>)
                                     return true;
                                 else
                                     return Same(held, std::get<T>(value));
                             },
                             m_cell);
    // Held 3 and read 3 leave the cell alone; a read 4 is held and reported once, and the next 4
    // is no change.
    if (changed)
        Hold(value);
    return changed;
}

void CInstAllChanged::L2R_TriggerId(int32_t passId, int)
{
    if (!TestChange(passId))
        return;
    RenewPassId(passId);
    TriggerFirstOutput(passId);
}

void CInstAllChanged::OnTypesChanged(int32_t passId)
{
    // The result is dropped: the value read under the new type becomes the one to compare with,
    // and the output stays quiet.
    TestChange(passId);
}

const CInstAllBase::TypeTable& CInstAllChanged::BuildTypeTable()
{
    static const TypeTable table =
        UniformTypeRows({kCtTemplate, kCtFloat, kCtInt, kCtString, kCtBoolean, kCtPoint, kCtColour,
                         kCtArea, kCtFloatArray, kCtIntArray, kCtStringArray, kCtPointArray},
                        2);
    return table;
}

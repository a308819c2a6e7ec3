#include "primitives/flow/InstAllChanged.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "platform/draw/Color.h"
#include "primitives/flow/ArrayValue.h"
#include "primitives/flow/MathsTypeTables.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>

namespace
{

using Cell = CInstAllChanged::Cell;

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// The cell alternative that holds a value of the connector type.
Cell EmptyCellFor(int type)
{
    switch (type)
    {
    case kCtFloat:
        return 0.0f;
    case kCtInt:
        return int32_t(0);
    case kCtString:
        return std::string();
    case kCtBoolean:
        return false;
    case kCtPoint:
        return platform::PointF();
    case kCtColour:
        return kOpaqueBlack;
    case kCtArea:
        return platform::RectF();
    case kCtFloatArray:
        return CInst::FloatArray();
    case kCtIntArray:
        return CInst::IntArray();
    case kCtStringArray:
        return CInst::StringArray();
    case kCtPointArray:
        return CInst::PointArray();
    default:
        return std::monostate();
    }
}

// The input's value in the alternative the cell holds; null arrays read as empty, an unlinked
// colour as opaque black and an unlinked area as zeros.
Cell ReadInput(CConnectorIn& input, int32_t passId, size_t kind)
{
    switch (kind)
    {
    case 1:
        return input.GetFloat(passId);
    case 2:
        return input.GetInt(passId);
    case 3:
        return input.GetString(passId);
    case 4:
        return input.GetBoolean(passId);
    case 5:
        return input.GetPoint(passId);
    case 6:
    {
        platform::Color* colour = input.GetColor(passId);
        return colour != nullptr ? colour->GetValue() : kOpaqueBlack;
    }
    case 7:
    {
        platform::RectF* area = input.GetArea(passId);
        return area != nullptr ? *area : platform::RectF();
    }
    case 8:
    {
        CInst::FloatArray* array = input.GetFloatArray(passId);
        return array != nullptr ? *array : CInst::FloatArray();
    }
    case 9:
    {
        CInst::IntArray* array = input.GetIntArray(passId);
        return array != nullptr ? *array : CInst::IntArray();
    }
    case 10:
    {
        CInst::StringArray* array = input.GetStringArray(passId);
        return array != nullptr ? *array : CInst::StringArray();
    }
    case 11:
    {
        CInst::PointArray* array = input.GetPointArray(passId);
        return array != nullptr ? *array : CInst::PointArray();
    }
    default:
        return std::monostate();
    }
}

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
template <typename T> bool Same(const std::vector<T>& a, const std::vector<T>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const T& x, const T& y) { return Same(x, y); });
}

template <typename T>
constexpr bool IsArray =
    std::is_same_v<T, CInst::FloatArray> || std::is_same_v<T, CInst::IntArray> ||
    std::is_same_v<T, CInst::StringArray> || std::is_same_v<T, CInst::PointArray>;

void WriteCell(platform::Archive& archive, const Cell& cell, int type)
{
    const Cell empty = EmptyCellFor(type);
    const Cell& value = cell.index() == empty.index() ? cell : empty;
    std::visit(
        [&archive](const auto& held)
        {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return;
            else if constexpr (std::is_same_v<T, std::string>)
                archive.WriteString(held);
            else if constexpr (std::is_same_v<T, bool>)
                archive << uint8_t(held ? 1 : 0);
            else if constexpr (std::is_same_v<T, platform::PointF>)
                archive << held.X << held.Y;
            else if constexpr (std::is_same_v<T, platform::RectF>)
                archive << held.X << held.Y << held.Width << held.Height;
            else if constexpr (IsArray<T>)
            {
                archive << uint32_t(held.size());
                WriteArrayElements(archive, held);
            }
            else
                archive << held;
        },
        value);
}

// Reads the layout of the cell's kind; an array count beyond what the stream holds fails
// through the archive's end-of-file error before it is allocated.
void ReadCell(platform::Archive& archive, Cell& cell)
{
    std::visit(
        [&archive](auto& held)
        {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return;
            else if constexpr (std::is_same_v<T, std::string>)
                held = archive.ReadString();
            else if constexpr (std::is_same_v<T, bool>)
                held = archive.Get<uint8_t>() != 0;
            else if constexpr (std::is_same_v<T, platform::PointF>)
            {
                held.X = archive.Get<float>();
                held.Y = archive.Get<float>();
            }
            else if constexpr (std::is_same_v<T, platform::RectF>)
            {
                held.X = archive.Get<float>();
                held.Y = archive.Get<float>();
                held.Width = archive.Get<float>();
                held.Height = archive.Get<float>();
            }
            else if constexpr (IsArray<T>)
            {
                held.clear();
                ReadArrayElements(archive, archive.Get<uint32_t>(), held);
            }
            else
                held = archive.Get<T>();
        },
        cell);
}

} // namespace

CInstAllChanged::CInstAllChanged(int16_t, CInstCustom* parent, platform::PointF position)
    : CInstAllBase(kTypeId, parent, position)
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
    CInstAllBase::Load(archive, version == 148 || version == 149 ? 147 : version);
    if (version < 132)
        return;
    const int type = m_inputs.empty() ? kCtTemplate : m_inputs[0]->GetType();
    m_cell = EmptyCellFor(type);
    ReadCell(archive, m_cell);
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
    if (m_cell.index() != empty.index())
    {
        m_cell = empty;
        changed = true;
    }
    if (input == nullptr || m_cell.index() == 0)
        return changed;
    Cell value = ReadInput(*input, passId, m_cell.index());
    changed = changed || !std::visit(
                             [&value](const auto& held)
                             {
                                 using T = std::decay_t<decltype(held)>;
                                 if constexpr (std::is_same_v<T, std::monostate>)
                                     return true;
                                 else
                                     return Same(held, std::get<T>(value));
                             },
                             m_cell);
    if (changed)
        m_cell = std::move(value);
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

template <typename T> T* CInstAllChanged::Kept(int index, int type)
{
    return Serves(index, type) ? std::get_if<T>(&m_cell) : nullptr;
}

bool CInstAllChanged::R2L_GetBoolean(int32_t, int index)
{
    bool* value = Kept<bool>(index, kCtBoolean);
    return value != nullptr && *value;
}

int32_t CInstAllChanged::R2L_GetInt(int32_t, int index)
{
    int32_t* value = Kept<int32_t>(index, kCtInt);
    return value != nullptr ? *value : 0;
}

float CInstAllChanged::R2L_GetFloat(int32_t, int index)
{
    float* value = Kept<float>(index, kCtFloat);
    return value != nullptr ? *value : 0.0f;
}

std::string CInstAllChanged::R2L_GetString(int32_t, int index)
{
    std::string* value = Kept<std::string>(index, kCtString);
    return value != nullptr ? *value : std::string();
}

platform::RectF* CInstAllChanged::R2L_GetArea(int32_t, int index)
{
    return Kept<platform::RectF>(index, kCtArea);
}

platform::PointF CInstAllChanged::R2L_GetPoint(int32_t, int index)
{
    platform::PointF* value = Kept<platform::PointF>(index, kCtPoint);
    return value != nullptr ? *value : platform::PointF();
}

CInst::PointArray* CInstAllChanged::R2L_GetPointArray(int32_t, int index)
{
    return Kept<PointArray>(index, kCtPointArray);
}

platform::Color* CInstAllChanged::R2L_GetColor(int32_t, int index)
{
    uint32_t* value = Kept<uint32_t>(index, kCtColour);
    if (value == nullptr)
        return nullptr;
    m_colour = platform::Color(*value);
    return &m_colour;
}

CInst::IntArray* CInstAllChanged::R2L_GetIntArray(int32_t, int index)
{
    return Kept<IntArray>(index, kCtIntArray);
}

CInst::FloatArray* CInstAllChanged::R2L_GetFloatArray(int32_t, int index)
{
    return Kept<FloatArray>(index, kCtFloatArray);
}

CInst::StringArray* CInstAllChanged::R2L_GetStringArray(int32_t, int index)
{
    return Kept<StringArray>(index, kCtStringArray);
}

#include "engine/InstPresetPrograms.h"

#include "engine/AudioEngineLock.h"
#include "engine/PresetTableCells.h"
#include "graph/BoolList.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/Numbers.h"
#include "primitives/flow/ArrayValue.h"

#include <cmath>

namespace
{
// How one program value is stored, filled and shown, by value type. Reads and fills return
// the new value shaped like the one it replaces, so that arrays keep their length.
template <typename T> struct SingleProgramValue
{
    static T Filled(const T&, const T& fallback) { return fallback; }
};

template <typename T> struct ProgramValue;

template <> struct ProgramValue<float> : SingleProgramValue<float>
{
    // The least bytes one stored value takes.
    static constexpr size_t kMinStoredSize = sizeof(float);
    static void Write(platform::Archive& archive, float value) { archive << value; }
    static float Read(platform::Archive& archive, float, float) { return archive.Get<float>(); }
    static void AppendCell(std::string& text, float value) { AppendFloatText(text, value); }
    static float ParseCell(std::string_view& text, float fallback)
    {
        return ParseFloatCell(text, fallback);
    }
};

// A boolean's cell is the text form of a list of one.
template <> struct ProgramValue<bool> : SingleProgramValue<bool>
{
    static void Write(platform::Archive& archive, bool value) { archive << value; }
    static bool Read(platform::Archive& archive, bool, bool) { return archive.Get<uint8_t>() != 0; }
    static void AppendCell(std::string& text, bool value) { WriteBoolListText(text, {value}); }
    static bool ParseCell(std::string_view& text, bool fallback)
    {
        BoolList cell(1);
        ReadBoolListText(text, cell, fallback);
        return cell[0];
    }
};

template <> struct ProgramValue<std::string> : SingleProgramValue<std::string>
{
    // Every string takes at least its one-byte length prefix.
    static constexpr size_t kMinStoredSize = 1;
    static void Write(platform::Archive& archive, const std::string& value)
    {
        archive.WriteString(value);
    }
    static std::string Read(platform::Archive& archive, const std::string&, const std::string&)
    {
        return archive.ReadString();
    }
    static void AppendCell(std::string& text, const std::string& value)
    {
        AppendStringText(text, value);
    }
    static std::string ParseCell(std::string_view& text, const std::string& fallback)
    {
        return TakeTableCell(text, fallback);
    }
};

// An array keeps its length: a read fills the elements the stream does not hold with the
// default and drops the surplus.
template <> struct ProgramValue<CInst::FloatArray>
{
    using FloatArray = CInst::FloatArray;
    // Every array takes at least its 32-bit count.
    static constexpr size_t kMinStoredSize = sizeof(uint32_t);
    static void Write(platform::Archive& archive, const FloatArray& values)
    {
        archive << static_cast<uint32_t>(values.size());
        for (float value : values)
            archive << value;
    }
    static FloatArray Read(platform::Archive& archive, const FloatArray& shape, float fallback)
    {
        const uint32_t count = archive.Get<uint32_t>();
        archive.CheckCount(count, sizeof(float));
        FloatArray values(shape.size(), fallback);
        for (uint32_t k = 0; k < count; ++k)
        {
            const float value = archive.Get<float>();
            if (k < values.size())
                values[k] = value;
        }
        return values;
    }
    static FloatArray Filled(const FloatArray& shape, float fallback)
    {
        return FloatArray(shape.size(), fallback);
    }
};

// A value of the host's chunk in place of the one kept: a float that is no finite number is
// refused, and the kept value stays (an array's element keeps its old value). The chunk is the
// host's; the schematic's own stream and its value inputs give values as they are.
template <typename T> void KeepFinite(T&, const T&) {}

void KeepFinite(float& value, const float& kept)
{
    if (!std::isfinite(value))
        value = kept;
}

void KeepFinite(CInst::FloatArray& values, const CInst::FloatArray& kept)
{
    for (size_t k = 0; k < values.size() && k < kept.size(); ++k)
        KeepFinite(values[k], kept[k]);
}

template <typename T, typename D>
T ReadFromHost(platform::Archive& archive, const T& kept, const D& fallback)
{
    T value = ProgramValue<T>::Read(archive, kept, fallback);
    KeepFinite(value, kept);
    return value;
}

// The stored values of all programs: a count, then each value in turn (the one at liveIndex
// replaced by live); one table cell per value, separated by tabs. The boolean preset's go
// through the boolean list forms, which are these same bytes and cells.
template <typename T>
void WriteProgramValues(platform::Archive& archive, const std::vector<T>& values, int32_t liveIndex,
                        const T& live)
{
    archive << static_cast<uint32_t>(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        ProgramValue<T>::Write(archive, static_cast<int32_t>(i) == liveIndex ? live : values[i]);
}

void WriteProgramValues(platform::Archive& archive, const std::vector<bool>& values,
                        int32_t liveIndex, const bool& live)
{
    if (liveIndex < 0 || static_cast<size_t>(liveIndex) >= values.size())
    {
        WriteBoolList(archive, values);
        return;
    }
    BoolList substituted = values;
    substituted[liveIndex] = live;
    WriteBoolList(archive, substituted);
}

// Into the values at their count: the stored ones while any remain, else the fallback; stored
// values beyond the count are read past.
template <typename T, typename D>
void ReadProgramValues(platform::Archive& archive, std::vector<T>& values, const D& fallback)
{
    uint32_t remaining = archive.template Get<uint32_t>();
    archive.CheckCount(remaining, ProgramValue<T>::kMinStoredSize);
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (remaining > 0)
        {
            values[i] = ReadFromHost(archive, values[i], fallback);
            --remaining;
        }
        else
        {
            values[i] = ProgramValue<T>::Filled(values[i], fallback);
        }
    }
    // Values for programs this preset does not hold are skipped, so the rest still reads.
    for (; remaining > 0; --remaining)
        ProgramValue<T>::Read(archive, T{}, fallback);
}

void ReadProgramValues(platform::Archive& archive, std::vector<bool>& values, const bool& fallback)
{
    ReadBoolList(archive, values, fallback);
}

// The values take the stored count.
template <typename T>
void ReadSizedProgramValues(platform::Archive& archive, std::vector<T>& values)
{
    const uint32_t count = archive.template Get<uint32_t>();
    archive.CheckCount(count, ProgramValue<T>::kMinStoredSize);
    values.resize(count);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = ProgramValue<T>::Read(archive, T{}, T{});
}

void ReadSizedProgramValues(platform::Archive& archive, std::vector<bool>& values)
{
    ReadSizedBoolList(archive, values);
}

template <typename T> void ProgramValuesToText(std::string& text, const std::vector<T>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            text += '\t';
        ProgramValue<T>::AppendCell(text, values[i]);
    }
}

void ProgramValuesToText(std::string& text, const std::vector<bool>& values)
{
    WriteBoolListText(text, values);
}

template <typename T>
void ProgramValuesFromText(std::string_view& text, std::vector<T>& values, const T& fallback)
{
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = ProgramValue<T>::ParseCell(text, fallback);
}

void ProgramValuesFromText(std::string_view& text, std::vector<bool>& values, const bool& fallback)
{
    ReadBoolListText(text, values, fallback);
}

// The elements (floats or bytes) a program value holds beyond the value itself.
template <typename T> int64_t HeldElements(const T&)
{
    return 0;
}

int64_t HeldElements(const std::string& value)
{
    return static_cast<int64_t>(value.size());
}

int64_t HeldElements(const CInst::FloatArray& values)
{
    return static_cast<int64_t>(values.size());
}

} // namespace

template <typename T, typename D>
CInstPresetPrograms<T, D>::CInstPresetPrograms(int16_t typeCode, CInstCustom* parent,
                                               platform::PointF position)
    : CInstPresetBase(typeCode, parent, position)
{
    m_values.resize(1);
}

template <typename T, typename D> bool CInstPresetPrograms<T, D>::CurrentInRange() const
{
    return m_currentProgram >= 0 && m_currentProgram < static_cast<int32_t>(m_values.size());
}

template <typename T, typename D> void CInstPresetPrograms<T, D>::FireValueOutputs(int32_t passId)
{
    FireOutput(0, passId);
}

template <typename T, typename D>
void CInstPresetPrograms<T, D>::L2R_SetNProgs(int32_t count, int, bool clear)
{
    const size_t wanted = count > 0 ? static_cast<size_t>(count) : 1;
    // Dropping programs needs no default.
    if (!clear && m_values.size() >= wanted)
    {
        m_values.resize(wanted);
        LiveValueChanged();
        return;
    }
    // New programs take the shape of the stored ones.
    const T added = ProgramValue<T>::Filled(m_values.empty() ? T{} : T(m_values[0]), GetDefault());
    // Every program holds a copy of the value, and the live value one more: a count whose
    // copies together pass what an array holds is refused, and the programs stay as they are.
    if (!platform::ProductWithin(kMaxArrayElements,
                                 {static_cast<int64_t>(wanted) + 1, HeldElements(added)}))
    {
        platform::LogF("Preset: %zu programs of %lld elements each pass the %lld elements a "
                       "preset holds; the program count stays %zu",
                       wanted, static_cast<long long>(HeldElements(added)),
                       static_cast<long long>(kMaxArrayElements), m_values.size());
        return;
    }
    if (clear)
        m_values.clear();
    m_values.resize(wanted, added);
    LiveValueChanged();
}

template <typename T, typename D>
void CInstPresetPrograms<T, D>::L2R_SetCurrentProg(int32_t program, int, bool force)
{
    if (!IsInPrograms() || program < 0 || program >= static_cast<int32_t>(m_values.size()))
        return;
    if (program == m_currentProgram && !force)
        return;
    m_currentProgram = program;
    {
        // The audio thread reads the live value under the same mutex.
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_value = m_values[program];
        LiveValueChanged();
    }
    if (MayTriggerOnProgramSwitch())
        FireValueOutputs(NewPassId());
}

template <typename T, typename D>
void CInstPresetPrograms<T, D>::L2R_ClearCurrentProg(int, bool trigger)
{
    // The manager's re-apply can leave the current program beyond the stored values: there is
    // then no program to reset, and the reset reaches this preset from a trigger, where no
    // reader turns a failure into a failed load.
    if (!CurrentInRange())
        return;
    ResetToDefault(true);
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_value = m_values[m_currentProgram];
        LiveValueChanged();
    }
    if (trigger && MayTriggerOnProgramSwitch())
        FireOutput(0, NewPassId());
}

template <typename T, typename D> void CInstPresetPrograms<T, D>::L2R_SaveCurrentProg(int)
{
    if (CurrentInRange())
        m_values[m_currentProgram] = m_value;
}

template <typename T, typename D> int32_t CInstPresetPrograms<T, D>::GetProgramCount()
{
    return static_cast<int32_t>(m_values.size());
}

template <typename T, typename D>
void CInstPresetPrograms<T, D>::SaveValues(platform::Archive& archive, bool currentOnly,
                                           bool substituteLive)
{
    if (currentOnly)
    {
        ProgramValue<T>::Write(archive, m_value);
        return;
    }
    WriteProgramValues(archive, m_values, substituteLive ? m_currentProgram : -1, m_value);
}

template <typename T, typename D>
void CInstPresetPrograms<T, D>::LoadValues(platform::Archive& archive, bool currentOnly)
{
    if (currentOnly)
    {
        if (!CurrentInRange())
            throw kPresetReadFailure;
        m_values[m_currentProgram] =
            ReadFromHost<T>(archive, m_values[m_currentProgram], GetDefault());
        return;
    }
    ReadProgramValues(archive, m_values, GetDefault());
    LiveValueChanged();
}

template <typename T, typename D> void CInstPresetPrograms<T, D>::ResetToDefault(bool currentOnly)
{
    const D fallback = GetDefault();
    if (currentOnly)
    {
        if (!CurrentInRange())
            throw kPresetReadFailure;
        m_values[m_currentProgram] = ProgramValue<T>::Filled(m_values[m_currentProgram], fallback);
        return;
    }
    for (size_t i = 0; i < m_values.size(); ++i)
        m_values[i] = ProgramValue<T>::Filled(m_values[i], fallback);
}

template <typename T, typename D>
void CInstPresetPrograms<T, D>::WriteValue(platform::Archive& archive,
                                           const T& value) requires std::is_same_v<T, D>
{
    ProgramValue<T>::Write(archive, value);
}

template <typename T, typename D>
T CInstPresetPrograms<T, D>::ReadValue(platform::Archive& archive) requires std::is_same_v<T, D>
{
    return ProgramValue<T>::Read(archive, T{}, T{});
}

template <typename T, typename D>
void CInstPresetPrograms<T, D>::SaveProgramList(
    platform::Archive& archive) requires std::is_same_v<T, D>
{
    WriteProgramValues(archive, m_values, -1, m_value);
}

template <typename T, typename D>
void CInstPresetPrograms<T, D>::LoadProgramList(
    platform::Archive& archive) requires std::is_same_v<T, D>
{
    ReadSizedProgramValues(archive, m_values);
    LiveValueChanged();
}

template <typename T, typename D> void CInstPresetPrograms<T, D>::KeepOneProgram()
{
    if (m_values.empty())
        m_values.assign(1, m_value);
    LiveValueChanged();
}

template <typename T, typename D>
void CInstPresetPrograms<T, D>::CellsToText(std::string& text,
                                            bool currentOnly) requires std::is_same_v<T, D>
{
    if (currentOnly)
    {
        ProgramValue<T>::AppendCell(text, m_value);
        return;
    }
    ProgramValuesToText(text, m_values);
}

template <typename T, typename D>
void CInstPresetPrograms<T, D>::CellsFromText(std::string_view& text,
                                              bool currentOnly) requires std::is_same_v<T, D>
{
    const D fallback = GetDefault();
    if (currentOnly)
    {
        if (!CurrentInRange())
            throw kPresetReadFailure;
        m_values[m_currentProgram] = ProgramValue<T>::ParseCell(text, fallback);
    }
    else
    {
        ProgramValuesFromText(text, m_values, fallback);
        LiveValueChanged();
    }
    TakeRestOfLine(text);
}

template class CInstPresetPrograms<float>;
template class CInstPresetPrograms<bool>;
template class CInstPresetPrograms<std::string>;
template class CInstPresetPrograms<CInst::FloatArray, float>;

#pragma once
// An array component made through the factory, with sources on chosen inputs and a sink on
// each output that logs which output fired and with which pass id.

#include "MathsBench.h"

#include "engine/AudioEngineLock.h"
#include "engine/FileVersion.h"
#include "primitives/flow/ArrayValue.h"

#include <ctime>
#include <functional>
#include <utility>
#include <vector>

// The CPU time the calling thread has spent, in nanoseconds.
inline int64_t ThreadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Makes the call on this thread (not an audio thread); answers the CPU time of the longest hold
// of the audio mutex during it and the CPU time the whole call took, in nanoseconds.
inline std::pair<int64_t, int64_t> LongestHoldOf(const std::function<void()>& call)
{
    ResetAudioEngineHoldTimes();
    const int64_t start = ThreadCpuNanoseconds();
    call();
    const int64_t spent = ThreadCpuNanoseconds() - start;
    return {GetAudioEngineHoldTimes().mostOtherHoldCpu, spent};
}

struct ArrayBench
{
    explicit ArrayBench(int typeId)
    {
        component = CreateInstById(typeId, schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(component);
        for (size_t output = 0; output < component->m_outputs.size(); ++output)
        {
            RecordingInst* sink = schematic.Add(1, 0, kCtTrigger);
            const int index = static_cast<int>(output);
            sink->onTrigger = [this, index](int32_t passId, int) {
                fired.push_back({index, passId});
            };
            schematic.Link(component, index, sink, 0);
        }
    }

    // Links a source of the value to the input, as the editor does (the component hears of
    // it), or sets the value of the source already there.
    ValueSource* Feed(int input, Value value)
    {
        ValueSource*& source = sources[input];
        if (source != nullptr)
        {
            source->value = std::move(value);
            return source;
        }
        source = new ValueSource(schematic.root, std::move(value));
        schematic.root->m_content->AddComponent(source);
        links[input] =
            LinkNotified(schematic.root, source->GetOutput(0), component->GetInput(input));
        return source;
    }

    // Fires the input and answers the outputs that fired, in order.
    std::vector<int> Fire(int input, int32_t passId = 7)
    {
        fired.clear();
        component->L2R_TriggerId(passId, input);
        std::vector<int> outputs;
        for (const auto& [output, id] : fired)
            outputs.push_back(output);
        return outputs;
    }

    TestSchematic schematic;
    CInst* component = nullptr;
    ValueSource* sources[8] = {};
    CLink* links[8] = {};
    // Output and pass id of each trigger that left the component.
    std::vector<std::pair<int, int32_t>> fired;
};

// The component's own data loaded into a new component made under the id, at the version.
inline void LoadOwnData(CInst* component, std::vector<uint8_t> bytes, int version)
{
    platform::MemFile file(std::move(bytes));
    platform::Archive archive(file, platform::Archive::kLoad);
    component->Load(archive, version);
}

// Little-endian words of a stream, written as the archive writes them.
struct StreamWriter
{
    StreamWriter& Byte(uint8_t value)
    {
        archive << value;
        return *this;
    }
    StreamWriter& Int(int32_t value)
    {
        archive << value;
        return *this;
    }
    StreamWriter& Float(float value)
    {
        archive << value;
        return *this;
    }
    StreamWriter& Text(const std::string& value)
    {
        archive.WriteString(value);
        return *this;
    }
    std::vector<uint8_t> Bytes() { return file.GetBytes(); }

    platform::MemFile file;
    platform::Archive archive{file, platform::Archive::kStore};
};

#pragma once
// A bench for stream components: an engine whose host audio output compiles the components
// exactly as a plug-in does, sources whose lanes a test sets before each sample, and the lanes
// of any output read back from the main sound process after it.
//
//     StreamBench bench;
//     StreamBenchSource* frequency = bench.AddSource(kCtStream);
//     CInst* sine = bench.Add(33);                 // made by the factory of its type id
//     bench.Link(frequency, 0, sine, 0);
//     bench.Watch(sine, 0);                        // an output input of the host output
//     bench.Compile();                             // lays out, compiles, initialises
//     bench.Set(frequency, std::array<float, 4>{0.01f, 0.02f, -0.01f, 0.0f});
//     bench.Run(1);
//     std::array<float, 4> lanes = bench.Lanes<float>(sine, 0);
//
// A source keeps the lanes it was given until they are set again. Lanes<T> reads float,
// double or uint32_t (mask) lanes; Set takes the same.

#include "asm/CodeGuard.h"
#include "dsp/InstStreamBase.h"
#include "engine/AudioEngineLock.h"
#include "engine/TimedEventScheduler.h"
#include "graph/GraphFixture.h"
#include "platform/ProcessState.h"
#include "registry/FactoryTable.h"
#include "streams/InstStreamVstOutput.h"
#include "streams/MonoSoundProcess.h"
#include "streams/SoundDataBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

// A stream component without code: its outputs only take their place in the data block, where
// the bench writes the lanes.
class StreamBenchSource : public CInstStreamBase
{
public:
    StreamBenchSource(CInstCustom* parent, int type, int outputs)
        : CInstStreamBase(0, parent, {0, 0})
    {
        for (int i = 0; i < outputs; ++i)
        {
            m_outputs.push_back(new CConnectorOut(this, i, 5, int16_t(2 * i + 1)));
            m_outputs.back()->SetType(type);
        }
    }
};

// Renders nothing: the scheduler's events run alone.
class NullBlockRenderer : public IBlockRenderer
{
public:
    void RenderSample(int32_t) override {}
    void RenderTail(int32_t, int32_t) override {}
};

class StreamBench
{
public:
    StreamBench()
    {
        platform::ResetProcessState();
        SetRunMode(2);
        ClearGeneratedCodeFault();
        m_output = new CInstStreamVstOutput(m_schematic.root, {200, 10});
        m_schematic.root->m_content->AddComponent(m_output);
    }
    ~StreamBench() { platform::ResetProcessState(); }

    CSynth& GetEngine() { return m_schematic.synth; }
    void Resume() { m_schematic.Resume(); }
    CInstCustom* GetRoot() { return m_schematic.root; }
    CInstStreamVstOutput* GetOutput() { return m_output; }

    // A component made by the factory of the type id, in the root module.
    CInst* Add(int typeId)
    {
        CInst* component = CreateInstById(typeId, m_schematic.root, {10, 10});
        if (component != nullptr)
            m_schematic.root->m_content->AddComponent(component);
        return component;
    }
    template <typename T> T* Add(int typeId) { return dynamic_cast<T*>(Add(typeId)); }

    // A source of outputs of one stream type (kCtStream or kCtMono: float lanes; kCtMonoDouble or
    // kCtStreamDouble: double lanes; kCtStreamBoolean: masks).
    StreamBenchSource* AddSource(int type, int outputs = 1)
    {
        auto* source = new StreamBenchSource(m_schematic.root, type, outputs);
        m_schematic.root->m_content->AddComponent(source);
        return source;
    }

    CLink* Link(CInst* from, int output, CInst* to, int input)
    {
        return m_schematic.Link(from, output, to, input);
    }
    // The output's code runs for the host output: it takes a new input linked to it.
    void Watch(CInst* component, int output)
    {
        CConnectorIn* input = m_output->AddInput();
        m_schematic.Link(component, output, m_output, int(input->GetIndex()));
    }

    // Lays out the data block, compiles the main and initialisation code and runs the latter.
    void Compile()
    {
        m_output->NewPassId(); // the build runs under the engine's current pass id
        m_output->Rebuild();
        ASSERT_TRUE(m_output->IsCompiled());
        ASSERT_NE(m_output->GetSoundProcess(), nullptr);
    }
    // Runs the audio-time events due within the next sample, as a host block does before its
    // samples, without rendering any.
    void DeliverEvents()
    {
        NullBlockRenderer renderer;
        AudioEngineGuard lock;
        GetEngine().m_scheduler->RenderBlock(1, renderer);
    }
    // Runs the main code once per sample, count samples.
    void Run(int count)
    {
        m_output->ProcessBlock(0, count, 0);
        EXPECT_EQ(GetGeneratedCodeFault()->faultAddress.load(), nullptr) << "the code faulted";
    }

    // The lanes of an output of a source (or of any component, before its code runs).
    template <typename T> void Set(CInst* source, const std::array<T, 4>& lanes, int output = 0)
    {
        std::memcpy(LaneAddress(source, output), lanes.data(), sizeof(lanes));
    }
    template <typename T> std::array<T, 4> Lanes(CInst* component, int output)
    {
        std::array<T, 4> lanes{};
        std::memcpy(lanes.data(), LaneAddress(component, output), sizeof(lanes));
        return lanes;
    }

private:
    // Where the output's 32 bytes (four lanes of the widest kind) lie in the main process's
    // data block; a failure, and scratch memory, for an output that the last compile did not
    // lay out inside it.
    uint8_t* LaneAddress(CInst* component, int output)
    {
        static uint8_t scratch[32];
        auto* stream = dynamic_cast<CInstStreamBase*>(component);
        CMonoSoundProcess* process = m_output->GetSoundProcess();
        if (stream == nullptr || process == nullptr ||
            size_t(output) >= stream->GetOutputOffsets().size())
        {
            ADD_FAILURE() << "output " << output << " is not laid out";
            return scratch;
        }
        const int32_t offset = stream->GetOutputOffsets()[size_t(output)];
        const int32_t size = GetStreamValueSize(component->GetOutput(output)->GetType());
        if (!process->GetData().Contains(offset, std::max(size, 16)))
        {
            ADD_FAILURE() << "output " << output << " lies outside the data block";
            return scratch;
        }
        return process->GetData().GetBytes() + offset;
    }

    TestSchematic m_schematic;
    CInstStreamVstOutput* m_output = nullptr;
};

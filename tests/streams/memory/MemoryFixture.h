#pragma once
// A schematic for the wave memory components: sources for their inputs, a Mem source that
// hands out a block made by the test, and a probe that reads a Mem output when it is
// triggered and holds the block it read as a dependant.

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/MemBlock.h"
#include "support/ComponentFixture.h"
#include "support/PaintReads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

// One Mem output whose value is the block the test sets.
class MemSource : public CInst
{
public:
    MemSource(CInstCustom* parent, int type = kCtMem) : CInst(0, parent, {0, 0})
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
        m_outputs.back()->SetType(type);
    }
    CMemBlock* R2L_GetMem(int32_t, int) override { return block; }
    MemArray* R2L_GetMemArray(int32_t, int) override { return arrayNull ? nullptr : &array; }

    CMemBlock* block = nullptr;
    MemArray array;
    bool arrayNull = false;
};

// A receiver of one Mem output: on each trigger it reads the value and holds it; it stays a
// dependant of every block it has seen until that block is deleted, and checks at each trigger
// that those blocks are still alive, so a test sees the order of installation, trigger and
// deletion.
class MemProbe : public CInst, public IMemDependent
{
public:
    MemProbe(CInstCustom* parent, int type = kCtMem) : CInst(0, parent, {0, 0})
    {
        m_inputs.push_back(new CConnectorIn(this, 0, -1, 1));
        m_inputs.back()->SetType(type);
    }
    ~MemProbe() override
    {
        for (auto& [block, size] : watched)
            block->UnregisterDependant(this);
    }

    void L2R_TriggerId(int32_t passId, int) override
    {
        CMemBlock* block = m_inputs[0]->R2L_GetMem(passId);
        // Reading the sizes fails under the address sanitizer if a block is gone.
        for (auto& [seen, size] : watched)
            if (seen->GetSize() != size)
                log.push_back("block changed");
        log.push_back("trigger " + Name(block));
        Hold(block);
    }
    void OnMemBlockDeleted(CMemBlock* block) override
    {
        log.push_back("deleted " + Name(block));
        watched.erase(block);
        if (block == held)
            held = nullptr;
    }

    // A stable name for each block seen: B1, B2, ...; "none" for null.
    std::string Name(CMemBlock* block)
    {
        if (block == nullptr)
            return "none";
        auto found = names.find(block);
        if (found != names.end())
            return found->second;
        std::string name = "B" + std::to_string(names.size() + 1);
        names[block] = name;
        return name;
    }

    void Hold(CMemBlock* block)
    {
        held = block;
        if (block != nullptr && watched.emplace(block, block->GetSize()).second)
            block->RegisterDependant(this);
    }

    std::vector<std::string> log;
    std::map<CMemBlock*, std::string> names;
    std::map<CMemBlock*, uint32_t> watched;
    CMemBlock* held = nullptr;
};

class MemoryFixture : public ComponentFixture
{
protected:
    MemSource* Mem(CInst* component, int input, int type = kCtMem)
    {
        auto* source = new MemSource(schematic.root, type);
        schematic.root->m_content->AddComponent(source);
        schematic.Link(source, 0, component, input);
        return source;
    }
    MemProbe* Probe(CInst* component, int output = 0, int type = kCtMem)
    {
        auto* probe = new MemProbe(schematic.root, type);
        schematic.root->m_content->AddComponent(probe);
        schematic.Link(component, output, probe, 0);
        return probe;
    }
    // A trigger in a pass, which holds the audio mutex as every pass does.
    static void Trigger(CInst* component, int input)
    {
        AudioEngineGuard pass;
        component->L2R_TriggerId(component->NewPassId(), input);
    }
};


inline std::vector<uint8_t> Bytes(const CMemBlock* block)
{
    if (block == nullptr)
        return {};
    const auto* values = static_cast<const uint8_t*>(block->GetData());
    return std::vector<uint8_t>(values, values + block->GetSize());
}

// A block over a vector's floats, for sources.
struct TestWave
{
    explicit TestWave(std::vector<float> values, int32_t channels = 1)
        : data(std::move(values)), block(data.data(), uint32_t(data.size() * 4), channels)
    {
    }
    std::vector<float> data;
    CMemBlock block;
};

// Whether another thread can take the audio mutex: the engine's own threads hold it a moment
// now and then, so it is tried until it is had, for ten seconds at most (a hold left behind
// never ends).
inline bool AudioMutexFree()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool taken = false;
    std::thread other(
        [&taken, deadline]
        {
            while (!(taken = GetAudioEngineMutex().try_lock()) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            if (taken)
                GetAudioEngineMutex().unlock();
        });
    other.join();
    return taken;
}

#pragma once
// A schematic for testing components one by one: the component placed in the root module,
// recording sources on its inputs, a recorder on its outputs, and its own stored data saved
// and loaded, and the floats of Mem blocks.

#include "engine/CentralTicker.h"
#include "graph/GraphFixture.h"
#include "graph/MemBlock.h"
#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

class ComponentFixture : public ::testing::Test
{
protected:
    // The component, placed in the root module; arguments after its position go to its
    // constructor. Made as the factory makes components: it joins the GUI thread's tickers
    // once it is whole.
    template <typename T, typename... Args> T* Add(Args&&... args)
    {
        T* component;
        {
            CTickerJoinScope joinWhenMade;
            component = new T(schematic.root, platform::PointF{0, 0}, std::forward<Args>(args)...);
        }
        schematic.root->m_content->AddComponent(component);
        return component;
    }
    // A source whose one output of the type feeds the component's input.
    RecordingInst* Source(CInst* component, int input, int type)
    {
        RecordingInst* source = schematic.Add(0, 1, type);
        schematic.Link(source, 0, component, input);
        return source;
    }
    // A recorder with one input per output of the component, each linked to it.
    RecordingInst* Watch(CInst* component)
    {
        int outputs = int(component->m_outputs.size());
        RecordingInst* watcher = schematic.Add(outputs, 0, kCtInt);
        for (int output = 0; output < outputs; ++output)
            schematic.Link(component, output, watcher, output);
        return watcher;
    }
    static std::vector<int> TriggeredInputs(const RecordingInst* watcher)
    {
        std::vector<int> inputs;
        for (const RecordingInst::Delivery& delivery : watcher->triggers)
            inputs.push_back(delivery.index);
        return inputs;
    }

    // Saves the component's own data and loads it into another of its class.
    static std::vector<uint8_t> SaveData(CInst* component)
    {
        platform::MemFile file;
        platform::Archive archive(file, platform::Archive::kStore);
        component->Save(archive);
        return file.Detach();
    }
    static void LoadData(CInst* component, const std::vector<uint8_t>& bytes, int version)
    {
        platform::MemFile file(bytes);
        platform::Archive archive(file, platform::Archive::kLoad);
        component->Load(archive, version);
    }

    TestSchematic schematic;
};

// The floats of a Mem block; none without one.
inline std::vector<float> BlockSamples(const CMemBlock* block)
{
    if (block == nullptr)
        return {};
    const auto* samples = static_cast<const float*>(block->GetData());
    return std::vector<float>(samples, samples + block->GetSize() / 4);
}

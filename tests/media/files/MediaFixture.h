#pragma once
// A schematic for the file components: an engine whose schematic lies in a temporary folder,
// sources for the components' inputs, recorders on their outputs, and WAV files written there.

#include "graph/GraphFixture.h"
#include "graph/MemBlock.h"
#include "media/files/WaveFileWriter.h"
#include "platform/Archive.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class MediaFixture : public ::testing::Test
{
protected:
    MediaFixture() { schematic.synth.m_schematicPath = temp / "song.vqx"; }

    // The component, placed in the root module.
    template <typename T> T* Add()
    {
        auto* component = new T(schematic.root, platform::PointF{0, 0});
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

    // A 32-bit float WAV file in the folder.
    std::string WriteFloatWav(const std::string& name, int32_t channels,
                              const std::vector<float>& samples, int32_t rate = 44100)
    {
        std::string path = temp / name;
        CWaveFileWriter writer;
        EXPECT_TRUE(writer.Open(path, kWaveFloat32, rate, channels));
        EXPECT_TRUE(writer.Write(samples.data(), uint32_t(samples.size())));
        writer.Close();
        return path;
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

    TempFolder temp;
    TestSchematic schematic;
};

// Records which blocks were deleted, and whether the audio lock was held at that moment.
class BlockWatcher : public IMemDependent
{
public:
    void Watch(CMemBlock* block) { block->RegisterDependant(this); }
    void OnMemBlockDeleted(CMemBlock* block) override;

    std::vector<CMemBlock*> deleted;
    bool audioLockHeld = true;
};

inline std::vector<float> BlockSamples(const CMemBlock* block)
{
    if (block == nullptr)
        return {};
    const auto* samples = static_cast<const float*>(block->GetData());
    return std::vector<float>(samples, samples + block->GetSize() / 4);
}

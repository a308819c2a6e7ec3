#pragma once
// A schematic for the file components whose schematic lies in a temporary folder, and WAV
// files written there.

#include "graph/MemBlock.h"
#include "media/files/WaveFileWriter.h"
#include "support/ComponentFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class MediaFixture : public ComponentFixture
{
protected:
    MediaFixture() { schematic.synth.m_schematicPath = temp / "song.vqx"; }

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

    TempFolder temp;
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

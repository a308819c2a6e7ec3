// Values the host hands the tone demo's "Pitch" parameter: one that is no finite number is
// refused and one beyond 0..1 is taken at the nearer end (a chunk's finite value is kept, and
// answered to the host at the nearer end), whether it comes through setParameter, a
// parameter's text or a chunk, so the tone sounds again once the host sets a usable pitch.
// Before, the tone's phase turned non-finite and the plug-in stayed silent until a program
// switch.

#include "DemoSchematics.h"
#include "PluginDispatch.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "platform/ProcessState.h"
#include "platform/vst/VstAbi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace platform::vst;

// A namespace of the file's own: a unity batch shares its file-local names with its neighbours.
namespace plugin_host_values
{
namespace
{

constexpr int32_t kPitch = 0;
constexpr int32_t kBlockSize = 256;
// A pitch whose bytes the chunk holds once the host has set it.
constexpr float kMarkedPitch = 0.3125f;

enum class HostPath
{
    kSetParameter,
    kParameterText,
    kChunk,
};

struct HostValueCase
{
    const char* name;
    HostPath path;
    float value;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

const HostValueCase kHostValueCases[] = {
    {"set NaN", HostPath::kSetParameter, kNaN},
    {"set infinity", HostPath::kSetParameter, kInfinity},
    {"set minus infinity", HostPath::kSetParameter, -kInfinity},
    {"set 1e30", HostPath::kSetParameter, 1e30f},
    {"set -1e30", HostPath::kSetParameter, -1e30f},
    {"text nan", HostPath::kParameterText, kNaN},
    {"text inf", HostPath::kParameterText, kInfinity},
    {"text 1e30", HostPath::kParameterText, 1e30f},
    {"chunk NaN", HostPath::kChunk, kNaN},
    {"chunk infinity", HostPath::kChunk, kInfinity},
    {"chunk minus infinity", HostPath::kChunk, -kInfinity},
    {"chunk 1e30", HostPath::kChunk, 1e30f},
};

class PluginHostValues : public ::testing::TestWithParam<HostValueCase>
{
protected:
    void SetUp() override
    {
        const DemoDescription* tone = nullptr;
        for (const DemoDescription& demo : GetDemoDescriptions())
            if (demo.kind == DemoKind::Tone)
                tone = &demo;
        ASSERT_NE(tone, nullptr);
        CVst2App::Get().StartFromSchematic(BuildDemoSchematic(*tone), "/plugins/Tone.so");
        m_effect = CreateVst2Effect(&VersionOnlyHost);
        ASSERT_NE(m_effect, nullptr);
        Dispatch(m_effect, effOpen);
        Dispatch(m_effect, effMainsChanged, 0, 1);
    }
    void TearDown() override { CloseInstanceAndApplication(m_effect); }

    // The largest magnitude of a few blocks, once the plug-in has settled.
    float Peak()
    {
        std::vector<float> left(kBlockSize), right(kBlockSize);
        float* outputs[] = {left.data(), right.data()};
        float peak = 0;
        for (int block = 0; block < 8; ++block)
        {
            m_effect->processReplacing(m_effect, outputs, outputs, kBlockSize);
            if (block < 4)
                continue;
            for (float sample : left)
                peak = std::isfinite(sample) ? std::max(peak, std::abs(sample)) : kInfinity;
        }
        return peak;
    }

    // The chunk of every program with the marked pitch's bytes replaced by the value's.
    std::vector<uint8_t> ChunkWithPitch(float value)
    {
        m_effect->setParameter(m_effect, kPitch, kMarkedPitch);
        void* data = nullptr;
        const intptr_t size = Dispatch(m_effect, effGetChunk, 0, 0, &data);
        EXPECT_GT(size, 0);
        if (size <= 0 || data == nullptr)
            return {};
        std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        uint8_t marked[sizeof(float)];
        uint8_t replaced[sizeof(float)];
        std::memcpy(marked, &kMarkedPitch, sizeof marked);
        std::memcpy(replaced, &value, sizeof replaced);
        int found = 0;
        for (auto at = chunk.begin(); (at = std::search(at, chunk.end(), std::begin(marked),
                                                        std::end(marked))) != chunk.end();)
        {
            std::copy(std::begin(replaced), std::end(replaced), at);
            ++found;
        }
        EXPECT_GT(found, 0);
        return chunk;
    }

    AEffect* m_effect = nullptr;
    ScopedUserFolders m_folders;
};

TEST_P(PluginHostValues, TheToneSoundsAgainAfterADamagedValue)
{
    const HostValueCase& c = GetParam();
    ASSERT_GT(Peak(), 0.1f);
    switch (c.path)
    {
    case HostPath::kSetParameter:
        m_effect->setParameter(m_effect, kPitch, c.value);
        break;
    case HostPath::kParameterText:
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", double(c.value));
        Dispatch(m_effect, effString2Parameter, kPitch, 0, text);
        break;
    }
    case HostPath::kChunk:
    {
        std::vector<uint8_t> chunk = ChunkWithPitch(c.value);
        Dispatch(m_effect, effSetChunk, 0, intptr_t(chunk.size()), chunk.data());
        break;
    }
    }
    const float taken = m_effect->getParameter(m_effect, kPitch);
    EXPECT_TRUE(taken >= 0.0f && taken <= 1.0f) << taken;
    if (!std::isfinite(c.value))
    {
        EXPECT_EQ(taken, c.path == HostPath::kChunk ? kMarkedPitch : 0.5f);
    }
    m_effect->setParameter(m_effect, kPitch, 0.5f);
    const float peak = Peak();
    EXPECT_TRUE(std::isfinite(peak));
    EXPECT_GT(peak, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(HostValues, PluginHostValues, ::testing::ValuesIn(kHostValueCases),
                         [](const ::testing::TestParamInfo<HostValueCase>& info)
                         {
                             std::string name = info.param.name;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c)
                                 { return !std::isalnum(static_cast<unsigned char>(c)); },
                                 '_');
                             return name;
                         });

} // namespace
} // namespace plugin_host_values

/*
 * Checks how a component chooses the layer of a voice from zones of note and velocity, given as
 * five parallel array columns. A table of cases sends the four kinds of voice message through it
 * to a recorder, which keeps the layer each one arrives with. The other tests ask LayerOf
 * directly: columns are read on UpdateOutputs or on a trigger at their own input, so a changed
 * source array has no effect before that. The last test shows that the audio mutex is held while
 * the columns are read again.
 */
#include "primitives/system/InstVoiceFilterLayer.h"

#include "../../support/ComponentFixture.h"
#include "engine/AudioEngineLock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Records the layer argument of each voice message it receives, by message.
class VoiceRecorder : public RecordingInst
{
public:
    explicit VoiceRecorder(CInstCustom* parent) : RecordingInst(parent, 1, 0, kCtVoices) {}
    void L2R_VoiceNew(int32_t, int32_t, int32_t, int32_t, int32_t tag, IVoices*, int) override
    {
        layers.push_back({"new", tag});
    }
    void L2R_VoiceAttack(int32_t, int32_t, int32_t, int32_t, int32_t tag, int) override
    {
        layers.push_back({"attack", tag});
    }
    void L2R_VoiceUpdate(int32_t, int32_t, int32_t, int32_t, int32_t tag, int) override
    {
        layers.push_back({"update", tag});
    }
    void L2R_VoiceRelease(int32_t, int32_t, int32_t, int32_t, int32_t tag, int) override
    {
        layers.push_back({"release", tag});
    }
    // Kept in order of arrival, so comparing the whole list also checks that each message came
    // once and in turn.
    std::vector<std::pair<std::string, int32_t>> layers;
};

// Entry i of each column describes zone i. The columns may differ in length, and an empty pair of
// bounds leaves that dimension open as long as the other pair has entries.
struct Zones
{
    CInst::IntArray lowNote, highNote, lowVelocity, highVelocity, layer;
};

// One voice against one set of zones; an expected layer of -1 means that no zone takes it.
struct LayerCase
{
    const char* name;
    Zones zones;
    int32_t note;
    int32_t velocity;
    int32_t expected;
};

class VoiceFilterLayerTest : public ComponentFixture,
                             public ::testing::WithParamInterface<LayerCase>
{
};

TEST_P(VoiceFilterLayerTest, EachVoiceMessageCarriesTheComputedLayer)
{
    const LayerCase& c = GetParam();
    auto* layer = Add<CInstVoiceFilterLayer>();
    ASSERT_EQ(layer->m_inputs.size(), 6u);
    const CInst::IntArray* columns[] = {&c.zones.lowNote, &c.zones.highNote, &c.zones.lowVelocity,
                                        &c.zones.highVelocity, &c.zones.layer};
    // Input 0 carries the voices, so the columns start at input 1, in the order of the array
    // above.
    for (int column = 0; column < 5; ++column)
        Source(layer, column + 1, kCtIntArray)->intArray = *columns[column];
    auto* recorder = new VoiceRecorder(schematic.root);
    schematic.root->m_content->AddComponent(recorder);
    schematic.Link(layer, 0, recorder, 0);
    layer->UpdateOutputs();

    // The layer the voice came with is replaced; the upper bits of note and velocity are not
    // looked at.
    const int32_t pitch = c.note | 0x1200;
    // A velocity of 100 becomes 0x3464, or 13412. Compared whole, it would lie above every upper
    // bound in the table.
    const int32_t velocity = c.velocity | 0x3400;
    // No case expects layer 99, so a message passed on with its old layer fails the comparison.
    layer->L2R_VoiceNew(1, 7, pitch, velocity, 99, nullptr, 0);
    layer->L2R_VoiceAttack(2, 7, pitch, velocity, 99, 0);
    layer->L2R_VoiceUpdate(3, 7, pitch, velocity, 99, 0);
    layer->L2R_VoiceRelease(4, 7, pitch, velocity, 99, 0);
    const std::vector<std::pair<std::string, int32_t>> expected = {{"new", c.expected},
                                                                   {"attack", c.expected},
                                                                   {"update", c.expected},
                                                                   {"release", c.expected}};
    EXPECT_EQ(recorder->layers, expected);
}

// Both bounds belong to the zone: 59 still falls in 0 to 59 and 60 already in 60 to 127. Note 60
// lies in both 0 to 80 and 40 to 127, and the first zone gives 5. Note 35 falls in zone 3, for
// which the layer column has no entry, so the index 3 is the layer. A layer column alone makes no
// zone.
const LayerCase kLayerCases[] = {
    {"SplitUpperZone", {{0, 60}, {59, 127}, {}, {}, {1, 2}}, 60, 100, 2},
    {"SplitLowerZone", {{0, 60}, {59, 127}, {}, {}, {1, 2}}, 59, 1, 1},
    {"OverlapFirstWins", {{0, 40}, {80, 127}, {}, {}, {5, 6}}, 60, 64, 5},
    {"VelocityLayer", {{}, {}, {0, 64}, {63, 127}, {10, 11}}, 60, 90, 11},
    {"VelocityOutOfZone", {{0}, {127}, {10}, {20}, {3}}, 60, 90, -1},
    {"ShortLayerColumnGivesZoneIndex", {{0, 10, 20, 30}, {9, 19, 29, 39}, {}, {}, {7}}, 35, 64, 3},
    {"NoZoneMatches", {{0, 60}, {59, 100}, {}, {}, {1, 2}}, 120, 64, -1},
    {"EmptyRangeColumns", {{}, {}, {}, {}, {1, 2}}, 60, 64, -1},
};

// GoogleTest needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Zones, VoiceFilterLayerTest, ::testing::ValuesIn(kLayerCases),
                         [](const auto& info) { return std::string(info.param.name); });

class VoiceFilterLayerColumns : public ComponentFixture
{
};

TEST_F(VoiceFilterLayerColumns, ATriggeredColumnIsReadAgain)
{
    auto* layer = Add<CInstVoiceFilterLayer>();
    RecordingInst* low = Source(layer, 1, kCtIntArray);
    RecordingInst* high = Source(layer, 2, kCtIntArray);
    low->intArray = {0};
    high->intArray = {59};
    layer->UpdateOutputs();
    EXPECT_EQ(layer->LayerOf(60, 64), -1);
    high->intArray = {127};
    layer->L2R_TriggerId(5, 2);
    // No layer column is linked, so the result is the index of the matching zone.
    EXPECT_EQ(layer->LayerOf(60, 64), 0);
    high->intArray = {10};
    layer->L2R_TriggerId(6, 0); // the voices input reads nothing
    // An upper bound of 10 would shut out note 60; the answer 0 shows that the column with 127 is
    // still in use.
    EXPECT_EQ(layer->LayerOf(60, 64), 0);
}

// A source of the zones whose array is read on the thread that rebuilds them; the block that
// the audio thread tries to render at that moment reads the zones as they then are.
class ZoneSource : public RecordingInst
{
public:
    explicit ZoneSource(CInstCustom* parent) : RecordingInst(parent, 0, 1, kCtIntArray) {}
    IntArray* R2L_GetIntArray(int32_t passId, int index) override
    {
        // The first UpdateOutputs reads the array before a hook is set, and calling an empty
        // std::function throws.
        if (duringRead)
            duringRead();
        return RecordingInst::R2L_GetIntArray(passId, index);
    }
    std::function<void()> duringRead;
};

TEST_F(VoiceFilterLayerColumns, ABlockNeverSortsAVoiceWhileAnotherThreadRebuildsTheZones)
{
    auto* layer = Add<CInstVoiceFilterLayer>();
    auto* low = new ZoneSource(schematic.root);
    schematic.root->m_content->AddComponent(low);
    schematic.Link(low, 0, layer, 1);
    low->intArray = CInst::IntArray(64, 100);
    layer->UpdateOutputs();

    // A host's block tries the audio mutex and, when another thread holds it past its wait,
    // renders silence; otherwise its notes are sorted by the zones as they are.
    int blocksRendered = 0;
    int blocksSkipped = 0;
    low->duringRead = [&]()
    {
        // The attempt needs a thread of its own, because the mutex is expected to be held by the
        // thread that runs this hook. Joining before the return keeps the attempt within the read
        // and makes the plain counters fit to use afterwards.
        std::thread audio(
            [&]()
            {
                if (!GetAudioEngineMutex().try_lock())
                {
                    ++blocksSkipped;
                    return;
                }
                layer->L2R_VoiceNew(1, 1, 60, 64, 0, nullptr, 0);
                ++blocksRendered;
                GetAudioEngineMutex().unlock();
            });
        audio.join();
    };
    low->intArray = CInst::IntArray(1, 0);
    // The zones shrink from 64 entries to one, so a voice sorted halfway could meet columns of the
    // old and the new size.
    layer->L2R_TriggerId(layer->NewPassId(), 1);
    EXPECT_EQ(blocksRendered, 0);
    // One skipped block means that the array was read once and that the mutex was held at that
    // moment.
    EXPECT_EQ(blocksSkipped, 1);
    EXPECT_EQ(layer->LayerOf(60, 64), 0);
}

} // namespace

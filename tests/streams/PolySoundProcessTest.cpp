/*
 * Checks how a four-lane sound process hands its lanes to voices, writes their values into a data
 * block and gives the lanes back after release. A new process copies the list's template block, so
 * a test that changes the template does it before adding a process. Tests then call the process
 * directly and write envelope stages into the block by hand, in place of running envelope code.
 * Ended voices come back through a recording voice owner, which also notes whether the audio mutex
 * was held. The note counter lives outside the list and its processes, so the expected note
 * numbers depend on it being reset first.
 */
#include "streams/PolySoundProcess.h"
#include "engine/AudioEngineLock.h"
#include "graph/GraphFixture.h"
#include "streams/InstStreamVstOutput.h"
#include "streams/PolyProcessList.h"
#include "streams/Voices.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{

// Rows after the header: an envelope's stage, its fast-release request, and a second stage.
constexpr int32_t kStage = kDataBlockHeaderSize;
// A row is 16 bytes: four lanes of 4 bytes, so lane 1 of this row starts at kFastRelease + 4.
constexpr int32_t kFastRelease = kDataBlockHeaderSize + 16;
constexpr int32_t kBlockSize = kDataBlockHeaderSize + 48;
// A lane that is switched on in a mask row has all bits set. Read as a float this pattern is NaN,
// which compares unequal even to itself, so the tests compare it as a word.
constexpr uint32_t kOnes = 0xFFFFFFFFu;

// Stands in for the voice owner. It must outlive the processes that point to it, because they
// report their voice ids while being destroyed.
class RecordingVoices : public IVoices
{
public:
    void ReleaseVoice(int32_t voiceId) override
    {
        released.push_back(voiceId);
        // Whether this thread holds the audio mutex: another thread cannot take it then.
        bool heldHere = false;
        // The test has to come from a second thread: a recursive mutex would let its owner in
        // again, and a plain std::mutex must not be tried by the thread that already holds it.
        std::thread probe(
            [&heldHere]
            {
                heldHere = !GetAudioEngineMutex().try_lock();
                // The probe took the mutex itself here, and a mutex has to be unlocked by the
                // thread that locked it.
                if (!heldHere)
                    GetAudioEngineMutex().unlock();
            });
        // Joining makes the probe's write to heldHere visible here and keeps the captured
        // reference from outliving the local.
        probe.join();
        lockHeld.push_back(heldHere);
    }
    std::vector<int32_t> released;
    // Filled in step with released, so equal indexes belong to the same call as long as neither
    // vector is cleared alone.
    std::vector<bool> lockHeld;
};

// The offset is the row's start in bytes and the lane picks a 4-byte value in it: lane 2 of a row
// at offset 64 is read from byte 72. Copying with memcpy avoids alignment and aliasing trouble.
// The range is not checked, so the caller must stay inside the block.
float LaneFloatAt(CSoundDataBlock& block, int32_t offset, int lane)
{
    float value;
    std::memcpy(&value, block.GetBytes() + offset + 4 * lane, sizeof(value));
    return value;
}

uint32_t WordAt(CSoundDataBlock& block, int32_t offset, int lane)
{
    uint32_t value;
    std::memcpy(&value, block.GetBytes() + offset + 4 * lane, sizeof(value));
    return value;
}

void SetLaneFloatAt(CSoundDataBlock& block, int32_t offset, int lane, float value)
{
    std::memcpy(block.GetBytes() + offset + 4 * lane, &value, sizeof(value));
}

// Returns a copy, so a snapshot taken before a call stays unchanged while the process writes to
// its block.
std::vector<uint8_t> Bytes(CSoundDataBlock& block)
{
    return std::vector<uint8_t>(block.GetBytes(), block.GetBytes() + block.GetSize());
}

// The brace lists compared in the tests give the fields in the order free, noteOn, pitch,
// velocity, tag, voiceId.
bool SameLane(const CPolySoundProcess::Lane& a, const CPolySoundProcess::Lane& b)
{
    return a.free == b.free && a.noteOn == b.noteOn && a.pitch == b.pitch &&
           a.velocity == b.velocity && a.tag == b.tag && a.voiceId == b.voiceId;
}

class PolySoundProcessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetNoteCounter(0.0f);
        // Has to come before any process is added, since a process takes its size and starting
        // bytes from the template.
        ASSERT_TRUE(list.GetTemplate().Allocate(kBlockSize));
        // The list keeps a pointer to the fixture's record, so a test can change envelope.hold
        // later and existing processes follow it.
        list.GetEnvelopeRecords() = {&envelope};
    }
    void TearDown() override { SetNoteCounter(0.0f); }

    CPolySoundProcess* Add() { return list.AddProcess(&voices); }
    // A process with a voice on lane 0 that has been released.
    CPolySoundProcess* AddReleasing(float stage)
    {
        // The stage is written before Release, so Release still acts on it: 3.0 becomes 4.0, while
        // 1.0 stays at 1.0.
        CPolySoundProcess* process = Add();
        process->StartVoice(0, 11, 60, 100, 0);
        SetLaneFloatAt(process->GetData(), kStage, 0, stage);
        process->Release(0);
        return process;
    }

    // Members are destroyed in reverse order, so list goes first, while voices and envelope still
    // exist. Its processes report to voices as they are destroyed, so list must stay declared
    // after both.
    RecordingVoices voices;
    EnvelopeRecord envelope{kStage, kFastRelease, true};
    CPolyProcessList list{nullptr};
};

} // namespace

TEST_F(PolySoundProcessTest, NewProcessCopiesTheTemplateWithEveryLaneFree)
{
    // Marks one template byte, to tell a real copy from a block that was merely allocated at the
    // same size.
    list.GetTemplate().GetBytes()[100] = 0x5A;
    CPolySoundProcess process(&list, list.GetTemplate(), &list.GetEnvelopeRecords());
    CSoundDataBlock& block = process.GetData();
    EXPECT_EQ(block.GetSize(), kBlockSize);
    EXPECT_TRUE(block.IsPoly());
    EXPECT_EQ(block.GetBytes()[100], 0x5A);
    EXPECT_EQ(WordAt(block, kIsPolyProcessOffset, 3), kOnes);
    EXPECT_EQ(process.GetIndex(), 0);
    EXPECT_EQ(process.GetVoiceOwner(), nullptr);
    EXPECT_TRUE(process.AllLanesFree());
    EXPECT_EQ(process.FirstFreeLane(), 0);
    EXPECT_EQ(process.FindVoice(5), -1);
    for (const CPolySoundProcess::Lane& lane : process.GetLanes())
        EXPECT_TRUE(SameLane(lane, {1, 0, 1, 100, 0, 0}));
}

TEST_F(PolySoundProcessTest, StartVoiceHoldsTheLaneAndWritesItsValues)
{
    // The first process only takes index 0, so that the one under test has index 1 and its channel
    // ids differ from its lane numbers.
    Add();
    CPolySoundProcess* process = Add();
    ASSERT_EQ(process->GetIndex(), 1);
    process->StartVoice(2, 77, 60, 100, 3);

    EXPECT_TRUE(SameLane(process->GetLanes()[2], {0, 1, 60, 100, 3, 77}));
    EXPECT_EQ(process->FindVoice(77), 2);
    EXPECT_EQ(process->FirstFreeLane(), 0);
    EXPECT_FALSE(process->AllLanesFree());
    CSoundDataBlock& block = process->GetData();
    for (int lane = 0; lane < 4; ++lane)
    {
        const bool used = lane == 2;
        EXPECT_EQ(WordAt(block, kChannelMaskOffset, lane), used ? kOnes : 0u) << lane;
        EXPECT_EQ(WordAt(block, kChannelGateOffset, lane), used ? kOnes : 0u) << lane;
        EXPECT_EQ(LaneFloatAt(block, kChannelTriggerOffset, lane), used ? 1.0f : 0.0f) << lane;
        EXPECT_EQ(WordAt(block, kSamplePosOffset, lane), 0u) << lane;
    }
    EXPECT_EQ(LaneFloatAt(block, kChannelGlobalIdOffset, 2), 1.0f);
    // The frequency is stored as a fraction of half the sample rate. Without an engine the divisor
    // is 22050, half of 44100.
    EXPECT_EQ(LaneFloatAt(block, kPitchFrequencyOffset, 2),
              GetPitchFrequencyTable()[60] / 22050.0f);
    EXPECT_EQ(LaneFloatAt(block, kPitchOffset, 2), 60.0f);
    EXPECT_EQ(LaneFloatAt(block, kVelocityOffset, 2), 100.0f / 127.0f);
    EXPECT_EQ(LaneFloatAt(block, kTagOffset, 2), 3.0f);
    // The channel id counts lanes across processes: index 1 times 4 lanes plus lane 2 gives 6.
    EXPECT_EQ(LaneFloatAt(block, kChannelIdOffset, 2), 6.0f);
    // Starting a voice leaves the envelopes to the collector's fresh initial values.
    EXPECT_EQ(LaneFloatAt(block, kStage, 2), 0.0f);
}

TEST_F(PolySoundProcessTest, FreeLanesAreTakenInOrder)
{
    CPolySoundProcess* process = Add();
    for (int voice = 1; voice <= 4; ++voice)
    {
        const int16_t lane = process->FirstFreeLane();
        EXPECT_EQ(lane, voice - 1);
        process->StartVoice(lane, voice, 60, 100, 0);
    }
    // With all four lanes taken there is no lane to offer, and the result is -1 instead of an
    // index. Callers must check it before using it as a lane.
    EXPECT_EQ(process->FirstFreeLane(), -1);
    EXPECT_EQ(process->FindVoice(3), 2);
    EXPECT_EQ(process->FindVoice(9), -1);
}

TEST_F(PolySoundProcessTest, AttackKeepsTheVoiceAndRestartsItsEnvelopes)
{
    // A default-built record sits next to the placed one, and Attack still has to restart the
    // envelope that has a row.
    EnvelopeRecord unplaced;
    list.GetEnvelopeRecords().push_back(&unplaced);
    CPolySoundProcess* process = Add();
    process->StartVoice(1, 9, 60, 100, 0);
    SetLaneFloatAt(process->GetData(), kStage, 1, 3.0f);
    process->Attack(1, 64, 50, 7);

    CSoundDataBlock& block = process->GetData();
    EXPECT_TRUE(SameLane(process->GetLanes()[1], {0, 1, 64, 50, 7, 9}));
    // StartVoice left the trigger at 1 and Attack adds one more. The lane also gets a new note
    // number, 2, while its voice id stays 9.
    EXPECT_EQ(LaneFloatAt(block, kChannelTriggerOffset, 1), 2.0f);
    EXPECT_EQ(LaneFloatAt(block, kChannelGlobalIdOffset, 1), 2.0f);
    EXPECT_EQ(LaneFloatAt(block, kStage, 1), 1.0f);
    EXPECT_EQ(LaneFloatAt(block, kStage, 0), 0.0f);
    EXPECT_EQ(LaneFloatAt(block, kPitchOffset, 1), 64.0f);
    EXPECT_EQ(LaneFloatAt(block, kTagOffset, 1), 7.0f);
}

TEST_F(PolySoundProcessTest, UpdateWithVelocityZeroOnlyAsksForAFastRelease)
{
    enum class State
    {
        Free,
        Held,
        Releasing
    };
    for (State state : {State::Free, State::Held, State::Releasing})
    {
        CPolySoundProcess* process = Add();
        if (state != State::Free)
            process->StartVoice(1, 21, 60, 100, 4);
        if (state == State::Releasing)
            process->Release(1);
        const std::vector<uint8_t> before = Bytes(process->GetData());
        const CPolySoundProcess::Lane lane = process->GetLanes()[1];

        // Velocity 0 takes a path of its own: pitch 70 and tag 5 are ignored, and the lane record
        // stays as it was, even for a free lane.
        process->Update(1, 70, 0, 5);

        EXPECT_TRUE(SameLane(process->GetLanes()[1], lane)) << int(state);
        std::vector<uint8_t> expected = before;
        // Lane 1's word in the fast-release row is the single expected difference. Comparing whole
        // blocks shows that no other byte moved.
        std::memset(expected.data() + kFastRelease + 4, 0xFF, 4);
        EXPECT_EQ(Bytes(process->GetData()), expected) << int(state);
    }
}

TEST_F(PolySoundProcessTest, UpdateRestartsOnlyAReleasingLane)
{
    struct Case
    {
        bool released;
        float trigger;
        float globalId;
        float stage;
    };
    // A held lane takes the new pitch, velocity and tag but plays on: trigger, note number and
    // stage 3.0 stay. A releasing lane is started again: Release moves its stage from 3.0 to 4.0,
    // then Update sets it to 1.0 and raises the trigger and note number to 2.
    const Case cases[] = {
        {false, 1.0f, 1.0f, 3.0f},
        {true, 2.0f, 2.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Both cases expect note numbers counted from 1, so the counter must not carry over from
        // the case before.
        SetNoteCounter(0.0f);
        CPolySoundProcess* process = Add();
        process->StartVoice(0, 5, 60, 100, 0);
        SetLaneFloatAt(process->GetData(), kStage, 0, 3.0f);
        if (c.released)
            process->Release(0);

        process->Update(0, 62, 90, 8);

        CSoundDataBlock& block = process->GetData();
        EXPECT_TRUE(SameLane(process->GetLanes()[0], {0, 1, 62, 90, 8, 5})) << c.released;
        EXPECT_EQ(WordAt(block, kChannelGateOffset, 0), kOnes) << c.released;
        EXPECT_EQ(WordAt(block, kChannelMaskOffset, 0), kOnes) << c.released;
        EXPECT_EQ(LaneFloatAt(block, kChannelTriggerOffset, 0), c.trigger) << c.released;
        EXPECT_EQ(LaneFloatAt(block, kChannelGlobalIdOffset, 0), c.globalId) << c.released;
        EXPECT_EQ(LaneFloatAt(block, kStage, 0), c.stage) << c.released;
        EXPECT_EQ(LaneFloatAt(block, kPitchOffset, 0), 62.0f) << c.released;
        EXPECT_EQ(LaneFloatAt(block, kVelocityOffset, 0), 90.0f / 127.0f) << c.released;
    }
}

TEST_F(PolySoundProcessTest, ReleaseClosesTheGateAndMovesStartedEnvelopesIntoRelease)
{
    struct Case
    {
        float before;
        float after;
    };
    // Release puts the stage at 4.0 unless it is exactly 1.0 or already above 4.2. A stage can
    // therefore also move back a little, as 4.1 does, while 4.25 is left to run on.
    const Case cases[] = {
        {1.0f, 1.0f}, // still at the start: the envelope's code moves it on
        {0.0f, 4.0f},   {3.0f, 4.0f},
        {4.1f, 4.0f},   {4.2f, 4.0f}, // the float nearest 4.2 lies below 4.2 in double precision
        {4.25f, 4.25f}, {5.0f, 5.0f},
    };
    for (const Case& c : cases)
    {
        CPolySoundProcess* process = Add();
        process->StartVoice(0, 11, 60, 100, 6);
        SetLaneFloatAt(process->GetData(), kStage, 0, c.before);
        process->Release(0);
        EXPECT_EQ(LaneFloatAt(process->GetData(), kStage, 0), c.after) << c.before;
        // Release clears noteOn, pitch and tag but keeps velocity and voice id. The lane is not
        // free yet: its gate is closed, its mask stays set, and FindVoice still finds the voice.
        EXPECT_TRUE(SameLane(process->GetLanes()[0], {0, 0, 0, 100, 0, 11})) << c.before;
        EXPECT_EQ(WordAt(process->GetData(), kChannelGateOffset, 0), 0u);
        EXPECT_EQ(WordAt(process->GetData(), kChannelMaskOffset, 0), kOnes);
        EXPECT_EQ(process->FindVoice(11), 0);
    }
}

TEST_F(PolySoundProcessTest, RaiseReleaseStagesTouchesOnlyReleasingLanes)
{
    CPolySoundProcess* process = Add();
    for (int16_t lane = 0; lane < 3; ++lane)
        process->StartVoice(lane, lane + 1, 60, 100, 0);
    CSoundDataBlock& block = process->GetData();
    SetLaneFloatAt(block, kStage, 0, 1.0f);
    SetLaneFloatAt(block, kStage, 1, 1.0f);
    SetLaneFloatAt(block, kStage, 2, 4.6f);
    SetLaneFloatAt(block, kStage, 3, 2.0f);
    // Release leaves lane 1 at stage 1.0, because that value is its exception. RaiseReleaseStages
    // is what later lifts it to 4.0.
    process->Release(1);
    process->Release(2);

    process->RaiseReleaseStages();

    EXPECT_EQ(LaneFloatAt(block, kStage, 0), 1.0f) << "held";
    EXPECT_EQ(LaneFloatAt(block, kStage, 1), 4.0f) << "releasing from the start value";
    EXPECT_EQ(LaneFloatAt(block, kStage, 2), 4.6f) << "releasing, above 4";
    EXPECT_EQ(LaneFloatAt(block, kStage, 3), 2.0f) << "free";
}

TEST_F(PolySoundProcessTest, ReleasingLanesEndOnceTheirHoldingEnvelopesHaveEnded)
{
    struct Case
    {
        bool hold;
        float stage;
        bool freed;
        float stageAfter;
    };
    // A holding envelope keeps its lane until the stage reaches 4.5, so 4.4 stays and 4.5 is
    // freed. An envelope that does not hold lets the lane go at once, whatever its stage. Stages
    // below 4 are raised first, which is why 1.0 ends as 4.0 even on a lane that is then freed.
    const Case cases[] = {
        {true, 1.0f, false, 4.0f}, {true, 4.4f, false, 4.4f}, {true, 4.5f, true, 4.5f},
        {true, 5.0f, true, 5.0f},  {false, 1.0f, true, 4.0f}, {false, 4.0f, true, 4.0f},
    };
    for (const Case& c : cases)
    {
        envelope.hold = c.hold;
        CPolySoundProcess* process = Add();
        process->StartVoice(1, 40, 60, 100, 0);
        process->StartVoice(0, 11, 60, 100, 0);
        process->Release(0);
        // Written after Release, so that FreeEndedLanes sees exactly this value and not one that
        // Release has already moved.
        SetLaneFloatAt(process->GetData(), kStage, 0, c.stage);
        // The recorder is shared by all cases and still holds the id from an earlier freed lane.
        voices.released.clear();

        process->FreeEndedLanes();

        CSoundDataBlock& block = process->GetData();
        EXPECT_EQ(LaneFloatAt(block, kStage, 0), c.stageAfter) << c.hold << " " << c.stage;
        EXPECT_EQ(process->GetLanes()[0].free, c.freed ? 1 : 0) << c.hold << " " << c.stage;
        EXPECT_EQ(voices.released, c.freed ? std::vector<int32_t>{11} : std::vector<int32_t>{});
        EXPECT_EQ(WordAt(block, kChannelMaskOffset, 0), c.freed ? 0u : kOnes);
        if (c.freed)
        {
            EXPECT_EQ(LaneFloatAt(block, kChannelTriggerOffset, 0), 0.0f);
            // A freed lane gets an all-ones pattern as its note number, which no counted number
            // matches, and its trigger count starts over at 0.
            EXPECT_EQ(WordAt(block, kChannelGlobalIdOffset, 0), kOnes);
        }
        // The held lane stays.
        EXPECT_EQ(process->GetLanes()[1].free, 0);
        EXPECT_EQ(WordAt(block, kChannelMaskOffset, 1), kOnes);
    }
}

TEST_F(PolySoundProcessTest, AHeldLaneIsFreedAtTheFirstCallAfterItsStageReachedTheEnd)
{
    // Release has moved 3.0 to 4.0, which is below the end at 4.5, so the first call leaves the
    // lane in use.
    CPolySoundProcess* process = AddReleasing(3.0f);
    process->FreeEndedLanes();
    EXPECT_EQ(process->GetLanes()[0].free, 0);
    SetLaneFloatAt(process->GetData(), kStage, 0, 4.5f);
    process->FreeEndedLanes();
    EXPECT_EQ(process->GetLanes()[0].free, 1);
    EXPECT_TRUE(process->AllLanesFree());
    EXPECT_EQ(voices.released, std::vector<int32_t>{11});
}

TEST_F(PolySoundProcessTest, WithoutEnvelopesReleasingVoicesEndAtOnce)
{
    list.GetEnvelopeRecords().clear();
    CPolySoundProcess* process = AddReleasing(1.0f);
    process->FreeEndedLanes();
    EXPECT_TRUE(process->AllLanesFree());
    EXPECT_EQ(voices.released, std::vector<int32_t>{11});

    // Neither a list nor envelope records are given here. Missing records have to act like an
    // empty set, so nothing holds the released lane.
    CPolySoundProcess bare(nullptr, list.GetTemplate(), nullptr);
    bare.StartVoice(3, 0, 60, 100, 0);
    bare.Release(3);
    bare.FreeEndedLanes();
    EXPECT_TRUE(bare.AllLanesFree());
}

TEST_F(PolySoundProcessTest, VoiceIdZeroIsNeverReported)
{
    CPolySoundProcess* process = Add();
    process->StartVoice(0, 0, 60, 100, 0);
    process->Release(0);
    envelope.hold = false;
    process->FreeEndedLanes();
    EXPECT_TRUE(process->AllLanesFree());
    // Destroying the process is the second place where ids are reported, and zero, which stands
    // for no voice, has to be left out there too.
    list.Clear();
    EXPECT_TRUE(voices.released.empty());
}

TEST_F(PolySoundProcessTest, DestroyingAProcessReportsTheVoiceIdOfEveryLane)
{
    envelope.hold = false;
    CPolySoundProcess* process = Add();
    process->StartVoice(0, 3, 60, 100, 0);
    process->StartVoice(1, 4, 60, 100, 0);
    process->Release(1);
    process->FreeEndedLanes();
    ASSERT_EQ(voices.released, std::vector<int32_t>{4});
    // Lane 1 is free again but keeps its id, which is reported again; lanes 2 and 3 never held
    // a voice.
    list.Clear();
    // The first 4 came from freeing lane 1. Destruction then goes through the lanes in order and
    // adds 3 and 4, so a voice owner must accept the same id twice.
    EXPECT_EQ(voices.released, (std::vector<int32_t>{4, 3, 4}));
}

TEST(PolySoundProcess, DestructionTakesTheAudioLockOnlyWhenTheListHasAnEngine)
{
    TestSchematic schematic;
    for (CSynth* engine : {static_cast<CSynth*>(nullptr), &schematic.synth})
    {
        // Declared outside the inner block, so the recorder is still there when the list's
        // destructor destroys the process and reports voice 8.
        RecordingVoices voices;
        {
            CPolyProcessList list(engine);
            ASSERT_TRUE(list.GetTemplate().Allocate(kBlockSize));
            list.AddProcess(&voices)->StartVoice(2, 8, 60, 100, 0);
        }
        EXPECT_EQ(voices.released, std::vector<int32_t>{8});
        EXPECT_EQ(voices.lockHeld, std::vector<bool>{engine != nullptr});
    }
}

TEST_F(PolySoundProcessTest, NoteCounterStartsAgainPast16500000)
{
    // The counter rises by one before it is used, giving 16500000 and then 16500001. Only a
    // counter already past 16500000 starts again, so the third voice gets 1. The limit lies below
    // 16777216, up to which a float holds each whole number exactly, so adding one still changes
    // the value.
    SetNoteCounter(16499999.0f);
    CPolySoundProcess* process = Add();
    for (int16_t lane = 0; lane < 3; ++lane)
        process->StartVoice(lane, lane + 1, 60, 100, 0);
    EXPECT_EQ(LaneFloatAt(process->GetData(), kChannelGlobalIdOffset, 0), 16500000.0f);
    EXPECT_EQ(LaneFloatAt(process->GetData(), kChannelGlobalIdOffset, 1), 16500001.0f);
    EXPECT_EQ(LaneFloatAt(process->GetData(), kChannelGlobalIdOffset, 2), 1.0f);
    EXPECT_EQ(GetNoteCounter(), 1.0f);
}

TEST(PolySoundProcess, PitchTableStepsBySemitonesFromA440)
{
    const float* table = GetPitchFrequencyTable();
    // Both calls return the same address, so the table is shared and not built anew for the
    // caller.
    EXPECT_EQ(table, GetPitchFrequencyTable());
    EXPECT_EQ(table[69], 440.0f);
    // Twelve semitones double the frequency, so note 81 is 880 Hz and note 57 is 220 Hz. The
    // computed entries may carry rounding errors and get a tolerance, unlike the reference note
    // 69.
    EXPECT_NEAR(table[81], 880.0f, 0.001f);
    EXPECT_NEAR(table[57], 220.0f, 0.001f);
    EXPECT_NEAR(table[127], 12543.85f, 0.01f);
    EXPECT_NEAR(table[0], 8.1758f, 0.0001f);
    for (int note = 1; note < 128; ++note)
        EXPECT_GT(table[note], table[note - 1]) << note;
}

TEST_F(PolySoundProcessTest, LanesOutsideTheFourChangeNothing)
{
    CPolySoundProcess* process = Add();
    process->StartVoice(0, 1, 60, 100, 0);
    const std::vector<uint8_t> before = Bytes(process->GetData());
    // The values next to the valid range 0 to 3 on both sides, and two far from it, including the
    // smallest int16_t.
    for (int16_t lane : {int16_t(-1), int16_t(4), int16_t(1000), int16_t(-32768)})
    {
        process->StartVoice(lane, 2, 61, 101, 1);
        process->Attack(lane, 62, 102, 2);
        process->Update(lane, 63, 103, 3);
        // Called again with velocity 0 because that path writes to the fast-release row and needs
        // its own lane check.
        process->Update(lane, 63, 0, 3);
        process->Release(lane);
        process->WriteLaneValues(lane);
    }
    EXPECT_EQ(Bytes(process->GetData()), before);
    EXPECT_TRUE(SameLane(process->GetLanes()[0], {0, 1, 60, 100, 0, 1}));
    for (int lane = 1; lane < 4; ++lane)
        EXPECT_TRUE(SameLane(process->GetLanes()[lane], {1, 0, 1, 100, 0, 0})) << lane;
}

TEST_F(PolySoundProcessTest, EnvelopeRowsOutsideTheBlockAreNotWritten)
{
    // A row that starts 8 bytes before the end: lanes 0 and 1 lie inside, 2 and 3 outside.
    constexpr int32_t kStraddling = kBlockSize - 8;
    struct Case
    {
        EnvelopeRecord record;
        uint32_t inside; // what lanes 0 and 1 of the straddling row hold at the end
    };
    const float releaseStage = 4.0f;
    uint32_t releaseBits;
    std::memcpy(&releaseBits, &releaseStage, sizeof(releaseBits));
    // The bounds are checked lane by lane, so the two lanes inside the block are still written. In
    // the first case the stage ends at 4.0, in the second the fast-release words are all ones. In
    // the last, adding a lane's 4 bytes to INT32_MAX - 2 would overflow 32 bits; nothing is
    // written, and although the record asks to hold, its lanes are freed.
    const Case cases[] = {
        {{kStraddling, -1, false}, releaseBits},
        {{-1, kStraddling, false}, kOnes},
        {{INT32_MAX - 2, INT32_MAX, true}, 0u},
    };
    for (const Case& c : cases)
    {
        list.GetEnvelopeRecords() = {&c.record};
        CPolySoundProcess* process = Add();
        for (int16_t lane = 0; lane < 4; ++lane)
        {
            process->StartVoice(lane, lane + 1, 60, 100, 0);
            process->Attack(lane, 60, 100, 0);
            // Velocity 0 makes Update write the fast-release row, which the second case places
            // across the end of the block.
            process->Update(lane, 60, 0, 0);
            process->Release(lane);
        }
        process->RaiseReleaseStages();
        process->FreeEndedLanes();

        CSoundDataBlock& block = process->GetData();
        EXPECT_EQ(WordAt(block, kStraddling, 0), c.inside) << c.record.stageOffset;
        EXPECT_EQ(WordAt(block, kStraddling, 1), c.inside) << c.record.stageOffset;
        EXPECT_TRUE(process->AllLanesFree()) << "an envelope outside the block holds no voice";
    }
}

TEST_F(PolySoundProcessTest, ABlockTooShortForTheHeaderOnlyKeepsTheLaneRecords)
{
    // With 64 bytes the block stays all zero while the lane records work as usual. The fixture's
    // envelope asks to hold, but its row lies beyond the block, so voice 5 ends at the first
    // FreeEndedLanes.
    ASSERT_TRUE(list.GetTemplate().Allocate(64));
    CPolySoundProcess* process = Add();
    process->StartVoice(1, 5, 60, 100, 0);
    process->Release(1);
    process->FreeEndedLanes();
    EXPECT_EQ(Bytes(process->GetData()), std::vector<uint8_t>(64, 0));
    EXPECT_EQ(voices.released, std::vector<int32_t>{5});
}

TEST(PolySoundProcess, LaneValuesFollowTheEnginesSamplePositionAndRate)
{
    TestSchematic schematic;
    auto* output = new CInstStreamVstOutput(schematic.root, {200, 10});
    schematic.root->m_content->AddComponent(output);
    output->SetSamplePosition(1234);
    schematic.synth.SetSampleRate(48000.0f, false);
    CPolyProcessList list(&schematic.synth);
    ASSERT_TRUE(list.GetTemplate().Allocate(kBlockSize));
    // There is no voice owner here, so ending the process with voice 5 still on a lane must not
    // need one.
    CPolySoundProcess* process = list.AddProcess(nullptr);

    // A pitch beyond the table's 128 notes reads its last entry.
    process->StartVoice(1, 5, 200, 127, -2);

    CSoundDataBlock& block = process->GetData();
    // The position is written to all four lanes, although only lane 1 was started.
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(WordAt(block, kSamplePosOffset, lane), 1234u) << lane;
    // Only the table lookup is limited to note 127; the pitch row keeps the given 200. The divisor
    // is half of the engine's 48000.
    EXPECT_EQ(LaneFloatAt(block, kPitchFrequencyOffset, 1),
              GetPitchFrequencyTable()[127] / 24000.0f);
    EXPECT_EQ(LaneFloatAt(block, kPitchOffset, 1), 200.0f);
    EXPECT_EQ(LaneFloatAt(block, kVelocityOffset, 1), 1.0f);
    EXPECT_EQ(LaneFloatAt(block, kTagOffset, 1), -2.0f);
    // This is the list's first process, so index 0 times 4 plus lane 1 gives 1.
    EXPECT_EQ(LaneFloatAt(block, kChannelIdOffset, 1), 1.0f);
}

/*
 * Checks which locks are held while a connector input answers an array request. Probe components
 * sit at the sources and record, from inside their handlers, whether another thread could take the
 * audio mutex or the value lock. With two links both must be held, with one link neither. The last
 * test runs two threads in step, one entering with the audio mutex held and one whose sources take
 * that mutex themselves, so a wrong lock order shows as a hang, which a timeout turns into a
 * failure.
 */
#include "GraphFixture.h"

#include "engine/AudioEngineLock.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace
{

// Reports, from inside its array handlers, whether the audio mutex and the value lock were
// held by the thread that asked.
class LockProbeInst : public RecordingInst
{
public:
    LockProbeInst(CInstCustom* parent, int type, CSynth& synth)
        : RecordingInst(parent, 0, 1, type), m_synth(synth)
    {
    }
    FloatArray* R2L_GetFloatArray(int32_t, int) override { return Probe(&floatArray); }
    IntArray* R2L_GetIntArray(int32_t, int) override { return Probe(&intArray); }
    StringArray* R2L_GetStringArray(int32_t, int) override { return Probe(&stringArray); }
    PointArray* R2L_GetPointArray(int32_t, int) override { return Probe(&pointArray); }
    FloatArray* R2L_BusGetFloatArray(const std::string&, int32_t, int) override
    {
        return Probe(&floatArray);
    }
    PointArray* R2L_BusGetPointArray(const std::string&, int32_t, int) override
    {
        return Probe(&pointArray);
    }

    // Both flags start false, so a handler that is not reached fails the EXPECT_TRUE checks.
    bool audioHeld = false;
    bool valueHeld = false;

private:
    // The attempt has to come from a second thread: a re-entrant mutex would let its owner in
    // again and look free. A failed attempt is read as held, which is unambiguous here because the
    // test makes its request from a single thread.
    template <typename Array> Array* Probe(Array* array)
    {
        audioHeld = !OtherThreadTakes(GetAudioEngineMutex());
        valueHeld = !OtherThreadTakes(m_synth.m_valueMutex);
        return array;
    }
    // The value lock belongs to the synth, so the probe needs the synth of the schematic it is
    // placed in.
    CSynth& m_synth;
};

struct LockCase
{
    const char* name;
    int type;
    // Run on the sink's first input. Its result is dropped, as what counts is the state that the
    // source handlers saw.
    std::function<void(CConnectorIn&)> request;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LockCase. Failure messages then show the case name instead of raw bytes.
void PrintTo(const LockCase& c, std::ostream* out)
{
    *out << c.name;
}

class CombinationLocks : public ::testing::TestWithParam<LockCase>
{
};

TEST_P(CombinationLocks, SeveralLinksCombineUnderTheAudioMutexAndTheValueLock)
{
    const LockCase& c = GetParam();
    TestSchematic schematic;
    RecordingInst* sink = schematic.Add(1, 0, c.type);
    std::vector<LockProbeInst*> sources;
    // Two links are the smallest number that makes the input combine arrays; with one it takes no
    // lock at all.
    for (int i = 0; i < 2; ++i)
    {
        auto* source = new LockProbeInst(schematic.root, c.type, schematic.synth);
        schematic.root->m_content->AddComponent(source);
        schematic.Link(source, 0, sink, 0);
        sources.push_back(source);
    }
    // The request runs the source handlers on this thread before it returns, so the flags can be
    // read straight afterwards.
    c.request(*sink->m_inputs[0]);
    for (LockProbeInst* source : sources)
    {
        EXPECT_TRUE(source->audioHeld);
        EXPECT_TRUE(source->valueHeld);
    }
    // Both are free again afterwards.
    EXPECT_TRUE(OtherThreadTakesSoon(GetAudioEngineMutex()));
    EXPECT_TRUE(OtherThreadTakesSoon(schematic.synth.m_valueMutex));
}

// The two bus cases link kCtBus ends and ask for the entry "x", which reaches the R2L_Bus handlers
// of the probe. The name generator makes each case name the test's suffix, so names must be unique
// and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Arrays, CombinationLocks,
    ::testing::Values(
        LockCase{"FloatArray", kCtFloatArray, [](CConnectorIn& in) { in.GetFloatArray(1); }},
        LockCase{"IntArray", kCtIntArray, [](CConnectorIn& in) { in.GetIntArray(1); }},
        LockCase{"StringArray", kCtStringArray, [](CConnectorIn& in) { in.GetStringArray(1); }},
        LockCase{"PointArray", kCtPointArray, [](CConnectorIn& in) { in.GetPointArray(1); }},
        LockCase{"BusFloatArray", kCtBus,
                 [](CConnectorIn& in) { in.R2L_BusGetFloatArray("x", 1); }},
        LockCase{"BusPointArray", kCtBus,
                 [](CConnectorIn& in) { in.R2L_BusGetPointArray("x", 1); }}),
    [](const auto& info) { return std::string(info.param.name); });

// With nothing to combine, the request goes straight to the one source, and its handler runs with
// neither lock.
TEST(CombinationLocks, OneLinkTakesNoLock)
{
    TestSchematic schematic;
    RecordingInst* sink = schematic.Add(1, 0, kCtFloatArray);
    auto* source = new LockProbeInst(schematic.root, kCtFloatArray, schematic.synth);
    schematic.root->m_content->AddComponent(source);
    schematic.Link(source, 0, sink, 0);
    sink->m_inputs[0]->GetFloatArray(1);
    EXPECT_FALSE(source->audioHeld);
    EXPECT_FALSE(source->valueHeld);
}

// An upstream array handler that needs the audio mutex, as one that reads audio data does.
class AudioReadingInst : public RecordingInst
{
public:
    using RecordingInst::RecordingInst;
    // The guard is taken while the caller may already hold the value lock. The audio thread
    // arrives here owning the audio mutex, so the test also relies on that mutex being re-entrant.
    FloatArray* R2L_GetFloatArray(int32_t, int) override
    {
        AudioEngineGuard audio;
        return &floatArray;
    }
};

// One thread asks for combined arrays while it holds the audio mutex, as the audio thread
// does; the other combines arrays, under the value lock, whose handlers take the audio mutex.
// Each round both threads start their request together while the first holds the audio mutex.
// Taking the audio mutex before the value lock keeps the two from waiting on each other.
TEST(CombinationLocks, AudioThreadAndAnotherThreadDoNotDeadlock)
{
    // Whether two threads collide depends on timing, so the meeting is repeated to give a wrong
    // lock order many chances to show.
    constexpr int kRounds = 500;
    TestSchematic schematic;
    RecordingInst* audioSink = schematic.Add(1, 0, kCtFloatArray);
    RecordingInst* guiSink = schematic.Add(1, 0, kCtFloatArray);
    for (int i = 0; i < 2; ++i)
    {
        auto* source = new AudioReadingInst(schematic.root, 0, 1, kCtFloatArray);
        // Both sources give 3 at index 2, so a combined array holds 3 + 3 = 6 there. Over 500
        // rounds each thread adds up to 3000, which a float holds exactly.
        source->floatArray = {1, 2, 3};
        schematic.root->m_content->AddComponent(source);
        // Each source feeds both sinks, so the two threads run the same handlers at the same time.
        schematic.Link(source, 0, audioSink, 0);
        schematic.Link(source, 0, guiSink, 0);
    }

    std::barrier round(2);
    // The async policy forces a real thread. A deferred task would not run until get(), and its
    // partner would wait at the barrier for ever.
    auto audio = std::async(std::launch::async,
                            [&]
                            {
                                float sum = 0;
                                for (int i = 0; i < kRounds; ++i)
                                {
                                    {
                                        // The mutex is taken before the barrier, so the other
                                        // thread starts its request while the mutex is already
                                        // owned here.
                                        AudioEngineGuard guard;
                                        round.arrive_and_wait();
                                        sum += audioSink->m_inputs[0]->GetFloatArray(i)->at(2);
                                    }
                                    // This second wait ends the round and must stay outside the
                                    // guard's scope. If the mutex were still held here, the other
                                    // thread could not finish its request and reach the barrier.
                                    round.arrive_and_wait();
                                }
                                return sum;
                            });
    auto gui = std::async(std::launch::async,
                          [&]
                          {
                              float sum = 0;
                              for (int i = 0; i < kRounds; ++i)
                              {
                                  round.arrive_and_wait();
                                  sum += guiSink->m_inputs[0]->GetFloatArray(i)->at(2);
                                  round.arrive_and_wait();
                              }
                              return sum;
                          });

    // A deadlock cannot be undone: report it and end the test program.
    for (auto* result : {&audio, &gui})
        if (result->wait_for(std::chrono::minutes(2)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the two threads deadlocked";
            // A normal return would destroy the futures, and the destructor of a future from
            // std::async waits for its thread, so a stuck thread would hang the program. _Exit
            // runs no destructors.
            std::_Exit(1);
        }
    EXPECT_EQ(audio.get(), 6.0f * kRounds);
    EXPECT_EQ(gui.get(), 6.0f * kRounds);
}

} // namespace

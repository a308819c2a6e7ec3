/*
 * Checks how a host's audio block is rendered in pieces, with its MIDI events delivered between
 * them. The renderer queues events by sample offset, cuts the block there and passes each piece to
 * the engine, which renders through the graph seam. The fakes here replace that seam and the audio
 * output and write to one shared log, so a test can compare the exact order of input, rendering,
 * MIDI and the final send. Further tests cover a busy mutex, skipped blocks caught up later,
 * pauses, timed events and recompiling. The engine must outlive the renderer and the piece
 * recorder.
 */
#include "FakeGraphSeam.h"

#include "engine/AudioEngineLock.h"
#include "engine/HostBlockRenderer.h"
#include "engine/MidiMessage.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/EngineListeners.h"
#include "platform/ProcessState.h"
#include "streams/AudioOutputProcessing.h"
#include "support/CapturedLog.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int32_t kChannels = 2;
constexpr int32_t kBlock = 512;

// The host audio output's processing: writes 1.0 into every sample it renders and logs each
// render.
class FakeAudioOutput : public IAudioOutputProcessing
{
public:
    explicit FakeAudioOutput(std::vector<std::string>& log) : m_log(log) {}
    CInst* GetInst() override { return nullptr; }
    // Set codeReady to false to play an output whose code is not built yet; the engine must then
    // not render it.
    bool IsCompiled() override { return codeReady; }
    void Rebuild() override { m_log.push_back("compile"); }
    void InitData(int32_t passId) override { m_log.push_back("reinit " + std::to_string(passId)); }
    void WriteFrame(int32_t, int32_t) override {}
    // Adds to the buffer instead of overwriting it, so a sample shows its history: 0.5 from the
    // fixture becomes 1.5 after one render, 1.0 if it was silenced before, and 2.5 if rendered
    // twice.
    void ProcessBlock(int32_t start, int32_t count, int32_t channels) override
    {
        m_log.push_back("render " + std::to_string(start) + "+" + std::to_string(count));
        for (int32_t channel = 0; channel < channels; ++channel)
            for (int32_t i = start; i < start + count; ++i)
                buffers[channel][i] += 1.0f;
        position += count;
    }
    // Counts only the samples that went through ProcessBlock; samples the engine passes over
    // without rendering do not appear here.
    int32_t GetSamplePosition() override { return position; }

    bool codeReady = true;
    // Not owned, and null until the seam sets it, which must happen before ProcessBlock. It points
    // to the caller's array, so it is only good during the host call that set it.
    float** buffers = nullptr;
    int32_t position = 0;

private:
    std::vector<std::string>& m_log;
};

class RenderSeam : public FakeGraphSeam
{
public:
    // The log belongs to the base class, so it already exists when output takes its reference.
    RenderSeam() : output(log) {}
    IAudioOutputProcessing* GetOutputProcessing(CInstStreamVstOutput*) override { return &output; }
    int32_t GetChannelCount(CInstStreamVstOutput*) override { return kChannels; }
    // Keeps the pointer and the replace flag without copying or clearing samples, so silence found
    // in a buffer was written by the engine.
    void SetHostOutputBuffers(CInstStreamVstOutput*, float** outputs, bool replace) override
    {
        output.buffers = outputs;
        lastReplace = replace;
    }
    void RelinkOutput(CInstStreamVstOutput*, int32_t passId) override
    {
        log.push_back("relink " + std::to_string(passId));
    }
    void CopyHostInput(CInstStreamVstInput*, float**, int32_t offset, int32_t count) override
    {
        log.push_back("input " + std::to_string(offset) + "+" + std::to_string(count));
    }
    void DeliverHostMidi(CInstMidiVstInput*, const CMidiMessage& message) override
    {
        // The suffix shows that the process-wide host event flag was set during the delivery
        // itself; a test can check afterwards that it was cleared again.
        log.push_back("midi " + message.ToHexString() +
                      (platform::GetProcessState().hostEvent.load() ? " host" : ""));
    }
    void RebuildPolyProcesses(CInstVoicesToPoly*, int32_t passId) override
    {
        log.push_back("rebuild poly " + std::to_string(passId));
    }

    FakeAudioOutput output;
    bool lastReplace = false;
};

// Logs the length of every piece of a host block.
class PieceRecorder : public IBufferedInput
{
public:
    PieceRecorder(CSynth* engine, std::vector<std::string>& log)
        : IBufferedInput(engine), m_log(log)
    {
        // Registers with the engine and unregisters in the destructor, so the recorder must be
        // destroyed before the engine.
        Register();
    }
    ~PieceRecorder() override { Unregister(); }
    void OnBufferedInput(int32_t count) override
    {
        m_log.push_back("piece " + std::to_string(count));
    }

private:
    std::vector<std::string>& m_log;
};

class BlockRendering : public ::testing::Test
{
protected:
    // The records passed as host output and MIDI input are not of the types they are cast to. This
    // works because the seam's overrides ignore these pointers. The log is cleared at the end so
    // that tests start without entries from the setup.
    BlockRendering()
    {
        m_engine = std::make_unique<CSynth>(m_clock, std::make_unique<platform::ManualTimer>());
        m_engine->SetVstAudioOutput(reinterpret_cast<CInstStreamVstOutput*>(&m_outputRecord));
        m_engine->m_vstMidiInput = reinterpret_cast<CInstMidiVstInput*>(&m_midiRecord);
        m_renderer = std::make_unique<CHostBlockRenderer>(*m_engine);
        // This callback logs when the renderer asks for queued MIDI to be sent, which tests expect
        // as the last entry of a block.
        m_renderer->SetSendQueuedMidi([this]() { m_seam.log.push_back("send queued"); });
        for (auto& channel : m_buffers)
            channel.assign(kBlock, 0.5f);
        m_seam.log.clear();
    }
    ~BlockRendering() override
    {
        // The order matters: the recorder unregisters from the engine and the renderer was built
        // on a reference to it, so both go before the engine. Then the process-wide state is reset
        // for the next test.
        m_recorder.reset();
        m_renderer.reset();
        m_engine.reset();
        platform::ResetProcessState();
    }

    // The pointer arrays live only for this call. Buffers keep their content between calls, so a
    // second render adds to what the first one left.
    void RenderBlock(int32_t count = kBlock, bool replace = true)
    {
        float* outputs[kChannels] = {m_buffers[0].data(), m_buffers[1].data()};
        float* inputs[kChannels] = {nullptr, nullptr};
        m_renderer->ProcessBlock(inputs, outputs, count, replace);
    }
    // Optional, so that tests not interested in piece lengths have shorter logs to compare.
    void RecordPieces()
    {
        m_recorder = std::make_unique<PieceRecorder>(m_engine.get(), m_seam.log);
    }
    std::vector<std::string>& Log() { return m_seam.log; }

    // Declared before the engine and the recorder, which log through it, so that it is destroyed
    // after them.
    RenderSeam m_seam;
    platform::ManualClock m_clock{1000};
    FakeComponent m_outputRecord{"host out"};
    FakeComponent m_midiRecord{"host midi in"};
    std::unique_ptr<CSynth> m_engine;
    std::unique_ptr<CHostBlockRenderer> m_renderer;
    std::unique_ptr<PieceRecorder> m_recorder;
    std::vector<float> m_buffers[kChannels];
};

TEST_F(BlockRendering, BlockIsSplitAtTheOffsetsOfHostMidi)
{
    RecordPieces();
    m_renderer->AddHostMidi(50, 0x90, 60, 100);
    m_renderer->AddHostMidi(100, 0x90, 61, 100);
    m_renderer->AddHostMidi(100, 0x80, 60, 0);
    RenderBlock();
    // Offsets 50, 100 and 100 cut 512 samples into 50, 50, 0 and 412. The second event at 100
    // makes an empty piece, which listeners are told about but which renders nothing.
    EXPECT_EQ(Log(), (std::vector<std::string>{"piece 50", "render 0+50", "midi 903C64 host",
                                               "piece 50", "render 50+50", "midi 903D64 host",
                                               "piece 0", "midi 803C00 host", "piece 412",
                                               "render 100+412", "send queued"}));
    EXPECT_TRUE(m_renderer->GetPendingMidi().empty());
    EXPECT_FALSE(platform::GetProcessState().hostEvent.load());
    // 0.5 + 1.0: the last sample was rendered once, and the buffer was not cleared before.
    EXPECT_EQ(m_buffers[1][511], 1.5f);
}

// While another thread holds the audio mutex the audio thread does not wait: the piece is
// silence in the replacing call, left alone in the accumulating one, and counted.
TEST_F(BlockRendering, PieceDueWhileTheAudioMutexIsBusyIsSilenceAndCounted)
{
    m_engine->m_hostOutputCount.store(kChannels);
    {
        // The lock must be held by another thread, since the mutex lets its own holder take it
        // again at once and would not be busy for this one.
        OtherThreadLock busy(GetAudioEngineMutex());
        RenderBlock(kBlock, false);
        EXPECT_EQ(m_buffers[0][0], 0.5f);
        RenderBlock();
    }
    EXPECT_EQ(m_engine->GetBusyBlockCount(), 2u);
    for (const auto& channel : m_buffers)
        for (float sample : channel)
            ASSERT_EQ(sample, 0.0f);
    // Queued MIDI is still sent for both blocks, although nothing was rendered.
    EXPECT_EQ(Log(), (std::vector<std::string>{"send queued", "send queued"}));
    // Free again, the next block renders.
    RenderBlock();
    // The silence left 0.0 in the buffer, so one render gives 1.0 and not 1.5.
    EXPECT_EQ(m_buffers[1][511], 1.0f);
    EXPECT_EQ(m_engine->GetBusyBlockCount(), 2u);
}

TEST_F(BlockRendering, EventAtOffsetZeroOrBelowReachesTheEngineAtOnce)
{
    m_renderer->AddHostMidi(0, 0x90, 60, 100);
    m_renderer->AddHostMidi(-3, 0xB0, 7, 1);
    // No block has been rendered yet: the calls to AddHostMidi themselves delivered both events,
    // so nothing is left pending.
    EXPECT_EQ(Log(), (std::vector<std::string>{"midi 903C64 host", "midi B00701 host"}));
    EXPECT_TRUE(m_renderer->GetPendingMidi().empty());
}

// A block the engine could not render (its mutex was busy) loses no event and no time: it is
// caught up before the next block, from the inputs kept for it into a scratch buffer, its
// events at their offsets; events of the next block that came meanwhile count from the skipped
// block's start and wait for their own block.
TEST_F(BlockRendering, SkippedBlockIsCaughtUpWithItsEventsAtTheirOffsets)
{
    m_renderer->PrepareCatchUp(0, kChannels);
    m_renderer->AddHostMidi(100, 0x90, 60, 100);
    m_renderer->AddHostMidi(50, 0x90, 61, 100);
    m_renderer->AddHostMidi(600, 0x80, 60, 0);
    // Offset -3 would normally go to the engine at once; the last argument, false, keeps it queued
    // instead, and it is stored at offset 0.
    m_renderer->AddHostMidi(-3, 0xB0, 7, 1, false);
    EXPECT_TRUE(Log().empty());
    m_renderer->SkipBlock(nullptr, kBlock);
    // With room prepared, the whole skipped block is kept as 512 samples to catch up.
    EXPECT_EQ(m_renderer->GetCatchUpSamples(), kBlock);
    // The next block's events: not at once, though the engine is free.
    m_renderer->AddHostMidi(0, 0x80, 61, 0);
    m_renderer->AddHostMidi(20, 0x90, 62, 100);
    EXPECT_TRUE(Log().empty());
    std::vector<int32_t> offsets;
    for (const PendingHostMidi& event : m_renderer->GetPendingMidi())
        offsets.push_back(event.offset);
    // Events added after the skip are moved by the 512 skipped samples: 0 becomes 512 and 20
    // becomes 532. The one added before the skip at 600 already counts from that block's start and
    // stays as it is.
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 50, 100, 512, 532, 600}));
    RecordPieces();
    m_renderer->CatchUp();
    EXPECT_EQ(m_renderer->GetCatchUpSamples(), 0);
    // The pieces 0, 50, 50 and 412 add up to the skipped 512 samples. No "send queued" appears,
    // since that belongs to a host block.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"piece 0", "midi B00701 host", "piece 50", "render 0+50",
                                        "midi 903D64 host", "piece 50", "render 50+50",
                                        "midi 903C64 host", "piece 412", "render 100+412"}));
    // Into the scratch buffer: the host's buffers are untouched.
    EXPECT_EQ(m_buffers[0][0], 0.5f);
    EXPECT_EQ(m_seam.output.position, kBlock);
    Log().clear();
    RenderBlock();
    // The catch-up took 512 off the remaining offsets, so 512, 532 and 600 are now 0, 20 and 88,
    // and the block splits into 0, 20, 68 and 424.
    EXPECT_EQ(Log(), (std::vector<std::string>{"piece 0", "midi 803D00 host", "piece 20",
                                               "render 0+20", "midi 903E64 host", "piece 68",
                                               "render 20+68", "midi 803C00 host", "piece 424",
                                               "render 88+424", "send queued"}));
    EXPECT_EQ(m_buffers[1][511], 1.5f);
}

// Blocks skipped for longer than a catch-up renders at most: the engine's clock passes over
// the rest without rendering, and its events come at once, so the next block is where the
// host is.
TEST_F(BlockRendering, SkipLongerThanACatchUpPassesTheRestWithoutRendering)
{
    // At 1000 samples per second a sample lasts one millisecond, which keeps the sums below
    // simple.
    m_engine->SetSampleRate(1000.0f, false);
    Log().clear();
    const auto most = int32_t(CHostBlockRenderer::kMostCatchUpSeconds * 1000.0);
    m_renderer->PrepareCatchUp(0, kChannels);
    m_renderer->AddHostMidi(10, 0x90, 60, 100);
    m_renderer->AddHostMidi(most + 5, 0x90, 61, 100);
    // The first skip uses up the full length a catch-up may render, so the 100 samples of the
    // second are the part to pass over. The event at most + 5 falls in that part.
    m_renderer->SkipBlock(nullptr, most);
    m_renderer->SkipBlock(nullptr, 100);
    m_renderer->AddHostMidi(7, 0x80, 60, 0);
    const double timeBefore = m_engine->m_scheduler->GetTime();
    m_renderer->CatchUp();
    EXPECT_EQ(Log(), (std::vector<std::string>{"render 0+10", "midi 903C64 host",
                                               "render 10+" + std::to_string(most - 10),
                                               "midi 903D64 host"}));
    // The clock moves on by rendered and passed samples together, otherwise the engine would lag
    // 100 samples behind the host.
    EXPECT_NEAR(m_engine->m_scheduler->GetTime() - timeBefore, (most + 100) / 1000.0, 1e-9);
    // Rendered samples, then the samples passed over.
    EXPECT_EQ(m_seam.output.position, most);
    // The qualified call bypasses the fake's override and asks the base class, whose position
    // includes the 100 samples passed over.
    EXPECT_EQ(m_seam.output.IAudioOutputProcessing::GetSamplePosition(), most + 100);
    ASSERT_EQ(m_renderer->GetPendingMidi().size(), 1u);
    // Queued after both skips, the event was waiting at most + 100 + 7; the catch-up brings it
    // back to 7 in the coming block.
    EXPECT_EQ(m_renderer->GetPendingMidi()[0].offset, 7);
}

// Without room for a catch-up a skipped block's events come at the start of the next block.
TEST_F(BlockRendering, WithoutRoomEventsOfASkippedBlockComeAtTheStartOfTheNext)
{
    m_renderer->AddHostMidi(100, 0x90, 60, 100);
    m_renderer->AddHostMidi(600, 0x80, 60, 0);
    m_renderer->SkipBlock(nullptr, kBlock);
    EXPECT_EQ(m_renderer->GetCatchUpSamples(), 0);
    std::vector<int32_t> offsets;
    for (const PendingHostMidi& event : m_renderer->GetPendingMidi())
        offsets.push_back(event.offset);
    // The event at 100 belonged to the lost block and is held at 0, while 600 - 512 = 88 keeps its
    // true place in the next block.
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 88}));
}

// The catch-up's room is checked over all its channels together: past the bound none is made
// (a plug-in of thousands of pins asked for a gigabyte), a log line says so, and a skipped
// block's events come at the start of the next, as without room.
TEST_F(BlockRendering, CatchUpRoomPastItsBoundOverAllChannelsIsRefused)
{
    // The number of channels that just fit when each one needs kCatchUpRoom samples.
    const auto most =
        int32_t(CHostBlockRenderer::kMostCatchUpSamples / CHostBlockRenderer::kCatchUpRoom);
    struct Case
    {
        int32_t inputs;
        int32_t outputs;
        bool room;
    };
    // The first case adds up to exactly most and fits. The others go one channel over: by outputs,
    // by inputs, and, for an even most, by two halves that would each fit alone.
    for (const Case& c : {Case{most - kChannels, kChannels, true}, Case{most, 1, false},
                          Case{1, most, false}, Case{most / 2 + 1, most / 2, false}})
    {
        // A new capture for each case, so the count of log lines starts at zero.
        CapturedLog log;
        m_renderer->PrepareCatchUp(c.inputs, c.outputs);
        m_renderer->AddHostMidi(100, 0x90, 60, 100);
        m_renderer->SkipBlock(nullptr, kBlock);
        EXPECT_EQ(m_renderer->GetCatchUpSamples(), c.room ? kBlock : 0) << c.inputs;
        EXPECT_EQ(log.Count("Host catch-up"), c.room ? 0u : 1u) << c.inputs;
        ASSERT_EQ(m_renderer->GetPendingMidi().size(), 1u);
        EXPECT_EQ(m_renderer->GetPendingMidi()[0].offset, c.room ? 100 : 0) << c.inputs;
        // Drops the skipped samples and the event for the next case.
        m_renderer->PrepareCatchUp(0, 0);
        // The event waits at 100 or 0, both within this block, so it is delivered here and the
        // next case again finds just its own event pending.
        RenderBlock();
        Log().clear();
    }
}

TEST_F(BlockRendering, DataBytesAreMaskedToSevenBits)
{
    m_renderer->AddHostMidi(0, 0x90, 0xBC, 0xFF);
    // 0xBC & 0x7F is 0x3C and 0xFF & 0x7F is 0x7F; the status byte keeps its top bit.
    EXPECT_EQ(Log(), std::vector<std::string>{"midi 903C7F host"});
}

TEST_F(BlockRendering, EveryEventBeyondTheBlockMovesToTheNextBlock)
{
    m_renderer->AddHostMidi(700, 0x90, 2, 1);
    m_renderer->AddHostMidi(600, 0x90, 1, 1);
    RenderBlock();
    EXPECT_EQ(Log(), (std::vector<std::string>{"render 0+512", "send queued"}));
    ASSERT_EQ(m_renderer->GetPendingMidi().size(), 2u);
    // The queue is sorted by offset, not by arrival, and the rendered 512 samples are taken off:
    // 600 becomes 88 and 700 becomes 188.
    EXPECT_EQ(m_renderer->GetPendingMidi()[0].offset, 88);
    EXPECT_EQ(m_renderer->GetPendingMidi()[1].offset, 188);
    // An event of the next block lands between them.
    m_renderer->AddHostMidi(100, 0x90, 3, 1);
    Log().clear();
    RenderBlock();
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "render 0+88", "midi 900101 host", "render 88+12", "midi 900301 host",
                         "render 100+88", "midi 900201 host", "render 188+324", "send queued"}));
}

TEST_F(BlockRendering, EventAtTheBlockEndIsDeliveredAtTheStartOfTheNext)
{
    // A block of 512 samples covers offsets 0 to 511, so 512 is the first sample of the next block
    // and becomes offset 0 there.
    m_renderer->AddHostMidi(kBlock, 0x90, 1, 1);
    RenderBlock();
    Log().clear();
    RenderBlock();
    EXPECT_EQ(Log(), (std::vector<std::string>{"midi 900101 host", "render 0+512", "send queued"}));
}

TEST_F(BlockRendering, EventsOfOneOffsetKeepTheHostsOrder)
{
    m_renderer->AddHostMidi(20, 0x90, 1, 1);
    m_renderer->AddHostMidi(10, 0x90, 2, 1);
    m_renderer->AddHostMidi(20, 0x90, 3, 1);
    m_renderer->AddHostMidi(10, 0x90, 4, 1);
    RenderBlock(30);
    // Sorting by offset must be stable: events 2 and 4 at offset 10 and events 1 and 3 at offset
    // 20 come out in the order they were added.
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "render 0+10", "midi 900201 host", "midi 900401 host", "render 10+10",
                         "midi 900101 host", "midi 900301 host", "render 20+10", "send queued"}));
}

TEST_F(BlockRendering, BlockOfNoSamplesRendersNothingButSendsQueuedMidi)
{
    RecordPieces();
    m_renderer->AddHostMidi(10, 0x90, 1, 1);
    RenderBlock(0);
    // Even the recorder sees no piece, and the event at 10 stays queued because no sample has
    // passed.
    EXPECT_EQ(Log(), std::vector<std::string>{"send queued"});
    EXPECT_EQ(m_renderer->GetPendingMidi().size(), 1u);
}

TEST_F(BlockRendering, PausedAudioFillsTheOutputsWithSilence)
{
    RecordPieces();
    m_engine->m_audioPause = 1;
    float* outputs[kChannels] = {m_buffers[0].data(), m_buffers[1].data()};
    // Calls the engine directly with start 100 and count 50, so only samples 100 to 149 may become
    // silent; the neighbours at 99 and 150 guard both edges.
    m_engine->ProcessHostBlock(nullptr, outputs, 100, 50, true);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(m_buffers[0][99], 0.5f);
    EXPECT_EQ(m_buffers[0][100], 0.0f);
    EXPECT_EQ(m_buffers[1][149], 0.0f);
    EXPECT_EQ(m_buffers[1][150], 0.5f);
    m_engine->m_audioPause = 0;
}

TEST_F(BlockRendering, OutputWithoutReadyCodeGivesSilence)
{
    m_seam.output.codeReady = false;
    RenderBlock();
    EXPECT_EQ(Log(), std::vector<std::string>{"send queued"});
    EXPECT_EQ(m_buffers[0][0], 0.0f);
    EXPECT_EQ(m_buffers[1][511], 0.0f);
}

TEST_F(BlockRendering, WithoutHostOutputTheBuffersStayAsTheHostPassedThem)
{
    m_engine->ClearVstAudioOutput(reinterpret_cast<CInstStreamVstOutput*>(&m_outputRecord));
    // The pause would normally write silence. Without a host output the engine does not touch the
    // buffers at all, so the missing output takes precedence over the pause.
    m_engine->m_audioPause = 1;
    RenderBlock();
    EXPECT_EQ(m_buffers[0][0], 0.5f);
    EXPECT_EQ(m_buffers[1][511], 0.5f);
    m_engine->m_audioPause = 0;
}

TEST_F(BlockRendering, PieceCopiesTheHostInputAndTellsTheSchedulerAudioRuns)
{
    // Any address will do for the input, because the seam's CopyHostInput ignores it and logs only
    // the range.
    m_engine->SetVstAudioInput(reinterpret_cast<CInstStreamVstInput*>(&m_midiRecord));
    EXPECT_FALSE(m_engine->m_scheduler->IsPlaying());
    float* outputs[kChannels] = {m_buffers[0].data(), m_buffers[1].data()};
    m_engine->ProcessHostBlock(nullptr, outputs, 64, 32, false);
    EXPECT_EQ(Log(), (std::vector<std::string>{"input 64+32", "render 64+32"}));
    EXPECT_TRUE(m_engine->m_scheduler->IsPlaying());
    EXPECT_FALSE(m_seam.lastReplace);
    // Time moves by the 32 samples rendered, not by the start offset of 64, at the engine's
    // initial 44100 samples per second.
    EXPECT_DOUBLE_EQ(m_engine->GetTime(), 32.0 / 44100.0);
}

// An audio-time event that logs when it runs.
class LoggingEvent : public CTimedEventBase
{
public:
    LoggingEvent(std::vector<std::string>& log, double time)
        : CTimedEventBase(nullptr, time), m_log(log)
    {
    }
    void Execute() override { m_log.push_back("event"); }

private:
    std::vector<std::string>& m_log;
};

TEST_F(BlockRendering, TimedEventsRunAtTheirSampleInsideAPiece)
{
    // The time lies between samples 3 and 4. While an event is due, the piece is rendered one
    // sample at a time; after sample 3 the clock stands at 4 / 44100, past 3.5 / 44100, so the
    // event runs and the other four samples are rendered together.
    m_engine->ScheduleEvent(new LoggingEvent(Log(), 3.5 / 44100.0));
    RenderBlock(8);
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"render 0+1", "render 1+1", "render 2+1", "render 3+1",
                                        "event", "render 4+4", "send queued"}));
}

TEST_F(BlockRendering, AllSoundOffWakesTheSoundOnce)
{
    m_engine->m_passId = 7;
    m_renderer->AddHostMidi(0, 0xB0, 120, 0);
    m_renderer->AddHostMidi(0, 0xB3, 120, 0);
    // The first controller 120 raises the pass from 7 to 8 and starts the output anew before the
    // message is delivered. The second, on another channel, finds the wake flag set and is only
    // delivered.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"reinit 8", "midi B07800 host", "midi B37800 host"}));
    m_engine->ResetMidiWakeFlag();
    Log().clear();
    m_renderer->AddHostMidi(0, 0xB0, 121, 0);
    m_renderer->AddHostMidi(0, 0xB1, 120, 0);
    // With the flag reset, controller 121 still wakes nothing; the next 120 does, with pass 9.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"midi B07900 host", "reinit 9", "midi B17800 host"}));
}

TEST_F(BlockRendering, RecompileBuildsTheActiveOutputUnlessSuspended)
{
    // The value 16 is not a real object. The seam's override logs only the pass and does not
    // follow the pointer.
    m_engine->AddVoicesToPoly(reinterpret_cast<CInstVoicesToPoly*>(16));
    m_engine->m_passId = 3;
    m_engine->m_compileSuspended = true;
    m_engine->RecompileStreams();
    m_engine->RelinkAudioOutput(3);
    // While compiling is suspended, both the recompile and the relink leave the output alone.
    EXPECT_TRUE(Log().empty());
    m_engine->m_compileSuspended = false;
    m_engine->RecompileStreams();
    // Voices are freed before the poly processes are rebuilt, and the output compiles last. The
    // rebuild still sees pass 3; the pass stands at 4 once the recompile is over.
    EXPECT_EQ(Log(), (std::vector<std::string>{"free voices", "rebuild poly 3", "compile"}));
    EXPECT_EQ(m_engine->m_passId, 4);
    EXPECT_TRUE(m_engine->m_streamsBuilt);
    Log().clear();
    m_engine->RelinkAudioOutput(9);
    EXPECT_EQ(Log(), std::vector<std::string>{"relink 9"});
}

TEST_F(BlockRendering, ActiveOutputAnswersPositionAndNothingWithoutIt)
{
    RenderBlock(16);
    EXPECT_EQ(m_engine->GetOutputSamplePosition(), 16);
    EXPECT_EQ(m_engine->GetActiveAudioOutput(), &m_seam.output);
    m_engine->ClearVstAudioOutput(reinterpret_cast<CInstStreamVstOutput*>(&m_outputRecord));
    EXPECT_EQ(m_engine->GetActiveAudioOutput(), nullptr);
    EXPECT_EQ(m_engine->GetOutputSamplePosition(), 0);
    // Without an active output the queries answer null or 0, and a recompile finds nothing to
    // build and logs nothing.
    EXPECT_EQ(m_engine->GetMainSoundProcess(), nullptr);
    Log().clear();
    m_engine->RecompileStreams();
    EXPECT_TRUE(Log().empty());
}

} // namespace

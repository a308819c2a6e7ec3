// The engine's own device blocks, through the device hosts on their fakes (null ASIO drivers, a
// simulated PCM system on a manual clock) in run mode 1: around each block the sequencer plays
// and records its tracks and its song moves on, the buffered inputs fill and the load meter
// measures; a rate change restarts or keeps the running device; the running device's output
// is relinked; a thread waiting for the audio mutex takes it between two blocks.

#include "DeviceHostFixture.h"
#include "DeviceTestComponents.h"
#include "graph/GraphFixture.h"

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "graph/EngineListeners.h"
#include "media/sequencer/InstSeqStream.h"
#include "media/sequencer/SeqClip.h"
#include "media/sequencer/SeqTrack.h"
#include "media/sequencer/Sequencer.h"
#include "media/sequencer/SharedWave.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/LockWaiters.h"
#include "streams/devices/InstStreamAsio.h"
#include "streams/devices/InstStreamDirectSound.h"
#include "support/WaitFor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{

// Frames of a block: the null driver's preferred size and the DirectSound block alike.
constexpr int32_t kBlockFrames = 256;
static_assert(kBlockFrames == kDirectSoundBlockFrames);

// Counts what the engine asks of its buffered inputs before each block.
class CountingBufferedInput : public IBufferedInput
{
public:
    explicit CountingBufferedInput(CSynth* engine) : IBufferedInput(engine) { Register(); }
    ~CountingBufferedInput() override { Unregister(); }
    void OnBufferedInput(int32_t sampleCount) override
    {
        ++fills;
        frames += sampleCount;
    }
    int32_t fills = 0;
    int64_t frames = 0;
};

enum class Device
{
    kAsio,
    kDirectSound,
};

// An engine whose scheduler runs no idle pass of its own (a manual timer), and a GUI thread
// that runs only when pumped, so that no other thread holds the audio mutex or the song's lock
// when a block comes: a block waits for neither, and would play silence.
class DeviceRender : public DeviceHostFixture
{
protected:
    ~DeviceRender()
    {
        Engine().StopAsio(false);
        Engine().StopDirectSound(true);
    }
    CSynth& Engine() { return schematic.synth; }
    CSequencer& Sequencer() { return *Engine().m_sequencer; }
    template <typename T> T* Add(T* component)
    {
        schematic.root->m_content->AddComponent(component);
        return component;
    }

    // The device's output component, its first device selected: the device runs.
    CInst* StartOutput(Device device)
    {
        m_device = device;
        if (device == Device::kAsio)
        {
            auto* output = Add(new CInstStreamAsioOut(schematic.root, {40, 2}));
            output->ToggleOption(0);
            return output;
        }
        auto* output = Add(new CInstStreamDirectSoundOut(CInstStreamDirectSoundOut::kTypeId,
                                                         schematic.root, {40, 2}));
        output->ToggleOption(0);
        return output;
    }

    // Renders at least one block more, false when none came; the played frames of the
    // output's first channel are kept (the DirectSound stream's are read at the end, from
    // what it wrote).
    [[nodiscard]] bool RunBlock()
    {
        const int32_t before = fills.fills;
        if (m_device == Device::kAsio)
        {
            driver->RunBufferSwitch(m_half);
            const auto* left = static_cast<const float*>(driver->Buffer(false, 0, m_half));
            m_played.insert(m_played.end(), left, left + driver->bufferSize);
            m_half ^= 1;
            return fills.fills > before;
        }
        // A block lasts less than 6 ms.
        for (int32_t waited = 0; waited < 100 && fills.fills == before; ++waited)
        {
            clock.Advance(1);
            Timer().Tick();
        }
        return fills.fills > before;
    }

    // The first channel of every block played since the device started.
    std::vector<float> Played()
    {
        if (m_device == Device::kAsio)
            return m_played;
        const std::vector<int16_t>& written = pcm.FindStream("speakers", false)->GetWritten();
        // What the stream wrote before its first block was silence of its own.
        const size_t first = written.size() - size_t(fills.frames) * 2;
        std::vector<float> played;
        for (size_t i = first; i < written.size(); i += 2)
            played.push_back(float(written[i]) / 32767.0f);
        return played;
    }
    // The number of frames played so far, and the first channel of those played from a count
    // on (for DirectSound: of all it wrote, silence of its own included).
    size_t PlayedCount()
    {
        if (m_device == Device::kAsio)
            return m_played.size();
        return pcm.FindStream("speakers", false)->GetWritten().size() / 2;
    }
    std::vector<float> PlayedFrom(size_t first)
    {
        if (m_device == Device::kAsio)
            return {m_played.begin() + long(first), m_played.end()};
        const std::vector<int16_t>& written = pcm.FindStream("speakers", false)->GetWritten();
        std::vector<float> played;
        for (size_t i = 2 * first; i < written.size(); i += 2)
            played.push_back(float(written[i]) / 32767.0f);
        return played;
    }
    // The most a played sample may differ from what was rendered.
    float Tolerance() const { return m_device == Device::kAsio ? 0.0f : 1.0f / 32767.0f; }

    // A clip of four lanes at the position in samples, whose first lane plays the value of
    // the frame.
    void AddClip(CInstSeqStream* track, int64_t position, uint32_t frames,
                 float (*value)(uint32_t frame))
    {
        std::unique_ptr<CSeqClip> clip = track->GetTrack()->CreateClip(0);
        auto* wave = static_cast<CSeqSharedWave*>(
            Sequencer().GetPool().CreateMedia(kSeqMediaWave).release());
        wave->m_channels = 4;
        wave->m_sampleRate = uint32_t(Sequencer().GetSampleRate());
        std::vector<float> samples(size_t(frames) * 4, 0.0f);
        for (uint32_t frame = 0; frame < frames; ++frame)
            samples[size_t(frame) * 4] = value(frame);
        wave->AppendFrames(samples.data(), frames, 4);
        clip->SetMedia(wave);
        const double samplesPerBeat = Sequencer().GetSamplesPerBeat();
        clip->SetLengthInSamples(double(frames), samplesPerBeat);
        clip->SetPosition(double(position) / samplesPerBeat, 0);
        track->GetTrack()->AddClip(std::move(clip));
    }

    platform::ManualGuiThreadScope gui{clock};
    TestSchematic schematic{clock, std::make_unique<platform::ManualTimer>()};
    CountingBufferedInput fills{&schematic.synth};

    // The half of the null driver's buffers that the next block uses.
    int32_t m_half = 0;

private:
    Device m_device = Device::kAsio;
    std::vector<float> m_played;
};

class DeviceBlocks : public DeviceRender, public ::testing::TestWithParam<Device>
{
};

float ClipValue(uint32_t frame)
{
    return float(frame % 97 + 1) / 128.0f;
}

// The clip starts at beat 0.5, sample 11,025: frame 17 of block 43.
TEST_P(DeviceBlocks, ATrackPlaysItsClipAtItsSamplesAndTheSongMovesOnByEachBlock)
{
    auto* track = Add(new CInstSeqStream(schematic.root, {2, 2}));
    CInst* output = StartOutput(GetParam());
    ASSERT_NE(GetAudioDeviceState().running.load(), kNoAudioDevice);
    schematic.Link(track, 0, output, 0);
    Engine().RecompileStreams();
    constexpr int64_t kClipStart = 11025;
    constexpr uint32_t kClipFrames = 300;
    AddClip(track, kClipStart, kClipFrames, ClipValue);

    Sequencer().Start();
    while (fills.fills < 50)
    {
        ASSERT_TRUE(RunBlock());
        // Each block's fill came before it, and the song moved on by the block.
        ASSERT_EQ(fills.frames, int64_t(fills.fills) * kBlockFrames);
        ASSERT_EQ(Sequencer().GetPosition(), uint64_t(fills.frames));
    }
    EXPECT_EQ(Engine().m_busyBlocks.load(), 0u);
    const std::vector<float> played = Played();
    ASSERT_EQ(played.size(), size_t(fills.frames));
    for (size_t k = 0; k < played.size(); ++k)
    {
        const int64_t frame = int64_t(k) - kClipStart;
        const float expected =
            frame >= 0 && frame < kClipFrames ? ClipValue(uint32_t(frame)) : 0.0f;
        ASSERT_NEAR(played[k], expected, Tolerance()) << k;
    }

    // Stopped, the song stands still while the device goes on.
    Sequencer().Stop();
    const uint64_t position = Sequencer().GetPosition();
    ASSERT_TRUE(RunBlock());
    EXPECT_EQ(Sequencer().GetPosition(), position);
}

TEST_P(DeviceBlocks, TheLoadMeterMeasuresOnceMoreThanHalfASecondHasPlayed)
{
    auto* track = Add(new CInstSeqStream(schematic.root, {2, 2}));
    CInst* output = StartOutput(GetParam());
    schematic.Link(track, 0, output, 0);
    Engine().RecompileStreams();
    // 86 blocks of 256 frames are 0.4993 seconds at 44,100 Hz.
    while (fills.fills < 86)
        ASSERT_TRUE(RunBlock());
    EXPECT_EQ(Engine().m_cpuLoad.GetLoad(), -1.0f);
    while (fills.fills < 100)
        ASSERT_TRUE(RunBlock());
    EXPECT_GT(Engine().m_cpuLoad.GetLoad(), 0.0f);
    EXPECT_LT(Engine().m_cpuLoad.GetLoad(), 1.0f);
}

// Raises the engine's pause count when it runs, as a batch change that another thread begins.
class PauseEvent : public CTimedEventBase
{
public:
    PauseEvent(CSynth& engine, double time) : CTimedEventBase(nullptr, time), m_engine(engine) {}
    void Execute() override { ++m_engine.m_audioPause; }

private:
    CSynth& m_engine;
};

bool AllSilent(const std::vector<float>& samples)
{
    return std::all_of(samples.begin(), samples.end(), [](float sample) { return sample == 0.0f; });
}

// A batch change that begins during a block silences that block, and while the output's code
// is being rebuilt its blocks are silence, not the last block again.
TEST_P(DeviceBlocks, ABlockPausedOrWithoutReadyCodeIsSilence)
{
    auto* track = Add(new CInstSeqStream(schematic.root, {2, 2}));
    CInst* output = StartOutput(GetParam());
    schematic.Link(track, 0, output, 0);
    Engine().RecompileStreams();
    AddClip(track, 0, 200000, [](uint32_t) { return 0.5f; });
    Sequencer().Start();
    ASSERT_TRUE(RunBlock());
    size_t mark = PlayedCount();
    ASSERT_TRUE(RunBlock());
    std::vector<float> played = PlayedFrom(mark);
    ASSERT_GE(played.size(), size_t(kBlockFrames));
    ASSERT_NEAR(played.back(), 0.5f, Tolerance());

    // Ten samples into the next block.
    Engine().ScheduleEvent(
        new PauseEvent(Engine(), Engine().GetTime() + 10.0 / Engine().GetSampleRate()));
    mark = PlayedCount();
    ASSERT_TRUE(RunBlock());
    ASSERT_EQ(Engine().m_audioPause.load(), 1);
    --Engine().m_audioPause;
    played = PlayedFrom(mark);
    ASSERT_GE(played.size(), size_t(kBlockFrames));
    EXPECT_TRUE(AllSilent(played));

    auto* processing = dynamic_cast<IAudioOutputProcessing*>(output);
    ASSERT_NE(processing, nullptr);
    {
        AudioEngineGuard lock;
        processing->SilenceUntilRebuilt();
    }
    mark = PlayedCount();
    ASSERT_TRUE(RunBlock());
    played = PlayedFrom(mark);
    ASSERT_GE(played.size(), size_t(kBlockFrames));
    EXPECT_TRUE(AllSilent(played));

    Engine().RecompileStreams();
    mark = PlayedCount();
    ASSERT_TRUE(RunBlock());
    played = PlayedFrom(mark);
    ASSERT_FALSE(played.empty());
    EXPECT_NEAR(played.back(), 0.5f, Tolerance());
}

// Runs a step under the audio mutex before each block.
class SteppingBufferedInput : public IBufferedInput
{
public:
    explicit SteppingBufferedInput(CSynth* engine) : IBufferedInput(engine) { Register(); }
    ~SteppingBufferedInput() override { Unregister(); }
    void OnBufferedInput(int32_t) override { step(); }
    std::function<void()> step = [] {};
};

// A thread that comes to wait for the audio mutex during a block takes it before the next
// block renders, even when the device asks for the next one at once.
TEST_P(DeviceBlocks, AThreadWaitingForTheAudioMutexTakesItBetweenTwoBlocks)
{
    StartOutput(GetParam());
    // A block may wait a quarter of its length for the mutex: 8 ms at this rate.
    Engine().SetSampleRate(8000.0f, false);
    ASSERT_EQ(Engine().GetSampleRate(), 8000.0f);
    Engine().RecompileStreams();
    ASSERT_TRUE(RunBlock());
    SteppingBufferedInput stepping(&Engine());
    std::atomic<bool> waiterHadIt{false};
    // Joined on every way out, a failed assertion's too.
    std::jthread waiter;
    stepping.step = [&]
    {
        if (waiter.joinable())
            return;
        waiter = std::jthread(
            [&]
            {
                AudioEngineGuard lock;
                waiterHadIt.store(true);
            });
        ASSERT_TRUE(WaitFor([] { return lockorder::CountWaiting(lockorder::kAudioRank) > 0; }));
    };
    // The step runs in the first block that renders.
    ASSERT_TRUE(WaitFor([&] { return RunBlock(); }));
    ASSERT_TRUE(waiter.joinable());
    bool renderedAfterTheWaiter = false;
    stepping.step = [&] { renderedAfterTheWaiter = waiterHadIt.load(); };
    // The next block at once, and as many as it takes: a block the waiter's hold keeps busy
    // is silence.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor([&] { return RunBlock(); }));
    const auto waited = std::chrono::steady_clock::now() - asked;
    waiter.join();
    // The waiter came in first, or the block waited its whole share for it: a woken waiter
    // that the scheduler keeps off a processor longer than that loses its turn, as it may in
    // a host.
    const auto share = std::chrono::microseconds(int64_t(kBlockFrames * 1e6 / 8000.0 / 4));
    EXPECT_TRUE(renderedAfterTheWaiter || waited >= share)
        << "the block waited " << std::chrono::duration<double, std::milli>(waited).count()
        << " ms";
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceBlocks,
                         ::testing::Values(Device::kAsio, Device::kDirectSound),
                         [](const ::testing::TestParamInfo<Device>& info)
                         { return info.param == Device::kAsio ? "Asio" : "DirectSound"; });

class DirectSoundBlocks : public DeviceRender, public ::testing::Test
{
};

class AsioBlocks : public DeviceRender, public ::testing::Test
{
};

float InputValue(int64_t frame)
{
    return float(frame % 89) / 64.0f - 0.5f;
}

// What the device input brings goes through the armed track, which passes it on and records
// it into a new clip from the song's position.
TEST_F(AsioBlocks, AnArmedTrackRecordsWhatReachesItFromTheDeviceInput)
{
    auto* input = Add(new CInstStreamAsioIn(schematic.root, {2, 2}));
    auto* track = Add(new CInstSeqStream(schematic.root, {20, 2}));
    CInst* output = StartOutput(Device::kAsio);
    schematic.Link(input, 0, track, 0);
    schematic.Link(track, 0, output, 0);
    Engine().RecompileStreams();
    track->GetTrack()->SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    Sequencer().Start();
    constexpr int kBlocks = 8;
    for (int block = 0; block < kBlocks; ++block)
    {
        auto* left = static_cast<float*>(driver->Buffer(true, 0, m_half));
        for (int32_t f = 0; f < kBlockFrames; ++f)
            left[f] = InputValue(int64_t(block) * kBlockFrames + f);
        ASSERT_TRUE(RunBlock());
    }
    Sequencer().Stop();
    ASSERT_TRUE(RunBlock());
    track->GetTrack()->SetFlags(CSeqTrack::kShown);

    const std::vector<float> played = Played();
    for (int64_t k = 0; k < int64_t(kBlocks) * kBlockFrames; ++k)
        ASSERT_EQ(played[size_t(k)], InputValue(k)) << k;
    ASSERT_EQ(track->GetTrack()->GetClips().size(), 1u);
    const CSeqClip& recorded = *track->GetTrack()->GetClips()[0];
    EXPECT_EQ(recorded.GetPosition(), 0.0);
    const auto* media = static_cast<const CSeqSharedWave*>(recorded.GetMedia());
    ASSERT_NE(media, nullptr);
    ASSERT_EQ(media->m_frames, uint32_t(kBlocks * kBlockFrames));
    for (uint32_t k = 0; k < media->m_frames; ++k)
        ASSERT_EQ(media->GetFrame(k)[0], InputValue(k)) << k;
}

// Paused, a DirectSound block is silence and nothing else: nothing fills, the song stays.
TEST_F(DirectSoundBlocks, APausedBlockIsSilenceAndNothingElse)
{
    auto* track = Add(new CInstSeqStream(schematic.root, {2, 2}));
    CInst* output = StartOutput(Device::kDirectSound);
    schematic.Link(track, 0, output, 0);
    Engine().RecompileStreams();
    AddClip(track, 0, 4096, ClipValue);
    Sequencer().Start();
    ASSERT_TRUE(RunBlock());
    const uint64_t position = Sequencer().GetPosition();
    const int32_t filled = fills.fills;
    const std::vector<int16_t>& written = pcm.FindStream("speakers", false)->GetWritten();
    const size_t before = written.size();
    ++Engine().m_audioPause;
    clock.Advance(20);
    Timer().Tick();
    --Engine().m_audioPause;
    ASSERT_GT(written.size(), before);
    EXPECT_TRUE(std::all_of(written.begin() + long(before), written.end(),
                            [](int16_t sample) { return sample == 0; }));
    EXPECT_EQ(fills.fills, filled);
    EXPECT_EQ(Sequencer().GetPosition(), position);
    ASSERT_TRUE(RunBlock());
    EXPECT_GT(Sequencer().GetPosition(), position);
}

// Rate changes on a running device ------------------------------------------------------------

TEST_F(AsioBlocks, ARateTheDriverTakesIsSetThereAndTheDeviceRunsOn)
{
    StartOutput(Device::kAsio);
    ASSERT_EQ(Engine().GetSampleRate(), 44100.0f);
    const int32_t stops = driver->CountCalls("stop");
    Engine().SetSampleRate(48000.0f, false);
    EXPECT_EQ(driver->sampleRate, 48000.0);
    EXPECT_EQ(GetAsioSampleRate(), 48000.0f);
    EXPECT_EQ(Engine().GetSampleRate(), 48000.0f);
    EXPECT_EQ(Sequencer().GetSampleRate(), 48000.0);
    EXPECT_EQ(driver->CountCalls("stop"), stops);
    EXPECT_EQ(GetAudioDeviceState().running.load(), kAsioRunning);
}

// A driver that refuses the rate is stopped and started again; the engine keeps the rate it
// runs at.
TEST_F(AsioBlocks, ARateTheDriverRefusesLeavesTheDeviceRunningAtTheOldRate)
{
    auto* track = Add(new CInstSeqStream(schematic.root, {2, 2}));
    CInst* output = StartOutput(Device::kAsio);
    schematic.Link(track, 0, output, 0);
    Engine().RecompileStreams();
    driver->failing = {platform::AsioDriverStep::kSetSampleRate};
    driver->calls.clear();
    Engine().SetSampleRate(48000.0f, false);
    // Asked, refused, closed, opened and started again.
    ASSERT_FALSE(driver->calls.empty());
    EXPECT_EQ(driver->calls.front(), "setSampleRate");
    EXPECT_EQ(driver->CountCalls("stop"), 1);
    EXPECT_EQ(driver->CountCalls("init"), 1);
    EXPECT_EQ(driver->calls.back(), "start");
    EXPECT_EQ(GetAudioDeviceState().running.load(), kAsioRunning);
    EXPECT_TRUE(driver->running);
    EXPECT_EQ(Engine().GetSampleRate(), 44100.0f);
    EXPECT_EQ(GetAsioSampleRate(), 44100.0f);
    EXPECT_EQ(Sequencer().GetSampleRate(), 44100.0);
    // The output component kept its device, and blocks go through it again.
    EXPECT_EQ(static_cast<CInstStreamAsioOut*>(output)->GetSelectedIndex(), 0);
    Sequencer().Start();
    EXPECT_TRUE(RunBlock());
    EXPECT_EQ(fills.fills, 1);
    EXPECT_EQ(Sequencer().GetPosition(), uint64_t(kBlockFrames));
}

TEST_F(DirectSoundBlocks, ARateChangeStartsTheStreamAgainAtTheNewRate)
{
    StartOutput(Device::kDirectSound);
    ASSERT_EQ(pcm.FindStream("speakers", false)->GetRate(), 44100);
    pcm.opens.clear();
    Engine().SetSampleRate(48000.0f, false);
    EXPECT_EQ(GetAudioDeviceState().running.load(), kDirectSoundRunning);
    EXPECT_EQ(pcm.opens, (std::vector<std::string>{"speakers:out", "microphone:in"}));
    EXPECT_EQ(pcm.FindStream("speakers", false)->GetRate(), 48000);
    EXPECT_EQ(GetDirectSoundSampleRate(), 48000.0);
    EXPECT_EQ(Engine().GetSampleRate(), 48000.0f);
    EXPECT_EQ(Sequencer().GetSampleRate(), 48000.0);
    EXPECT_TRUE(RunBlock());
}

// Another engine's rate is its own: the device that this engine runs is left alone.
TEST_F(AsioBlocks, AnotherEnginesRateChangeLeavesTheDeviceAlone)
{
    StartOutput(Device::kAsio);
    driver->calls.clear();
    TestSchematic other{clock, std::make_unique<platform::ManualTimer>()};
    other.synth.SetSampleRate(48000.0f, false);
    EXPECT_TRUE(driver->calls.empty());
    EXPECT_EQ(GetAsioSampleRate(), 44100.0f);
    EXPECT_EQ(GetAudioDeviceState().engine.load(), &Engine());
}

// The running device's output is relinked ---------------------------------------------------

template <typename Base> class RelinkRecorder : public Base
{
public:
    using Base::Base;
    void L2R_ReLink(int32_t passId, int) override { relinks.push_back(passId); }
    std::vector<int32_t> relinks;
};

TEST_F(AsioBlocks, ARelinkReachesTheOutputOfTheRunningDevice)
{
    auto* asio = Add(new RelinkRecorder<TestAsioOutput>(schematic.root));
    auto* directSound =
        Add(new RelinkRecorder<TestDirectSoundOutput>(schematic.root, std::vector<int32_t>{0, 1}));
    Engine().m_asioOutput = asio;
    Engine().m_directSoundOutput = directSound;
    // Nothing before the stream code has been built.
    asio->MarkSelected(0);
    Engine().StartAsio(false);
    ASSERT_EQ(GetAudioDeviceState().running.load(), kAsioRunning);
    Engine().RelinkAudioOutput(7);
    EXPECT_TRUE(asio->relinks.empty());
    Engine().RecompileStreams();
    Engine().RelinkAudioOutput(8);
    EXPECT_EQ(asio->relinks, std::vector<int32_t>{8});

    directSound->MarkSelected(0);
    Engine().StartDirectSound();
    ASSERT_EQ(GetAudioDeviceState().running.load(), kDirectSoundRunning);
    Engine().RelinkAudioOutput(9);
    EXPECT_EQ(directSound->relinks, std::vector<int32_t>{9});
    EXPECT_EQ(asio->relinks, std::vector<int32_t>{8});

    Engine().StopDirectSound(true);
    Engine().RelinkAudioOutput(10);
    EXPECT_EQ(directSound->relinks, std::vector<int32_t>{9});
    Engine().m_asioOutput = nullptr;
    Engine().m_directSoundOutput = nullptr;
}

} // namespace

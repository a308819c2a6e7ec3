// The media audio input: its ring (lengths, re-centring, mono sources, silence when the
// producer stalls, blocks longer than its buffer) through the library's callbacks called
// directly, and a sine file made by sox played by the library through the component in an
// engine rendering blocks, at two engine rates.

#include "media/player/InstVlcAudioStreamIn.h"

#include "PlayerTestSupport.h"
#include "asm/CompiledCode.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "media/player/VlcLibrary.h"
#include "media/player/VlcPlayer.h"
#include "platform/sys/DriverLibraries.h"
#include "registry/ConnectorTypes.h"
#include "streams/StreamBench.h"
#include "support/EnvironmentVariable.h"
#include "support/ManualGuiLoop.h"
#include "support/TempFolder.h"
#include "support/ThreadCpuTime.h"
#include "support/WavAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

using namespace player_test;

struct AudioBench : ManualGuiLoop
{
    explicit AudioBench(float rate)
    {
        bench.GetEngine().SetSampleRate(rate, true);
        component = bench.Add<CInstVlcAudioStreamIn>(CInstVlcAudioStreamIn::kTypeId);
        location = AddSource(0, kCtString);
        watcher = new RecordingInst(bench.GetRoot(), 4, 0, kCtInt);
        bench.GetRoot()->m_content->AddComponent(watcher);
        for (int output = 2; output < 4; ++output)
            bench.Link(component, output, watcher, output);
    }

    RecordingInst* AddSource(int input, int type)
    {
        auto* source = new RecordingInst(bench.GetRoot(), 0, 1, type);
        bench.GetRoot()->m_content->AddComponent(source);
        bench.Link(source, 0, component, input);
        return source;
    }

    // Frames as the library hands them over: interleaved 16-bit samples.
    void Post(const std::vector<int16_t>& samples, unsigned channels, unsigned rate)
    {
        std::vector<int16_t> copy(samples);
        CInstVlcAudioStreamIn::OnPostrender(component, reinterpret_cast<uint8_t*>(copy.data()),
                                            channels, rate, unsigned(copy.size() / channels), 16,
                                            copy.size() * 2, 0);
    }

    // Triggers play as the GUI thread does and runs its passes until the play has begun: the
    // first play makes the player after a pass, outside it, and plays in the pass after that.
    bool Start()
    {
        TriggerAsGuiThread(component, 1);
        for (int pass = 0; pass < 3 && !component->IsActive(); ++pass)
            platform::GuiThread::Get().Pump();
        return component->IsActive();
    }

    // A file of a 440 Hz tone at half level, seconds long, becomes the location to play.
    bool UseSineFile(const std::string& file, double seconds)
    {
        location->stringValue = file;
        return MakeSineWav(file, 44100, seconds, 440.0, 440.0, 0.5);
    }

    // One block through the component's buffer: the left and right samples it holds.
    void Read(int32_t count, std::vector<float>& left, std::vector<float>& right)
    {
        component->OnBufferedInput(count);
        for (int32_t i = 0; i < std::min(count, CInstVlcAudioStreamIn::kBlockFrames); ++i)
        {
            left.push_back(component->GetBlockSample(0, i));
            right.push_back(component->GetBlockSample(1, i));
        }
    }

    StreamBench bench;
    CInstVlcAudioStreamIn* component = nullptr;
    RecordingInst* location = nullptr;
    RecordingInst* watcher = nullptr;
};

// A stereo chunk whose frame k carries first + k on the left and its negative on the right.
std::vector<int16_t> Ramp(int first, int frames)
{
    std::vector<int16_t> samples;
    for (int k = 0; k < frames; ++k)
    {
        samples.push_back(int16_t(first + k));
        samples.push_back(int16_t(-(first + k)));
    }
    return samples;
}

float Value(int sample)
{
    return float(sample) / 32767.0f;
}

struct RingLengthCase
{
    float rate;
    bool linked;
    float seconds;
    int32_t frames;
};

class AudioRingLength : public ::testing::TestWithParam<RingLengthCase>
{
};

TEST_P(AudioRingLength, FollowsRateAndInputFourWithFloorAndMinimum)
{
    const RingLengthCase& c = GetParam();
    AudioBench audio(c.rate);
    if (c.linked)
        audio.AddSource(4, kCtFloat)->floatValue = c.seconds;
    EXPECT_EQ(audio.component->PrepareRing(audio.component->NewPassId()), c.frames);
    EXPECT_EQ(audio.component->GetReadIndex(), 0);
    EXPECT_EQ(audio.component->GetWriteIndex(), c.frames / 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioRingLength,
                         ::testing::Values(RingLengthCase{44100, false, 0, 44100},
                                           RingLengthCase{48000, true, 0.5f, 24000},
                                           RingLengthCase{44100, true, 0.1f, 11025},
                                           RingLengthCase{96000, true, 0.1f, 24000},
                                           RingLengthCase{8000, false, 0, 11025},
                                           RingLengthCase{44100, true, 2.0f, 88200},
                                           // Only the ring's memory bounds input 4: 2^23
                                           // frames of each channel; NaN asks for 1 second.
                                           RingLengthCase{44100, true, 60.0f, 2646000},
                                           RingLengthCase{44100, true, 1e30f, 1 << 23},
                                           RingLengthCase{44100, true, INFINITY, 1 << 23},
                                           RingLengthCase{44100, true, NAN, 44100},
                                           RingLengthCase{44100, true, -INFINITY, 11025}));

TEST(AudioRing, ProducerAndConsumerStayHalfARingApartAndKeepTheOrder)
{
    AudioBench audio(8000);
    const int32_t length = audio.component->PrepareRing(audio.component->NewPassId());
    std::vector<float> left, right;
    for (int chunk = 0; chunk < 100; ++chunk)
    {
        audio.Post(Ramp(chunk * 100, 100), 2, 8000);
        audio.Read(100, left, right);
    }
    // Frame j played is frame j - L/2 received.
    EXPECT_EQ(audio.component->GetRingJumps(), 0u);
    const int lag = length / 2;
    for (int j = lag; j < int(left.size()); ++j)
    {
        ASSERT_EQ(left[size_t(j)], Value(j - lag)) << j;
        ASSERT_EQ(right[size_t(j)], Value(-(j - lag))) << j;
    }
}

TEST(AudioRing, ReaderWithinAQuarterRingOfTheWriterJumpsHalfARingAway)
{
    AudioBench audio(8000); // L = 11025, writer at 5512
    audio.component->PrepareRing(audio.component->NewPassId());
    std::vector<float> left, right;
    for (int block = 0; block < 3; ++block)
        audio.Read(1000, left, right);
    EXPECT_EQ(audio.component->GetReadIndex(), 3000);
    EXPECT_EQ(audio.component->GetRingJumps(), 0u);
    // 2512 frames behind the writer: moved to 5512 + 5512 = 11024, then 1000 on, wrapped.
    audio.Read(1000, left, right);
    EXPECT_EQ(audio.component->GetReadIndex(), 999);
    EXPECT_EQ(audio.component->GetRingJumps(), 1u);
}

TEST(AudioRing, WriterTooFarFromTheReaderJumpsHalfARingAway)
{
    AudioBench audio(8000);
    audio.component->PrepareRing(audio.component->NewPassId());
    audio.Post(Ramp(0, 3000), 2, 8000);
    EXPECT_EQ(audio.component->GetWriteIndex(), 8512);
    EXPECT_EQ(audio.component->GetRingJumps(), 0u);
    // 8512 frames ahead of the reader is more than three quarters of the ring.
    audio.Post(Ramp(0, 100), 2, 8000);
    EXPECT_EQ(audio.component->GetWriteIndex(), 5512 + 100);
    EXPECT_EQ(audio.component->GetRingJumps(), 1u);
}

TEST(AudioRing, MonoSourceFeedsBothOutputs)
{
    AudioBench audio(8000);
    audio.component->PrepareRing(audio.component->NewPassId());
    audio.Post({100, 200, -300}, 1, 8000);
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ(audio.component->GetRingSample(channel, 5512), Value(100));
        EXPECT_EQ(audio.component->GetRingSample(channel, 5513), Value(200));
        EXPECT_EQ(audio.component->GetRingSample(channel, 5514), Value(-300));
    }
}

TEST(AudioRing, StalledProducerGivesSilenceNotOldAudio)
{
    AudioBench audio(8000);
    const int32_t length = audio.component->PrepareRing(audio.component->NewPassId());
    std::vector<float> left, right;
    for (int chunk = 0; chunk < 100; ++chunk)
    {
        audio.Post(Ramp(chunk * 100 + 1, 100), 2, 8000);
        audio.Read(100, left, right);
    }
    // The producer stops: what it wrote plays out, then two whole rings of silence.
    left.clear();
    for (int block = 0; block < 3 * length / 100; ++block)
        audio.Read(100, left, right);
    size_t lastSound = 0;
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] != 0.0f)
            lastSound = i;
    EXPECT_LT(lastSound, size_t(length / 2));
    EXPECT_GT(lastSound, size_t(0));
}

// A producer that stalls makes the ring play silence; once it delivers again, what it delivered
// plays on: every frame once and in order, before the stall and after it.
TEST(AudioRing, AProducerBackFromAStallPlaysOnAfterTheSilenceWithEveryFrameInOrder)
{
    AudioBench audio(8000);
    const int32_t length = audio.component->PrepareRing(audio.component->NewPassId());
    std::vector<float> left, right;
    int next = 1;
    auto deliverAndRead = [&](int chunks)
    {
        for (int chunk = 0; chunk < chunks; ++chunk, next += 100)
        {
            audio.Post(Ramp(next, 100), 2, 8000);
            audio.Read(100, left, right);
        }
    };
    deliverAndRead(100);
    // The producer stalls for a ring and a half.
    for (int block = 0; block < 3 * length / 200; ++block)
        audio.Read(100, left, right);
    deliverAndRead(150);
    // A silence of a ring at least lies between sounds.
    size_t silence = 0, longest = 0;
    for (size_t i = FirstSoundIndex(left, 0.0f); i < left.size(); ++i)
    {
        silence = left[i] == 0.0f ? silence + 1 : 0;
        longest = std::max(longest, silence);
    }
    EXPECT_GE(longest, size_t(length));
    // What sounds is frame 1, 2, 3 and on, up to all but the ring's last frames delivered.
    int played = 0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        if (left[i] == 0.0f)
            continue;
        ++played;
        ASSERT_EQ(left[i], Value(played)) << i;
        ASSERT_EQ(right[i], Value(-played)) << i;
    }
    EXPECT_GE(played, next - 1 - length);
}

TEST(AudioRing, FramesAtAnotherRateAreConvertedToTheEngineRate)
{
    AudioBench audio(16000);
    audio.component->PrepareRing(audio.component->NewPassId());
    const int32_t start = audio.component->GetWriteIndex();
    // 8 kHz frames 0, 100, 200, ... give twice as many frames, the new ones half way.
    std::vector<int16_t> samples;
    for (int k = 0; k < 50; ++k)
        samples.insert(samples.end(), {int16_t(k * 100), int16_t(k * 100)});
    audio.Post(samples, 2, 8000);
    EXPECT_EQ(audio.component->GetWriteIndex() - start, 99);
    for (int i = 0; i < 99; ++i)
        ASSERT_FLOAT_EQ(audio.component->GetRingSample(0, start + i), Value(i * 50)) << i;
}

// A host sets its rate after the load has started the player: frames then follow the new rate.
TEST(AudioRing, FramesFollowARateSetAfterThePlayerStarted)
{
    AudioBench audio(8000);
    audio.component->PrepareRing(audio.component->NewPassId());
    audio.bench.GetEngine().SetSampleRate(16000, true);
    const int32_t start = audio.component->GetWriteIndex();
    audio.Post(Ramp(0, 50), 2, 8000);
    EXPECT_EQ(audio.component->GetWriteIndex() - start, 99);
}

TEST(AudioRing, BlockLongerThanTheBufferTakesOnlyABufferOfFrames)
{
    AudioBench audio(44100);
    audio.component->PrepareRing(audio.component->NewPassId());
    audio.component->OnBufferedInput(20000);
    EXPECT_EQ(audio.component->GetReadIndex(), CInstVlcAudioStreamIn::kBlockFrames);
}

// The code plays the buffer through the engine; a host block longer than the buffer is
// served in pieces, each filled before it plays.
TEST(AudioRing, EnginePlaysLongHostBlocksInPiecesWithoutRepeating)
{
    AudioBench audio(44100);
    audio.AddSource(4, kCtFloat)->floatValue = 2.0f;
    audio.bench.Watch(audio.component, 0);
    audio.bench.Watch(audio.component, 1);
    audio.bench.Compile();
    const int32_t length = audio.component->PrepareRing(audio.component->NewPassId());
    ASSERT_EQ(length, 88200);
    const int count = 20000;
    auto valueOf = [](int frame) { return frame % 30000 + 1; };
    std::vector<std::vector<float>> buffers(4, std::vector<float>(count));
    std::array<float*, 4> outputs{};
    for (int channel = 0; channel < 4; ++channel)
        outputs[size_t(channel)] = buffers[size_t(channel)].data();
    std::vector<float> left, right;
    audio.bench.Resume();
    for (int block = 0; block < 5; ++block)
    {
        std::vector<int16_t> samples;
        for (int k = 0; k < count; ++k)
            samples.insert(samples.end(), {int16_t(valueOf(block * count + k)),
                                           int16_t(-valueOf(block * count + k))});
        audio.Post(samples, 2, 44100);
        audio.bench.GetEngine().ProcessHostBlock(nullptr, outputs.data(), 0, count, true);
        left.insert(left.end(), buffers[0].begin(), buffers[0].end());
        right.insert(right.end(), buffers[1].begin(), buffers[1].end());
    }
    // Half a ring later, every frame once, in order.
    for (int j = length / 2; j < int(left.size()); ++j)
    {
        ASSERT_EQ(left[size_t(j)], Value(valueOf(j - length / 2))) << j;
        ASSERT_EQ(right[size_t(j)], Value(-valueOf(j - length / 2))) << j;
    }
}

TEST(AudioCode, BindsTheBufferAndCounterOfItsOwnComponent)
{
    AudioBench first(44100);
    CInstVlcAudioStreamIn* second =
        first.bench.Add<CInstVlcAudioStreamIn>(CInstVlcAudioStreamIn::kTypeId);
    ASSERT_NE(first.component->GetCode(), nullptr);
    ASSERT_NE(second->GetCode(), nullptr);
    EXPECT_FALSE(first.component->GetCode()->m_hasError);
    EXPECT_NE(first.component->GetCode(), second->GetCode());
}

// Rendering in real time: the library delivers at the pace of the media.
class AudioPlayback : public ::testing::TestWithParam<float>
{
protected:
    // Renders blocks of 10 ms, delivering sync events; the samples of both outputs are kept.
    // The blocks keep the pace of the clock from the first call on, as a host's do: a block
    // held up is followed at once by those it delayed. Where the ring last jumped is kept too.
    void Render(AudioBench& audio, double seconds)
    {
        const float rate = audio.bench.GetEngine().GetSampleRate();
        const int block = int(rate / 100);
        std::vector<std::vector<float>> buffers(4, std::vector<float>(size_t(block)));
        std::array<float*, 4> outputs{};
        for (int channel = 0; channel < 4; ++channel)
            outputs[size_t(channel)] = buffers[size_t(channel)].data();
        audio.bench.Resume();
        if (rendered == 0)
            start = std::chrono::steady_clock::now();
        const int blocks = int(seconds * 100);
        for (int b = 0; b < blocks; ++b, ++rendered)
        {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * rendered));
            audio.bench.GetEngine().ProcessHostBlock(nullptr, outputs.data(), 0, block, true);
            left.insert(left.end(), buffers[0].begin(), buffers[0].end());
            right.insert(right.end(), buffers[1].begin(), buffers[1].end());
            // A jump shows in what plays within half a ring: the jump of the reader at once,
            // the writer's where it went on writing.
            if (audio.component->GetRingJumps() != jumps)
            {
                jumps = audio.component->GetRingJumps();
                steadyFrom = left.size() + size_t(audio.component->GetRingLength() / 2);
            }
            CSyncEventQueue::Get().DeliverAll();
        }
    }

    std::vector<float> left, right;
    std::chrono::steady_clock::time_point start;
    int64_t rendered = 0;
    uint32_t jumps = 0;
    // The first sample played after the last jump of the ring.
    size_t steadyFrom = 0;
};

TEST_P(AudioPlayback, SineFileArrivesOnBothOutputsAtItsFrequencyAndLevel)
{
    TempFolder folder;
    const std::string file = folder / "sine.wav";
    // The sound lasts as long as the test waits for a steady second: on a loaded machine the
    // ring may jump for many seconds first, and a shorter file would end before that second.
    ASSERT_TRUE(MakeSineWav(file, 44100, std::chrono::duration<double>(kDeadline).count(), 440.0,
                            660.0, 0.5));
    const float rate = GetParam();
    AudioBench audio(rate);
    // A ring of four seconds, as a user asks for on a busy machine: the library and this
    // thread may each be held up for up to a second without a jump.
    audio.AddSource(4, kCtFloat)->floatValue = 4.0f;
    audio.bench.Watch(audio.component, 0);
    audio.bench.Watch(audio.component, 1);
    audio.bench.Compile();
    audio.location->stringValue = file;
    ASSERT_TRUE(audio.Start());
    // The library may start late on a loaded machine, and a thread held up longer than a
    // quarter of the ring makes the ring jump (a gap or a skip in the sound): the window of a
    // second begins 0.6 s after the sound does (once the ring has settled) since the last jump,
    // and rendering goes on until it ends.
    const size_t length = size_t(rate);
    const size_t margin = size_t(0.6 * rate);
    auto windowBegin = [&]
    { return steadyFrom + FirstSoundIndex(Slice(left, steadyFrom, left.size())) + margin; };
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (windowBegin() + length > left.size() && std::chrono::steady_clock::now() < end)
        Render(audio, 0.2);
    EXPECT_EQ(audio.component->GetState(), 1);
    const size_t begin = windowBegin();
    ASSERT_LE(begin + length, left.size()) << jumps << " jumps of the ring";
    const std::vector<float> window = Slice(left, begin, begin + length);
    const std::vector<float> windowRight = Slice(right, begin, begin + length);
    EXPECT_NEAR(MeasurePeakFrequency(window, rate, 300, 800), 440.0, 1.0);
    EXPECT_NEAR(MeasurePeakFrequency(windowRight, rate, 300, 800), 660.0, 1.0);
    EXPECT_NEAR(MeasureToneAmplitude(window, rate, 440.0), 0.5, 0.03);
    EXPECT_NEAR(MeasureToneAmplitude(windowRight, rate, 660.0), 0.5, 0.03);
    TriggerAsGuiThread(audio.component, 3);
    EXPECT_FALSE(audio.component->IsActive());
}

INSTANTIATE_TEST_SUITE_P(Rates, AudioPlayback, ::testing::Values(44100.0f, 96000.0f));

TEST(AudioStates, PauseTogglesAndEndOfMediaShowsStoppedAtOneHundredPercent)
{
    TempFolder folder;
    const std::string file = folder / "short.wav";
    ASSERT_TRUE(MakeSineWav(file, 44100, 1.5, 440.0, 440.0, 0.5));
    AudioBench audio(44100);
    // Pause on a stopped component does nothing.
    TriggerAsGuiThread(audio.component, 2);
    EXPECT_EQ(audio.component->GetState(), 0);
    audio.location->stringValue = file;
    ASSERT_TRUE(audio.Start());
    ASSERT_TRUE(DeliverUntil([&] { return audio.component->GetState() == 1; }));
    // Pausing reports the paused state when the player has paused, never playing after it.
    bool paused = false, playingAfterPaused = false;
    audio.watcher->onTrigger = [&](int32_t, int index)
    {
        if (index != 2)
            return;
        playingAfterPaused = playingAfterPaused || (paused && audio.component->GetState() == 1);
        paused = paused || audio.component->GetState() == 2;
    };
    TriggerAsGuiThread(audio.component, 2);
    EXPECT_TRUE(DeliverUntil([&] { return audio.component->GetState() == 2; }));
    DeliverUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(paused);
    EXPECT_FALSE(playingAfterPaused);
    // At the end of the media the state output falls to 0 and the position then reads 100,
    // set without a trigger of its own.
    bool endShown = false, hundredTriggered = false;
    audio.watcher->onTrigger = [&](int32_t, int index)
    {
        if (index == 2 && audio.component->GetState() == 0)
            endShown = audio.component->R2L_GetFloat(0, 3) == 100.0f;
        if (index == 3 && audio.component->GetPosition() == 100.0f)
            hundredTriggered = true;
    };
    TriggerAsGuiThread(audio.component, 2);
    EXPECT_TRUE(DeliverUntil([&] { return audio.component->GetState() == 1; }));
    // Played to the end: state 0, position 100, as the outputs read.
    ASSERT_TRUE(DeliverUntil(
        [&]
        { return audio.component->GetState() == 0 && audio.component->IsActive() && endShown; }));
    audio.watcher->onTrigger = nullptr;
    EXPECT_FALSE(hundredTriggered);
    EXPECT_EQ(audio.component->R2L_GetInt(0, 2), 0);
    EXPECT_EQ(audio.component->R2L_GetFloat(0, 3), 100.0f);
    EXPECT_TRUE(audio.component->IsActive());
    // A stop then drops the position to 0 with a trigger of output 3.
    audio.watcher->triggers.clear();
    TriggerAsGuiThread(audio.component, 3);
    EXPECT_EQ(audio.component->GetPosition(), 0.0f);
    EXPECT_FALSE(audio.watcher->triggers.empty());
}

// A start with nothing to play leaves the library alone: making an instance of it costs a
// large part of a second of the GUI thread each time.
TEST(AudioStates, AStartWithoutALocationMakesNoPlayer)
{
    AudioBench audio(44100);
    // The first start also binds the library, once for the process.
    TriggerAsGuiThread(audio.component, 1);
    const double start = ThreadCpuSeconds();
    TriggerAsGuiThread(audio.component, 1);
    EXPECT_LT(ThreadCpuSeconds() - start, 0.05);
    EXPECT_FALSE(audio.component->IsActive());
}

// Every play after the first plays with the same library instance, whose making holds the
// GUI thread's pass (and the blocks waiting for it) for much of a second: a timer that triggers
// play every millisecond costs one making, not one a trigger. A player that has played its
// media to the end plays the next one.
TEST(AudioStates, RepeatedPlaysMakeOneInstanceOfTheLibrary)
{
    TempFolder folder;
    AudioBench audio(44100);
    ASSERT_TRUE(audio.UseSineFile(folder / "short.wav", 1.0));
    const uint64_t before = CVlcPlayer::InstancesMade();
    for (int play = 0; play < 4; ++play)
    {
        ASSERT_TRUE(audio.Start()) << play;
    }
    ASSERT_TRUE(DeliverUntil([&] { return audio.component->GetState() == 1; }));
    // To the end of the media, then played again.
    ASSERT_TRUE(DeliverUntil([&] { return audio.component->GetState() == 0; }));
    ASSERT_TRUE(audio.Start());
    EXPECT_TRUE(DeliverUntil([&] { return audio.component->GetState() == 1; }));
    TriggerAsGuiThread(audio.component, 3);
    ASSERT_TRUE(audio.Start());
    EXPECT_TRUE(DeliverUntil([&] { return audio.component->GetState() == 1; }));
    EXPECT_EQ(CVlcPlayer::InstancesMade() - before, 1u);
    TriggerAsGuiThread(audio.component, 3);
}

// The first play hands the making of the library instance to the GUI thread after its pass:
// the pass that triggered it, and every block waiting for its locks, never waits for it. A stop
// before the instance is there keeps the component stopped.
TEST(AudioStates, TheFirstPlayMakesTheInstanceAfterItsPass)
{
    TempFolder folder;
    AudioBench audio(44100);
    ASSERT_TRUE(audio.UseSineFile(folder / "sine.wav", 1.0));
    const uint64_t before = CVlcPlayer::InstancesMade();
    TriggerAsGuiThread(audio.component, 1);
    EXPECT_EQ(CVlcPlayer::InstancesMade(), before);
    EXPECT_FALSE(audio.component->IsActive());
    TriggerAsGuiThread(audio.component, 3);
    for (int pass = 0; pass < 3; ++pass)
        platform::GuiThread::Get().Pump();
    EXPECT_EQ(CVlcPlayer::InstancesMade() - before, 1u);
    EXPECT_FALSE(audio.component->IsActive());
    ASSERT_TRUE(audio.Start());
    EXPECT_EQ(CVlcPlayer::InstancesMade() - before, 1u);
    TriggerAsGuiThread(audio.component, 3);
}

// The library is searched for outside every pass: a first play before its answer leaves the
// search to the making of the player after its pass, and plays in a later pass.
TEST(AudioStates, AFirstPlaySearchesForTheLibraryAfterItsPass)
{
    TempFolder folder;
    AudioBench audio(44100);
    ASSERT_TRUE(audio.UseSineFile(folder / "sine.wav", 1.0));
    // Another search: the answer of an earlier one does not hold.
    TempFolder empty;
    const ScopedEnvironmentVariable fresh(platform::kDriverLibraryPathVariable, empty.Path());
    ASSERT_FALSE(vlc::AudioLibrarySearched());
    const uint64_t searches = platform::CountDriverLibrarySetSearches();
    TriggerAsGuiThread(audio.component, 1);
    EXPECT_EQ(platform::CountDriverLibrarySetSearches(), searches);
    EXPECT_FALSE(audio.component->IsActive());
    for (int pass = 0; pass < 3 && !audio.component->IsActive(); ++pass)
        platform::GuiThread::Get().Pump();
    EXPECT_TRUE(vlc::AudioLibrarySearched());
    EXPECT_GT(platform::CountDriverLibrarySetSearches(), searches);
    EXPECT_TRUE(audio.component->IsActive());
    TriggerAsGuiThread(audio.component, 3);
}

TEST(AudioStates, StartingShowsNoPositionOfOneHundred)
{
    TempFolder folder;
    AudioBench audio(44100);
    audio.location->stringValue = folder / "sine.wav";
    ASSERT_TRUE(MakeSineWav(audio.location->stringValue, 44100, 3.0, 440.0, 440.0, 0.5));
    std::vector<float> positions;
    audio.watcher->onTrigger = [&](int32_t, int index)
    {
        if (index == 3)
            positions.push_back(audio.component->GetPosition());
    };
    for (int start = 0; start < 2; ++start)
    {
        positions.clear();
        ASSERT_TRUE(audio.Start());
        ASSERT_TRUE(DeliverUntil([&] { return audio.component->GetState() == 1; }));
        EXPECT_EQ(std::count(positions.begin(), positions.end(), 100.0f), 0) << start;
    }
    audio.watcher->onTrigger = nullptr;
    TriggerAsGuiThread(audio.component, 3);
}

TEST(AudioStates, StopFromASyncEventDeliveryReturns)
{
    TempFolder folder;
    AudioBench audio(44100);
    ASSERT_TRUE(audio.UseSineFile(folder / "sine.wav", 3.0));
    ASSERT_TRUE(audio.Start());
    // The first trigger of the state output in a delivery stops the component from inside it,
    // while the library's threads go on posting.
    bool stopped = false;
    audio.watcher->onTrigger = [&](int32_t, int index)
    {
        if (index == 2 && !stopped)
        {
            TriggerAsGuiThread(audio.component, 3);
            stopped = true;
        }
    };
    EXPECT_TRUE(DeliverUntil([&] { return stopped; }));
    EXPECT_FALSE(audio.component->IsActive());
}

} // namespace

/*
 * Checks the DirectSound stream and the host functions above it against simulated PCM devices, a
 * clock that moves when a test advances it and a timer that fires when a test calls Tick. A stream
 * is opened, then started, which already fills part of the buffer, and each tick after that moves
 * whole blocks through LogBlock. Block counts therefore follow from the milliseconds advanced
 * between ticks. The tests also cover refused arguments, fallback to other devices, draining,
 * underruns and errors. The last one runs the same path on ALSA's null device.
 */
#include "DeviceHostFixture.h"

namespace
{

// Counts the blocks it sees and answers with a ramp.
struct BlockLog
{
    int32_t blocks = 0;
    int32_t inputs = 0;
    std::vector<double> times;
    bool fail = false;
};

// Throws before it counts anything, so a failing block leaves the log unchanged. The output is
// taken as interleaved 16-bit stereo: 256 frames receive the values 0 to 511.
int32_t LogBlock(double time, const void* input, void* output, int32_t frames, void* user)
{
    auto& log = *static_cast<BlockLog*>(user);
    if (log.fail)
        throw std::runtime_error("render failed");
    ++log.blocks;
    log.times.push_back(time);
    // The stream passes an input pointer when it has captured data, so inputs equal to blocks
    // means that no block went without capture.
    if (input)
        ++log.inputs;
    if (output)
        for (int32_t i = 0; i < 2 * frames; ++i)
            static_cast<int16_t*>(output)[i] = static_cast<int16_t>(i);
    return 0;
}

class DirectSound : public DeviceHostFixture, public ::testing::Test
{
protected:
    // A stream on the output device (and the capture device when given), 2 channels of
    // 16-bit at the rate.
    int32_t Open(double rate, int32_t output = 0, int32_t input = -1)
    {
        // The capture side comes before the output side in the argument list, the reverse of this
        // helper's own parameters. Blocks are 256 frames, and the log is handed over as the
        // callback's user pointer.
        return CDirectSound::OpenStream(&stream, input, 2, kDirectSoundInt16, nullptr, output, 2,
                                        kDirectSoundInt16, nullptr, rate, 256, 0, 1, &LogBlock,
                                        &log);
    }
    // Runs before log and the simulated devices of the base fixture are destroyed, so closing can
    // still reach them. A stream that was never opened is null, for which the close merely returns
    // an error.
    ~DirectSound() override { CloseDirectSoundStream(stream); }

    CDirectSound* stream = nullptr;
    BlockLog log;
};

TEST_F(DirectSound, ListsOutputDevicesBeforeCaptureDevices)
{
    ASSERT_EQ(GetDirectSoundDeviceCount(), 4);
    // The simulated system has speakers (0), headphones (1), line (2) and microphone (3). Other
    // tests rely on these indices, and on the default input being the last device, not the first
    // capture device.
    EXPECT_EQ(GetDirectSoundDeviceInfo(0)->name, "speakers");
    EXPECT_EQ(GetDirectSoundDeviceInfo(2)->name, "line");
    EXPECT_EQ(GetDirectSoundDeviceInfo(4), nullptr);
    EXPECT_EQ(GetDefaultDirectSoundOutput(), 0);
    EXPECT_EQ(GetDefaultDirectSoundInput(), 3);
    std::vector<std::string> names;
    std::vector<int32_t> indices;
    ListDirectSoundInputs(names, indices);
    EXPECT_EQ(names, (std::vector<std::string>{"line", "microphone"}));
    EXPECT_EQ(indices, (std::vector<int32_t>{2, 3}));
    names.clear();
    indices.clear();
    ListDirectSoundOutputs(names, indices);
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1}));
    const DirectSoundDeviceInfo* capture = GetDirectSoundDeviceInfo(2);
    EXPECT_EQ(capture->sampleRateCount, 3);
    EXPECT_EQ(capture->sampleRates[2], 44100.0);
    // Output devices report -1 here, so the count cannot be used as an array length without a
    // check.
    EXPECT_EQ(GetDirectSoundDeviceInfo(0)->sampleRateCount, -1);
}

// The expected counts fit the whole blocks in 120 ms plus one, and at least two. At 44,100 Hz 120
// ms is 5292 frames or 20.7 blocks, giving 21; at 96,000 Hz it is exactly 45 blocks, giving 46.
// The period fits the whole blocks in a quarter of the buffer: 21 / 4 = 5 blocks of 5.8 ms, or 29
// ms. The resolution is a quarter of the period, rounded down.
TEST_F(DirectSound, TheBufferCoversAtLeast120MillisecondsAndTheTimerAQuarterOfIt)
{
    const struct
    {
        double rate;
        int32_t buffers;
        uint32_t period;
        uint32_t resolution;
    } cases[] = {
        {44100, 21, 29, 7}, {48000, 23, 26, 6}, {96000, 46, 29, 7},
        {8000, 4, 32, 8},   {1000, 2, 100, 25},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.rate);
        ASSERT_EQ(Open(test.rate), kDirectSoundOk);
        EXPECT_EQ(stream->GetBufferCount(), test.buffers);
        // 256 frames x 2 channels x 2 bytes.
        EXPECT_EQ(stream->GetBytesPerBlock(), 1024);
        EXPECT_EQ(stream->GetDeviceBufferBytes(), test.buffers * 1024);
        ASSERT_EQ(StartDirectSoundStream(stream), kDirectSoundOk);
        EXPECT_EQ(stream->GetTimerPeriod(), test.period);
        EXPECT_EQ(stream->GetTimerResolution(), test.resolution);
        EXPECT_EQ(Timer().GetPeriod(), test.period);
        CloseDirectSoundStream(stream);
        // The stream is gone after the close; left set, the pointer would be closed a second time
        // by the fixture's destructor.
        stream = nullptr;
    }
}

// Each row spoils one aspect of an otherwise acceptable call, so the result names the check that
// refused it. A device of -1 means that the direction is not used, and a direction in use must
// have channels even when the other one is complete.
TEST_F(DirectSound, RefusesBadArgumentsInOrder)
{
    BlockLog unused;
    const struct
    {
        const char* name;
        int32_t inputDevice, inputChannels, inputFormat, outputDevice, outputChannels, outputFormat;
        uint32_t flags;
        bool driverInfo;
        bool callback;
        double rate;
        int32_t result;
    } cases[] = {
        {"flags", -1, 0, 2, 0, 2, 2, 4, false, true, 44100, kDirectSoundInvalidFlag},
        {"driver info", -1, 0, 2, 0, 2, 2, 1, true, true, 44100, kDirectSoundHostError},
        {"no device", -1, 2, 2, -1, 2, 2, 1, false, true, 44100, kDirectSoundInvalidDevice},
        {"device past the list", -1, 2, 2, 4, 2, 2, 1, false, true, 44100,
         kDirectSoundInvalidDevice},
        {"no channels", 2, 0, 2, 0, 0, 2, 1, false, true, 44100, kDirectSoundInvalidChannelCount},
        {"format", -1, 0, 2, 0, 2, 3, 1, false, true, 44100, kDirectSoundSampleFormatNotSupported},
        {"used direction without channels", 2, 0, 2, 0, 2, 2, 1, false, true, 44100,
         kDirectSoundInvalidChannelCount},
        {"no callback", -1, 0, 2, 0, 2, 2, 1, false, false, 44100, kDirectSoundNullCallback},
        {"rate below 1000", -1, 0, 2, 0, 2, 2, 1, false, true, 999, kDirectSoundInvalidSampleRate},
        {"rate above 200000", -1, 0, 2, 0, 2, 2, 1, false, true, 200001,
         kDirectSoundInvalidSampleRate},
    };
    int info = 0;
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        CDirectSound* made = nullptr;
        EXPECT_EQ(CDirectSound::OpenStream(
                      &made, test.inputDevice, test.inputChannels, test.inputFormat,
                      test.driverInfo ? &info : nullptr, test.outputDevice, test.outputChannels,
                      test.outputFormat, nullptr, test.rate, 256, 0, test.flags,
                      test.callback ? &LogBlock : nullptr, &unused),
                  test.result);
        // A refused open must leave the caller's pointer null, so that nobody starts or closes a
        // stream that does not exist.
        EXPECT_EQ(made, nullptr);
    }
    // The messages of all ten opens are taken together: a single one is expected, although two
    // rows end in kDirectSoundInvalidDevice.
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"CDirectSound::OpenStream> invalid device id"});
    EXPECT_EQ(CDirectSound::OpenStream(nullptr, -1, 0, 2, nullptr, 0, 2, 2, nullptr, 44100, 256, 0,
                                       1, &LogBlock, &unused),
              kDirectSoundBadStreamPointer);
    EXPECT_EQ(CloseDirectSoundStream(nullptr), kDirectSoundBadStreamPointer);
}

// The products are chosen to wrap. 65536 x 65536 is 2^32 samples, which is 0 in 32 bits, and
// INT32_MAX squared leaves 1, so a size computed in 32 bits would look small enough to accept. The
// size has to be computed in 64 bits or checked before multiplying.
TEST_F(DirectSound, RefusesABlockOfMoreSamplesThanTheBufferHolds)
{
    BlockLog unused;
    // Frames and channels as typed: their bytes pass 32 bits.
    const struct
    {
        int32_t frames, channels;
    } cases[] = {{1 << 16, 1 << 16}, {INT32_MAX, 2}, {2, INT32_MAX}, {INT32_MAX, INT32_MAX}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.frames << " x " << test.channels);
        CDirectSound* made = nullptr;
        EXPECT_EQ(CDirectSound::OpenStream(&made, -1, 0, 2, nullptr, 0, test.channels, 2, nullptr,
                                           44100, test.frames, 0, 1, &LogBlock, &unused),
                  kDirectSoundBufferTooBig);
        EXPECT_EQ(made, nullptr);
    }
}

TEST_F(DirectSound, ADeviceThatDoesNotOpenFallsBackToTheNextWithEnoughChannels)
{
    pcm.failing = {"speakers", "microphone"};
    ASSERT_EQ(Open(44100, 0, 3), kDirectSoundOk);
    EXPECT_EQ(stream->GetOutputDevice(), 1);
    EXPECT_EQ(stream->GetInputDevice(), 2);
    // The list holds attempts, failed ones included, and shows the order: the output is settled
    // before the capture device is tried. The search is not limited to higher indices, as capture
    // goes from 3 back to 2.
    EXPECT_EQ(pcm.opens, (std::vector<std::string>{"speakers:out", "headphones:out",
                                                   "microphone:in", "line:in"}));
}

TEST_F(DirectSound, ACaptureDeviceThatNoneReplacesFailsTheOpenWithItsErrorName)
{
    pcm.failing = {"line", "microphone"};
    EXPECT_EQ(Open(44100, 0, 3), kDirectSoundHostError);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(TakeMessages(),
              (std::vector<std::string>{"DSERR_NODRIVER",
                                        "DirectSound Error : Couldn't open audio device"}));
    // The output had already opened when capture failed, so the failing open has to close it
    // again.
    EXPECT_EQ(pcm.FindStream("speakers", false), nullptr);
}

TEST_F(DirectSound, EachTickMovesWholeBlocksAtMostHalfTheBuffer)
{
    ASSERT_EQ(Open(44100), kDirectSoundOk);
    // Half of 21 blocks is 10 by integer division. Start and the first tick each reach that limit,
    // which leaves one free block for the second tick.
    ASSERT_EQ(StartDirectSoundStream(stream), kDirectSoundOk);
    // Starting filled half the buffer (10 of 21 blocks); the next tick the other half.
    EXPECT_EQ(log.blocks, 10);
    EXPECT_TRUE(Timer().Tick());
    EXPECT_EQ(log.blocks, 20);
    // The buffer is full until the device plays: 30 ms later five blocks are free.
    EXPECT_TRUE(Timer().Tick());
    EXPECT_EQ(log.blocks, 21);
    // 30 ms at 44,100 Hz is 1323 frames, or 5.2 blocks; the part block waits for a later tick.
    clock.Advance(30);
    EXPECT_TRUE(Timer().Tick());
    EXPECT_EQ(log.blocks, 26);
    EXPECT_EQ(stream->GetFramesWritten(), 26 * 256);
    EXPECT_EQ(pcm.FindStream("speakers", false)->GetWritten().size(), 26u * 512);
    // The callback's time is the position of the block's first frame, counted in frames from 0,
    // not in seconds.
    EXPECT_EQ(log.times[3], 3 * 256.0);
    EXPECT_EQ(stream->GetStreamTime(), 26 * 256.0);
    EXPECT_EQ(stream->GetUnderrunCount(), 0u);
}

// A stop lets what was written play out (for no longer than the buffer's length and a
// margin, 21 blocks of 256 frames at 44,100 Hz being 121.9 ms) instead of dropping it.
TEST_F(DirectSound, AStopPlaysOutWhatWasWritten)
{
    ASSERT_EQ(Open(44100), kDirectSoundOk);
    ASSERT_EQ(StartDirectSoundStream(stream), kDirectSoundOk);
    EXPECT_TRUE(Timer().Tick());
    clock.Advance(30);
    platform::SimulatedPcmStream* speakers = pcm.FindStream("speakers", false);
    ASSERT_NE(speakers, nullptr);
    // Twenty blocks are 116 ms of sound and only 30 ms have passed, so there is something left to
    // drain.
    ASSERT_EQ(stream->GetFramesWritten(), 20 * 256);
    ASSERT_LT(speakers->GetPlayedFrames(), stream->GetFramesWritten());
    EXPECT_EQ(StopDirectSoundStream(stream), kDirectSoundOk);
    EXPECT_FALSE(stream->IsActive());
    EXPECT_EQ(speakers->GetPlayedFrames(), stream->GetFramesWritten());
    // 221 ms is the 121.9 ms of the buffer plus a margin of about 100 ms.
    EXPECT_EQ(speakers->GetDrainLimit(), 221);
}

TEST_F(DirectSound, ALateClockIsCountedAsAnUnderrun)
{
    ASSERT_EQ(Open(44100), kDirectSoundOk);
    ASSERT_EQ(StartDirectSoundStream(stream), kDirectSoundOk);
    Timer().Tick();
    // The timer comes back after half a second: the device played past what was written.
    clock.Advance(500);
    Timer().Tick();
    EXPECT_EQ(stream->GetUnderrunCount(), 1u);
    // The buffer had run empty, yet the tick still writes only half of it: 20 + 10 blocks.
    EXPECT_EQ(log.blocks, 30);
}

TEST_F(DirectSound, CaptureAndOutputMoveTheSmallerCount)
{
    ASSERT_EQ(Open(44100, 0, 2), kDirectSoundOk);
    ASSERT_EQ(StartDirectSoundStream(stream), kDirectSoundOk);
    // With capture in use the start moves nothing, because no input has been recorded yet although
    // the output has room.
    EXPECT_EQ(log.blocks, 0);
    clock.Advance(12); // 529 frames recorded: two whole blocks
    Timer().Tick();
    EXPECT_EQ(log.blocks, 2);
    EXPECT_EQ(log.inputs, 2);
}

TEST_F(DirectSound, AnExceptionInTheCallbackStopsTheStream)
{
    ASSERT_EQ(Open(44100), kDirectSoundOk);
    log.fail = true;
    // The start reports success although its first fill threw: the exception ends inside the
    // stream and shows up only as a message. The first tick brings the same message once more, and
    // after the second tick the stream is inactive and silent.
    ASSERT_EQ(StartDirectSoundStream(stream), kDirectSoundOk);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Error closing Direct Sound"});
    Timer().Tick();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Error closing Direct Sound"});
    Timer().Tick();
    EXPECT_FALSE(stream->IsActive());
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(DirectSound, TheHostSaysWhyItCouldNotStart)
{
    EXPECT_FALSE(OpenDirectSoundDevice(-1, -1, 200001));
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{
                                  "DirectSound Error: The specified sample rate is not supported"});
    pcm.failing = {"speakers", "headphones"};
    EXPECT_FALSE(OpenDirectSoundDevice(-1, 0, 44100));
    // The stream's own message comes first, followed by the host's summary. For a refused rate the
    // summary itself carries the reason.
    EXPECT_EQ(TakeMessages(),
              (std::vector<std::string>{"DirectSound Error : Couldn't open audio device",
                                        "DirectSound Error: Direct Sound could not be started"}));
    EXPECT_FALSE(IsDirectSoundOpen());
    EXPECT_EQ(GetDirectSoundSampleRate(), 0.0);
}

TEST_F(DirectSound, ThePausedHostPlaysSilenceWhileTheStreamRuns)
{
    ASSERT_TRUE(OpenDirectSoundDevice(-1, 0, 44100));
    // An input of -1 makes the host take the default capture device, here the microphone.
    EXPECT_EQ(pcm.FindStream("microphone", true)->GetRate(), 44100);
    EXPECT_EQ(GetDirectSoundSampleRate(), 44100.0);
    PauseDirectSound();
    clock.Advance(12);
    Timer().Tick();
    // The output ran dry while nothing was recorded: the played silence counts as written.
    const std::vector<int16_t>& written = pcm.FindStream("speakers", false)->GetWritten();
    // 12 ms are 529 frames of silence the device played before any input arrived, followed by two
    // blocks of 512 samples. The callback side stays paused, so those blocks are zeros too.
    ASSERT_EQ(written.size(), 2u * 529 + 2 * 512);
    EXPECT_TRUE(std::all_of(written.begin(), written.end(), [](int16_t s) { return s == 0; }));
    ResumeDirectSound();
    // The reference written points into the stream's data and must not be used once the device is
    // closed.
    CloseDirectSoundDevice();
    EXPECT_FALSE(IsDirectSoundOpen());
    EXPECT_EQ(pcm.FindStream("speakers", false), nullptr);
}

} // namespace

namespace
{

TEST_F(DirectSound, AlsasNullDeviceMovesWholeBlocksOnTheTimer)
{
    platform::SetPcmSystem(&platform::GetAlsaPcmSystem());
    // The device list was built for the simulated system, so it has to be built again after the
    // switch to ALSA.
    ResetDirectSoundDevices();
    std::vector<std::string> names;
    std::vector<int32_t> outputs;
    std::vector<int32_t> inputs;
    ListDirectSoundOutputs(names, outputs);
    const auto output = std::find(names.begin(), names.end(), "null");
    ASSERT_NE(output, names.end());
    // Names and indices are parallel lists: the position of a name leads to the device index that
    // Open needs. The names are cleared before the next listing to keep the positions matched.
    const int32_t outputIndex = outputs[output - names.begin()];
    names.clear();
    ListDirectSoundInputs(names, inputs);
    const auto input = std::find(names.begin(), names.end(), "null");
    ASSERT_NE(input, names.end());
    const int32_t inputIndex = inputs[input - names.begin()];
    for (double rate : {44100.0, 48000.0})
    {
        SCOPED_TRACE(rate);
        // The counts are compared with each stream's own totals, so they must start at zero for
        // each rate.
        log = {};
        ASSERT_EQ(Open(rate, outputIndex, inputIndex), kDirectSoundOk);
        ASSERT_EQ(StartDirectSoundStream(stream), kDirectSoundOk);
        for (int tick = 0; tick < 3; ++tick)
            EXPECT_TRUE(Timer().Tick());
        EXPECT_GT(log.blocks, 0);
        EXPECT_EQ(log.inputs, log.blocks);
        EXPECT_EQ(stream->GetFramesWritten(), int64_t(log.blocks) * 256);
        // The start and three ticks may each move half the buffer. For 21 blocks that is at most 4
        // x 10 = 40, and the bound gives 31 + 10 = 41. The simulated clock does not drive this
        // device, so only limits are checked and not exact counts.
        EXPECT_LE(log.blocks, 3 * stream->GetBufferCount() / 2 + stream->GetBufferCount() / 2);
        CloseDirectSoundStream(stream);
        stream = nullptr;
    }
}

} // namespace

// The library's sound player: a wave file reaches the default output as 16-bit frames, once,
// in a loop until stopped, or synchronously; a new sound stops the one before; without a
// device or a readable file nothing plays.
#include "support/TempFolder.h"

#include "media/files/WaveFileWriter.h"
#include "platform/audio/PcmDevices.h"
#include "script/classes/ScriptSoundPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace script_sound_player_test
{

// An output that takes any number of frames at once and is always played out: what the
// player writes is recorded, and a test can wait for an amount of it.
class TakingPcmSystem : public platform::IPcmSystem
{
public:
    // Keeps a reference to its system and records there under the system's lock, since a loop goes
    // on writing after Play has returned to the test. The system must outlive its streams.
    class Stream : public platform::IPcmStream
    {
    public:
        Stream(TakingPcmSystem& system, int32_t channels) : m_system(system), m_channels(channels)
        {
        }
        ~Stream() override
        {
            std::lock_guard lock(m_system.m_lock);
            // Counted on destruction, so closed tells how many streams were released and not
            // merely stopped.
            ++m_system.closed;
        }
        int32_t Start() override
        {
            std::lock_guard lock(m_system.m_lock);
            ++m_system.starts;
            return platform::kPcmOk;
        }
        void Stop() override {}
        void Drain(int32_t) override {}
        // The answer is constant, so the output does not fill up however much was written.
        int32_t GetAvailableFrames() override { return 1000; }
        int32_t Write(const int16_t* frames, int32_t count) override
        {
            std::lock_guard lock(m_system.m_lock);
            // count is in frames, and a frame has one sample for each channel: 500 stereo frames
            // add 1000 samples.
            m_system.written.insert(m_system.written.end(), frames,
                                    frames + size_t(count) * size_t(m_channels));
            m_system.m_changed.notify_all();
            return count;
        }
        int32_t Read(int16_t*, int32_t) override { return platform::kPcmGeneric; }
        uint32_t GetUnderrunCount() const override { return 0; }

    private:
        TakingPcmSystem& m_system;
        int32_t m_channels;
    };

    std::vector<platform::PcmDeviceInfo> ListOutputDevices() override { return devices; }
    std::vector<platform::PcmDeviceInfo> ListCaptureDevices() override { return {}; }
    std::unique_ptr<platform::IPcmStream> Open(const std::string& id, bool, int32_t channels,
                                               int32_t rate, int32_t, int32_t& error) override
    {
        std::lock_guard lock(m_lock);
        // Noted before the device check, so that a failed attempt to open is recorded as well.
        opens.push_back(id + ":" + std::to_string(channels) + ":" + std::to_string(rate));
        if (devices.empty())
        {
            error = platform::kPcmNoDriver;
            return nullptr;
        }
        return std::make_unique<Stream>(*this, channels);
    }

    // Waits (a minute at most) until at least count samples were written.
    bool WaitForSamples(size_t count)
    {
        std::unique_lock lock(m_lock);
        // The condition is tested before waiting too, so samples written earlier count. The result
        // is false if the minute runs out first.
        return m_changed.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return written.size() >= count; });
    }
    std::vector<int16_t> Written()
    {
        // Copied under the lock, as a playing loop may still be adding samples.
        std::lock_guard lock(m_lock);
        return written;
    }

    // The default device stands second, so a player that simply took the first entry would be
    // noticed.
    std::vector<platform::PcmDeviceInfo> devices = {{"side", "Side", 0, 2, false},
                                                    {"main", "Main", 0, 2, true}};
    // The tests read this list and the counters without the lock, which they do only after a
    // synchronous Play or a Stop has ended the playing.
    std::vector<std::string> opens;
    std::vector<int16_t> written;
    int starts = 0;
    int closed = 0;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
};

class ScriptSoundPlayerTest : public ::testing::Test
{
protected:
    // SetPcmSystem answers the system that was in force, and TearDown puts it back.
    void SetUp() override { m_previous = platform::SetPcmSystem(&system); }
    void TearDown() override
    {
        // A test that ended early may have left a loop playing, so the player is stopped before
        // its output system is exchanged.
        player.Stop();
        platform::SetPcmSystem(m_previous);
    }

    // A stereo 16-bit file of frames whose left channel counts up and right channel down.
    std::string WriteCountingFile(const std::string& name, int frames, int rate)
    {
        std::vector<float> samples;
        for (int i = 0; i < frames; ++i)
        {
            // i / 32768 is the float form of the 16-bit value i. The file therefore holds exactly
            // the numbers CountingFrames lists, as long as frames is at most 32768.
            samples.push_back(float(i) / 32768.0f);
            samples.push_back(float(-i) / 32768.0f);
        }
        const std::string path = temp / name;
        CWaveFileWriter writer;
        EXPECT_TRUE(writer.Open(path, kWaveSigned16, rate, 2));
        // The count is in samples, which is twice the number of frames here.
        EXPECT_TRUE(writer.Write(samples.data(), uint32_t(samples.size())));
        writer.Close();
        return path;
    }
    static std::vector<int16_t> CountingFrames(int frames)
    {
        std::vector<int16_t> expected;
        for (int i = 0; i < frames; ++i)
        {
            expected.push_back(int16_t(i));
            expected.push_back(int16_t(-i));
        }
        return expected;
    }

    TempFolder temp;
    // Declared before the player and so destroyed after it, because streams refer back to the
    // system.
    TakingPcmSystem system;
    CPcmSoundPlayer player;

private:
    platform::IPcmSystem* m_previous = nullptr;
};

TEST_F(ScriptSoundPlayerTest, ASyncSoundHasPlayedWholeOnTheDefaultDeviceWhenPlayReturns)
{
    // 10000 frames are ten times the room the stream reports. All 20000 samples must be written
    // and the stream closed by the time Play returns.
    const std::string path = WriteCountingFile("a.wav", 10000, 48000);
    player.Play(path, IScriptSoundPlayer::Mode::Sync);
    EXPECT_EQ(system.Written(), CountingFrames(10000));
    EXPECT_EQ(system.opens, (std::vector<std::string>{"main:2:48000"}));
    EXPECT_EQ(system.starts, 1);
    EXPECT_EQ(system.closed, 1);
}

TEST_F(ScriptSoundPlayerTest, ALoopRepeatsTheFileUntilStopped)
{
    const std::string path = WriteCountingFile("loop.wav", 3000, 44100);
    player.Play(path, IScriptSoundPlayer::Mode::Loop);
    // One pass is 3000 stereo frames or 6000 samples, so this waits for three whole passes.
    ASSERT_TRUE(system.WaitForSamples(3 * 6000));
    player.Stop();
    const std::vector<int16_t> written = system.Written();
    const std::vector<int16_t> once = CountingFrames(3000);
    // Stop may fall in the middle of a pass, so the total length is left open. Sample 6000 must
    // equal sample 0 again, which also rules out a gap at the seam.
    for (size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], once[i % once.size()]) << i;
    EXPECT_EQ(system.closed, 1);
}

TEST_F(ScriptSoundPlayerTest, ANewSoundStopsTheOneBeforeAndStopEndsIt)
{
    const std::string loop = WriteCountingFile("loop.wav", 3000, 44100);
    const std::string once = WriteCountingFile("once.wav", 500, 22050);
    player.Play(loop, IScriptSoundPlayer::Mode::Loop);
    // Makes sure that the loop has opened its stream and is playing before the next sound replaces
    // it; the two opens and two closes expected below rest on that.
    ASSERT_TRUE(system.WaitForSamples(1));
    player.Play(once, IScriptSoundPlayer::Mode::Once);
    // Stop follows at once, yet the checks below expect the second sound to be there in full.
    player.Stop();
    EXPECT_EQ(system.closed, 2);
    EXPECT_EQ(system.opens, (std::vector<std::string>{"main:2:44100", "main:2:22050"}));
    // The loop wrote nothing after the new sound began, which played whole.
    const std::vector<int16_t> written = system.Written();
    // How far the loop came is not known, so only the last 1000 samples are compared.
    const std::vector<int16_t> tail = CountingFrames(500);
    ASSERT_GE(written.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), written.end() - ptrdiff_t(tail.size())));
    // Stopping with nothing playing does nothing.
    player.Stop();
}

TEST_F(ScriptSoundPlayerTest, NothingPlaysWithoutADeviceOrAReadableFile)
{
    player.Play(temp / "missing.wav", IScriptSoundPlayer::Mode::Sync);
    // A missing file is noticed before a device is asked for, so no attempt to open is recorded.
    EXPECT_TRUE(system.opens.empty());
    system.devices.clear();
    player.Play(WriteCountingFile("a.wav", 100, 8000), IScriptSoundPlayer::Mode::Sync);
    // Without devices the id is empty, but opening is still tried with the file's 2 channels and
    // rate of 8000.
    EXPECT_EQ(system.opens, (std::vector<std::string>{":2:8000"}));
    EXPECT_TRUE(system.Written().empty());
}

} // namespace script_sound_player_test

/*
 * Plays one sound file at a time on a worker thread. Play and Stop both raise the stop flag, wake
 * the worker and join it, so Play never starts a thread while an earlier one still runs. The
 * worker, Run, opens the file and then the output, and moves blocks from one to the other as
 * 16-bit frames. Its pauses go through WaitForPoll, which also tells it about a stop, so a stop
 * cuts a pause short.
 */
#include "script/classes/ScriptSoundPlayer.h"

#include "media/files/OpenAudioFile.h"
#include "platform/Log.h"
#include "platform/audio/PcmDevices.h"
#include "platform/sys/NativeThread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{

// One tenth of the ring's length, so the ring does not run dry between two polls.
constexpr auto kPollPeriod = std::chrono::milliseconds(10);
// The device's ring: a tenth of a second at the file's rate.
constexpr int32_t kBufferDivisor = 10;
// Frames read from the file at once.
constexpr uint32_t kReadFrames = 4096;
// The output takes mono and stereo; files with more channels play their first two.
constexpr int32_t kMaxChannels = 2;

int16_t ToPcm16(float sample)
{
    // Clamping comes first because louder samples would not fit 16 bits: 1.5 becomes 1.0 and then
    // 32767, and -1.0 becomes -32767.
    const float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
    return int16_t(std::lrint(scaled));
}

std::string DefaultOutputId(platform::IPcmSystem& system)
{
    std::vector<platform::PcmDeviceInfo> devices = system.ListOutputDevices();
    auto chosen =
        std::find_if(devices.begin(), devices.end(),
                     [](const platform::PcmDeviceInfo& device) { return device.isDefault; });
    // With no device marked as default the first one listed is used; an empty list gives an empty
    // id.
    if (chosen == devices.end())
        chosen = devices.begin();
    return chosen != devices.end() ? chosen->id : std::string();
}

} // namespace

CPcmSoundPlayer::~CPcmSoundPlayer()
{
    // A std::thread destroyed while joinable ends the program, so the worker is joined here first.
    Stop();
}

void CPcmSoundPlayer::Play(const std::string& path, Mode mode)
{
    // Held across the join, so two callers never touch m_thread at once. Run takes only
    // m_stopLock, so it can still finish while this lock is held.
    std::lock_guard control(m_controlLock);
    {
        // The flag changes under the lock that WaitForPoll holds while testing it, so the wake-up
        // cannot fall between its test and its sleep.
        std::lock_guard stop(m_stopLock);
        m_stopAsked = true;
    }
    m_stopChanged.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // Needs no lock: the old worker has been joined and the new one does not exist yet.
    m_stopAsked = false;
    m_thread = platform::StartNamedThread("vlm-script-snd", [this, path, loop = mode == Mode::Loop]
                                          { Run(path, loop); });
    // A synchronous sound holds the caller until it has played.
    if (mode == Mode::Sync)
        m_thread.join();
}

void CPcmSoundPlayer::Stop()
{
    std::lock_guard control(m_controlLock);
    {
        std::lock_guard stop(m_stopLock);
        m_stopAsked = true;
    }
    m_stopChanged.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool CPcmSoundPlayer::WaitForPoll()
{
    std::unique_lock lock(m_stopLock);
    // wait_for returns the flag's value, so a plain timeout gives true here; a flag that is
    // already set gives false without sleeping.
    return !m_stopChanged.wait_for(lock, kPollPeriod, [this] { return m_stopAsked; });
}

void CPcmSoundPlayer::Run(std::string path, bool loop)
{
    std::unique_ptr<AudioFile::CAbstractAudioFileReader> reader = AudioFile::OpenAudioFile(path);
    if (!reader)
    {
        platform::LogF("Script sound: cannot read %s", path.c_str());
        return;
    }
    // A file of no channels has samples but no frames to play.
    if (reader->GetChannels() <= 0)
    {
        platform::LogF("Script sound: %s has no channels", path.c_str());
        return;
    }
    const int32_t fileChannels = reader->GetChannels();
    const int32_t channels = std::min(fileChannels, kMaxChannels);
    // At least 1, since the ring time below divides by it. A rate of 44100 gives a ring of 4410
    // frames.
    const int32_t rate = std::max(1, reader->GetSampleRate());
    const int32_t bufferFrames = std::max(1, rate / kBufferDivisor);
    platform::IPcmSystem& system = platform::GetPcmSystem();
    int32_t error = platform::kPcmOk;
    std::unique_ptr<platform::IPcmStream> stream =
        system.Open(DefaultOutputId(system), false, channels, rate, bufferFrames, error);
    if (!stream)
    {
        platform::LogF("Script sound: no output for %s (error %d)", path.c_str(), int(error));
        return;
    }

    std::vector<float> samples(size_t(kReadFrames) * size_t(fileChannels));
    std::vector<int16_t> frames(size_t(kReadFrames) * size_t(channels));
    size_t pending = 0; // converted frames not yet taken by the device
    size_t offset = 0;
    bool started = false;
    bool ended = false;
    while (!ended)
    {
        if (pending == 0)
        {
            // Read counts samples, not frames: 8192 samples of a stereo file are 4096 frames.
            uint32_t read = reader->Read(samples.data(), uint32_t(samples.size()));
            // A loop starts over by reopening the file. If even that yields no samples, count is 0
            // and the loop ends instead of spinning on an empty file.
            if (read == 0 && loop && reader->Open(path))
                read = reader->Read(samples.data(), uint32_t(samples.size()));
            const size_t count = read / uint32_t(fileChannels);
            if (count == 0)
                break;
            for (size_t frame = 0; frame < count; ++frame)
                for (int32_t channel = 0; channel < channels; ++channel)
                    frames[frame * size_t(channels) + size_t(channel)] =
                        ToPcm16(samples[frame * size_t(fileChannels) + size_t(channel)]);
            pending = count;
            offset = 0;
        }
        const int32_t room = stream->GetAvailableFrames();
        if (room < 0)
            break;
        const int32_t take = std::min(room, int32_t(pending));
        if (take > 0)
        {
            const int32_t written = stream->Write(frames.data() + offset * size_t(channels), take);
            if (written < 0)
                break;
            // The device may take fewer frames than offered; the rest stays pending and offset
            // points to it for the next write.
            pending -= size_t(written);
            offset += size_t(written);
            // Started after the first write, so the device has data to begin with; a failed start
            // is tried again after the next write.
            if (!started)
                started = stream->Start() == platform::kPcmOk;
            if (pending > 0 && !WaitForPoll())
                ended = true;
        }
        else if (!WaitForPoll())
            ended = true;
    }
    // What the device still holds plays out unless a stop was asked for: until its ring is
    // free again, for no longer than the ring lasts.
    if (started && !ended)
    {
        // With 4410 frames at 44100 this is 100 ms, so 10 polls plus 2 spare ones.
        const auto ringTime = std::chrono::milliseconds(1000 * int64_t(bufferFrames) / rate);
        int32_t polls = int32_t(ringTime / kPollPeriod) + 2;
        int32_t room = stream->GetAvailableFrames();
        while (room >= 0 && room < bufferFrames && polls-- > 0 && WaitForPoll())
            room = stream->GetAvailableFrames();
    }
    stream->Stop();
}

// The PCM layer over ALSA: devices from the PCM name hints, streams opened non-blocking with
// ALSA's own ring buffer.

#include "platform/Log.h"
#include "platform/audio/AlsaLog.h"
#include "platform/audio/PcmDevices.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace platform
{

namespace
{

// Takes ALSA's negative result and compares its positive errno value, so -ENODEV gives
// kPcmNoDriver. Codes without a case, such as -EPIPE, become kPcmGeneric.
int32_t PcmErrorOf(int alsaError)
{
    switch (-alsaError)
    {
    case ENOMEM:
        return kPcmOutOfMemory;
    case EINVAL:
        return kPcmInvalidParam;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return kPcmNoDriver;
    case EBADFD:
        return kPcmUninitialized;
    default:
        return kPcmGeneric;
    }
}

// Owns the PCM handle and closes it on destruction. The handle is non-blocking, so Write and Read
// move what is possible now and return 0 when nothing is. They and GetAvailableFrames answer an
// underrun or overflow with one recovery and one retry; only an error that remains reaches the
// caller.
class AlsaPcmStream : public IPcmStream
{
public:
    // At least one channel is kept, because Drain divides by m_channels.
    AlsaPcmStream(snd_pcm_t* pcm, bool capture, int32_t channels)
        : m_pcm(pcm), m_capture(capture), m_channels(size_t(std::max(channels, 1)))
    {
    }
    ~AlsaPcmStream() override { snd_pcm_close(m_pcm); }

    int32_t Start() override
    {
        // Writes can already have started the stream by filling it to ALSA's start threshold, so a
        // running stream counts as success.
        if (snd_pcm_state(m_pcm) == SND_PCM_STATE_RUNNING)
            return kPcmOk;
        const int result = snd_pcm_start(m_pcm);
        return result < 0 ? PcmErrorOf(result) : kPcmOk;
    }

    // Discards the frames still queued; Drain is the way to let them play out first.
    void Stop() override { snd_pcm_drop(m_pcm); }

    // Blocks the calling thread in steps of 2 ms. A stream that holds frames but has not started
    // is started first, since a short sound may not reach the start threshold by itself. Capture
    // has nothing to play out and just stops.
    void Drain(int32_t timeLimitMilliseconds) override
    {
        if (m_capture)
        {
            Stop();
            return;
        }
        // A period of silence behind the last frames (as far as there is room), so that the
        // device plays no stale samples up to the end of the period in which it stops.
        snd_pcm_uframes_t bufferFrames = 0, periodFrames = 0;
        // Negative on an error such as an underrun, and then no silence is written.
        const snd_pcm_sframes_t room = snd_pcm_avail_update(m_pcm);
        if (snd_pcm_get_params(m_pcm, &bufferFrames, &periodFrames) == 0 && room > 0)
        {
            // With a period of 256 frames, room for 100 and 2 channels this makes 200 samples,
            // written as 100 frames.
            const std::vector<int16_t> silence(
                std::min<size_t>(periodFrames, size_t(room)) * m_channels, 0);
            snd_pcm_writei(m_pcm, silence.data(), silence.size() / m_channels);
        }
        // The written frames play out while the device's delay says some remain, waited for
        // no longer than the limit; then the stream stops. The library's own drain is not
        // used: a sound server's plugin may block in it for as long as the server takes,
        // whatever the stream's non-blocking mode.
        if (snd_pcm_state(m_pcm) == SND_PCM_STATE_PREPARED)
            snd_pcm_start(m_pcm);
        // A negative limit counts as 0, which stops the stream without waiting.
        const auto limit = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(std::max(timeLimitMilliseconds, 0));
        snd_pcm_sframes_t delay = 0;
        // An underrun ends the wait too, because the state is then no longer running.
        while (snd_pcm_state(m_pcm) == SND_PCM_STATE_RUNNING && snd_pcm_delay(m_pcm, &delay) == 0 &&
               delay > 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        snd_pcm_drop(m_pcm);
    }

    int32_t GetAvailableFrames() override
    {
        snd_pcm_sframes_t available = snd_pcm_avail_update(m_pcm);
        if (available == -EPIPE)
        {
            Recover();
            // Asked again after the recovery, so that a playback caller sees the emptied buffer as
            // room instead of an error.
            available = snd_pcm_avail_update(m_pcm);
        }
        return available < 0 ? PcmErrorOf(static_cast<int>(available))
                             : static_cast<int32_t>(available);
    }

    int32_t Write(const int16_t* frames, int32_t count) override
    {
        snd_pcm_sframes_t written =
            snd_pcm_writei(m_pcm, frames, static_cast<snd_pcm_uframes_t>(count));
        // An underrun shows up at the next write. The same frames are offered again to the
        // prepared stream, so the caller need not repeat them.
        if (written == -EPIPE)
        {
            Recover();
            written = snd_pcm_writei(m_pcm, frames, static_cast<snd_pcm_uframes_t>(count));
        }
        // A full buffer is no error here: 0 means that no frame was taken. A result below count
        // likewise leaves the remaining frames with the caller.
        if (written == -EAGAIN)
            return 0;
        return written < 0 ? PcmErrorOf(static_cast<int>(written)) : static_cast<int32_t>(written);
    }

    int32_t Read(int16_t* frames, int32_t count) override
    {
        snd_pcm_sframes_t read =
            snd_pcm_readi(m_pcm, frames, static_cast<snd_pcm_uframes_t>(count));
        if (read == -EPIPE)
        {
            Recover();
            read = snd_pcm_readi(m_pcm, frames, static_cast<snd_pcm_uframes_t>(count));
        }
        // This can also follow a recovery, when the restarted capture has nothing to deliver yet.
        if (read == -EAGAIN)
            return 0;
        return read < 0 ? PcmErrorOf(static_cast<int>(read)) : static_cast<int32_t>(read);
    }

    uint32_t GetUnderrunCount() const override
    {
        return m_underruns.load(std::memory_order_relaxed);
    }

private:
    // A playback stream that ran dry (or a capture stream that overflowed) starts again.
    void Recover()
    {
        if (!m_capture)
            m_underruns.fetch_add(1, std::memory_order_relaxed);
        // Preparing clears the error state but leaves the stream stopped. Playback needs new
        // frames before it can run, while capture can run at once and is restarted here.
        snd_pcm_prepare(m_pcm);
        if (m_capture)
            snd_pcm_start(m_pcm);
    }

    snd_pcm_t* m_pcm;
    bool m_capture;
    size_t m_channels;
    // Atomic, so that the count can be read while another thread writes frames; it guards no other
    // data, so relaxed order is enough.
    std::atomic<uint32_t> m_underruns{0};
};

class AlsaPcmSystem : public IPcmSystem
{
public:
    // Done before any device is listed or opened, so that complaints from those calls reach the
    // log as well.
    AlsaPcmSystem() { RouteAlsaErrorsToLog(); }

    std::vector<PcmDeviceInfo> ListOutputDevices() override { return List(false); }
    std::vector<PcmDeviceInfo> ListCaptureDevices() override { return List(true); }

    std::unique_ptr<IPcmStream> Open(const std::string& id, bool capture, int32_t channels,
                                     int32_t rate, int32_t bufferFrames, int32_t& error) override
    {
        snd_pcm_t* pcm = nullptr;
        int result = snd_pcm_open(&pcm, id.c_str(),
                                  capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                                  SND_PCM_NONBLOCK);
        if (result < 0)
        {
            LogF("ALSA: cannot open \"%s\": %s", id.c_str(), snd_strerror(result));
            error = PcmErrorOf(result);
            return nullptr;
        }
        // The buffer length in microseconds: 512 frames at 48000 Hz give 10666. The product is
        // formed in 64 bits because 2148 frames times a million already pass the int32_t range.
        const auto latency = static_cast<unsigned>(static_cast<int64_t>(bufferFrames) * 1000000 /
                                                   (rate > 0 ? rate : 1));
        // The 1 before the latency lets ALSA resample, so a rate that the device itself lacks need
        // not fail.
        result = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                                    static_cast<unsigned>(channels), static_cast<unsigned>(rate), 1,
                                    latency);
        if (result < 0)
        {
            LogF("ALSA: \"%s\" takes no 16-bit stream of %d channels at %d Hz: %s", id.c_str(),
                 channels, rate, snd_strerror(result));
            // No stream object owns the handle yet, so it is closed by hand.
            snd_pcm_close(pcm);
            // From this call -EINVAL means that the requested setup was refused, so it is reported
            // as a bad format and not as the invalid parameter that PcmErrorOf would give.
            error = result == -EINVAL ? kPcmBadFormat : PcmErrorOf(result);
            return nullptr;
        }
        error = kPcmOk;
        return std::make_unique<AlsaPcmStream>(pcm, capture, channels);
    }

private:
    // Every PCM that the hints name for the direction, in their order; "default" is the
    // system's own device, else the first one listed.
    static std::vector<PcmDeviceInfo> List(bool capture)
    {
        std::vector<PcmDeviceInfo> devices;
        void** hints = nullptr;
        if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
            return devices;
        for (void** hint = hints; *hint; ++hint)
        {
            char* name = snd_device_name_get_hint(*hint, "NAME");
            char* direction = snd_device_name_get_hint(*hint, "IOID");
            // A hint without a direction stands for a PCM that works both ways, so it appears in
            // both lists.
            const bool listed =
                name && (!direction || std::strcmp(direction, capture ? "Input" : "Output") == 0);
            if (listed)
            {
                PcmDeviceInfo info;
                // The name serves as the id because Open hands the id straight to snd_pcm_open.
                info.id = name;
                info.name = name;
                (capture ? info.inputChannels : info.outputChannels) = 2;
                info.isDefault = info.id == "default";
                devices.push_back(info);
            }
            // ALSA allocates these strings for the caller; either may be null, which free accepts.
            std::free(name);
            std::free(direction);
        }
        snd_device_name_free_hint(hints);
        bool hasDefault = false;
        for (const PcmDeviceInfo& info : devices)
            hasDefault = hasDefault || info.isDefault;
        if (!hasDefault && !devices.empty())
            devices.front().isDefault = true;
        return devices;
    }
};

// Null means that no other system is installed and GetPcmSystem uses ALSA.
std::atomic<IPcmSystem*>& InstalledSystem()
{
    static std::atomic<IPcmSystem*> system{nullptr};
    return system;
}

} // namespace

IPcmSystem& GetAlsaPcmSystem()
{
    // Never destroyed, so the reference stays valid for code that still runs at exit.
    static AlsaPcmSystem& system = *new AlsaPcmSystem;
    return system;
}

IPcmSystem& GetPcmSystem()
{
    IPcmSystem* system = InstalledSystem().load(std::memory_order_acquire);
    return system ? *system : GetAlsaPcmSystem();
}

IPcmSystem* SetPcmSystem(IPcmSystem* system)
{
    // Pairs with the acquire load in GetPcmSystem, so a thread that gets the new system also sees
    // what was written to it before. The pointer is not owned: the system must outlive its use.
    // Passing null brings ALSA back.
    return InstalledSystem().exchange(system, std::memory_order_acq_rel);
}

} // namespace platform

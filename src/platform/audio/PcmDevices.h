#pragma once
// The PCM layer under the DirectSound-shaped host: lists of output and capture devices, and
// streams of interleaved 16-bit frames that keep their own ring buffer. The host asks a stream
// how many frames it can move now and moves whole blocks; the stream counts its underruns.
// ALSA is the library's own system; tests install a simulated one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

struct PcmDeviceInfo
{
    std::string id;   // what Open takes
    std::string name; // what the user sees
    int32_t inputChannels = 0;
    int32_t outputChannels = 0;
    // The system's own device of its direction.
    bool isDefault = false;
    double minimumRate = 8000.0;
    double maximumRate = 192000.0;
};

// Failures of the PCM layer.
enum PcmError : int32_t
{
    kPcmOk = 0,
    kPcmGeneric = -1,
    kPcmOutOfMemory = -2,
    kPcmInvalidParam = -3,
    kPcmBadFormat = -4,
    kPcmNoDriver = -5,
    kPcmUninitialized = -6,
};

class IPcmStream
{
public:
    virtual ~IPcmStream() = default;
    // Playback: starts playing what was written. Capture: starts recording.
    virtual int32_t Start() = 0;
    // Stops at once; what was written and not yet played is dropped.
    virtual void Stop() = 0;
    // Playback: plays out what was written, with silence behind it, and stops; what is still
    // queued after the time limit (a device that does not play) is dropped. Capture: Stop.
    virtual void Drain(int32_t timeLimitMilliseconds) = 0;
    // Frames that can be written (playback) or read (capture) now; a PcmError when the stream
    // failed. A playback stream that ran dry counts an underrun and offers its whole buffer.
    virtual int32_t GetAvailableFrames() = 0;
    // Interleaved frames; the frames moved, or a PcmError.
    virtual int32_t Write(const int16_t* frames, int32_t count) = 0;
    virtual int32_t Read(int16_t* frames, int32_t count) = 0;
    virtual uint32_t GetUnderrunCount() const = 0;
};

class IPcmSystem
{
public:
    virtual ~IPcmSystem() = default;
    virtual std::vector<PcmDeviceInfo> ListOutputDevices() = 0;
    virtual std::vector<PcmDeviceInfo> ListCaptureDevices() = 0;
    // A stream of 16-bit interleaved frames whose ring buffer holds at least bufferFrames;
    // null with the PcmError in error when the device cannot be opened so.
    virtual std::unique_ptr<IPcmStream> Open(const std::string& id, bool capture, int32_t channels,
                                             int32_t rate, int32_t bufferFrames,
                                             int32_t& error) = 0;
};

// The installed system; ALSA unless a test installed another.
IPcmSystem& GetPcmSystem();
// Installs a system (null restores ALSA); returns the one before.
IPcmSystem* SetPcmSystem(IPcmSystem* system);
// The library's own system over ALSA PCM.
IPcmSystem& GetAlsaPcmSystem();

} // namespace platform

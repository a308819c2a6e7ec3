#pragma once
// A PCM system without hardware, for tests: its devices are listed as set, its streams play
// and record at their rate by a clock the test moves. A playback stream whose written frames
// fall behind the clock counts an underrun and jumps to the play position; a capture stream
// records a ramp (or the test's source) and drops what was not read in time.

#include "platform/audio/PcmDevices.h"
#include "platform/sys/Timer.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace platform
{

class SimulatedPcmStream : public IPcmStream
{
public:
    SimulatedPcmStream(IClock& clock, std::string id, bool capture, int32_t channels, int32_t rate,
                       int32_t bufferFrames);

    int32_t Start() override;
    void Stop() override;
    void Drain(int32_t timeLimitMilliseconds) override;
    int32_t GetAvailableFrames() override;
    int32_t Write(const int16_t* frames, int32_t count) override;
    int32_t Read(int16_t* frames, int32_t count) override;
    uint32_t GetUnderrunCount() const override { return m_underruns; }

    const std::string& GetId() const { return m_id; }
    bool IsCapture() const { return m_capture; }
    int32_t GetChannels() const { return m_channels; }
    int32_t GetRate() const { return m_rate; }
    int32_t GetBufferFrames() const { return m_bufferFrames; }
    bool IsStarted() const { return m_started; }
    // Every sample written, interleaved.
    const std::vector<int16_t>& GetWritten() const { return m_written; }
    // Frames the device has played: while it plays, those the clock has passed of what was
    // written; after a stop, those it had played; after a drain, all that was written.
    int64_t GetPlayedFrames() const;
    // The time limit of the last drain; -1 before any.
    int32_t GetDrainLimit() const { return m_drainLimit; }
    // The sample of a channel at a frame of what is recorded; a ramp by default.
    std::function<int16_t(int64_t frame, int32_t channel)> source;

private:
    // Frames the device has played or recorded since the start.
    int64_t ElapsedFrames() const;

    IClock& m_clock;
    std::string m_id;
    bool m_capture;
    int32_t m_channels;
    int32_t m_rate;
    int32_t m_bufferFrames;
    bool m_started = false;
    uint32_t m_startTime = 0;
    int64_t m_position = 0; // frames written (playback) or read (capture)
    int64_t m_playedAtStop = 0;
    int32_t m_drainLimit = -1;
    uint32_t m_underruns = 0;
    std::vector<int16_t> m_written;
};

class SimulatedPcmSystem : public IPcmSystem
{
public:
    explicit SimulatedPcmSystem(IClock& clock);
    ~SimulatedPcmSystem() override;

    std::vector<PcmDeviceInfo> ListOutputDevices() override { return outputs; }
    std::vector<PcmDeviceInfo> ListCaptureDevices() override { return inputs; }
    std::unique_ptr<IPcmStream> Open(const std::string& id, bool capture, int32_t channels,
                                     int32_t rate, int32_t bufferFrames, int32_t& error) override;

    // The open stream of a device and direction; null when none.
    SimulatedPcmStream* FindStream(const std::string& id, bool capture) const;
    // Called by a stream as it goes.
    void Forget(SimulatedPcmStream* stream);

    std::vector<PcmDeviceInfo> outputs;
    std::vector<PcmDeviceInfo> inputs;
    // Devices whose open fails with kPcmNoDriver.
    std::set<std::string> failing;
    // Every open asked for, as "id:out" or "id:in".
    std::vector<std::string> opens;

private:
    IClock& m_clock;
    std::vector<SimulatedPcmStream*> m_streams;
};

// A device record of the simulated system.
PcmDeviceInfo MakeSimulatedDevice(const std::string& id, int32_t inputChannels,
                                  int32_t outputChannels, bool isDefault);

} // namespace platform

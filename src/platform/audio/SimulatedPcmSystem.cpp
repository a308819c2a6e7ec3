/*
 * Turns clock readings into device progress. Nothing runs in the background: a stream works out
 * from the milliseconds since Start how far the device has come whenever it is asked.
 * GetAvailableFrames compares that with m_position and settles what ran dry or was lost, so Write
 * and Read call it before they use m_position. The system gives each stream to its caller and
 * keeps a plain pointer for FindStream until the stream's destructor takes it out, so the system
 * must outlive its streams.
 */
#include "platform/audio/SimulatedPcmSystem.h"

#include <algorithm>

namespace platform
{

namespace
{

// The stream that Open hands out. Its destructor removes the pointer the system holds, so
// FindStream does not return a destroyed stream.
class OwnedSimulatedStream : public SimulatedPcmStream
{
public:
    OwnedSimulatedStream(SimulatedPcmSystem& system, IClock& clock, const std::string& id,
                         bool capture, int32_t channels, int32_t rate, int32_t bufferFrames)
        : SimulatedPcmStream(clock, id, capture, channels, rate, bufferFrames), m_system(system)
    {
    }
    ~OwnedSimulatedStream() override { m_system.Forget(this); }

private:
    SimulatedPcmSystem& m_system;
};

} // namespace

// The default ramp gives stereo samples that count up by one: frame 3, channel 1 is 7. It starts
// again at 0 at frame 16384, as 32768 does not fit a 16-bit sample.
SimulatedPcmStream::SimulatedPcmStream(IClock& clock, std::string id, bool capture,
                                       int32_t channels, int32_t rate, int32_t bufferFrames)
    : source([](int64_t frame, int32_t channel)
             { return static_cast<int16_t>((frame * 2 + channel) % 32768); }),
      m_clock(clock), m_id(std::move(id)), m_capture(capture), m_channels(channels), m_rate(rate),
      m_bufferFrames(bufferFrames)
{
}

int64_t SimulatedPcmStream::ElapsedFrames() const
{
    if (!m_started)
        return 0;
    // Both readings are unsigned 32-bit, so the difference stays right when the clock wraps past
    // zero once.
    const uint32_t elapsed = m_clock.GetMilliseconds() - m_startTime;
    // Multiplied in 64 bits before dividing: 10 ms at 44100 gives 441 frames. Counting from the
    // start each time keeps the rounding from adding up.
    return static_cast<int64_t>(elapsed) * m_rate / 1000;
}

int32_t SimulatedPcmStream::Start()
{
    // A second Start while running leaves the start time alone, so progress does not jump back.
    if (!m_started)
    {
        m_started = true;
        m_startTime = m_clock.GetMilliseconds();
        if (m_capture)
            m_position = 0;
    }
    return kPcmOk;
}

void SimulatedPcmStream::Stop()
{
    // Must come before m_started is cleared; after that GetPlayedFrames only returns the old
    // m_playedAtStop.
    m_playedAtStop = GetPlayedFrames();
    m_started = false;
}

void SimulatedPcmStream::Drain(int32_t timeLimitMilliseconds)
{
    m_drainLimit = timeLimitMilliseconds;
    if (m_capture)
    {
        Stop();
        return;
    }
    // The device plays to the end of what was written.
    m_playedAtStop = m_position;
    m_started = false;
}

int64_t SimulatedPcmStream::GetPlayedFrames() const
{
    if (m_capture)
        return 0;
    // The clock may run past the written frames, but no more than m_position can have been played.
    return m_started ? std::min(ElapsedFrames(), m_position) : m_playedAtStop;
}

int32_t SimulatedPcmStream::GetAvailableFrames()
{
    const int64_t elapsed = ElapsedFrames();
    if (m_capture)
    {
        // What was not read within a buffer's length is lost.
        m_position = std::max(m_position, elapsed - m_bufferFrames);
        return static_cast<int32_t>(elapsed - m_position);
    }
    // For playback m_written holds m_position frames. With 1000 frames written and 1500 elapsed,
    // 500 frames of silence are added, so a sample's index in m_written still matches its play
    // time. Dry spells are noticed only here, and one counts once however long it was.
    if (m_started && m_position < elapsed)
    {
        ++m_underruns;
        m_written.resize(static_cast<size_t>(elapsed * m_channels), 0);
        m_position = elapsed;
    }
    // Buffer length less the frames still queued: with 1024 in the buffer, 1000 written and 441
    // elapsed, 559 are queued and 465 are free. Before Start nothing has elapsed, so the buffer
    // can be filled ahead.
    return static_cast<int32_t>(m_bufferFrames - (m_position - elapsed));
}

int32_t SimulatedPcmStream::Write(const int16_t* frames, int32_t count)
{
    if (m_capture)
        return kPcmInvalidParam;
    count = std::min(count, GetAvailableFrames());
    m_written.insert(m_written.end(), frames, frames + static_cast<size_t>(count) * m_channels);
    m_position += count;
    return count;
}

int32_t SimulatedPcmStream::Read(int16_t* frames, int32_t count)
{
    if (!m_capture)
        return kPcmInvalidParam;
    // This call may move m_position past lost frames, so it comes before the copy; the source then
    // sees the true frame numbers and a loss shows as a jump in the ramp.
    count = std::min(count, GetAvailableFrames());
    for (int32_t frame = 0; frame < count; ++frame)
        for (int32_t channel = 0; channel < m_channels; ++channel)
            frames[frame * m_channels + channel] = source(m_position + frame, channel);
    m_position += count;
    return count;
}

SimulatedPcmSystem::SimulatedPcmSystem(IClock& clock) : m_clock(clock) {}

SimulatedPcmSystem::~SimulatedPcmSystem() = default;

std::unique_ptr<IPcmStream> SimulatedPcmSystem::Open(const std::string& id, bool capture,
                                                     int32_t channels, int32_t rate,
                                                     int32_t bufferFrames, int32_t& error)
{
    // Logged before the checks, so refused opens are listed too.
    opens.push_back(id + (capture ? ":in" : ":out"));
    const std::vector<PcmDeviceInfo>& devices = capture ? inputs : outputs;
    const bool listed = std::any_of(devices.begin(), devices.end(),
                                    [&](const PcmDeviceInfo& info) { return info.id == id; });
    if (!listed || failing.count(id))
    {
        error = kPcmNoDriver;
        return nullptr;
    }
    error = kPcmOk;
    auto stream = std::make_unique<OwnedSimulatedStream>(*this, m_clock, id, capture, channels,
                                                         rate, bufferFrames);
    // The plain pointer is noted while ownership passes to the caller.
    m_streams.push_back(stream.get());
    return stream;
}

// With several matches the one opened first is returned. The pointer is valid only as long as the
// stream's owner keeps it.
SimulatedPcmStream* SimulatedPcmSystem::FindStream(const std::string& id, bool capture) const
{
    for (SimulatedPcmStream* stream : m_streams)
        if (stream->GetId() == id && stream->IsCapture() == capture)
            return stream;
    return nullptr;
}

void SimulatedPcmSystem::Forget(SimulatedPcmStream* stream)
{
    m_streams.erase(std::remove(m_streams.begin(), m_streams.end(), stream), m_streams.end());
}

PcmDeviceInfo MakeSimulatedDevice(const std::string& id, int32_t inputChannels,
                                  int32_t outputChannels, bool isDefault)
{
    PcmDeviceInfo info;
    info.id = id;
    info.name = id;
    info.inputChannels = inputChannels;
    info.outputChannels = outputChannels;
    info.isDefault = isDefault;
    return info;
}

} // namespace platform

/*
 * Runs a callback-driven audio stream over the platform's PCM devices and keeps the process-wide
 * list of those devices. OpenStream checks the request, sizes the buffer and opens the devices;
 * Start fills the output ahead, then starts a timer whose ticks call Service. Service reads a
 * captured block, passes it to the callback and writes the result, all in the one buffer m_block.
 * A non-zero callback result makes the ticks go idle, but the timer runs on until Stop, which ends
 * it before it stops capture and drains the output. The device list and the replaceable timer and
 * clock each have their own mutex.
 */
#include "streams/devices/DirectSound.h"

#include "platform/AudioThread.h"
#include "platform/Log.h"

#include <algorithm>
#include <climits>
#include <mutex>

namespace
{

constexpr uint32_t kMaximumFlags = 3;
constexpr double kMinimumRate = 1000.0;
constexpr double kMaximumRate = 200000.0;
// The device buffer covers at least this long.
constexpr double kDeviceBufferMilliseconds = 120.0;
constexpr int64_t kMaximumDeviceBufferBytes = 0x0FFFFFFF;
constexpr uint32_t kMinimumTimerPeriod = 10;
constexpr uint32_t kMaximumTimerPeriod = 100;
// A stop waits for the written output to play out for the device buffer's length and this
// much more, and never longer than the stop's own limit.
constexpr double kDrainMarginMilliseconds = 100.0;
constexpr double kStopLimitMilliseconds = 5000.0;
// The clock counts milliseconds.
constexpr double kClockFrequency = 1000.0;

// The mutex guards both fields, which the setters at the end of the file exchange.
struct StreamServices
{
    std::mutex mutex;
    DirectSoundTimerFactory timerFactory;
    platform::IClock* clock = nullptr;
};

StreamServices& Services()
{
    // Allocated once and not freed, so code that runs during program exit can still use it.
    static StreamServices& services = *new StreamServices;
    return services;
}

std::unique_ptr<platform::IPeriodicTimer> MakeStreamTimer()
{
    StreamServices& services = Services();
    std::lock_guard<std::mutex> lock(services.mutex);
    // The factory runs with the mutex held, so it must not call either setter, which would lock
    // the same non-recursive mutex again.
    return services.timerFactory ? services.timerFactory() : platform::MakeThreadTimer();
}

platform::IClock& StreamClock()
{
    StreamServices& services = Services();
    std::lock_guard<std::mutex> lock(services.mutex);
    // The reference outlives the lock, and a stream keeps it from opening on. An installed clock
    // must therefore live longer than the streams opened with it.
    return services.clock ? *services.clock : platform::GetSystemClock();
}

// Bytes of one sample of a format code; 0 for a code outside the table.
int32_t SampleBytes(int32_t format)
{
    // OpenStream uses the size just to tell known codes from unknown ones. The codes do not
    // combine: 3 gives 0 and is refused.
    switch (format)
    {
    case kDirectSoundFloat32:
    case kDirectSoundInt32:
    case kDirectSoundInt24:
        return 4;
    case kDirectSoundInt16:
        return 2;
    case kDirectSoundPackedInt24:
        return 3;
    case kDirectSoundInt8:
    case kDirectSoundUInt8:
        return 1;
    default:
        return 0;
    }
}

// The message of a capture buffer that could not be made; empty for errors without a name.
const char* PcmErrorName(int32_t error)
{
    switch (error)
    {
    case platform::kPcmGeneric:
        return "DSERR_GENERIC";
    case platform::kPcmOutOfMemory:
        return "DSERR_OUTOFMEMORY";
    case platform::kPcmInvalidParam:
        return "DSERR_INVALIDPARAM";
    case platform::kPcmBadFormat:
        return "DSERR_BADFORMAT";
    case platform::kPcmNoDriver:
        return "DSERR_NODRIVER";
    case platform::kPcmUninitialized:
        return "DSERR_UNINITIALIZED";
    default:
        return "";
    }
}

// The device list ----------------------------------------------------------------------------

struct DeviceList
{
    // Guards the other fields. Enumerate and EnumeratedDevices do not lock it themselves and
    // expect the caller to hold it.
    std::recursive_mutex mutex;
    bool enumerated = false;
    // Counts the Acquire calls not yet released. The list can be filled while this is 0, since any
    // lookup enumerates when needed.
    int32_t useCount = 0;
    std::vector<DirectSoundDeviceInfo> devices;
    int32_t defaultInput = -1;
    int32_t defaultOutput = -1;
};

DeviceList& Devices()
{
    static DeviceList& list = *new DeviceList;
    return list;
}

void Enumerate(DeviceList& list)
{
    // Outputs and captures share one index range: with 2 outputs and 3 captures, the captures get
    // indices 2 to 4. Callers pass these indices to OpenStream.
    list.devices.clear();
    list.defaultInput = -1;
    list.defaultOutput = -1;
    platform::IPcmSystem& system = platform::GetPcmSystem();
    for (const platform::PcmDeviceInfo& info : system.ListOutputDevices())
    {
        DirectSoundDeviceInfo device;
        device.id = info.id;
        device.name = info.name;
        // A device that reports 6 channels is listed with 2, so an output stream of 4 channels
        // finds no device here; one that reports 0 is listed with 1.
        device.maxOutputChannels = std::clamp(info.outputChannels, 1, 2);
        // PCM devices take any rate in their range.
        device.sampleRateCount = -1;
        device.sampleRates[0] = info.minimumRate;
        device.sampleRates[1] = info.maximumRate;
        // The size before the push is the index this device is about to get. The first device
        // marked as default wins.
        if (info.isDefault && list.defaultOutput < 0)
            list.defaultOutput = static_cast<int32_t>(list.devices.size());
        list.devices.push_back(device);
    }
    for (const platform::PcmDeviceInfo& info : system.ListCaptureDevices())
    {
        DirectSoundDeviceInfo device;
        device.id = info.id;
        device.name = info.name;
        device.maxInputChannels = info.inputChannels;
        // Captures with another channel count keep a rate count of 0 and so list no rates.
        if (info.inputChannels == 1 || info.inputChannels == 2)
        {
            device.sampleRateCount = 3;
            device.sampleRates[0] = 11025.0;
            device.sampleRates[1] = 22050.0;
            device.sampleRates[2] = 44100.0;
        }
        if (info.isDefault && list.defaultInput < 0)
            list.defaultInput = static_cast<int32_t>(list.devices.size());
        list.devices.push_back(device);
    }
    // Set last, so that an exception during listing leaves the flag as it was.
    list.enumerated = true;
}

DeviceList& EnumeratedDevices()
{
    DeviceList& list = Devices();
    if (!list.enumerated)
        Enumerate(list);
    return list;
}

void ListDevices(bool inputs, std::vector<std::string>& names, std::vector<int32_t>& indices)
{
    DeviceList& list = Devices();
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    EnumeratedDevices();
    for (size_t index = 0; index < list.devices.size(); ++index)
    {
        const DirectSoundDeviceInfo& device = list.devices[index];
        if ((inputs ? device.maxInputChannels : device.maxOutputChannels) > 0)
        {
            // Both vectors are appended to, not cleared, and stay parallel: a position in names
            // leads to the device index in indices.
            names.push_back(device.name);
            indices.push_back(static_cast<int32_t>(index));
        }
    }
}

// Opens the device of the index, else the first other device of the direction that has
// enough channels (in index order for output, from the last index down for capture).
std::unique_ptr<platform::IPcmStream> OpenWithFallback(int32_t& device, bool capture,
                                                       int32_t channels, int32_t rate,
                                                       int32_t bufferFrames, int32_t& error)
{
    // The lock is held through the whole search, so the indices stay valid while devices are being
    // opened. The requested index must already lie within the list, as tryOpen does not check it.
    DeviceList& list = Devices();
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    EnumeratedDevices();
    platform::IPcmSystem& system = platform::GetPcmSystem();
    auto tryOpen = [&](int32_t index) -> std::unique_ptr<platform::IPcmStream>
    {
        const DirectSoundDeviceInfo& info = list.devices[index];
        const int32_t available = capture ? info.maxInputChannels : info.maxOutputChannels;
        // A device with too few channels is passed over without touching error. This also keeps a
        // capture search away from output entries, whose input channel count is 0.
        if (available < channels)
            return nullptr;
        auto stream = system.Open(info.id, capture, channels, rate, bufferFrames, error);
        // Written on success alone, so the caller's field ends up naming the device that was
        // really opened and the loop below can still compare with the requested one.
        if (stream)
            device = index;
        return stream;
    };
    if (auto stream = tryOpen(device))
        return stream;
    const auto count = static_cast<int32_t>(list.devices.size());
    for (int32_t step = 0; step < count; ++step)
    {
        // With 5 devices a capture search goes 4, 3, 2, 1, 0, which meets the capture entries
        // before the outputs.
        const int32_t index = capture ? count - 1 - step : step;
        if (index == device)
            continue;
        if (auto stream = tryOpen(index))
            return stream;
    }
    // When each device was passed over for its channels, no open has set an error. OpenDevices
    // judges by the error, so one has to be set here.
    if (error == platform::kPcmOk)
        error = platform::kPcmNoDriver;
    return nullptr;
}

} // namespace

// The stream ---------------------------------------------------------------------------------

int32_t CDirectSound::OpenStream(CDirectSound** stream, int32_t inputDevice, int32_t inputChannels,
                                 int32_t inputFormat, void* inputDriverInfo, int32_t outputDevice,
                                 int32_t outputChannels, int32_t outputFormat,
                                 void* outputDriverInfo, double sampleRate, int32_t framesPerBuffer,
                                 int32_t bufferCount, uint32_t flags, DirectSoundCallback callback,
                                 void* user)
{
    if (flags > kMaximumFlags)
        return kDirectSoundInvalidFlag;
    if (!stream)
        return kDirectSoundBadStreamPointer;
    *stream = nullptr;
    if (inputDriverInfo || outputDriverInfo)
        return kDirectSoundHostError;
    // A negative index means that the direction is unused; at least one direction is needed.
    if (inputDevice < 0 && outputDevice < 0)
        return kDirectSoundInvalidDevice;
    // This upper bound is what lets OpenWithFallback index the list directly.
    if (inputDevice >= GetDirectSoundDeviceCount() || outputDevice >= GetDirectSoundDeviceCount())
    {
        platform::MessageBox("CDirectSound::OpenStream> invalid device id");
        return kDirectSoundInvalidDevice;
    }
    if (inputChannels <= 0 && outputChannels <= 0)
        return kDirectSoundInvalidChannelCount;
    const struct
    {
        int32_t device;
        int32_t channels;
        int32_t format;
    } directions[] = {{inputDevice, inputChannels, inputFormat},
                      {outputDevice, outputChannels, outputFormat}};
    for (const auto& direction : directions)
    {
        // Format and channel count of an unused direction are not checked.
        if (direction.device < 0)
            continue;
        if (SampleBytes(direction.format) == 0)
            return kDirectSoundSampleFormatNotSupported;
        if (direction.channels <= 0)
            return kDirectSoundInvalidChannelCount;
    }
    if (!callback)
        return kDirectSoundNullCallback;
    // Held by a unique_ptr so that each failure return below frees the half-built stream. The
    // constructor is private, which rules out make_unique.
    std::unique_ptr<CDirectSound> made(new CDirectSound);
    made->m_inputDevice = inputDevice;
    made->m_outputDevice = outputDevice;
    // An unused direction gets 0 channels, so a stray count passed for it cannot widen the block.
    made->m_inputChannels = inputDevice >= 0 ? inputChannels : 0;
    made->m_outputChannels = outputDevice >= 0 ? outputChannels : 0;
    made->m_inputFormat = inputFormat;
    made->m_outputFormat = outputFormat;
    made->m_sampleRate = sampleRate;
    made->m_framesPerBuffer = framesPerBuffer;
    made->m_bufferCount = bufferCount;
    made->m_flags = flags;
    made->m_callback = callback;
    made->m_user = user;
    // Written as a negated range test so that a NaN rate is refused too.
    if (!(sampleRate >= kMinimumRate && sampleRate <= kMaximumRate))
        return kDirectSoundInvalidSampleRate;
    if (framesPerBuffer <= 0)
        return kDirectSoundBufferTooSmall;
    // On success the stream passes to the caller, who ends it with CloseDirectSoundStream.
    const int32_t result = made->OpenDevices();
    if (result != kDirectSoundOk)
        return result;
    *stream = made.release();
    return kDirectSoundOk;
}

int32_t CDirectSound::OpenDevices()
{
    // Relies on OpenStream having refused a zero block size and a rate out of range.
    const double blockMilliseconds = m_framesPerBuffer * 1000.0 / m_sampleRate;
    // 512 frames at 44100 Hz last 11.6 ms; 120 / 11.6 + 1 is cut to 11 blocks, or about 128 ms. At
    // least 2 blocks are needed, since Service moves at most half of them per call and half of 1
    // would be none.
    m_bufferCount =
        std::max({2, m_bufferCount,
                  static_cast<int32_t>(kDeviceBufferMilliseconds / blockMilliseconds + 1)});
    // In 64 bits: the frames and channels come from typed values, and their product passes
    // 32 bits long before the bound.
    const int64_t frameSamples =
        static_cast<int64_t>(m_framesPerBuffer) * std::max(m_inputChannels, m_outputChannels);
    // Checked before the multiplications below, so that the bytes of a block fit 32 bits and those
    // of the device buffer fit 64.
    if (frameSamples > kMaximumDeviceBufferBytes / 2)
        return kDirectSoundBufferTooBig;
    const int64_t deviceBytes = static_cast<int64_t>(m_bufferCount) * frameSamples * 2;
    if (deviceBytes < 4)
        return kDirectSoundBufferTooSmall;
    if (deviceBytes > kMaximumDeviceBufferBytes)
        return kDirectSoundBufferTooBig;
    m_bytesPerBlock = static_cast<int32_t>(frameSamples * 2);
    m_deviceBufferBytes = static_cast<int32_t>(deviceBytes);
    // This 32-bit product cannot overflow, because the device buffer's size in bytes has passed
    // its bound.
    const int32_t bufferFrames = m_bufferCount * m_framesPerBuffer;
    const auto rate = static_cast<int32_t>(m_sampleRate + 0.5);
    int32_t error = platform::kPcmOk;
    if (m_outputDevice >= 0 && m_outputChannels > 0)
        m_output =
            OpenWithFallback(m_outputDevice, false, m_outputChannels, rate, bufferFrames, error);
    // Capture is tried after the output has opened without error; a failure there closes the
    // output again below, so a duplex stream does not go on with one half.
    if (error == platform::kPcmOk && m_inputDevice >= 0 && m_inputChannels > 0)
    {
        m_capture =
            OpenWithFallback(m_inputDevice, true, m_inputChannels, rate, bufferFrames, error);
        if (!m_capture)
            if (const std::string name = PcmErrorName(error); !name.empty())
                platform::MessageBox(name);
    }
    if (error != platform::kPcmOk)
    {
        m_output.reset();
        m_capture.reset();
        m_lastHostError = error;
        platform::MessageBox("DirectSound Error : Couldn't open audio device", "",
                             platform::kMbOk | platform::kMbIconError);
        return kDirectSoundHostError;
    }
    // Sized for the wider direction: 256 frames with mono input and stereo output need 512
    // samples.
    m_block.assign(static_cast<size_t>(m_bytesPerBlock / 2), 0);
    // The inverse of a block's length in milliseconds. With 441 frames at 44100 Hz it is 0.1, so 5
    // ms of work count as a load of 0.5.
    m_loadFactor = m_sampleRate / (m_framesPerBuffer * kClockFrequency);
    m_clock = &StreamClock();
    return kDirectSoundOk;
}

CDirectSound::~CDirectSound()
{
    // The tick's lambda holds this pointer, so ticks must end before the members go. Unlike Stop,
    // this does not drain the output.
    if (m_timer)
        m_timer->Stop();
}

uint32_t CDirectSound::GetUnderrunCount() const
{
    return m_output ? m_output->GetUnderrunCount() : 0;
}

int32_t CDirectSound::Start()
{
    m_streamTime = 0.0;
    if (m_capture && m_capture->Start() != platform::kPcmOk)
        return kDirectSoundHostError;
    if (m_output)
    {
        // Fills up to half the device buffer before playback begins. The callback therefore runs
        // here on the caller's thread, before the timer exists.
        Service();
        if (m_output->Start() != platform::kPcmOk)
            return kDirectSoundHostError;
    }
    // Clears what an earlier stop left behind. The stream must be active before the timer starts,
    // since a tick on an inactive stream does nothing.
    m_stopRequested.store(false, std::memory_order_relaxed);
    m_abortRequested.store(false, std::memory_order_relaxed);
    m_active.store(true, std::memory_order_release);
    // A tick is due each time about a quarter of the buffer has played: 11 blocks give 2 per tick,
    // and 2 * 512 * 1000 / 44100 is 23 ms.
    const int32_t blocksPerTick = std::max(1, m_bufferCount / 4);
    const auto period =
        static_cast<uint32_t>(static_cast<int64_t>(blocksPerTick) * m_framesPerBuffer * 1000 /
                              static_cast<int64_t>(m_sampleRate));
    // Long blocks are polled more often than they fall due: 16384 frames at 44100 Hz would give
    // 371 ms and are cut to 100.
    m_timerPeriod = std::clamp(period, kMinimumTimerPeriod, kMaximumTimerPeriod);
    // Linux timers have no resolution to ask for; the value is kept for what reads it.
    m_timerResolution = m_timerPeriod / 4;
    m_timer = MakeStreamTimer();
    if (!m_timer)
    {
        m_active.store(false, std::memory_order_relaxed);
        return kDirectSoundHostError;
    }
    m_timer->Start(m_timerPeriod, [this]() { TimerTick(); });
    return kDirectSoundOk;
}

int32_t CDirectSound::Stop()
{
    // Raised before the timer is stopped, so a tick that still begins goes idle instead of
    // rendering. The devices are stopped after the timer because ticks use them.
    m_stopRequested.store(true, std::memory_order_relaxed);
    // Returns once no tick runs and none follows.
    if (m_timer)
        m_timer->Stop();
    m_active.store(false, std::memory_order_release);
    if (m_capture)
        m_capture->Stop();
    // What was written plays out, with silence behind it; a device that does not play is not
    // waited for beyond the limit.
    if (m_output)
        m_output->Drain(DrainLimitMilliseconds());
    m_cpuLoad = 0.0;
    return kDirectSoundOk;
}

int32_t CDirectSound::DrainLimitMilliseconds() const
{
    const double buffer =
        m_sampleRate > 0.0 ? m_bufferCount * m_framesPerBuffer * 1000.0 / m_sampleRate : 0.0;
    // A buffer of 128 ms gives a limit of about 228 ms; one of 6 seconds is held to 5000.
    return static_cast<int32_t>(std::min(buffer + kDrainMarginMilliseconds, kStopLimitMilliseconds));
}

void CDirectSound::TimerTick()
{
    // A tick that comes while another still runs is dropped, not queued. The acquire here pairs
    // with the release at the end, so each tick sees the plain fields as the last one left them.
    if (m_inTick.exchange(true, std::memory_order_acquire))
        return;
    // The tick renders audio: nothing on it may block.
    platform::AudioThreadScope audioThread;
    if (m_active.load(std::memory_order_acquire))
    {
        // A request raised by one tick is acted on by the next, so IsActive can stay true for one
        // more period.
        if (m_abortRequested.load(std::memory_order_relaxed) ||
            m_stopRequested.load(std::memory_order_relaxed))
            m_active.store(false, std::memory_order_release);
        else if (Service() != 0)
            m_stopRequested.store(true, std::memory_order_relaxed);
    }
    // Reached even when the callback throws, because Service catches that exception.
    m_inTick.store(false, std::memory_order_release);
}

int32_t CDirectSound::Service()
{
    if (!m_output && !m_capture)
        return 0;
    int32_t available = INT_MAX;
    for (platform::IPcmStream* stream : {m_capture.get(), m_output.get()})
    {
        if (!stream)
            continue;
        const int32_t frames = stream->GetAvailableFrames();
        // A negative count is an error code. It is recorded, but 0 is returned, so the stream
        // stays active and the next tick tries again.
        if (frames < 0)
        {
            m_lastHostError = frames;
            return 0;
        }
        available = std::min(available, frames);
    }
    // The side with fewer frames decides: 1100 captured and 3000 free at 512 frames per block give
    // 2 blocks. The second bound keeps one call from rendering more than half the buffer.
    const int32_t blocks = std::min(available / m_framesPerBuffer, m_bufferCount / 2);
    for (int32_t block = 0; block < blocks; ++block)
    {
        const uint32_t blockStart = m_clock->GetMilliseconds();
        if (m_capture)
        {
            const int32_t read = m_capture->Read(m_block.data(), m_framesPerBuffer);
            // The frames were reported as available, so a short read counts as a failure and ends
            // this call.
            if (read != m_framesPerBuffer)
            {
                m_lastHostError = read < 0 ? read : platform::kPcmGeneric;
                platform::LogF("DirectSound: capture read failed (%d)", m_lastHostError);
                return 0;
            }
        }
        int32_t result = 0;
        try
        {
            // Input and output are the same memory, so the callback must read a sample before
            // overwriting it. Without capture the block still holds the previous output, so the
            // callback has to fill all of it.
            result = m_callback(m_streamTime, m_capture ? m_block.data() : nullptr,
                                m_output ? m_block.data() : nullptr, m_framesPerBuffer, m_user);
        }
        catch (...)
        {
            // The exception must not escape into the timer's thread; returning 1 asks the stream
            // to stop instead.
            platform::LogCurrentException("DirectSound callback");
            platform::MessageBox("Error closing Direct Sound");
            return 1;
        }
        // Advanced after the callback, so the first block sees time 0 and the second, at 512
        // frames, sees 512.
        m_streamTime += m_framesPerBuffer;
        if (m_output)
        {
            const int32_t written = m_output->Write(m_block.data(), m_framesPerBuffer);
            if (written != m_framesPerBuffer)
            {
                m_lastHostError = written < 0 ? written : platform::kPcmGeneric;
                platform::LogF("DirectSound: output write failed (%d)", m_lastHostError);
                return 0;
            }
            m_framesWritten += written;
        }
        UpdateCpuLoad(blockStart);
        // Tested after the write, so the block that came with the stop request is still played.
        if (result != 0)
            return result;
    }
    return 0;
}

void CDirectSound::UpdateCpuLoad(uint32_t blockStart)
{
    // Unsigned subtraction survives a wrap of the counter: from 4294967290 to 4 is 10 ms.
    const uint32_t elapsed = m_clock->GetMilliseconds() - blockStart;
    // A running average: a block load of 0.5 after an average of 0.3 gives 0.32.
    m_cpuLoad = 0.1 * (elapsed * m_loadFactor) + 0.9 * m_cpuLoad;
}

int32_t StartDirectSoundStream(CDirectSound* stream)
{
    return stream ? stream->Start() : kDirectSoundBadStreamPointer;
}

int32_t StopDirectSoundStream(CDirectSound* stream)
{
    return stream ? stream->Stop() : kDirectSoundBadStreamPointer;
}

int32_t CloseDirectSoundStream(CDirectSound* stream)
{
    if (!stream)
        return kDirectSoundBadStreamPointer;
    // Stop comes before the delete because it lets the written output play out. The pointer is
    // invalid afterwards.
    stream->Stop();
    delete stream;
    return kDirectSoundOk;
}

DirectSoundTimerFactory SetDirectSoundTimerFactory(DirectSoundTimerFactory factory)
{
    StreamServices& services = Services();
    std::lock_guard<std::mutex> lock(services.mutex);
    // The swap leaves the previous factory in the parameter. Streams already started keep their
    // timer, as the factory is asked in Start.
    std::swap(services.timerFactory, factory);
    return factory;
}

platform::IClock* SetDirectSoundClock(platform::IClock* clock)
{
    StreamServices& services = Services();
    std::lock_guard<std::mutex> lock(services.mutex);
    // Streams already open keep the clock they took in OpenDevices.
    std::swap(services.clock, clock);
    return clock;
}

// The device list ----------------------------------------------------------------------------

void AcquireDirectSoundDevices()
{
    DeviceList& list = Devices();
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    // The first use enumerates afresh even if a lookup has filled the list, so device changes
    // since then are picked up.
    if (list.useCount++ == 0)
        Enumerate(list);
}

void ReleaseDirectSoundDevices()
{
    DeviceList& list = Devices();
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    // A release without a matching acquire is ignored, which keeps the count from going negative.
    if (list.useCount > 0 && --list.useCount == 0)
    {
        list.devices.clear();
        list.enumerated = false;
    }
}

int32_t GetDirectSoundDeviceCount()
{
    DeviceList& list = Devices();
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    return static_cast<int32_t>(EnumeratedDevices().devices.size());
}

const DirectSoundDeviceInfo* GetDirectSoundDeviceInfo(int32_t index)
{
    DeviceList& list = Devices();
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    EnumeratedDevices();
    if (index < 0 || index >= static_cast<int32_t>(list.devices.size()))
        return nullptr;
    // Points into the list itself, and the lock ends with the return. The pointer holds until the
    // list is cleared or enumerated again.
    return &list.devices[index];
}

int32_t GetDefaultDirectSoundInput()
{
    DeviceList& list = Devices();
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    return EnumeratedDevices().defaultInput;
}

int32_t GetDefaultDirectSoundOutput()
{
    DeviceList& list = Devices();
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    return EnumeratedDevices().defaultOutput;
}

void ListDirectSoundInputs(std::vector<std::string>& names, std::vector<int32_t>& indices)
{
    ListDevices(true, names, indices);
}

void ListDirectSoundOutputs(std::vector<std::string>& names, std::vector<int32_t>& indices)
{
    ListDevices(false, names, indices);
}

void ResetDirectSoundDevices()
{
    DeviceList& list = Devices();
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    list.devices.clear();
    list.enumerated = false;
    // Releases still owed by earlier users then do nothing, and the next acquire counts as the
    // first.
    list.useCount = 0;
}

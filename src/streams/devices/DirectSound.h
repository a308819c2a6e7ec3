#pragma once
// The DirectSound-shaped duplex stream: one output and one capture stream of interleaved
// samples on PCM devices (platform/audio/PcmDevices.h), serviced from a periodic timer. Each
// tick moves as many whole blocks as the device buffers allow through the stream's callback,
// at most half the device buffer per tick.

#include "platform/audio/PcmDevices.h"
#include "platform/sys/Timer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Results of the stream operations.
enum DirectSoundError : int32_t
{
    kDirectSoundOk = 0,
    kDirectSoundHostError = -10000,
    kDirectSoundInvalidChannelCount = -9999,
    kDirectSoundInvalidSampleRate = -9998,
    kDirectSoundInvalidDevice = -9997,
    kDirectSoundInvalidFlag = -9996,
    kDirectSoundSampleFormatNotSupported = -9995,
    kDirectSoundInsufficientMemory = -9993,
    kDirectSoundBufferTooSmall = -9991,
    kDirectSoundBufferTooBig = -9992,
    kDirectSoundNullCallback = -9990,
    kDirectSoundBadStreamPointer = -9989,
};

// Sample format codes of a stream direction.
constexpr int32_t kDirectSoundFloat32 = 1;
constexpr int32_t kDirectSoundInt16 = 2;
constexpr int32_t kDirectSoundInt32 = 4;
constexpr int32_t kDirectSoundInt24 = 8;
constexpr int32_t kDirectSoundPackedInt24 = 16;
constexpr int32_t kDirectSoundInt8 = 32;
constexpr int32_t kDirectSoundUInt8 = 64;

// One entry of the device list: output devices first, capture devices after them.
struct DirectSoundDeviceInfo
{
    std::string id; // the PCM device
    std::string name;
    int32_t maxInputChannels = 0;
    int32_t maxOutputChannels = 0;
    // -1: a range from sampleRates[0] to sampleRates[1].
    int32_t sampleRateCount = 0;
    double sampleRates[3] = {};
    int32_t nativeSampleFormat = kDirectSoundInt16;
};

// Called once per block on the timer thread with the stream time in frames; 0 goes on.
using DirectSoundCallback = int32_t (*)(double streamTime, const void* input, void* output,
                                        int32_t frames, void* user);

class CDirectSound
{
public:
    // Checks the arguments in order and opens the device side; on any failure no stream is
    // left. Sample formats other than 16-bit are checked but never used by the host.
    static int32_t OpenStream(CDirectSound** stream, int32_t inputDevice, int32_t inputChannels,
                              int32_t inputFormat, void* inputDriverInfo, int32_t outputDevice,
                              int32_t outputChannels, int32_t outputFormat, void* outputDriverInfo,
                              double sampleRate, int32_t framesPerBuffer, int32_t bufferCount,
                              uint32_t flags, DirectSoundCallback callback, void* user);
    ~CDirectSound();
    CDirectSound(const CDirectSound&) = delete;
    CDirectSound& operator=(const CDirectSound&) = delete;

    int32_t Start();
    int32_t Stop();
    // One tick of the timer (its thread).
    void TimerTick();
    // Moves whole blocks; non-zero asks the stream to stop.
    int32_t Service();

    double GetSampleRate() const { return m_sampleRate; }
    int32_t GetFramesPerBuffer() const { return m_framesPerBuffer; }
    int32_t GetBufferCount() const { return m_bufferCount; }
    int32_t GetBytesPerBlock() const { return m_bytesPerBlock; }
    int32_t GetDeviceBufferBytes() const { return m_deviceBufferBytes; }
    uint32_t GetTimerPeriod() const { return m_timerPeriod; }
    uint32_t GetTimerResolution() const { return m_timerResolution; }
    double GetStreamTime() const { return m_streamTime; }
    double GetCpuLoad() const { return m_cpuLoad; }
    bool IsActive() const { return m_active.load(std::memory_order_acquire); }
    uint32_t GetUnderrunCount() const;
    int64_t GetFramesWritten() const { return m_framesWritten; }
    // The devices the stream opened (after any fallback); -1 for an unused direction.
    int32_t GetOutputDevice() const { return m_outputDevice; }
    int32_t GetInputDevice() const { return m_inputDevice; }
    int32_t GetLastHostError() const { return m_lastHostError; }

private:
    CDirectSound() = default;
    int32_t OpenDevices();
    void UpdateCpuLoad(uint32_t blockStart);
    // The longest a stop waits for the written output to play out.
    int32_t DrainLimitMilliseconds() const;

    int32_t m_framesPerBuffer = 0;
    int32_t m_bufferCount = 0;
    double m_sampleRate = 0.0;
    int32_t m_inputDevice = -1;
    int32_t m_outputDevice = -1;
    int32_t m_inputFormat = 0;
    int32_t m_outputFormat = 0;
    int32_t m_inputChannels = 0;
    int32_t m_outputChannels = 0;
    uint32_t m_flags = 0;
    DirectSoundCallback m_callback = nullptr;
    void* m_user = nullptr;
    double m_streamTime = 0.0;
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_abortRequested{false};
    double m_cpuLoad = 0.0;
    double m_loadFactor = 0.0;
    int32_t m_bytesPerBlock = 0;
    int32_t m_deviceBufferBytes = 0;
    uint32_t m_timerPeriod = 0;
    uint32_t m_timerResolution = 0;
    int64_t m_framesWritten = 0;
    int32_t m_lastHostError = 0;
    std::atomic<bool> m_inTick{false};
    std::vector<int16_t> m_block; // the native block, used in place for both directions
    std::unique_ptr<platform::IPcmStream> m_output;
    std::unique_ptr<platform::IPcmStream> m_capture;
    std::unique_ptr<platform::IPeriodicTimer> m_timer;
    platform::IClock* m_clock = nullptr;
};

int32_t StartDirectSoundStream(CDirectSound* stream);
int32_t StopDirectSoundStream(CDirectSound* stream);
// Stops and frees the stream.
int32_t CloseDirectSoundStream(CDirectSound* stream);

// The timer that services the streams and the clock that measures their load: a timer thread
// and the system clock, unless a test installs its own (an empty factory or a null clock puts
// the library's back). Each setter returns the one before.
using DirectSoundTimerFactory = std::function<std::unique_ptr<platform::IPeriodicTimer>()>;
DirectSoundTimerFactory SetDirectSoundTimerFactory(DirectSoundTimerFactory factory);
platform::IClock* SetDirectSoundClock(platform::IClock* clock);

// Device list ------------------------------------------------------------------------------
// A use count; the first use enumerates, the last release frees the list.
void AcquireDirectSoundDevices();
void ReleaseDirectSoundDevices();
int32_t GetDirectSoundDeviceCount();
// Null for an index outside the list.
const DirectSoundDeviceInfo* GetDirectSoundDeviceInfo(int32_t index);
// The system's own capture and output devices; -1 when none.
int32_t GetDefaultDirectSoundInput();
int32_t GetDefaultDirectSoundOutput();
// Every device with at least one input (output) channel, in index order.
void ListDirectSoundInputs(std::vector<std::string>& names, std::vector<int32_t>& indices);
void ListDirectSoundOutputs(std::vector<std::string>& names, std::vector<int32_t>& indices);
// Forgets the list whatever its use count, so that the next use enumerates again; for tests.
void ResetDirectSoundDevices();

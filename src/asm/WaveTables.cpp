#include "asm/WaveTables.h"

#include "engine/Paths.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/ProcessState.h"
#include "platform/sys/NativeThread.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace
{

// One table set (sawtooth or triangle, float or double) and the worker that fills it; the
// worker is started and joined under the state's mutex.
struct WaveSet
{
    WaveSet(bool isDouble, bool isTriangle) : isDouble(isDouble), isTriangle(isTriangle) {}
    const bool isDouble;
    const bool isTriangle;
    std::atomic<void*> data{nullptr};
    std::thread worker;
};

struct WaveTableState
{
    std::mutex mutex; // serialises the making of tables; lookups of made tables take no lock
    std::atomic<float*> sineFloat{nullptr};
    std::atomic<double*> sineDouble{nullptr};
    WaveSet sets[4] = {{false, false}, {true, false}, {false, true}, {true, true}};

    void JoinWorkers()
    {
        for (WaveSet& set : sets)
            if (set.worker.joinable())
                set.worker.join();
    }

    void FreeAll()
    {
        JoinWorkers();
        std::free(sineFloat.exchange(nullptr));
        std::free(sineDouble.exchange(nullptr));
        for (WaveSet& set : sets)
            std::free(set.data.exchange(nullptr));
    }
};

WaveTableState& State()
{
    // Never destroyed: generated code on an audio thread may still read the tables while the
    // process exits.
    static WaveTableState& state = *new WaveTableState;
    return state;
}

// Zeroed storage; malloc's alignment on x86-64 covers the 16 bytes that SSE loads want.
void* AllocateZeroed(size_t bytes)
{
    void* data = std::calloc(1, bytes);
    if (!data)
        throw std::bad_alloc();
    return data;
}

constexpr double kSineStep = 2.0 * M_PI / kSinePeriod;

template <typename T> T* MakeSineTable()
{
    T* table = static_cast<T*>(AllocateZeroed(sizeof(T) * kSineTableLength));
    for (int i = 0; i < kSineTableLength; ++i)
        table[i] = static_cast<T>(std::sin(i * kSineStep));
    return table;
}

// The float table holds float(sin(i * step)), exactly as above, in a fraction of the time: most
// values come from sin(a + b) = sin a cos b + cos a sin b over two small tables (i split into
// 256 * high + low), which lies within kSumError of sin(i * step); a value that close to the
// middle between two floats is computed directly, so every value rounds as the direct one does.
constexpr int kLowSteps = 256;
constexpr int kHighSteps = kSineTableLength / kLowSteps;
constexpr double kSumError = 1e-13; // the sum's error is below 1e-14

// The middle between f (positive, normal, below the largest float) and the next float away
// from or towards zero.
double MiddleToNeighbour(float f, int32_t direction)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    bits = uint32_t(int64_t(bits) + direction);
    float neighbour;
    std::memcpy(&neighbour, &bits, sizeof(neighbour));
    return (double(f) + double(neighbour)) / 2.0;
}

template <> float* MakeSineTable<float>()
{
    auto* table = static_cast<float*>(AllocateZeroed(sizeof(float) * kSineTableLength));
    double highSine[kHighSteps], highCosine[kHighSteps], lowSine[kLowSteps], lowCosine[kLowSteps];
    for (int high = 0; high < kHighSteps; ++high)
    {
        highSine[high] = std::sin(high * kLowSteps * kSineStep);
        highCosine[high] = std::cos(high * kLowSteps * kSineStep);
    }
    for (int low = 0; low < kLowSteps; ++low)
    {
        lowSine[low] = std::sin(low * kSineStep);
        lowCosine[low] = std::cos(low * kSineStep);
    }
    for (int i = 0; i < kSineTableLength; ++i)
    {
        const int high = i / kLowSteps;
        const int low = i % kLowSteps;
        const double sum = highSine[high] * lowCosine[low] + highCosine[high] * lowSine[low];
        const double magnitude = std::fabs(sum);
        const float rounded = static_cast<float>(magnitude);
        const bool clear = magnitude > 1e-3 && rounded < 1.0f &&
                           magnitude - MiddleToNeighbour(rounded, -1) > kSumError &&
                           MiddleToNeighbour(rounded, 1) - magnitude > kSumError;
        table[i] = clear ? std::copysign(rounded, float(sum))
                         : static_cast<float>(std::sin(i * kSineStep));
    }
    return table;
}

template <typename T> T* GetSineTable(std::atomic<T*>& slot)
{
    if (T* table = slot.load(std::memory_order_acquire))
        return table;
    std::lock_guard<std::mutex> lock(State().mutex);
    if (T* table = slot.load(std::memory_order_relaxed))
        return table;
    T* table = MakeSineTable<T>();
    slot.store(table, std::memory_order_release);
    return table;
}

float* SineFloat()
{
    return GetSineTable(State().sineFloat);
}
double* SineDouble()
{
    return GetSineTable(State().sineDouble);
}
template <typename T> const T* Sine();
template <> const float* Sine<float>()
{
    return SineFloat();
}
template <> const double* Sine<double>()
{
    return SineDouble();
}

// Adds factor x one harmonic (h cycles per table) of the sine table to the table before
// tableIndex and stores the sum in it; returns the largest absolute value of the result.
template <typename T> T AddHarmonic(T* set, const T* sine, int tableIndex, int harmonic, T factor)
{
    const T* previous = set + (tableIndex - 1) * kWaveTableLength;
    T* table = set + tableIndex * kWaveTableLength;
    // A 16-bit phase index wraps around the sine period by itself.
    uint16_t index = 0;
    const uint16_t step = static_cast<uint16_t>(32 * harmonic);
    T peak = 0;
    for (int n = 0; n < kWaveTableLength; ++n)
    {
        T value = previous[n] + factor * sine[index];
        table[n] = value;
        peak = std::max(peak, std::abs(value));
        index = static_cast<uint16_t>(index + step);
    }
    return peak;
}

template <typename T> void Normalise(T* set, T peak)
{
    if (peak == 0)
        return;
    const T scale = T(1) / peak;
    for (int i = kWaveTableLength; i < kWaveSetLength; ++i)
        set[i] *= scale;
}

template <typename T> void ComputeSawtooth(T* set)
{
    const T* sine = Sine<T>();
    std::fill(set, set + kWaveTableLength, T(0));
    T peak = 0;
    for (int k = 1; k < kWaveTableCount; ++k)
        peak = std::max(peak, AddHarmonic(set, sine, k, k, T(1) / T(k)));
    Normalise(set, peak);
}

template <typename T> void ComputeTriangle(T* set)
{
    const T* sine = Sine<T>();
    std::fill(set, set + kWaveTableLength, T(0));
    T peak = 0;
    bool positive = true;
    for (int h = 1; h < kWaveTableCount; h += 2)
    {
        const int product = positive ? h * h : h * -h;
        peak = std::max(peak, AddHarmonic(set, sine, h, h, T(1) / T(product)));
        // The even table that follows holds the same odd harmonics.
        if (h + 1 < kWaveTableCount)
            std::memcpy(set + (h + 1) * kWaveTableLength, set + h * kWaveTableLength,
                        sizeof(T) * kWaveTableLength);
        positive = !positive;
    }
    Normalise(set, peak);
}

bool IsFileOfSize(const std::string& path, uint64_t size)
{
    struct stat info;
    return stat(NativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<uint64_t>(info.st_size) == size;
}

// Reads a cache file into the set; false when the file is missing, unreadable or not
// exactly the size of a set (such a file is computed and written anew).
bool ReadCacheFile(const std::string& path, void* data, size_t bytes)
{
    if (!IsFileOfSize(path, bytes))
        return false;
    try
    {
        platform::DiskFile file(NativePath(path), platform::DiskFile::kRead);
        return file.Read(data, bytes) == bytes;
    }
    catch (const platform::ArchiveException&)
    {
        return false;
    }
}

// Writes the set's values; a file that cannot be written is removed so that no short file
// stays behind.
void WriteCacheFile(const std::string& path, const void* data, size_t bytes)
{
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash != 0)
        CreateFolderPath(path.substr(0, slash));
    try
    {
        platform::DiskFile file(NativePath(path), platform::DiskFile::kWrite);
        try
        {
            file.Write(data, bytes);
            file.Flush();
        }
        catch (const platform::ArchiveException&)
        {
            std::remove(NativePath(path).c_str());
        }
    }
    catch (const platform::ArchiveException&)
    {
        // A folder that cannot be written to only costs the next run the computation.
    }
}

template <typename T> void FillSet(T* set, bool isTriangle, const std::string& path)
{
    const size_t bytes = sizeof(T) * kWaveSetLength;
    const bool useCache = !platform::GetProcessState().waveTableCacheOff;
    if (useCache && ReadCacheFile(path, set, bytes))
        return;
    if (isTriangle)
        ComputeTriangle(set);
    else
        ComputeSawtooth(set);
    if (useCache)
        WriteCacheFile(path, set, bytes);
}

void FillSet(const WaveSet& set, void* data, const std::string& path)
{
    if (set.isDouble)
        FillSet(static_cast<double*>(data), set.isTriangle, path);
    else
        FillSet(static_cast<float*>(data), set.isTriangle, path);
}

// The tables outlive the process's statics (see State), but no worker may: the first worker
// registers the join, so that it runs at exit before the statics that workers use go.
void JoinWorkersAtExit()
{
    struct JoinAtExit
    {
        ~JoinAtExit() { WaitForWaveTables(); }
    };
    static JoinAtExit join;
}

void* GetWaveSet(WaveSet& set)
{
    if (void* data = set.data.load(std::memory_order_acquire))
        return data;
    // The sine table first: the set is built from it, and making it takes the lock.
    if (set.isDouble)
        SineDouble();
    else
        SineFloat();

    WaveTableState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (void* data = set.data.load(std::memory_order_relaxed))
        return data;
    const size_t bytes = (set.isDouble ? sizeof(double) : sizeof(float)) * kWaveSetLength;
    void* data = AllocateZeroed(bytes);
    std::string path = GetWaveTableCachePath(set.isDouble, set.isTriangle);
    if (IsExportedRunMode())
    {
        FillSet(set, data, path);
    }
    else
    {
        // The editing environment stays responsive: the set is filled in the background.
        JoinWorkersAtExit();
        set.worker = platform::StartNamedThread("vlm-wavetable",
                                                [&set, data, path] { FillSet(set, data, path); });
    }
    set.data.store(data, std::memory_order_release);
    return data;
}

} // namespace

void* GetWaveTable(const std::string& name)
{
    WaveTableState& state = State();
    if (name == "sine")
        return SineFloat();
    if (name == "dsine")
        return SineDouble();
    if (name == "cosine")
        return SineFloat() + kSinePeriod / 4;
    if (name == "dcosine")
        return SineDouble() + kSinePeriod / 4;
    if (name == "sawtooth")
        return GetWaveSet(state.sets[0]);
    if (name == "dsawtooth")
        return GetWaveSet(state.sets[1]);
    if (name == "triangle")
        return GetWaveSet(state.sets[2]);
    if (name == "dtriangle")
        return GetWaveSet(state.sets[3]);
    return nullptr;
}

std::string WaveTableNameByNumber(int number)
{
    switch (number)
    {
    case 1:
        return "sine";
    case 2:
        return "sawtooth";
    case 3:
        return "triangle";
    default:
        return "";
    }
}

std::string GetWaveTableCachePath(bool isDouble, bool isTriangle)
{
    return GetAppDataFolder() + "/vq_" +
           platform::Format("%dx%d", kWaveTableCount, kWaveTableLength) + (isDouble ? "_d" : "_f") +
           (isTriangle ? "_tri.dat" : "_saw.dat");
}

void WaitForWaveTables()
{
    WaveTableState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.JoinWorkers();
}

void FreeWaveTables()
{
    WaveTableState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.FreeAll();
}

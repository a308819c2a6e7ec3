#pragma once
// What inputs and wireless ins share when they combine the values of several sources: how
// numbers add and strings join, and the locks taken while a combined array is rebuilt.

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "platform/draw/Geometry.h"

#include <cstdint>
#include <string>

namespace valuecombination
{

// Rebuilding a shared combined array: the audio mutex first, then the engine's value lock, in
// the process's lock order. A request made on the audio thread holds the audio mutex already,
// and an upstream array handler may take it too; taking it first here means no thread ever
// holds the value lock while it waits for the audio mutex. Without an engine nothing is locked.
class CombinationLock
{
public:
    explicit CombinationLock(CSynth* synth) : m_synth(synth)
    {
        if (m_synth == nullptr)
            return;
        LockAudioEngine();
        m_synth->m_valueMutex.lock();
    }
    ~CombinationLock()
    {
        if (m_synth == nullptr)
            return;
        m_synth->m_valueMutex.unlock();
        UnlockAudioEngine();
    }
    CombinationLock(const CombinationLock&) = delete;
    CombinationLock& operator=(const CombinationLock&) = delete;

private:
    CSynth* m_synth;
};

inline void AddInt(int32_t& into, int32_t value)
{
    // 32-bit wrap-around.
    into = static_cast<int32_t>(static_cast<uint32_t>(into) + static_cast<uint32_t>(value));
}

inline void AddFloat(float& into, float value)
{
    into += value;
}

inline void AddPoint(platform::PointF& into, const platform::PointF& value)
{
    into.X += value.X;
    into.Y += value.Y;
}

inline void AppendString(std::string& into, const std::string& value)
{
    into += value;
}

} // namespace valuecombination

/*
 * Makes, replaces and gives up waves whose block lies over a buffer with the same owner.
 * Replacement swaps under the audio mutex, announces outside it and releases last.
 */
#include "streams/memory/OwnedWave.h"

#include "engine/AudioEngineLock.h"
#include "platform/Archive.h"

#include <algorithm>
#include <vector>

OwnedWave MakeWave(uint32_t bytes, int32_t channels)
{
    OwnedWave wave;
    // Rounded up to whole 4-byte units: 5 bytes give (5 + 3) / 4 = 2.
    wave.buffer = AllocateSampleBuffer((size_t(bytes) + 3) / 4);
    if (wave.buffer != nullptr)
        wave.block = std::make_unique<CMemBlock>(wave.buffer.get(), bytes, channels);
    return wave;
}

void ReplaceWave(OwnedWave& current, OwnedWave next, const std::function<void()>& announce)
{
    {
        // The audio thread reads the current block in its block, under the same mutex.
        AudioEngineGuard guard;
        std::swap(current, next);
    }
    if (announce)
        announce();
    ReleaseWave(std::move(next.block), std::move(next.buffer));
}

void ReleaseOwnedWave(OwnedWave& wave)
{
    ReleaseWave(std::move(wave.block), std::move(wave.buffer));
}

OwnedWave ReadStoredWave(platform::Archive& archive, uint32_t bytes, int32_t channels)
{
    archive.CheckCount(bytes);
    OwnedWave wave = MakeWave(bytes, channels);
    if (wave.block != nullptr)
    {
        archive.Read(wave.Bytes(), bytes);
        return wave;
    }
    // Without memory the bytes are still consumed, so the archive stands behind the wave: 150000
    // bytes go as 65536, 65536 and 18928.
    std::vector<uint8_t> scratch(std::min<uint32_t>(bytes, 1u << 16));
    for (uint32_t left = bytes; left > 0;)
    {
        uint32_t piece = std::min<uint32_t>(left, uint32_t(scratch.size()));
        archive.Read(scratch.data(), piece);
        left -= piece;
    }
    return wave;
}

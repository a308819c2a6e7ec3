#pragma once
// A Mem value that a component makes and owns: the block and the buffer under it, and the one
// order in which an owner replaces it (install the new value, announce it, then give up the
// old one), so that a receiver reading the output during the announcement gets the new block
// while the old one stays valid until the announcement has returned.

#include "graph/MemBlock.h"
#include "graph/SampleBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform
{
class Archive;
}

struct OwnedWave
{
    std::unique_ptr<CMemBlock> block;
    SampleBuffer buffer;

    CMemBlock* Get() const { return block.get(); }
    uint8_t* Bytes() const { return reinterpret_cast<uint8_t*>(buffer.get()); }
};

// A zeroed wave of bytes bytes with a block of that size and channel count over it; empty
// when bytes is 0 or the memory cannot be had, so no block ever lies over missing data.
OwnedWave MakeWave(uint32_t bytes, int32_t channels);

// Installs next as current under the audio mutex, runs announce (which triggers the outputs),
// then deletes the old block (its dependants hear of it) and frees the old buffer under the
// audio lock. An owner that keeps the buffer under a new block moves it into next first.
void ReplaceWave(OwnedWave& current, OwnedWave next, const std::function<void()>& announce);

// Gives up the wave: deletes the block and frees the buffer under the audio lock.
void ReleaseOwnedWave(OwnedWave& wave);

// Reads a stored byte count (above 0) and that many bytes into a new wave of the channel count.
// A count beyond what the stream holds raises "File corrupted!" before anything is allocated;
// when the memory cannot be had, the bytes are passed over and the wave stays empty.
OwnedWave ReadStoredWave(platform::Archive& archive, uint32_t bytes, int32_t channels);

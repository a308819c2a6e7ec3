/*
 * Finds MPEG audio frames in a byte range and passes them, one per call, to the layer decoders.
 * While the stream is in step, the header kept in the state vouches for the next frame and the
 * search is skipped. Otherwise the state is cleared and the search accepts a header by the frames
 * that follow it. The first byte of the kept header carries this between calls: 0xFF means in
 * step, 0 forces a search. The choice between vector and scalar paths is one setting shared by the
 * whole process.
 */
#include "media/files/Mp3Decoder.h"

#include "media/files/detail/Mp3Internal.h"
#include "media/files/detail/Mp3Tables.h"

#include <cpuid.h>

#include <atomic>
#include <cstring>

namespace AudioFile
{

using detail::Mp3Header;

namespace
{

constexpr int kHeaderBytes = 4;
// How far a free-format header looks for the next one.
constexpr int kFreeFormatSearch = 2304;
constexpr int kFollowingFrames = 10;

bool IsFreeFormat(const uint8_t* header)
{
    return (header[2] & 0xF0) == 0;
}

// Layer bits 11 mean layer I, whose padding slot is 4 bytes; the other layers pad by 1.
int Padding(const uint8_t* header)
{
    if ((header[2] & 0x02) == 0)
        return 0;
    return (header[1] & 0x06) == 0x06 ? 4 : 1;
}

// Whether the header at data is followed by matching headers: up to 10 frames are stepped
// over; reaching the end of the range passes when one already matched.
bool CheckFollowingFrames(const uint8_t* data, int size, int freeFormatSize)
{
    int position = 0;
    int matched = 0;
    for (int frame = 0; frame < kFollowingFrames; ++frame)
    {
        int bytes = Mp3FrameBytes(data + position, freeFormatSize);
        if (bytes <= 0)
            return false;
        position += bytes;
        // A frame that merely fits up to the end proves nothing, so at least one later header must
        // have matched.
        if (position > size - kHeaderBytes)
            return matched > 0;
        if (!Mp3HeadersMatch(data, data + position))
            return false;
        ++matched;
    }
    return true;
}

// The free-format size (without padding) of the header at data: another matching header
// within the search distance, followed by a third one at the size it implies; 0 if none.
int FindFreeFormatSize(const uint8_t* data, int size)
{
    int end = std::min(size - kHeaderBytes, kHeaderBytes + kFreeFormatSearch);
    for (int distance = kHeaderBytes; distance <= end; ++distance)
    {
        const uint8_t* candidate = data + distance;
        if (!Mp3HeadersMatch(data, candidate))
            continue;
        // The size is kept without padding, as padding can change from frame to frame. A padded
        // layer III header with the next one 401 bytes on gives 400; if that one is unpadded, the
        // third must lie at 801.
        int frameSize = distance - Padding(data);
        int next = distance + frameSize + Padding(candidate);
        if (frameSize > 0 && next <= size - kHeaderBytes && Mp3HeadersMatch(data, data + next))
            return frameSize;
    }
    return 0;
}

std::atomic<int> g_vectorPaths{-1}; // -1: not yet asked

} // namespace

bool Mp3HeaderValid(const uint8_t* header)
{
    if (header[0] != 0xFF)
        return false;
    // Besides a sync of twelve set bits, 0xE2 and 0xE3 are let through: MPEG-2.5 layer III, with
    // and without a checksum.
    if (header[1] < 0xF0 && header[1] != 0xE2 && header[1] != 0xE3)
        return false;
    if ((header[1] & 0x06) == 0)
        return false;
    if ((header[2] & 0xF0) == 0xF0)
        return false;
    return (header[2] & 0x0C) != 0x0C;
}

// Version, layer, sample rate and free format must agree. The checksum bit is masked out, and bit
// rate, padding and channel mode are not compared, since they may change within a stream. The
// first header is not checked for validity here.
bool Mp3HeadersMatch(const uint8_t* first, const uint8_t* second)
{
    return Mp3HeaderValid(second) && ((first[1] ^ second[1]) & 0xFE) == 0 &&
           ((first[2] ^ second[2]) & 0x0C) == 0 && IsFreeFormat(first) == IsFreeFormat(second);
}

int Mp3FrameBytes(const uint8_t* header, int freeFormatSize)
{
    Mp3Header h = detail::Mp3ParseHeader(header);
    int size;
    if (h.bitRateIndex == 0)
    {
        if (freeFormatSize <= 0)
            return 0;
        size = freeFormatSize;
    }
    else
    {
        int samples = h.layer == 1 ? 384 : (h.layer == 3 && h.version != 0 ? 576 : 1152);
        size = samples * h.bitRate * 1000 / (8 * h.sampleRate);
        if (h.layer == 1)
            size &= ~3;
    }
    return size + Padding(header);
}

int Mp3FindFrame(const uint8_t* data, int size, int32_t& freeFormatSize)
{
    for (int i = 0; i < size - kHeaderBytes; ++i)
    {
        const uint8_t* header = data + i;
        if (!Mp3HeaderValid(header))
            continue;
        if (IsFreeFormat(header) && freeFormatSize == 0)
            freeFormatSize = FindFreeFormatSize(header, size - i);
        int bytes = Mp3FrameBytes(header, freeFormatSize);
        if (bytes > 0)
        {
            // A range holding exactly one frame has no follower to check, so the exact size is
            // enough.
            if (i == 0 && bytes == size)
                return 0;
            if (i + bytes <= size && CheckFollowingFrames(header, size - i, freeFormatSize))
                return i;
        }
        // A size measured from a rejected header must not be used for the next candidate, which
        // has to measure its own.
        freeFormatSize = 0;
    }
    return -1;
}

void Mp3ResetDecoder(Mp3DecoderState& state)
{
    std::memset(&state, 0, sizeof state);
}

int Mp3DecodeFrame(Mp3DecoderState& state, const uint8_t* data, int size, int16_t* pcm,
                   Mp3FrameInfo& info)
{
    info = Mp3FrameInfo();
    int offset = 0;
    int frameBytes = 0;
    bool fast = false;
    if (size > kHeaderBytes && state.header[0] == 0xFF && Mp3HeadersMatch(state.header, data))
    {
        frameBytes = Mp3FrameBytes(data, state.freeFormatSize);
        // The kept header must match again right after this frame, unless the frame ends the range
        // exactly.
        fast = frameBytes > 0 &&
               (frameBytes == size || (frameBytes + kHeaderBytes <= size &&
                                       Mp3HeadersMatch(state.header, data + frameBytes)));
    }
    if (!fast)
    {
        // Overlap, filterbank history and reservoir belong to the stream that was lost; the
        // cleared state also makes the search measure a free-format size afresh.
        Mp3ResetDecoder(state);
        offset = Mp3FindFrame(data, size, state.freeFormatSize);
        if (offset < 0)
        {
            // The search does not test the last 4 offsets, so they are left for the next call: of
            // 1000 bytes 996 are consumed. With 4 bytes or fewer nothing is consumed, and the
            // caller needs more data to get on.
            info.bytes = std::max(size - kHeaderBytes, 0);
            return 0;
        }
        frameBytes = Mp3FrameBytes(data + offset, state.freeFormatSize);
        if (frameBytes <= 0 || offset + frameBytes > size)
        {
            info.bytes = offset;
            return 0;
        }
    }
    const uint8_t* frame = data + offset;
    std::memcpy(state.header, frame, kHeaderBytes);
    Mp3Header header = detail::Mp3ParseHeader(frame);
    // Set before decoding, so the caller can step past the frame even if the layer decoder fails.
    info.bytes = offset + frameBytes;
    info.channels = header.channels;
    info.sampleRate = header.sampleRate;
    info.layer = header.layer;
    info.bitRate = header.bitRate;
    bool inStep = true;
    int frames = header.layer == 3
                     ? detail::Mp3DecodeLayer3(state, header, frame, frameBytes, pcm, inStep)
                     : detail::Mp3DecodeLayer12(state, header, frame, frameBytes, pcm, inStep);
    if (!inStep)
    {
        // Clearing this byte makes the next call reset the state and search.
        state.header[0] = 0;
        return 0;
    }
    return frames;
}

bool Mp3HasSse2()
{
    static const bool hasSse2 = []
    {
        // Bit 26 of EDX in CPUID leaf 1 reports SSE2; the call returns 0 if the processor lacks
        // that leaf.
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & (1u << 26)) != 0;
    }();
    return hasSse2;
}

bool Mp3VectorPathsEnabled()
{
    // Relaxed order is enough, as no other data depends on this value.
    int enabled = g_vectorPaths.load(std::memory_order_relaxed);
    if (enabled < 0)
    {
        enabled = Mp3HasSse2() ? 1 : 0;
        g_vectorPaths.store(enabled, std::memory_order_relaxed);
    }
    return enabled != 0;
}

void Mp3EnableVectorPaths(bool enable)
{
    // Asking for vector paths without SSE2 still selects the scalar ones.
    g_vectorPaths.store(enable && Mp3HasSse2() ? 1 : 0, std::memory_order_relaxed);
}

namespace detail
{

Mp3Header Mp3ParseHeader(const uint8_t* bytes)
{
    Mp3Header header;
    // A second byte of 0xFB has version bits 3 (MPEG-1, version 0) and layer bits 1 (layer III).
    // MPEG-2 becomes 1 and MPEG-2.5 becomes 2, which lets version serve as the shift that halves
    // the sample rate.
    int versionBits = bytes[1] >> 3 & 3;
    header.version = versionBits == 3 ? 0 : (versionBits == 2 ? 1 : 2);
    header.layer = 4 - (bytes[1] >> 1 & 3);
    header.protection = (bytes[1] & 1) == 0;
    header.bitRateIndex = bytes[2] >> 4;
    header.sampleRateIndex = bytes[2] >> 2 & 3;
    header.padding = (bytes[2] & 2) != 0;
    header.mode = bytes[3] >> 6;
    header.modeExtension = bytes[3] >> 4 & 3;
    header.channels = header.mode == Mp3Header::kModeMono ? 1 : 2;
    // The remainders here and below keep table indexes in range for reserved values, so parsing
    // does not rely on a prior validity check.
    int rate = kMp3SampleRates[header.sampleRateIndex % 3];
    header.sampleRate = rate >> header.version;
    header.rateIndex = 3 * header.version + header.sampleRateIndex % 3;
    header.bitRate =
        kMp3BitRates[header.version == 0 ? 0 : 1][(header.layer - 1) % 3][header.bitRateIndex % 15];
    return header;
}

} // namespace detail

} // namespace AudioFile

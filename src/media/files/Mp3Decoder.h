#pragma once
// The system's own MPEG audio decoder: MPEG-1, MPEG-2 low sampling frequencies and MPEG-2.5
// streams (MPEG-2.5: layer III only) of layers I to III, decoded one frame at a time to
// interleaved 16-bit PCM. The decoder finds frames itself, skipping junk and tags, and falls
// out of step (clearing its state on the next call) at any frame it cannot trust.

#include <cstdint>

namespace AudioFile
{

// Up to 1152 sample frames of up to 2 channels per decoded frame.
constexpr int kMp3MaxFrameSamples = 1152;
constexpr int kMp3MaxOutputValues = 2 * kMp3MaxFrameSamples;

struct Mp3FrameInfo
{
    int32_t bytes = 0; // consumed by the call: skipped bytes plus the frame
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t layer = 0;
    int32_t bitRate = 0; // kbit/s; 0 for free format
};

struct Mp3DecoderState
{
    // The second halves of the layer III transforms, added to the next granule's first halves.
    float overlap[2][576];
    // The synthesis filterbank's last 16 matrixed vectors per channel, newest at historySlot.
    float history[2][16][64];
    int32_t historySlot;
    int32_t reservoirBytes;
    // The frame size of a free-format stream without padding; 0 while not known.
    int32_t freeFormatSize;
    // The last accepted header; its first byte is 0xFF only while the decoder is in step.
    uint8_t header[4];
    // Main data kept from earlier frames for the layer III bit reservoir.
    uint8_t reservoir[512];
};

// Clears the whole state; the next decode searches for a frame.
void Mp3ResetDecoder(Mp3DecoderState& state);

// Decodes at most one frame from the start of the bytes into pcm (room for
// kMp3MaxOutputValues). Returns the sample frames written per channel, 0 when the call
// produced no audio; info.bytes always tells how many bytes were consumed.
int Mp3DecodeFrame(Mp3DecoderState& state, const uint8_t* data, int size, int16_t* pcm,
                   Mp3FrameInfo& info);

// The header checks of the frame search.
bool Mp3HeaderValid(const uint8_t* header);
bool Mp3HeadersMatch(const uint8_t* first, const uint8_t* second);
// The frame's size in bytes with padding; a free-format header takes freeFormatSize (0 when
// that is not known).
int Mp3FrameBytes(const uint8_t* header, int freeFormatSize);

// Finds the first trusted frame header in the bytes; its offset, or -1. The free-format size
// is read and written.
int Mp3FindFrame(const uint8_t* data, int size, int32_t& freeFormatSize);

// Whether the processor has SSE2 (always on x86-64), asked once.
bool Mp3HasSse2();
// Whether the vector paths are used: by default when the processor has them. Tests switch
// to the scalar paths, which give the same results.
bool Mp3VectorPathsEnabled();
void Mp3EnableVectorPaths(bool enable);

} // namespace AudioFile

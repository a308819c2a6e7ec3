#pragma once
// The parts of the MPEG audio decoder that the frame decoder calls: the decoded header, the
// layer decoders, the synthesis filterbank and the transforms with their vector and scalar
// forms.

#include "media/files/Mp3Decoder.h"

namespace AudioFile::detail
{

struct Mp3Header
{
    int version = 0;         // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    int layer = 0;           // 1 to 3
    bool protection = false; // a 16-bit CRC follows the header
    int bitRateIndex = 0;
    int sampleRateIndex = 0;
    bool padding = false;
    int mode = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    int modeExtension = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitRate = 0;   // kbit/s; 0 for free format
    int rateIndex = 0; // 0-8, the index of the scalefactor band tables

    static constexpr int kModeJointStereo = 1;
    static constexpr int kModeMono = 3;
    bool MidSide() const { return mode == kModeJointStereo && (modeExtension & 2) != 0; }
    bool Intensity() const { return mode == kModeJointStereo && (modeExtension & 1) != 0; }
};

Mp3Header Mp3ParseHeader(const uint8_t* bytes);

// The scalefactor bands of one granule and channel in the order of their lines: long bands,
// then the short bands with their three windows one after the other.
struct Band
{
    int16_t start;
    int16_t width;
    int8_t window; // -1 for long bands
    int8_t index;  // the band's number in its table
    int16_t scalefactor;
    bool lastBand; // the band without a transmitted scalefactor
    bool illegalIntensity;
    float gain;
};

struct BandList
{
    Band bands[40];
    int count = 0;
    bool shortBlocks = false; // short windows, mixed or not
    bool mixed = false;
    int longLines = 0; // lines of the long part of a mixed block
};

// Intensity stereo of one granule: the bands above the right channel's last band with values
// take their lines from the left channel at their intensity position; the bands below, and
// those with illegal positions, get mid/side when it is on.
void Mp3IntensityStereo(const Mp3Header& header, const BandList& list, int intensityScale,
                        float* left, float* right);

// Layer III: decodes the frame (header included, frameBytes long); the sample frames written
// per channel, 0 when no audio was produced. Sets inStep to false when the frame's side
// information is invalid.
int Mp3DecodeLayer3(Mp3DecoderState& state, const Mp3Header& header, const uint8_t* frame,
                    int frameBytes, int16_t* pcm, bool& inStep);
// Layers I and II likewise.
int Mp3DecodeLayer12(Mp3DecoderState& state, const Mp3Header& header, const uint8_t* frame,
                     int frameBytes, int16_t* pcm, bool& inStep);

// The polyphase synthesis of slots time slots per channel; input[(channel * slots + slot) *
// 32 + subband]; writes slots * 32 interleaved sample frames.
void Mp3Synthesize(Mp3DecoderState& state, const float* input, int slots, int channels,
                   int16_t* pcm);

// The transforms with a vector and a scalar form, chosen by Mp3VectorPathsEnabled.
// Alias reduction of the given number of subband boundaries from the first.
void Mp3Antialias(float* lines, int boundaries);
// 36-point IMDCT of one subband with the long window of the block type; overlap-add.
void Mp3ImdctLong(const float* in, float* out, float* overlap, int blockType);
// Three 12-point IMDCTs of one subband (input in window order, 6 lines each); overlap-add.
void Mp3ImdctShort(const float* in, float* out, float* overlap);
void Mp3MidSideStereo(float* left, float* right, int count);

} // namespace AudioFile::detail

#pragma once
// The fixed tables of the MPEG audio decoder: the values the standards define (bit rates,
// scalefactor bands, Huffman codes, layer II allocation, the synthesis window) and the
// tables derived from them once per process (Huffman lookup tables, transform windows,
// powers).

#include <cstdint>

namespace AudioFile::detail
{

// Kbit/s by MPEG-1 (0) or MPEG-2/2.5 (1), layer - 1 and bit-rate index (0: free format).
extern const uint16_t kMp3BitRates[2][3][15];
extern const int32_t kMp3SampleRates[3];

// Index of a stream's sample rate: 0-2 MPEG-1 (44100, 48000, 32000), 3-5 MPEG-2, 6-8 MPEG-2.5.
// Boundaries of the long (23) and short (14) scalefactor bands, in spectral lines.
extern const uint16_t kMp3LongBands[9][23];
extern const uint8_t kMp3ShortBands[9][14];

extern const uint8_t kMp3Pretab[22];

// One Huffman code of the standards: its bits and its length.
struct Mp3HuffmanCode
{
    uint16_t code;
    uint8_t length;
};

// A lookup table for one code: the entries of the first level (5 bits) come first; an entry
// is a leaf (kLeaf set: value in the low byte, bits consumed in bits 8-12) or points to a
// sub-table (its first entry in bits 16-31, its width in bits 8-12).
struct Mp3HuffmanLookup
{
    static constexpr uint32_t kLeaf = 0x8000;
    const uint32_t* entries = nullptr;
    int firstBits = 0;
};

struct Mp3HuffmanTable
{
    Mp3HuffmanLookup lookup; // null for table 0 and the unused tables 4 and 14
    int width = 0;           // values per dimension
    int linbits = 0;
};

// Tables 0-31 of the big-values region; tables A and B of the count1 region (value bits
// vwxy from most to least significant).
const Mp3HuffmanTable& Mp3BigValueTable(int index);
const Mp3HuffmanLookup& Mp3QuadrupleTable(int index);

// Layer II: the quantisation classes (steps, bits per code, grouped) and the allocation
// tables as rows of subbands that share their allocation bits and classes.
struct Mp3QuantClass
{
    uint16_t steps;
    uint8_t bits; // bits of a grouped code of three samples, or of one sample
    bool grouped;
};
extern const Mp3QuantClass kMp3QuantClasses[17];

struct Mp3AllocationRow
{
    uint8_t subbands;       // how many subbands in a row have this row's layout
    uint8_t allocationBits; // bits of the allocation field
    uint8_t classes[16];    // the class of allocation 1, 2, ...
};
struct Mp3AllocationTable
{
    const Mp3AllocationRow* rows;
    int rowCount;
    int subbands;
};
// 0: 27 subbands, 1: 30, 2: 8, 3: 12 (MPEG-1), 4: MPEG-2 low sampling frequencies.
const Mp3AllocationTable& Mp3LayerIIAllocation(int index);

// The tables computed once.
struct Mp3DerivedTables
{
    // The 512 taps of the synthesis window times 65536, in the order the synthesis reads them.
    float window[512];
    // 32-point matrixing: matrix[k][m] = cos((2k + 1) m pi / 64), k, m = 0..31.
    float matrix[32][32];
    // 36-point IMDCT times the window of each long block type: [type][k][i].
    float imdctLong[4][18][36];
    // 12-point IMDCT times the short window: [k][i].
    float imdctShort[6][12];
    // Butterflies of the alias reduction.
    float aliasCs[8];
    float aliasCa[8];
    // x^(4/3) for x = 0..128.
    float pow43[129];
    // 2^(-k/4) for k = 0..3.
    float quarterPowers[4];
    // Layer II multipliers: 2^(1 - k/3) / steps for class and k = 0..2 (layer I uses the plain
    // class of its bits with one more class per bit).
    float layer12Multipliers[17][3];
};
const Mp3DerivedTables& Mp3Tables();

} // namespace AudioFile::detail

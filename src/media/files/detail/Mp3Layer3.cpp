// Layer III: side information, the bit reservoir, scalefactors, Huffman decoding and
// requantisation, stereo processing, reordering, alias reduction and the IMDCT.

#include "media/files/detail/Mp3BitReader.h"
#include "media/files/detail/Mp3Internal.h"
#include "media/files/detail/Mp3Tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace AudioFile::detail
{

namespace
{

constexpr int kLines = 576;
// Mp3DecodeLayer3 refuses longer frames before copying, so its stream buffer can be sized from
// this constant and the reservoir.
constexpr int kMaxFrameBytes = 4096;
// A 9-bit main_data_begin reaches back at most 511 bytes, so older main data can never be asked
// for again.
constexpr int kReservoirKeep = 511;
constexpr int kBlockShort = 2;

// The side information for one channel of one granule. The region counts index entries of the
// BandList, where each window of a short band is an entry of its own, so the same count covers
// different lines in long and short blocks.
struct GranuleChannel
{
    int part23Length = 0;
    int bigValues = 0;
    int globalGain = 0;
    int scalefacCompress = 0;
    bool windowSwitching = false;
    int blockType = 0;
    bool mixed = false;
    int tableSelect[3] = {};
    int subblockGain[3] = {};
    int region0Count = 0;
    int region1Count = 0;
    bool preflag = false;
    int scalefacScale = 0;
    int count1Table = 0;
};

struct SideInfo
{
    int mainDataBegin = 0;
    // Indexed by channel and scalefactor group. A nonzero entry makes granule 1 keep the values
    // that granule 0 read. The entries stay zero outside MPEG-1, where only one granule is read.
    int scfsi[2][4] = {};
    GranuleChannel granules[2][2];
};

// Reads the side information; false when it is invalid.
bool ReadSideInfo(Mp3BitReader& reader, const Mp3Header& header, SideInfo& info)
{
    bool mpeg1 = header.version == 0;
    int channels = header.channels;
    info.mainDataBegin = int(reader.Read(mpeg1 ? 9 : 8));
    // These skipped bits bring the side information to whole bytes, which Mp3DecodeLayer3 relies
    // on when it divides the reader position by 8. MPEG-1 stereo, for example, takes 9 + 3 + 8 + 4
    // x 59 = 256 bits, or 32 bytes.
    reader.Skip(mpeg1 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2));
    if (mpeg1)
        for (int channel = 0; channel < channels; ++channel)
            for (int band = 0; band < 4; ++band)
                info.scfsi[channel][band] = int(reader.Read(1));
    for (int granule = 0; granule < (mpeg1 ? 2 : 1); ++granule)
        for (int channel = 0; channel < channels; ++channel)
        {
            GranuleChannel& g = info.granules[granule][channel];
            g.part23Length = int(reader.Read(12));
            g.bigValues = int(reader.Read(9));
            // Each big value codes a pair of lines, so 288 pairs already fill all 576 lines.
            if (g.bigValues > 288)
                return false;
            g.globalGain = int(reader.Read(8));
            g.scalefacCompress = int(reader.Read(mpeg1 ? 4 : 9));
            g.windowSwitching = reader.Read(1) != 0;
            // Both branches consume 22 bits: 2 + 1 + 10 + 9 here, 15 + 4 + 3 in the other. The
            // fields after them therefore sit at the same offset for every block type.
            if (g.windowSwitching)
            {
                g.blockType = int(reader.Read(2));
                // A normal block is signalled by a clear window switching flag, so type 0
                // contradicts the set flag.
                if (g.blockType == 0)
                    return false;
                g.mixed = reader.Read(1) != 0;
                for (int region = 0; region < 2; ++region)
                    g.tableSelect[region] = int(reader.Read(5));
                for (int window = 0; window < 3; ++window)
                    g.subblockGain[window] = int(reader.Read(3));
                // The counts are not transmitted here. An end index of 8 closes region 0 after
                // nine entries, which is three short bands of three windows. Adding 36 + 1 to
                // either count passes the last index of a list (at most 38), so region 1 runs to
                // the end of the big values and region 2 stays empty.
                g.region0Count = g.blockType == kBlockShort && !g.mixed ? 8 : 7;
                g.region1Count = 36; // to the end
            }
            else
            {
                for (int region = 0; region < 3; ++region)
                    g.tableSelect[region] = int(reader.Read(5));
                g.region0Count = int(reader.Read(4));
                g.region1Count = int(reader.Read(3));
            }
            // In MPEG-2 the large compress values switch the pre-emphasis on, except on the
            // right channel of intensity stereo, whose compress value means something else.
            const bool intensityChannel = header.Intensity() && channel == 1;
            g.preflag =
                mpeg1 ? reader.Read(1) != 0 : g.scalefacCompress >= 500 && !intensityChannel;
            g.scalefacScale = int(reader.Read(1));
            g.count1Table = int(reader.Read(1));
        }
    return !reader.Overrun();
}

// Scalefactors of one channel. Mp3DecodeLayer3 keeps one of these per channel across both granules
// of a frame, because MPEG-1 may reuse the values of granule 0. For the right channel of intensity
// stereo the same numbers serve as stereo positions.
struct Scalefactors
{
    int longBands[22] = {};
    int shortBands[13][3] = {};
    // MPEG-2 intensity stereo: positions with all bits set are illegal.
    bool illegalLong[22] = {};
    bool illegalShort[13][3] = {};
    int intensityScale = 0;
};

constexpr uint8_t kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                                  {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};

// Scalefactors per partition of MPEG-2: [table][long, short, mixed][partition].
constexpr uint8_t kPartitionBands[6][3][4] = {{{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
                                              {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
                                              {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
                                              {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
                                              {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
                                              {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}}};

int MixedLongBands(const Mp3Header& header)
{
    return header.version == 0 ? 8 : 6;
}

// The scalefactor slots of a granule in reading order, as (long band) or (short band,
// window); shortBand < 0 marks a long band.
struct Slot
{
    int8_t longBand;
    int8_t shortBand;
    int8_t window;
};

// Fills slots in the order the MPEG-2 scalefactors are transmitted and returns their number: 21
// for long blocks, 36 for pure short ones, 6 + 27 = 33 for mixed MPEG-2 blocks. The last band of
// either kind gets no slot, since no scalefactor is sent for it.
int ScalefactorSlots(const Mp3Header& header, const GranuleChannel& g, Slot* slots)
{
    int count = 0;
    if (g.blockType != kBlockShort)
    {
        for (int band = 0; band < 21; ++band)
            slots[count++] = {int8_t(band), -1, 0};
        return count;
    }
    int firstShort = 0;
    if (g.mixed)
    {
        for (int band = 0; band < MixedLongBands(header); ++band)
            slots[count++] = {int8_t(band), -1, 0};
        // The long bands of a mixed block replace the lowest three short bands, so the short part
        // starts at band 3.
        firstShort = 3;
    }
    for (int band = firstShort; band < 12; ++band)
        for (int window = 0; window < 3; ++window)
            slots[count++] = {-1, int8_t(band), int8_t(window)};
    return count;
}

void StoreScalefactor(Scalefactors& sf, const Slot& slot, int value, bool illegal)
{
    if (slot.shortBand < 0)
    {
        sf.longBands[slot.longBand] = value;
        sf.illegalLong[slot.longBand] = illegal;
    }
    else
    {
        sf.shortBands[slot.shortBand][slot.window] = value;
        sf.illegalShort[slot.shortBand][slot.window] = illegal;
    }
}

// Reads the MPEG-1 scalefactors with two field widths: slen1 for the lower bands and slen2 for the
// upper ones. The split lies at short band 6 or long band 11. With scfsi set, sf must still hold
// what granule 0 of the same channel left there.
void ReadScalefactorsMpeg1(Mp3BitReader& reader, const GranuleChannel& g, const int* scfsi,
                           int granule, Scalefactors& sf)
{
    int slen1 = kSlen[0][g.scalefacCompress];
    int slen2 = kSlen[1][g.scalefacCompress];
    if (g.blockType == kBlockShort)
    {
        if (g.mixed)
            for (int band = 0; band < 8; ++band)
                sf.longBands[band] = int(reader.Read(slen1));
        for (int band = g.mixed ? 3 : 0; band < 12; ++band)
            for (int window = 0; window < 3; ++window)
                sf.shortBands[band][window] = int(reader.Read(band < 6 ? slen1 : slen2));
        for (int window = 0; window < 3; ++window)
            sf.shortBands[12][window] = 0;
        return;
    }
    constexpr int kGroupEnds[4] = {6, 11, 16, 21};
    int band = 0;
    for (int group = 0; group < 4; ++group)
    {
        int slen = group < 2 ? slen1 : slen2;
        // A reused group has no bits in the stream, so nothing may be read for it. The loop below
        // still moves band past the group to keep the next one at its proper bands.
        bool reuse = granule == 1 && scfsi[group] != 0;
        for (; band < kGroupEnds[group]; ++band)
            if (!reuse)
                sf.longBands[band] = int(reader.Read(slen));
    }
    sf.longBands[21] = 0;
}

// Splits the 9-bit compress value into four field widths and a partition table, then reads the
// slots partition by partition. A compress value of 300, for example, gives 300 >> 4 = 18 and so
// widths 18 / 5 = 3, 18 % 5 = 3, 12 >> 2 = 3 and 300 & 3 = 0 with table 0.
void ReadScalefactorsMpeg2(Mp3BitReader& reader, const Mp3Header& header, const GranuleChannel& g,
                           bool intensityChannel, Scalefactors& sf)
{
    int slen[4] = {};
    int table = 0;
    int compress = g.scalefacCompress;
    if (!intensityChannel)
    {
        if (compress < 400)
        {
            slen[0] = (compress >> 4) / 5;
            slen[1] = (compress >> 4) % 5;
            slen[2] = (compress & 15) >> 2;
            slen[3] = compress & 3;
        }
        else if (compress < 500)
        {
            compress -= 400;
            slen[0] = (compress >> 2) / 5;
            slen[1] = (compress >> 2) % 5;
            slen[2] = compress & 3;
            table = 1;
        }
        else
        {
            compress -= 500;
            slen[0] = compress / 3;
            slen[1] = compress % 3;
            table = 2;
        }
    }
    else
    {
        // The lowest bit selects the step of the intensity ratio in IntensityFactors. Only the
        // remaining eight bits encode the widths, so 200 becomes 100 and gives 100 / 36 = 2, 28 /
        // 6 = 4 and 28 % 6 = 4 with table 3.
        sf.intensityScale = compress & 1;
        compress >>= 1;
        if (compress < 180)
        {
            slen[0] = compress / 36;
            slen[1] = (compress % 36) / 6;
            slen[2] = (compress % 36) % 6;
            table = 3;
        }
        else if (compress < 244)
        {
            compress -= 180;
            slen[0] = (compress % 64) >> 4;
            slen[1] = (compress % 16) >> 2;
            slen[2] = compress % 4;
            table = 4;
        }
        else
        {
            compress -= 244;
            slen[0] = compress / 3;
            slen[1] = compress % 3;
            table = 5;
        }
    }
    int blockIndex = g.blockType != kBlockShort ? 0 : (g.mixed ? 2 : 1);
    Slot slots[40];
    int slotCount = ScalefactorSlots(header, g, slots);
    int slot = 0;
    // One running slot index spans all partitions, so a partition may end in the middle of the
    // block's long or short part. Each row of the table adds up to the slot count of its block
    // kind: 21, 36 or 33.
    for (int partition = 0; partition < 4; ++partition)
        for (int i = 0; i < kPartitionBands[table][blockIndex][partition] && slot < slotCount;
             ++i, ++slot)
        {
            int value = int(reader.Read(slen[partition]));
            StoreScalefactor(sf, slots[slot], value,
                             intensityChannel && value == (1 << slen[partition]) - 1);
        }
    for (; slot < slotCount; ++slot)
        StoreScalefactor(sf, slots[slot], 0, false);
    sf.longBands[21] = 0;
    for (int window = 0; window < 3; ++window)
        sf.shortBands[12][window] = 0;
}

// value x 2^(-quarters / 4) for quarters >= 0: exact powers of two times 2^(-k/4).
float ScaleByQuarterPowers(float value, int quarters)
{
    const Mp3DerivedTables& tables = Mp3Tables();
    // Splitting off factors of 2^-30 brings the rest down to at most 120 quarters. For 130
    // quarters one factor is applied, and the remaining 10 give 2^-2 times quarterPowers[2],
    // together 2^-32.5.
    while (quarters > 120)
    {
        value *= 0x1p-30f;
        quarters -= 120;
    }
    return std::ldexp(value, -(quarters >> 2)) * tables.quarterPowers[quarters & 3];
}

void BuildBands(const Mp3Header& header, const GranuleChannel& g, const Scalefactors& sf,
                BandList& list)
{
    const uint16_t* longBands = kMp3LongBands[header.rateIndex];
    const uint8_t* shortBands = kMp3ShortBands[header.rateIndex];
    // The exponent is kept as a non-negative count of quarter powers, because global gain is at
    // most 255. A global gain of 210 gives 48 quarters and 2048 x 2^-12 = 0.5. The two extra
    // quarters for mid/side are the factor 1 / sqrt(2), which lets Mp3MidSideStereo just add and
    // subtract.
    int e0 = 258 - g.globalGain + (header.MidSide() ? 2 : 0);
    float globalGain = ScaleByQuarterPowers(2048.0f, e0);
    // Scalefactors count 2^(-1/2) steps, or 2^-1 with scalefac_scale: quarters times 2 or 4.
    int quartersPerStep = g.scalefacScale ? 4 : 2;
    list.count = 0;
    list.shortBlocks = g.blockType == kBlockShort;
    list.mixed = list.shortBlocks && g.mixed;
    list.longLines = 0;
    int longCount = list.shortBlocks ? (list.mixed ? MixedLongBands(header) : 0) : 22;
    for (int band = 0; band < longCount; ++band)
    {
        Band& b = list.bands[list.count++];
        b.start = int16_t(longBands[band]);
        b.width = int16_t(longBands[band + 1] - longBands[band]);
        b.window = -1;
        b.index = int8_t(band);
        b.scalefactor = int16_t(sf.longBands[band]);
        b.lastBand = band == 21;
        b.illegalIntensity = sf.illegalLong[band];
        // The pre-emphasis is added to the scalefactor before the step size applies, so
        // scalefac_scale doubles its effect too. Band 21 has scalefactor 0, as the readers store
        // it.
        int s = (sf.longBands[band] + (g.preflag ? kMp3Pretab[band] : 0)) * quartersPerStep;
        b.gain = ScaleByQuarterPowers(globalGain, s);
    }
    if (!list.shortBlocks)
        return;
    list.longLines = list.mixed ? longBands[longCount] : 0;
    for (int band = list.mixed ? 3 : 0; band < 13; ++band)
    {
        int width = shortBands[band + 1] - shortBands[band];
        for (int window = 0; window < 3; ++window)
        {
            Band& b = list.bands[list.count++];
            b.start = int16_t(3 * shortBands[band] + window * width);
            b.width = int16_t(width);
            b.window = int8_t(window);
            b.index = int8_t(band);
            b.scalefactor = int16_t(sf.shortBands[band][window]);
            b.lastBand = band == 12;
            b.illegalIntensity = sf.illegalShort[band][window];
            // One step of subblock gain is 8 quarters, so each step divides the window's lines by
            // 4.
            int s = sf.shortBands[band][window] * quartersPerStep + 8 * g.subblockGain[window];
            b.gain = ScaleByQuarterPowers(globalGain, s);
        }
    }
}

// |x|^(4/3) from a table of 129 values; larger values from the nearest multiple of 64 with a
// second-order correction.
float Power43(int x)
{
    const Mp3DerivedTables& tables = Mp3Tables();
    if (x <= 128)
        return tables.pow43[x];
    // Since 64^(4/3) = 256 and 8^(4/3) = 16, values below 1024 are first multiplied by 8 to keep
    // the relative distance w small. For x = 200 this gives 1600, k = 25 and w = 0, so the result
    // is 16 x 25^(4/3). The largest input, 15 plus 13 linbits, gives 8206 and k = 128, the last
    // table entry.
    float scale = 256.0f;
    if (x < 1024)
    {
        x *= 8;
        scale = 16.0f;
    }
    int k = (x + 32) >> 6;
    float w = float(x - 64 * k) / float(64 * k);
    return scale * tables.pow43[k] * (1.0f + w * (4.0f / 3.0f + (2.0f / 9.0f) * w));
}

// Walks the lookup levels until a leaf is found and returns its low byte: a pair as two nibbles,
// or the four flags of a quadruple. Sign bits and linbits are left in the reader for the caller.
uint32_t DecodeValue(Mp3BitReader& reader, const Mp3HuffmanLookup& lookup)
{
    const uint32_t* entries = lookup.entries;
    uint32_t offset = 0;
    int width = lookup.firstBits;
    for (;;)
    {
        uint32_t entry = entries[offset + reader.Peek(width)];
        if (entry & Mp3HuffmanLookup::kLeaf)
        {
            // The prefix of earlier levels was already skipped, so the leaf's count covers only
            // the bits consumed at this level.
            reader.Skip(int(entry >> 8 & 31));
            return entry & 0xFF;
        }
        if (entry == 0)
        {
            // No code starts with these bits: cannot happen with complete code tables.
            reader.Skip(width);
            return 0;
        }
        reader.Skip(width);
        offset = entry >> 16;
        width = int(entry >> 8 & 31);
    }
}

// Decodes the granule's Huffman data into lines, each requantised and scaled by its band's
// gain. The reader's limit is the end of the granule's part2_3 data.
void DecodeHuffman(Mp3BitReader& reader, const GranuleChannel& g, const BandList& list,
                   float* lines)
{
    std::fill(lines, lines + kLines, 0.0f);
    int bigEnd = std::min(2 * g.bigValues, kLines);
    // Region boundaries from the band widths in line order.
    int regionEnds[3] = {kLines, kLines, bigEnd};
    {
        // Both counts are stored minus one, so the band at index region0Count still belongs to
        // region 0: a count of 7 ends it after eight entries. The clamping afterwards keeps the
        // three ends ascending and within the big values.
        int sum = 0;
        for (int band = 0; band < list.count; ++band)
        {
            sum += list.bands[band].width;
            if (band == g.region0Count)
                regionEnds[0] = sum;
            if (band == g.region0Count + g.region1Count + 1)
                regionEnds[1] = sum;
        }
        regionEnds[0] = std::min(regionEnds[0], bigEnd);
        regionEnds[1] = std::min(std::max(regionEnds[1], regionEnds[0]), bigEnd);
    }
    // Bands by their lines: for the line order of the list, bands are consecutive.
    int band = 0;
    int bandEnd = list.bands[0].width;
    float gain = list.bands[0].gain;
    // Moves the current gain forward to the band holding the line. It cannot go back, so lines
    // must be passed in ascending order. Runs of zeros need no call, because the loop can cross
    // several bands at once.
    auto advance = [&](int line)
    {
        while (line >= bandEnd && band + 1 < list.count)
        {
            ++band;
            bandEnd += list.bands[band].width;
            gain = list.bands[band].gain;
        }
    };
    int line = 0;
    for (int region = 0; region < 3; ++region)
    {
        const Mp3HuffmanTable& table = Mp3BigValueTable(g.tableSelect[region]);
        for (; line < regionEnds[region]; line += 2)
        {
            if (table.lookup.entries == nullptr)
                continue; // table 0: all values zero
            uint32_t pair = DecodeValue(reader, table.lookup);
            int values[2] = {int(pair >> 4), int(pair & 15)};
            for (int i = 0; i < 2; ++i)
            {
                int x = values[i];
                // The value 15 is an escape when the table has linbits: 15 plus the extra bits is
                // the magnitude. Those bits come before the sign, and both belong to the first
                // value of the pair before anything of the second, so the reads cannot be
                // regrouped.
                if (table.linbits != 0 && x == 15)
                    x += int(reader.Read(table.linbits));
                if (x == 0)
                    continue;
                bool negative = reader.Read(1) != 0;
                advance(line + i);
                float value = Power43(x) * gain;
                lines[line + i] = negative ? -value : value;
            }
        }
    }
    const Mp3HuffmanLookup& quadruples = Mp3QuadrupleTable(g.count1Table);
    // No count is transmitted for this region. It goes on until the granule's bits are used up or
    // fewer than four lines are left, and the lines after it keep the zeros from the initial fill.
    while (line + 4 <= kLines && reader.Position() < reader.Limit())
    {
        uint32_t bits = DecodeValue(reader, quadruples);
        float values[4] = {};
        for (int i = 0; i < 4; ++i)
            if (bits & (8u >> i))
            {
                advance(line + i);
                values[i] = reader.Read(1) != 0 ? -gain : gain;
            }
        if (reader.Position() > reader.Limit())
            break; // the quadruple runs past the granule's data
        for (int i = 0; i < 4; ++i)
            lines[line + i] = values[i];
        line += 4;
    }
}

// Returns the left factor and stores the right one, both to be applied to the left channel's
// lines. In MPEG-1 position 3 has ratio 1 and gives 0.5 to each side. In MPEG-2 only one side is
// attenuated: position 3 gives left k^2 and right 1, position 4 gives left 1 and right k^2.
float IntensityFactors(const Mp3Header& header, int position, int intensityScale, float& right)
{
    float left;
    if (header.version == 0)
    {
        // Position 6 would be the tangent of 90 degrees, so its limit is written out: everything
        // goes left.
        if (position == 6)
        {
            left = 1.0f;
            right = 0.0f;
        }
        else
        {
            double ratio = std::tan(position * 3.14159265358979323846 / 12.0);
            left = float(ratio / (1.0 + ratio));
            right = float(1.0 / (1.0 + ratio));
        }
    }
    else
    {
        double k = intensityScale ? std::sqrt(0.5) : std::pow(2.0, -0.25);
        if (position & 1)
        {
            left = float(std::pow(k, (position + 1) / 2));
            right = 1.0f;
        }
        else
        {
            left = 1.0f;
            right = float(std::pow(k, position / 2));
        }
    }
    // BuildBands already lowered the gain by 1 / sqrt(2) for mid/side frames. Intensity bands are
    // not summed and differenced, so the factor is taken back here.
    if (header.MidSide())
    {
        left *= float(std::sqrt(2.0));
        right *= float(std::sqrt(2.0));
    }
    return left;
}

bool BandHasValues(const float* lines, const Band& band)
{
    for (int i = 0; i < band.width; ++i)
        if (lines[band.start + i] != 0.0f)
            return true;
    return false;
}

} // namespace

// Rebuilds both channels from the left one in the bands above the right channel's last nonzero
// band, using the right channel's scalefactors as positions. Bands below that limit, and those
// with an illegal position, are decoded as mid/side if the frame uses it and otherwise stay as
// they are. The list must be that of the right channel.
void Mp3IntensityStereo(const Mp3Header& header, const BandList& list, int intensityScale,
                        float* left, float* right)
{
    // Pure short blocks keep one limit per window. Long and mixed blocks have one limit over
    // all windows: a short band is placed by its first window, so that its three windows lie
    // on the same side of the limit.
    bool perWindow = list.shortBlocks && !list.mixed;
    auto place = [&](int i) { return perWindow ? i : i - std::max<int>(list.bands[i].window, 0); };
    // With -1 every index lies above the limit, so a silent right channel gets intensity in every
    // band with a legal position.
    int lastNonZero[3] = {-1, -1, -1};
    for (int i = 0; i < list.count; ++i)
        if (BandHasValues(right, list.bands[i]))
        {
            int window = perWindow ? list.bands[i].window : 0;
            lastNonZero[window] = std::max(lastNonZero[window], place(i));
        }
    if (!perWindow)
        lastNonZero[1] = lastNonZero[2] = lastNonZero[0];
    bool mpeg1 = header.version == 0;
    int centre = mpeg1 ? 3 : 0;
    int previousPosition[3] = {centre, centre, centre};
    bool previousIllegal[3] = {};
    bool previousAbove[3] = {};
    for (int i = 0; i < list.count; ++i)
    {
        const Band& band = list.bands[i];
        int window = band.window < 0 ? 0 : band.window;
        bool above = place(i) > lastNonZero[perWindow ? window : 0];
        int position = band.scalefactor;
        bool illegal = mpeg1 ? position >= 7 : band.illegalIntensity;
        // The last band has no transmitted position. It takes over position and legality from the
        // band before it in the same window if that one was above the limit, and otherwise uses
        // the centre: 3 for MPEG-1, 0 for MPEG-2, both with equal factors.
        if (band.lastBand)
        {
            position = previousAbove[window] ? previousPosition[window] : centre;
            illegal = previousAbove[window] && previousIllegal[window];
        }
        previousPosition[window] = position;
        previousIllegal[window] = illegal;
        previousAbove[window] = above;
        float* l = left + band.start;
        float* r = right + band.start;
        if (above && !illegal)
        {
            float rightFactor;
            float leftFactor = IntensityFactors(header, position, intensityScale, rightFactor);
            for (int line = 0; line < band.width; ++line)
            {
                float value = l[line];
                l[line] = value * leftFactor;
                r[line] = value * rightFactor;
            }
        }
        else if (header.MidSide())
            Mp3MidSideStereo(l, r, band.width);
    }
}

namespace
{

// Short-block lines from band order (per band, window after window) into window order per
// subband: subband s, window w, line k at 18 s + 6 w + k.
void ReorderShort(const Mp3Header& header, const BandList& list, float* lines)
{
    const uint8_t* shortBands = kMp3ShortBands[header.rateIndex];
    float reordered[kLines];
    int first = list.mixed ? 3 : 0;
    int firstLine = list.longLines;
    for (int band = first; band < 13; ++band)
    {
        int width = shortBands[band + 1] - shortBands[band];
        for (int window = 0; window < 3; ++window)
            for (int i = 0; i < width; ++i)
            {
                int frequency = shortBands[band] + i;
                // Going through a second buffer is needed because sources and targets overlap.
                // Frequency 7 of window 1, for example, lands in subband 1 at 18 + 6 + 1 = 25, so
                // each subband ends up with six lines per window, as Mp3ImdctShort reads them.
                reordered[18 * (frequency / 6) + 6 * window + frequency % 6] =
                    lines[3 * shortBands[band] + window * width + i];
            }
    }
    std::memcpy(lines + firstLine, reordered + firstLine, sizeof(float) * (kLines - firstLine));
}

// Reorders, reduces aliasing and transforms one channel of a granule into 18 time slots of 32
// subbands (frequency inversion applied), the synthesis input.
void TransformChannel(const Mp3Header& header, const GranuleChannel& g, const BandList& list,
                      float* lines, float* overlap, float* slots)
{
    int longSubbands = 32;
    if (list.shortBlocks)
    {
        ReorderShort(header, list, lines);
        longSubbands = list.mixed ? list.longLines / 18 : 0;
    }
    // Only boundaries between two long subbands get butterflies: 31 in a long block, one in a
    // mixed block with two long subbands, none in a pure short block.
    if (longSubbands > 1)
        Mp3Antialias(lines, longSubbands - 1);
    float out[18];
    for (int subband = 0; subband < 32; ++subband)
    {
        float* in = lines + 18 * subband;
        float* keep = overlap + 18 * subband;
        // The long part of a mixed block uses the normal window, type 0, since its own block type
        // 2 stands for the short transform.
        if (subband < longSubbands)
            Mp3ImdctLong(in, out, keep, list.mixed ? 0 : g.blockType);
        else
            Mp3ImdctShort(in, out, keep);
        // Odd time slots of odd subbands change sign. The output is stored slot by slot, 32
        // subbands each, which is the order Mp3Synthesize steps through.
        for (int t = 0; t < 18; ++t)
            slots[32 * t + subband] = (subband & t & 1) ? -out[t] : out[t];
    }
}

} // namespace

// Decodes one frame into interleaved pcm and returns the samples per channel: 1152 for MPEG-1, 576
// otherwise, or 0 if nothing was produced. Side information that cannot be right clears inStep. A
// reservoir that is merely too short also returns 0 but leaves inStep alone and still saves this
// frame's main data. Frames must come in stream order, since reservoir, overlap and synthesis
// history carry over.
int Mp3DecodeLayer3(Mp3DecoderState& state, const Mp3Header& header, const uint8_t* frame,
                    int frameBytes, int16_t* pcm, bool& inStep)
{
    int frameBits = 8 * frameBytes;
    Mp3BitReader reader(frame, frameBits, 32 + (header.protection ? 16 : 0));
    SideInfo side;
    if (!ReadSideInfo(reader, header, side) || frameBytes > kMaxFrameBytes)
    {
        inStep = false;
        return 0;
    }
    bool mpeg1 = header.version == 0;
    int granules = mpeg1 ? 2 : 1;
    int channels = header.channels;
    int totalPart23 = 0;
    for (int granule = 0; granule < granules; ++granule)
        for (int channel = 0; channel < channels; ++channel)
            totalPart23 += side.granules[granule][channel].part23Length;
    // The granules cannot need more bits than this frame has left after its side information plus
    // the bytes it claims from the reservoir.
    if (frameBits + side.mainDataBegin * 8 < reader.Position() + totalPart23)
    {
        inStep = false;
        return 0;
    }

    // Restore the reservoir: its last main_data_begin bytes, then this frame's main data.
    int mainStart = reader.Position() / 8;
    int frameMain = frameBytes - mainStart;
    int kept = std::min(side.mainDataBegin, int(state.reservoirBytes));
    // After a start in the middle of a stream the reservoir may hold less than the frame refers
    // to. The granules would then begin at the wrong bit, so decoding is left out as a whole.
    bool complete = state.reservoirBytes >= side.mainDataBegin;
    uint8_t stream[sizeof state.reservoir + kMaxFrameBytes + 4] = {};
    std::memcpy(stream, state.reservoir + state.reservoirBytes - kept, size_t(kept));
    std::memcpy(stream + kept, frame + mainStart, size_t(frameMain));
    int streamBytes = kept + frameMain;

    int produced = 0;
    int position = 0;
    if (complete)
    {
        // Declared outside the granule loop so that granule 1 can reuse scalefactors of granule 0.
        Scalefactors scalefactors[2];
        BandList bands[2];
        alignas(16) float lines[2][kLines];
        alignas(16) float slots[2][18 * 32];
        for (int granule = 0; granule < granules; ++granule)
        {
            for (int channel = 0; channel < channels; ++channel)
            {
                const GranuleChannel& g = side.granules[granule][channel];
                Mp3BitReader data(stream, std::min(position + g.part23Length, 8 * streamBytes),
                                  position);
                Scalefactors& sf = scalefactors[channel];
                if (mpeg1)
                    ReadScalefactorsMpeg1(data, g, side.scfsi[channel], granule, sf);
                else
                    ReadScalefactorsMpeg2(data, header, g, header.Intensity() && channel == 1, sf);
                BuildBands(header, g, sf, bands[channel]);
                DecodeHuffman(data, g, bands[channel], lines[channel]);
                // The next granule starts where the side information says, no matter how many bits
                // the Huffman decoder really used.
                position += g.part23Length;
            }
            // Intensity is tested first because Mp3IntensityStereo also does the mid/side step for
            // its lower bands; running both would apply it twice. Stereo must be finished before
            // the transforms, while the lines still follow the band list.
            if (channels == 2 && header.Intensity())
                Mp3IntensityStereo(header, bands[1], scalefactors[1].intensityScale, lines[0],
                                   lines[1]);
            else if (channels == 2 && header.MidSide())
                Mp3MidSideStereo(lines[0], lines[1], kLines);
            for (int channel = 0; channel < channels; ++channel)
                TransformChannel(header, side.granules[granule][channel], bands[channel],
                                 lines[channel], state.overlap[channel], slots[channel]);
            Mp3Synthesize(state, &slots[0][0], 18, channels, pcm + granule * 576 * channels);
        }
        produced = granules * 576;
    }

    // Keep the main data after the last bit read, at most the last 511 bytes.
    int from = std::min((position + 7) / 8, streamBytes);
    int keep = std::min(streamBytes - from, kReservoirKeep);
    std::memmove(state.reservoir, stream + streamBytes - keep, size_t(keep));
    state.reservoirBytes = keep;
    return produced;
}

} // namespace AudioFile::detail

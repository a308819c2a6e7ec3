// Layers I and II: bit allocation, scalefactors and the requantised samples of 32 subbands.

#include "media/files/detail/Mp3BitReader.h"
#include "media/files/detail/Mp3Internal.h"
#include "media/files/detail/Mp3Tables.h"

#include <cmath>
#include <cstring>

namespace AudioFile::detail
{

namespace
{

constexpr int kSubbands = 32;
constexpr int kNoClass = -1;

// What one frame allocates: the quantisation class per channel and subband (kNoClass for
// none), the scalefactor indices of the three parts and the subband limit and stereo bound.
struct Allocation
{
    // Entries from the subband limit upward are not filled in, so the limit must be checked before
    // a class is read.
    int classes[2][kSubbands];
    // Set where the class is not kNoClass, and meaningless elsewhere.
    int scalefactors[2][kSubbands][3];
    int subbands = 0;
    // From this subband on, two channels share one set of sample codes but keep scalefactors of
    // their own.
    int bound = 0;
};

// Layer I codes of b bits use the class with 2^b - 1 steps.
int LayerIClass(int bits)
{
    // The class numbers skip those that belong to layer II alone: 3 bits, with 7 steps, are class
    // 2, and from 4 bits on the class equals the number of bits.
    return bits == 2 ? 0 : bits == 3 ? 2 : bits == 4 ? 4 : bits;
}

// Picks the allocation table from the version, the bit rate of one channel and the sample rate.
// Stereo at 192 kbit/s counts as 96 per channel and gets table 1 at 44100 Hz, but table 0 at 48000
// Hz. Free format has no bit rate in the header and counts as 192.
int ChooseLayerIITable(const Mp3Header& header)
{
    if (header.version != 0)
        return 4;
    int perChannel =
        header.bitRate == 0 ? 192 : (header.channels == 1 ? header.bitRate : header.bitRate / 2);
    // Tested before the 48000 Hz rule below, so a low rate at 48000 Hz gets table 2 and not table
    // 0.
    if (perChannel < 56)
        return header.sampleRate == 32000 ? 3 : 2;
    if (perChannel < 96 || header.sampleRate == 48000)
        return 0;
    return 1;
}

int StereoBound(const Mp3Header& header, int subbands)
{
    if (header.channels == 1)
        return 0;
    // A modeExtension of 1 puts the bound at 8. The limit keeps it within tables that have fewer
    // subbands.
    if (header.mode == Mp3Header::kModeJointStereo)
        return std::min(4 * (header.modeExtension + 1), subbands);
    return subbands;
}

// Fills the allocation and leaves the reader at the first sample code. The stream holds all
// allocation codes first, then for layer II all selections, then all scalefactors, each ordered by
// subband and then by channel. The separate loops and their nesting follow that order; merging or
// swapping them would misread everything after.
void ReadAllocation(Mp3BitReader& reader, const Mp3Header& header, Allocation& allocation)
{
    int channels = header.channels;
    if (header.layer == 1)
    {
        allocation.subbands = kSubbands;
        allocation.bound = StereoBound(header, kSubbands);
        for (int subband = 0; subband < kSubbands; ++subband)
            for (int channel = 0; channel < channels; ++channel)
            {
                if (subband >= allocation.bound && channel == 1)
                {
                    // A single code is sent for both channels here. Channel 0 comes first in the
                    // loop, so its class is ready to be copied.
                    allocation.classes[1][subband] = allocation.classes[0][subband];
                    continue;
                }
                int value = int(reader.Read(4));
                // 15 is not allowed; it reads as no allocation.
                allocation.classes[channel][subband] =
                    value == 0 || value == 15 ? kNoClass : LayerIClass(value + 1);
            }
        for (int subband = 0; subband < kSubbands; ++subband)
            for (int channel = 0; channel < channels; ++channel)
                if (allocation.classes[channel][subband] != kNoClass)
                {
                    int index = int(reader.Read(6));
                    for (int part = 0; part < 3; ++part)
                        allocation.scalefactors[channel][subband][part] = index;
                }
        return;
    }
    const Mp3AllocationTable& table = Mp3LayerIIAllocation(ChooseLayerIITable(header));
    allocation.subbands = table.subbands;
    allocation.bound = StereoBound(header, table.subbands);
    int subband = 0;
    // The rows describe consecutive runs of subbands, so subband keeps counting from one row to
    // the next.
    for (int row = 0; row < table.rowCount; ++row)
    {
        const Mp3AllocationRow& layout = table.rows[row];
        for (int i = 0; i < layout.subbands; ++i, ++subband)
            for (int channel = 0; channel < channels; ++channel)
            {
                if (subband >= allocation.bound && channel == 1)
                {
                    allocation.classes[1][subband] = allocation.classes[0][subband];
                    continue;
                }
                // The code is a position in the row's list of classes, counted from 1 because 0
                // means no allocation.
                int value = int(reader.Read(layout.allocationBits));
                allocation.classes[channel][subband] =
                    value == 0 ? kNoClass : layout.classes[value - 1];
            }
    }
    int selection[2][kSubbands] = {};
    for (subband = 0; subband < table.subbands; ++subband)
        for (int channel = 0; channel < channels; ++channel)
            if (allocation.classes[channel][subband] != kNoClass)
                selection[channel][subband] = int(reader.Read(2));
    for (subband = 0; subband < table.subbands; ++subband)
        for (int channel = 0; channel < channels; ++channel)
        {
            if (allocation.classes[channel][subband] == kNoClass)
                continue;
            int* sf = allocation.scalefactors[channel][subband];
            // The selection tells which of the three parts share an index: 0 sends three, 1 shares
            // the first two, 2 sends one for all, and 3 shares the last two.
            switch (selection[channel][subband])
            {
            case 0:
                for (int part = 0; part < 3; ++part)
                    sf[part] = int(reader.Read(6));
                break;
            case 1:
                sf[0] = sf[1] = int(reader.Read(6));
                sf[2] = int(reader.Read(6));
                break;
            case 2:
                sf[0] = sf[1] = sf[2] = int(reader.Read(6));
                break;
            default:
                sf[0] = int(reader.Read(6));
                sf[1] = sf[2] = int(reader.Read(6));
                break;
            }
        }
}

// Reads count (1 or 3) samples of one subband as integers centred on 0. Layer I codes are
// never grouped: their 3 steps take 2 bits.
void ReadSamples(Mp3BitReader& reader, int layer, int classIndex, int count, int* values)
{
    const Mp3QuantClass& quant = kMp3QuantClasses[classIndex];
    if (layer == 1 && quant.grouped)
    {
        values[0] = int(reader.Read(2)) - 1;
        return;
    }
    if (quant.grouped)
    {
        // One code packs three samples as digits in base steps, the earliest lowest. With 3 steps,
        // code 14 has the digits 2, 1 and 1, which give 1, 0 and 0.
        int code = int(reader.Read(quant.bits));
        for (int i = 0; i < 3; ++i)
        {
            values[i] = code % quant.steps - quant.steps / 2;
            code /= quant.steps;
        }
        return;
    }
    // Centres the codes on 0: with 3 bits, codes 0 to 6 become -3 to 3.
    for (int i = 0; i < count; ++i)
        values[i] = int(reader.Read(quant.bits)) - (1 << (quant.bits - 1)) + 1;
}

// Four groups of samples (one sample each for layer I, three for layer II) of all subbands,
// scaled, into slots [channel][slot][subband] from firstSlot on.
void DequantizeGroups(Mp3BitReader& reader, const Mp3Header& header, const Allocation& allocation,
                      int part, float* slots, int slotCount, int firstSlot)
{
    const Mp3DerivedTables& tables = Mp3Tables();
    int channels = header.channels;
    int perGroup = header.layer == 1 ? 1 : 3;
    for (int group = 0; group < 4; ++group)
    {
        // Cleared for each group, so subbands without an allocation stay 0.
        int values[2][kSubbands][3] = {};
        for (int subband = 0; subband < allocation.subbands; ++subband)
            for (int channel = 0; channel < channels; ++channel)
            {
                int classIndex = allocation.classes[channel][subband];
                if (classIndex == kNoClass)
                    continue;
                if (subband >= allocation.bound && channel == 1)
                {
                    // The integers are shared, while the scaling below applies each channel's own
                    // scalefactor. No bits may be read for channel 1 here.
                    std::memcpy(values[1][subband], values[0][subband], sizeof values[0][0]);
                    continue;
                }
                ReadSamples(reader, header.layer, classIndex, perGroup, values[channel][subband]);
            }
        // Runs over all 32 subbands, even those above the limit, because the caller's slots start
        // uninitialised and every subband needs a value before synthesis.
        for (int channel = 0; channel < channels; ++channel)
            for (int subband = 0; subband < kSubbands; ++subband)
            {
                int classIndex =
                    subband < allocation.subbands ? allocation.classes[channel][subband] : kNoClass;
                float scale = 0.0f;
                if (classIndex != kNoClass)
                {
                    // Each step of 3 in the index halves the scale: index 7 takes multiplier 1 and
                    // divides it by 4.
                    int index = allocation.scalefactors[channel][subband][part];
                    scale =
                        std::ldexp(tables.layer12Multipliers[classIndex][index % 3], -(index / 3));
                }
                for (int i = 0; i < perGroup; ++i)
                {
                    // In layer II, sample 1 of group 2 lands in slot 7. In layer I, group 2 of the
                    // pass that starts at slot 4 lands in slot 6.
                    int slot = firstSlot + group * perGroup + i;
                    slots[(channel * slotCount + slot) * kSubbands + subband] =
                        float(values[channel][subband][i]) * scale;
                }
            }
    }
}

} // namespace

int Mp3DecodeLayer12(Mp3DecoderState& state, const Mp3Header& header, const uint8_t* frame,
                     int frameBytes, int16_t* pcm, bool& inStep)
{
    // The allocation starts after the 32 header bits and, when present, the 16 bits of the CRC.
    Mp3BitReader reader(frame, 8 * frameBytes, 32 + (header.protection ? 16 : 0));
    Allocation allocation;
    ReadAllocation(reader, header, allocation);
    int channels = header.channels;
    constexpr int kSlots = 12;
    // Room for two channels; mono fills and uses the first half.
    alignas(16) float slots[2 * kSlots * kSubbands];
    int16_t* out = pcm;
    int frames = 0;
    for (int part = 0; part < 3; ++part)
    {
        // Layer I: the three passes read 4 samples each into one set of 12 slots.
        int firstSlot = header.layer == 1 ? 4 * part : 0;
        int partIndex = header.layer == 1 ? 0 : part;
        DequantizeGroups(reader, header, allocation, partIndex, slots, kSlots, firstSlot);
        if (header.layer == 1 && part < 2)
            continue;
        // Reads past the end give zeros instead of failing, so one test here covers all reads so
        // far, before the samples go to the synthesis. If a later pass of layer II overruns, the
        // result is 0 although earlier passes have already written to pcm.
        if (reader.Overrun())
        {
            inStep = false;
            return 0;
        }
        Mp3Synthesize(state, slots, kSlots, channels, out);
        out += kSlots * kSubbands * channels;
        frames += kSlots * kSubbands;
    }
    return frames;
}

} // namespace AudioFile::detail

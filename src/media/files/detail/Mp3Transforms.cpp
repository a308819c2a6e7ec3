// The hot transforms of the MPEG audio decoder. Each has an SSE2 form and a scalar twin that
// performs the same float operations in the same order, so both give identical samples.

#include "media/files/detail/Mp3Internal.h"
#include "media/files/detail/Mp3Tables.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

namespace AudioFile::detail
{

namespace
{

// The first half of a transform's 36 values plus the kept overlap is the output; the second
// half is kept for the next granule.
void OverlapAdd(const float* sum, float* out, float* overlap)
{
    for (int i = 0; i < 18; ++i)
    {
        out[i] = sum[i] + overlap[i];
        // The old overlap value has to be used by the line above before it is replaced here.
        overlap[i] = sum[18 + i];
    }
}

// Applies eight butterflies across each boundary between neighbouring subbands, pairing lines
// mirrored around it: at boundary 0 these are 17 and 18, then 16 and 19, down to 10 and 25. Both
// inputs are read before either is written, since each result needs both old values.
void AntialiasScalar(float* lines, int boundaries)
{
    const Mp3DerivedTables& tables = Mp3Tables();
    for (int boundary = 0; boundary < boundaries; ++boundary)
    {
        float* low = lines + 18 * boundary + 17;
        float* high = lines + 18 * boundary + 18;
        for (int i = 0; i < 8; ++i)
        {
            float a = low[-i];
            float b = high[i];
            low[-i] = a * tables.aliasCs[i] - b * tables.aliasCa[i];
            high[i] = b * tables.aliasCs[i] + a * tables.aliasCa[i];
        }
    }
}

__m128 Reverse(__m128 value)
{
    return _mm_shuffle_ps(value, value, _MM_SHUFFLE(0, 1, 2, 3));
}

void AntialiasVector(float* lines, int boundaries)
{
    const Mp3DerivedTables& tables = Mp3Tables();
    for (int boundary = 0; boundary < boundaries; ++boundary)
    {
        float* low = lines + 18 * boundary + 10; // lines 17 - 7 .. 17
        float* high = lines + 18 * boundary + 18;
        for (int half = 0; half < 2; ++half)
        {
            // Butterflies 4 half .. 4 half + 3: high lines ascend, low lines descend.
            float* lowPart = low + 4 - 4 * half;
            __m128 a = Reverse(_mm_loadu_ps(lowPart));
            __m128 b = _mm_loadu_ps(high + 4 * half);
            __m128 cs = _mm_loadu_ps(tables.aliasCs + 4 * half);
            __m128 ca = _mm_loadu_ps(tables.aliasCa + 4 * half);
            __m128 newLow = _mm_sub_ps(_mm_mul_ps(a, cs), _mm_mul_ps(b, ca));
            __m128 newHigh = _mm_add_ps(_mm_mul_ps(b, cs), _mm_mul_ps(a, ca));
            _mm_storeu_ps(lowPart, Reverse(newLow));
            _mm_storeu_ps(high + 4 * half, newHigh);
        }
    }
}

void ImdctLongScalar(const float* in, float* out, float* overlap, int blockType)
{
    const float(*table)[36] = Mp3Tables().imdctLong[blockType];
    float sum[36];
    for (int i = 0; i < 36; ++i)
    {
        float acc = 0.0f;
        for (int k = 0; k < 18; ++k)
            acc += table[k][i] * in[k];
        sum[i] = acc;
    }
    OverlapAdd(sum, out, overlap);
}

// Swaps the loops of the scalar form: each input is spread over all 36 outputs, held in nine
// vectors. Every output still adds its products from k = 0 to 17, so the rounding matches.
// Changing the order of summation in one form would break that.
void ImdctLongVector(const float* in, float* out, float* overlap, int blockType)
{
    const float(*table)[36] = Mp3Tables().imdctLong[blockType];
    __m128 acc[9];
    for (__m128& value : acc)
        value = _mm_setzero_ps();
    for (int k = 0; k < 18; ++k)
    {
        __m128 x = _mm_set1_ps(in[k]);
        for (int v = 0; v < 9; ++v)
            acc[v] = _mm_add_ps(acc[v], _mm_mul_ps(_mm_loadu_ps(table[k] + 4 * v), x));
    }
    alignas(16) float sum[36];
    for (int v = 0; v < 9; ++v)
        _mm_store_ps(sum + 4 * v, acc[v]);
    OverlapAdd(sum, out, overlap);
}

void MidSideScalar(float* left, float* right, int count)
{
    for (int i = 0; i < count; ++i)
    {
        float mid = left[i];
        float side = right[i];
        left[i] = mid + side;
        right[i] = mid - side;
    }
}

void MidSideVector(float* left, float* right, int count)
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        __m128 mid = _mm_loadu_ps(left + i);
        __m128 side = _mm_loadu_ps(right + i);
        _mm_storeu_ps(left + i, _mm_add_ps(mid, side));
        _mm_storeu_ps(right + i, _mm_sub_ps(mid, side));
    }
    // Band widths need not be multiples of four, so the scalar form finishes the last zero to
    // three lines.
    MidSideScalar(left + i, right + i, count - i);
}

// The 64 values of the matrixing of one time slot, from the 32-point cosine sums y[m] by the
// symmetries of cos((16 + i)(2k + 1) pi / 64).
void ExpandMatrixed(const float* y, float* v)
{
    // Output i stands for the cosine with m = 16 + i, so the first 16 values are direct copies. At
    // i = 16 the angle is an odd multiple of 90 degrees and the cosine is zero. Beyond that, m
    // mirrors around 64 with a change of sign: i = 20 means m = 36 and gives -y[28], and i = 48
    // means m = 64 and gives -y[0].
    for (int i = 0; i < 16; ++i)
        v[i] = y[16 + i];
    v[16] = 0.0f;
    for (int i = 17; i < 48; ++i)
        v[i] = -y[48 - i];
    for (int i = 48; i < 64; ++i)
        v[i] = -y[i - 48];
}

float SaturateScalar(float value)
{
    value = value > 32767.0f ? 32767.0f : value;
    return value < -32768.0f ? -32768.0f : value;
}

// Matrixes 32 subband values into history[slot], then forms each of the 32 output samples from 16
// window taps over the whole ring of 16 slots. Ages alternate between the halves of an entry: even
// ages use values 0 to 31, odd ages 32 to 63. The stride leaves room for the other channel's
// samples.
void SynthesizeSlotScalar(const float* input, float (*history)[64], int slot, int16_t* pcm,
                          int stride)
{
    const Mp3DerivedTables& tables = Mp3Tables();
    float y[32];
    for (int m = 0; m < 32; ++m)
    {
        float acc = 0.0f;
        for (int k = 0; k < 32; ++k)
            acc += tables.matrix[k][m] * input[k];
        y[m] = acc;
    }
    ExpandMatrixed(y, history[slot]);
    for (int j = 0; j < 32; ++j)
    {
        float acc = 0.0f;
        for (int i = 0; i < 8; ++i)
        {
            // Older entries lie at higher indices, because Mp3Synthesize counts the slot
            // downwards. The mask wraps the ring: from slot 15, i = 1 reads slots 1 and 2.
            acc += tables.window[64 * i + j] * history[(slot + 2 * i) & 15][j];
            acc += tables.window[64 * i + 32 + j] * history[(slot + 2 * i + 1) & 15][32 + j];
        }
        pcm[j * stride] = int16_t(std::lrintf(SaturateScalar(acc)));
    }
}

void SynthesizeSlotVector(const float* input, float (*history)[64], int slot, int16_t* pcm,
                          int stride)
{
    const Mp3DerivedTables& tables = Mp3Tables();
    __m128 acc[8];
    for (__m128& value : acc)
        value = _mm_setzero_ps();
    for (int k = 0; k < 32; ++k)
    {
        __m128 x = _mm_set1_ps(input[k]);
        for (int v = 0; v < 8; ++v)
            acc[v] = _mm_add_ps(acc[v], _mm_mul_ps(_mm_loadu_ps(tables.matrix[k] + 4 * v), x));
    }
    alignas(16) float y[32];
    for (int v = 0; v < 8; ++v)
        _mm_store_ps(y + 4 * v, acc[v]);
    ExpandMatrixed(y, history[slot]);
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    for (int j = 0; j < 32; j += 8)
    {
        __m128 sums[2];
        for (int part = 0; part < 2; ++part)
        {
            int column = j + 4 * part;
            __m128 sum = _mm_setzero_ps();
            for (int i = 0; i < 8; ++i)
            {
                sum = _mm_add_ps(sum,
                                 _mm_mul_ps(_mm_loadu_ps(tables.window + 64 * i + column),
                                            _mm_loadu_ps(history[(slot + 2 * i) & 15] + column)));
                sum = _mm_add_ps(
                    sum, _mm_mul_ps(_mm_loadu_ps(tables.window + 64 * i + 32 + column),
                                    _mm_loadu_ps(history[(slot + 2 * i + 1) & 15] + 32 + column)));
            }
            // Clamping has to come before the conversion. A float beyond the 32-bit range converts
            // to the most negative integer, which the packing below would turn into -32768 even
            // for a loud positive sample.
            sums[part] = _mm_max_ps(_mm_min_ps(sum, high), low);
        }
        alignas(16) int16_t values[8];
        // The conversion rounds to nearest even in the default mode, as lrintf does in the scalar
        // form.
        __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(sums[0]), _mm_cvtps_epi32(sums[1]));
        _mm_store_si128(reinterpret_cast<__m128i*>(values), packed);
        for (int i = 0; i < 8; ++i)
            pcm[(j + i) * stride] = values[i];
    }
}

} // namespace

void Mp3Antialias(float* lines, int boundaries)
{
    if (Mp3VectorPathsEnabled())
        AntialiasVector(lines, boundaries);
    else
        AntialiasScalar(lines, boundaries);
}

void Mp3ImdctLong(const float* in, float* out, float* overlap, int blockType)
{
    if (Mp3VectorPathsEnabled())
        ImdctLongVector(in, out, overlap, blockType);
    else
        ImdctLongScalar(in, out, overlap, blockType);
}

void Mp3ImdctShort(const float* in, float* out, float* overlap)
{
    const Mp3DerivedTables& tables = Mp3Tables();
    // The three 12-value windows overlap by half and start at 6, 12 and 18. Together they cover 6
    // to 29, so the first and last six values stay zero and must be initialised.
    float sum[36] = {};
    for (int window = 0; window < 3; ++window)
    {
        const float* x = in + 6 * window;
        for (int i = 0; i < 12; ++i)
        {
            float acc = 0.0f;
            for (int k = 0; k < 6; ++k)
                acc += tables.imdctShort[k][i] * x[k];
            sum[6 + 6 * window + i] += acc;
        }
    }
    OverlapAdd(sum, out, overlap);
}

void Mp3MidSideStereo(float* left, float* right, int count)
{
    if (Mp3VectorPathsEnabled())
        MidSideVector(left, right, count);
    else
        MidSideScalar(left, right, count);
}

// Runs the slots of all channels through the synthesis. The input holds one channel after the
// other with slots x 32 values each, while pcm is interleaved.
void Mp3Synthesize(Mp3DecoderState& state, const float* input, int slots, int channels,
                   int16_t* pcm)
{
    bool vector = Mp3VectorPathsEnabled();
    int slot = state.historySlot;
    for (int t = 0; t < slots; ++t)
    {
        // The ring position moves once per time slot, before the channel loop, so all channels
        // share it. Masking turns -1 into 15. The final position goes back into the state, so the
        // next call continues with the same history.
        slot = (slot - 1) & 15;
        for (int channel = 0; channel < channels; ++channel)
        {
            const float* in = input + (channel * slots + t) * 32;
            int16_t* out = pcm + t * 32 * channels + channel;
            if (vector)
                SynthesizeSlotVector(in, state.history[channel], slot, out, channels);
            else
                SynthesizeSlotScalar(in, state.history[channel], slot, out, channels);
        }
    }
    state.historySlot = slot;
}

} // namespace AudioFile::detail

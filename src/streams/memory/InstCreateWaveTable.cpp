/*
 * Builds a table of progressively filtered copies of one waveform cycle. Build transforms the
 * cycle once, then for each wave copies the permitted bins into scratch arrays, transforms them
 * back and writes the samples one wave after another into the block held by m_wave. UpdateOutputs
 * and the trigger input both lead to Build, which announces the result on both outputs.
 */
#include "streams/memory/InstCreateWaveTable.h"

#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "primitives/system/ComplexFFT.h"

#include <algorithm>
#include <vector>

CInstCreateWaveTable::CInstCreateWaveTable(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

CInstCreateWaveTable::~CInstCreateWaveTable()
{
    ReleaseOwnedWave(m_wave);
}

void CInstCreateWaveTable::UpdateOutputs()
{
    Build(NewPassId());
}

void CInstCreateWaveTable::L2R_TriggerId(int32_t passId, int index)
{
    // Triggers on the cycle, DC or list inputs do nothing by themselves; their values are read at
    // the next build.
    if (index == 3)
        Build(passId);
}

void CInstCreateWaveTable::Build(int32_t passId)
{
    const FloatArray* cycle = GetInput(0)->GetFloatArray(passId);
    const IntArray* list = GetInput(2)->GetIntArray(passId);
    if (list != nullptr && list->empty())
        list = nullptr;
    OwnedWave next;
    float* table = nullptr;
    uint32_t n = 0;
    size_t waves = 0;
    if (cycle != nullptr && cycle->size() >= 2)
    {
        // A cycle of 3000 samples is cut to 2048 and, without a list, gives 1024 waves.
        n = FloorPowerOfTwo(uint32_t(std::min<size_t>(cycle->size(), kMaxCycle)));
        waves = list != nullptr ? list->size() : n / 2;
        CMemBlock* current = m_wave.Get();
        // The divisor cannot be 0: an empty list was turned into null above, and n is at least 2.
        if (current != nullptr && current->GetSize() / (4 * waves) == n)
            table = m_wave.buffer.get();
        else if (waves * n * 4 <= UINT32_MAX)
        {
            next = MakeWave(uint32_t(waves * n * 4), 1);
            table = next.buffer.get();
        }
    }
    if (table != nullptr)
    {
        bool keepDc = GetInput(1)->GetBoolean(passId);
        std::vector<double> real(cycle->begin(), cycle->begin() + n), imaginary(n, 0.0);
        ComplexFFT(1, n, real.data(), imaginary.data());
        std::vector<double> waveReal(n), waveImaginary(n);
        int32_t half = int32_t(n / 2);
        for (size_t j = 0; j < waves; ++j)
        {
            // Limits outside the spectrum are clamped: with n = 2048, -5 becomes 0 and 5000
            // becomes 1024. Without a list, wave 0 has no harmonics.
            int32_t h = list != nullptr ? std::clamp((*list)[j], 0, half) : int32_t(j);
            std::fill(waveReal.begin(), waveReal.end(), 0.0);
            std::fill(waveImaginary.begin(), waveImaginary.end(), 0.0);
            for (int32_t bin = keepDc ? 0 : 1; bin <= h; ++bin)
            {
                waveReal[size_t(bin)] = real[size_t(bin)];
                waveImaginary[size_t(bin)] = imaginary[size_t(bin)];
            }
            // A real signal's spectrum is mirrored, so harmonic k also needs bin n - k. With n = 8
            // and h = 2, bins 1 and 2 are joined by 6 and 7.
            if (h > 0)
                for (size_t bin = n - size_t(h); bin < n; ++bin)
                {
                    waveReal[bin] = real[bin];
                    waveImaginary[bin] = imaginary[bin];
                }
            ComplexFFT(-1, n, waveReal.data(), waveImaginary.data());
            std::transform(waveReal.begin(), waveReal.end(), table + j * n,
                           [](double value) { return float(value); });
        }
    }
    auto announce = [&]
    {
        TriggerOutput(*this, 0, passId);
        TriggerOutput(*this, 1, passId);
    };
    // With no table, as for a cycle under two samples or a size past 32 bits, the other branch
    // puts an empty wave in place.
    if (table != nullptr && next.block == nullptr)
        announce(); // rewritten in place: the holders go on with the same block
    else
        ReplaceWave(m_wave, std::move(next), announce);
}

CMemBlock* CInstCreateWaveTable::R2L_GetMem(int32_t, int)
{
    return ThreadMemAnswer(GetSynth(), m_memAnswers, [this] { return m_wave.Get(); });
}

/*
 * Copies the input array into a newly made one-channel wave, four bytes per element, and keeps
 * that wave in m_wave for the Mem output. UpdateOutputs and a trigger share one path:
 * L2R_TriggerId reads the array, fills a local wave and passes it to ReplaceWave together with the
 * trigger of the output.
 */
#include "streams/memory/InstArrayToMem.h"

#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"

#include <cstring>
#include <limits>

template <ArrayToMemKind Kind, int16_t TypeId>
CInstArrayToMem<Kind, TypeId>::CInstArrayToMem(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

template <ArrayToMemKind Kind, int16_t TypeId> CInstArrayToMem<Kind, TypeId>::~CInstArrayToMem()
{
    ReleaseOwnedWave(m_wave);
}

template <ArrayToMemKind Kind, int16_t TypeId> void CInstArrayToMem<Kind, TypeId>::UpdateOutputs()
{
    L2R_TriggerId(NewPassId(), 0);
}

template <ArrayToMemKind Kind, int16_t TypeId>
void CInstArrayToMem<Kind, TypeId>::L2R_TriggerId(int32_t passId, int)
{
    // Stays empty when the array is null, empty or too long, or when no block can be made.
    // ReplaceWave runs in those cases too, so the old wave gives way to an empty one.
    OwnedWave next;
    const auto fill = [&next](const auto* array)
    {
        // A Mem block states its size in bytes in 32 bits.
        if (array == nullptr || array->empty() ||
            array->size() > size_t(std::numeric_limits<int32_t>::max() / 4))
            return;
        next = MakeWave(uint32_t(array->size() * 4), 1);
        if (next.block == nullptr)
            return;
        // The conversion rounds where a float runs out of digits: 16777217 becomes 16777216. The
        // other kinds keep the bits as they are.
        if constexpr (Kind == ArrayToMemKind::kIntToFloat)
            for (size_t i = 0; i < array->size(); ++i)
                next.buffer[i] = float((*array)[i]);
        else
            std::memcpy(next.Bytes(), array->data(), array->size() * 4);
    };
    if constexpr (Kind == ArrayToMemKind::kFloatToFloat)
        fill(GetInput(0)->GetFloatArray(passId));
    else
        fill(GetInput(0)->GetIntArray(passId));
    ReplaceWave(m_wave, std::move(next), [&] { TriggerOutput(*this, 0, RenewPassId(passId)); });
}

template <ArrayToMemKind Kind, int16_t TypeId>
CMemBlock* CInstArrayToMem<Kind, TypeId>::R2L_GetMem(int32_t, int)
{
    return ThreadMemAnswer(GetSynth(), m_memAnswers, [this] { return m_wave.Get(); });
}

template class CInstArrayToMem<ArrayToMemKind::kFloatToFloat, 457>;
template class CInstArrayToMem<ArrayToMemKind::kIntToFloat, 458>;
template class CInstArrayToMem<ArrayToMemKind::kIntToInt, 490>;

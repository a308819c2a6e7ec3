#pragma once
// Components that turn an array into a mono Mem block of 32-bit values: floats as they are
// (CInstFloatArrayToFloatMem), integers converted to floats (CInstIntArrayToFloatMem), or
// integers as raw 32-bit integers (CInstIntArrayToIntMem).
//
// Input: 0 FloatArray or IntArray. Output: 0 Mem.

#include "graph/Inst.h"
#include "graph/MemAnswers.h"
#include "streams/memory/OwnedWave.h"

enum class ArrayToMemKind
{
    kFloatToFloat,
    kIntToFloat,
    kIntToInt,
};

template <ArrayToMemKind Kind, int16_t TypeId> class CInstArrayToMem : public CInst
{
public:
    static constexpr int16_t kTypeId = TypeId;
    CInstArrayToMem(CInstCustom* parent, platform::PointF position);
    ~CInstArrayToMem() override;

    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    CMemBlock* R2L_GetMem(int32_t passId, int index) override;

private:
    OwnedWave m_wave;
    // The answers of the threads that do not hold the audio mutex (MemAnswers.h).
    CThreadAnswers<CMemBlocksCopy> m_memAnswers;
};

using CInstFloatArrayToFloatMem = CInstArrayToMem<ArrayToMemKind::kFloatToFloat, 457>;
using CInstIntArrayToFloatMem = CInstArrayToMem<ArrayToMemKind::kIntToFloat, 458>;
using CInstIntArrayToIntMem = CInstArrayToMem<ArrayToMemKind::kIntToInt, 490>;

extern template class CInstArrayToMem<ArrayToMemKind::kFloatToFloat, 457>;
extern template class CInstArrayToMem<ArrayToMemKind::kIntToFloat, 458>;
extern template class CInstArrayToMem<ArrayToMemKind::kIntToInt, 490>;

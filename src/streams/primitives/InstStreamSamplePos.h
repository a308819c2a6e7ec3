#pragma once
// The audio output's sample position as a stream, in all four lanes: the float that the output
// keeps in its main sound process's data block, or 0 without an engine or a main sound process.
// The double twin widens the float. Each instance keeps its own pointer cell, which the code
// follows every sample and the component points again whenever its engine builds a new main
// sound process, so two plug-in instances in one process each read their own output.

#include "graph/EngineListeners.h"
#include "streams/primitives/InstStreamPrimitive.h"

#include <atomic>

class CInstStreamSamplePosBase : public CInstStreamPrimitive, public IMainSoundProcessListener
{
public:
    CInstStreamSamplePosBase(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                             bool isDouble);
    ~CInstStreamSamplePosBase() override;

    // Where the code reads the position now.
    const float* GetPositionAddress() const { return m_cell.load(std::memory_order_relaxed); }

    // CInst.
    void OnDetach() override;
    void OnAttach() override;
    // IMainSoundProcessListener.
    void OnMainSoundProcess() override;

private:
    // The main sound process's position slot, or the process-wide zero.
    void PointCell();

    // Written on the GUI side, read by the code on the audio thread: one aligned 64-bit word.
    std::atomic<const float*> m_cell;
};

template <int16_t TypeId, bool IsDouble>
class CInstStreamSamplePosOf final : public CInstStreamSamplePosBase
{
public:
    static constexpr int16_t kTypeId = TypeId;
    CInstStreamSamplePosOf(int16_t typeCode, CInstCustom* parent, platform::PointF position)
        : CInstStreamSamplePosBase(typeCode, parent, position, IsDouble)
    {
    }
};

using CInstStreamSamplePos = CInstStreamSamplePosOf<180, false>;
using CInstStreamSamplePosDouble = CInstStreamSamplePosOf<1152, true>;

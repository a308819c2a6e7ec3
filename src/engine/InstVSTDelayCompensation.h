#pragma once
// The plug-in's latency: an Int input with the delay in samples. The schematic loader asks it
// for the initial delay; a trigger on the input reads the new delay and, in the plug-in's run
// modes, reports it to the host through the engine.

#include "graph/Inst.h"

#include <cstdint>

constexpr int16_t kTypeIdVstDelayCompensation = 453;

class CInstVSTDelayCompensation : public CInst
{
public:
    CInstVSTDelayCompensation(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    CInstVSTDelayCompensation(CInstCustom* parent, platform::PointF position)
        : CInstVSTDelayCompensation(kTypeIdVstDelayCompensation, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;

    // Until a trigger has set it, the delay is read from the input with a fresh pass id.
    int32_t GetDelay();
    // Reads and keeps the delay; in run modes 1 to 3 the engine hands it to its plug-in.
    void L2R_TriggerId(int32_t passId, int index) override;

    int32_t m_delay = 0;
    bool m_delaySet = false;
};

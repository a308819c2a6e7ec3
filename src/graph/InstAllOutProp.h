#pragma once
// An output pin of a property control module: a trigger reaching it tells the component whose
// control this is that the value of the pin's index was edited.

#include "graph/InstAllOut.h"

class CEmbeddedModule;

class CInstAllOutProp : public CInstAllOut
{
public:
    CInstAllOutProp(int16_t typeId, CInstCustom* module, platform::PointF position,
                    CEmbeddedModule* host);

    void L2R_TriggerId(int32_t passId, int index) override;
    bool IsPropertyPin() override { return true; }

    // Not owned.
    CEmbeddedModule* m_host;
};

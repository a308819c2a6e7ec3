#pragma once
// A component whose type id has been retired: it stands in the schematic as a module (type
// code 1) and keeps the retired id so that the schematic can say what was there.

#include "graph/InstCustom.h"

class CInstDeprecated : public CInstCustom
{
public:
    CInstDeprecated(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    uint16_t GetRetiredTypeId() const { return m_retiredTypeId; }

    uint16_t m_retiredTypeId;
};

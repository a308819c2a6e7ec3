#include "primitives/system/InstDeprecated.h"

CInstDeprecated::CInstDeprecated(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInstCustom(kModuleTypeCode, parent, position, nullptr),
      m_retiredTypeId(static_cast<uint16_t>(typeCode))
{
}

/*
 * Adds the component to the hardware count once the ticker base it derives from has been built.
 */
#include "hardware/InstIOComponentTickerBase.h"

CInstIOComponentTickerBase::CInstIOComponentTickerBase(int16_t typeCode, CInstCustom* parent,
                                                       platform::PointF position)
    : CIOComponentAttachment<CInstTicker10>(typeCode, parent, position)
{
    CountHardwareComponent(*this, 1);
}

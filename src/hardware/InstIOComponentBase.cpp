/*
 * Construction counts the component and then enters it in the attach list; destruction undoes only
 * the second of these.
 */
#include "hardware/InstIOComponentBase.h"

CInstIOComponentBase::CInstIOComponentBase(int16_t typeCode, CInstCustom* parent,
                                           platform::PointF position)
    : CIOComponentAttachment<CInstSync>(typeCode, parent, position)
{
    CountHardwareComponent(*this, 1);
    AddToModuleAttachList();
}

CInstIOComponentBase::~CInstIOComponentBase()
{
    RemoveFromModuleAttachList();
}

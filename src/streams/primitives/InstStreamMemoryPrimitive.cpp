/*
 * Keeps stream code that reads a memory value up to date: a trigger or type change asks the
 * matching Renews function and, if it agrees, calls UpdateMemory. Derived classes can override the
 * choice and the action separately.
 */
#include "streams/primitives/InstStreamMemoryPrimitive.h"

CInstStreamMemoryPrimitive::CInstStreamMemoryPrimitive(int16_t typeCode, CInstCustom* parent,
                                                       platform::PointF position,
                                                       const StreamPrimitiveCode& code)
    : CInstStreamPrimitive(typeCode, parent, position, code)
{
    BindMemVariable();
}

void CInstStreamMemoryPrimitive::L2R_TriggerId(int32_t passId, int index)
{
    if (RenewsOnTrigger(index))
        UpdateMemory(passId);
}

void CInstStreamMemoryPrimitive::L2R_TypeChanged(int32_t passId, int index)
{
    // The renewal comes first, so the base class handles the type change with the memory already
    // refreshed.
    if (RenewsOnTypeChange(index))
        UpdateMemory(passId);
    CInstStreamPrimitive::L2R_TypeChanged(passId, index);
}

void CInstStreamMemoryPrimitive::UpdateMemory(int32_t passId)
{
    RefreshMemVariable(passId);
}

bool CInstStreamMemoryPrimitive::RenewsOnTrigger(int index) const
{
    return index == 0;
}

bool CInstStreamMemoryPrimitive::RenewsOnTypeChange(int index) const
{
    return index == 0;
}

/*
 * Run mode 3 answers both questions with true before the base class is asked, so its answers count
 * only in other modes.
 */
#include "primitives/system/InstPresetBypass.h"

#include "platform/ProcessState.h"

CInstPresetBypass::CInstPresetBypass(CInstCustom* parent, platform::PointF position)
    : CInstPresetBool(kTypeId, parent, position)
{
}

bool CInstPresetBypass::IsInPrograms()
{
    return GetRunMode() == 3 || CInstPresetBool::IsInPrograms();
}

bool CInstPresetBypass::IsHostParameter()
{
    return GetRunMode() == 3 || CInstPresetBool::IsHostParameter();
}

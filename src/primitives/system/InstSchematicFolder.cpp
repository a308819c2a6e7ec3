/*
 * Each request reads the engine's schematic path anew and cuts the folder or the file name out of
 * it, so no copy is kept here; the update registered in the constructor tells downstream when to
 * ask again.
 */
#include "primitives/system/InstSchematicFolder.h"

#include "engine/Paths.h"
#include "engine/Synth.h"
#include "graph/OutputTrigger.h"

CInstSchematicFolder::CInstSchematicFolder(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

std::string CInstSchematicFolder::R2L_GetString(int32_t, int index)
{
    CSynth* synth = GetSynth();
    if (synth == nullptr)
        return {};
    const std::string& path = synth->GetSchematicPath();
    switch (index)
    {
    case 0:
        return GetPathFolder(path);
    case 1:
        return GetPathFileName(path);
    default:
        return {};
    }
}

void CInstSchematicFolder::UpdateOutputs()
{
    TriggerAllOutputs(*this, NewPassId());
}

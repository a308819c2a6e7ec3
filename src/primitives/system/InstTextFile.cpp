#include "primitives/system/InstTextFile.h"

#include "engine/Paths.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "primitives/system/ParsePath.h"
#include "primitives/system/ParsePath.h"

CInstTextLoad::CInstTextLoad(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

void CInstTextLoad::L2R_TriggerId(int32_t, int index)
{
    if (index != 1)
        return;
    const std::string path = ResolveSchematicFilePath(*this, GetInput(0)->GetString(NewPassId()));
    m_text.clear();
    if (!ReadTextFile(path, m_text))
        return;
    TriggerOutput(*this, 0, NewPassId());
    TriggerOutput(*this, 1, NewPassId());
}

std::string CInstTextLoad::R2L_GetString(int32_t, int)
{
    return m_text;
}

CInstTextSave::CInstTextSave(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

void CInstTextSave::L2R_TriggerId(int32_t, int index)
{
    if (index != 2)
        return;
    const std::string text = GetInput(0)->GetString(NewPassId());
    const std::string path = ResolveSchematicFilePath(*this, GetInput(1)->GetString(NewPassId()));

    int kilobytes = 0;
    int megabytes = 0;
    float gigabytes = 0;
    if (GetDiskFreeSpaceInfo(CParsePath(path, false, false).GetFolder(), kilobytes, megabytes,
                             gigabytes) &&
        static_cast<uint64_t>(kilobytes) <= text.size() / 1000 + 1)
        return;
    CreateFolderPath(GetPathFolder(path));
    if (WriteTextFile(path, text))
        TriggerOutput(*this, 0, NewPassId());
}

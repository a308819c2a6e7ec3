/*
 * Looks a folder path up afresh on each string read and stores none, so a trigger passes on only
 * its pass id.
 */
#include "primitives/system/InstSystemFolders.h"

#include "engine/Paths.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"

namespace
{

constexpr int32_t kAppFolderNumber = -1;

} // namespace

CInstSystemFolders::CInstSystemFolders(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstSystemFolders::R2L_GetString(int32_t passId, int index)
{
    switch (index)
    {
    case 0:
        return GetDocumentsFolder();
    case 1:
        return GetAppDataFolder();
    case 2:
    {
        // The number is read in the caller's pass; -1 is singled out first, while 5, say, goes to
        // GetShellFolder(5).
        const int32_t number = GetInput(0)->GetInt(passId);
        return number == kAppFolderNumber ? GetAppFolder() : GetShellFolder(number);
    }
    default:
        return {};
    }
}

void CInstSystemFolders::L2R_TriggerId(int32_t passId, int)
{
    TriggerOutput(*this, 2, passId);
}

void CInstSystemFolders::UpdateOutputs()
{
    TriggerAllOutputs(*this, NewPassId());
}

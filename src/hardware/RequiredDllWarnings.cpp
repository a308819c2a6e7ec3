/*
 * Walks a module's components depth first and shows a dialog for each needed driver library group
 * not yet handled. Two masks travel through the recursion: one keeps a group from being shown
 * twice, the other gathers the groups to hide from now on. Both start from the saved preference,
 * which is written back only when the second has changed. The table that drives the dialogs also
 * serves the template lookup.
 */
#include "hardware/RequiredDllWarnings.h"

#include "editor/support/DLLWarningDlg.h"
#include "engine/Preferences.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "hardware/DriverChecks.h"
#include "hardware/DriverGroups.h"

namespace
{

struct DllWarningRow
{
    uint32_t group;
    int templateId;
    // The check whose message the dialog shows.
    DriverCheck check;
};

// In ascending bit order: a component needing several groups is warned about in this order.
constexpr DllWarningRow kWarnings[] = {
    {kDllGroupImageProcessing, 7503, DriverCheck::OpenCv},
    {kDllGroupPhidgets, 7505, DriverCheck::Phidgets},
    {kDllGroupGameControllers, 7507, DriverCheck::XInput},
    {kDllGroupVideoPlayer, 7506, DriverCheck::VlcVideo},
    {kDllGroupLabJack, 7501, DriverCheck::LabJack},
    {kDllGroupXimea, 7508, DriverCheck::Ximea},
    {kDllGroupNetvox, 7502, DriverCheck::Netvox},
    {kDllGroupOwl, 7504, DriverCheck::Owl},
    {kDllGroupDmx, 7500, DriverCheck::Dmx},
};

struct WarningWalk
{
    // Groups that need no dialog any more, either hidden beforehand or already shown during this
    // walk.
    uint32_t handled;
    uint32_t hidden;
};

void WarnComponent(CInst* component, WarningWalk& walk)
{
    // If a component needs groups A and B and A is already handled, only B's bit is left.
    const uint32_t needed = component->GetRequiredDllGroups() & ~walk.handled;
    for (const DllWarningRow& row : kWarnings)
    {
        if ((needed & row.group) == 0)
            continue;
        CDLLWarningDlg dialog(row.templateId, GetDriverCheckMessage(row.check));
        // A dialog that cannot be created counts as not ticked.
        dialog.DoModal();
        if (dialog.m_hide != 0)
            walk.hidden |= row.group;
        // Set whether or not the box was ticked, so later components needing the group stay silent
        // during this walk.
        walk.handled |= row.group;
    }
}

void WarnRequiredDllGroups(CInstCustom* module, WarningWalk& walk)
{
    for (CInst* component : module->m_content->m_components)
    {
        // With every group handled no further dialog can come, so the walk ends early, in nested
        // modules too.
        if ((walk.handled & kDllGroupsAll) == kDllGroupsAll)
            return;
        if (component == nullptr)
            continue;
        if (component->IsCustom())
            WarnRequiredDllGroups(static_cast<CInstCustom*>(component), walk);
        else
            WarnComponent(component, walk);
    }
}

} // namespace

bool ShowRequiredDllWarnings(CInstCustom* module)
{
    CPreferences& preferences = GetPreferences();
    const uint32_t hiddenBefore = static_cast<uint32_t>(preferences.m_hideDllWarning);
    // Both masks start equal, so a difference in hidden afterwards means that a box was ticked.
    WarningWalk walk{hiddenBefore, hiddenBefore};
    if (module != nullptr)
        WarnRequiredDllGroups(module, walk);
    if (walk.hidden != hiddenBefore)
    {
        preferences.m_hideDllWarning = static_cast<int32_t>(walk.hidden);
        preferences.SaveToRegistry();
    }
    return walk.handled > 0;
}

int GetDllWarningTemplateId(uint32_t groupBit)
{
    for (const DllWarningRow& row : kWarnings)
        if (row.group == groupBit)
            return row.templateId;
    return 0;
}

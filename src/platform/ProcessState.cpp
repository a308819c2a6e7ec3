/*
 * Keeps one set of atomic values for the whole process and answers questions about the run mode
 * from it. The functions outside the namespace read and write the same set, so a mode set by one
 * caller is seen by all others.
 */
#include "platform/ProcessState.h"

namespace platform
{

ProcessState& GetProcessState()
{
    // Never destroyed: threads still running at exit may read it.
    static ProcessState& state = *new ProcessState;
    return state;
}

void ResetProcessState()
{
    ProcessState& state = GetProcessState();
    ProcessState initial;
    // The atomics cannot be copied as a block, so the values go over one by one, and a thread
    // reading meanwhile can see old and new ones mixed.
    state.runMode = initial.runMode.load();
    state.loading = initial.loading.load();
    state.hostEvent = initial.hostEvent.load();
    state.tearingDown = initial.tearingDown.load();
    state.waveTableCacheOff = initial.waveTableCacheOff.load();
    state.drawComponentLabels = initial.drawComponentLabels.load();
    state.componentShadows = initial.componentShadows.load();
    state.imagesByReference = initial.imagesByReference.load();
    state.exeTemplateAvailable = initial.exeTemplateAvailable.load();
    state.saveTargetArchitecture = initial.saveTargetArchitecture.load();
}

} // namespace platform

void SetRunMode(int mode)
{
    platform::GetProcessState().runMode = mode;
}

int GetRunMode()
{
    return platform::GetProcessState().runMode;
}

bool IsPluginRunMode()
{
    int mode = GetRunMode();
    return mode == 2 || mode == 3;
}

bool IsExportedRunMode()
{
    int mode = GetRunMode();
    return mode >= 1 && mode <= 3;
}

bool IsEditingRunMode()
{
    return GetRunMode() == 0;
}

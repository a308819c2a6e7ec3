/*
 * Works out the plug-in folder anew on each read: first from the run mode, then from the link,
 * then from the preferences. A trigger on output 0 carries no path; it only announces that there
 * is one to read.
 */
#include "primitives/system/InstPluginFolder.h"

#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "platform/ProcessState.h"
#include "primitives/gui/InputValues.h"

CInstPluginFolder::CInstPluginFolder(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

std::string CInstPluginFolder::GetName()
{
    return ComponentText(24684, "Plugin Folder");
}

std::string CInstPluginFolder::GetHelpText()
{
    return ComponentText(24685, "The folder of the plug-in file.");
}

void CInstPluginFolder::UpdateOutputs()
{
    TriggerOutput(*this, 0, NewPassId());
}

void CInstPluginFolder::L2R_TriggerId(int32_t passId, int index)
{
    // Input 0 hands its trigger on under the same pass id, whereas UpdateOutputs takes a new one.
    if (index == 0)
        TriggerOutput(*this, 0, passId);
}

std::string CInstPluginFolder::R2L_GetString(int32_t passId, int)
{
    if (IsExportedRunMode())
    {
        CSynth* engine = GetSynth();
        return engine ? engine->GetSchematicFolder() : GetDllFolder();
    }
    // The link decides, not its text: a linked input with an empty text gives an empty folder and
    // not the preferred one.
    if (IsInputConnected(*this, 0))
        return InputString(*this, 0, passId);
    // The plug-in is a 64-bit one: the folder its exports go to.
    return GetPreferences().m_vstSettings64.m_pluginsFolder;
}

CInstQuitExe::CInstQuitExe(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstQuitExe::GetName()
{
    return ComponentText(24899, "Quit");
}

std::string CInstQuitExe::GetHelpText()
{
    return ComponentText(24900, "Asks the application to quit.");
}

void CInstQuitExe::L2R_TriggerId(int32_t, int) {}

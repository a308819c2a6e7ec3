/*
 * Asks through a modal dialog while m_warnOverwrites is set, and clears that flag only after OK,
 * so a cancelled dialog cannot silence later questions.
 */
#include "editor/support/ConfirmOverwriteFile.h"

#include "editor/support/export/OverwriteFileDlg.h"
#include "engine/Preferences.h"
#include "platform/Log.h"

bool ConfirmOverwriteFile(const std::string& path)
{
    CPreferences& preferences = GetPreferences();
    if (!preferences.m_warnOverwrites)
        return true;
    COverwriteFileDlg dialog(path);
    if (dialog.DoModal() != platform::kIdOk)
        return false;
    if (dialog.m_stopAsking != 0)
        preferences.m_warnOverwrites = false;
    return true;
}

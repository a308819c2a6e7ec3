#include "editor/support/ConfirmOverwriteFile.h"

#include "engine/Preferences.h"
#include "platform/Log.h"

bool ConfirmOverwriteFile(const std::string& path)
{
    if (!GetPreferences().m_warnOverwrites)
        return true;
    std::string text = "The file\n" + path + "\nalready exists. Do you want to replace it?";
    return platform::MessageBox(text, "Overwrite File",
                                platform::kMbYesNo | platform::kMbIconWarning |
                                    platform::kMbDefButton2) == platform::kIdYes;
}

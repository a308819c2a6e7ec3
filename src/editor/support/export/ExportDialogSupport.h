#pragma once
// What the export dialogs share: folder choice, the trailing separator, the exchange of the
// script-library field, and the module's plug-in info component.

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <string>

class CInstCustom;
class CInstVstPluginInfo;

// The desktop's folder chooser, titled "Please select a folder and press 'OK'."; true and the
// folder when the user chose one.
bool BrowseForFolder(platform::WindowHandle owner, std::string& path);
// Removes one separator ('\' or '/') from the end of the path.
void RemoveTrailingBackslash(std::string& path);

// The script-library field: its bit 16 through the check box, the bits below through the
// drop list's index.
void ExchangeScriptLibraries(platform::DataExchange& exchange, uint32_t checkId, uint32_t modeId,
                             int32_t& value);

// The first plug-in info component of the module, depth first; null when none.
CInstVstPluginInfo* FindPluginInfo(CInstCustom* module);

// The items of the script-library mode drop lists.
extern const char* const kScriptLibraryModes[2];

// Control ids of the export dialogs that are not bound to a field.
constexpr uint32_t kExportLabelId = 0xFFFF;

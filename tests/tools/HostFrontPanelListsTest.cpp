// Front-panel lists in a schematic appended to the plug-in, rendered by the command-line host:
// the drop list's and the popup list's saved selections load in the plug-in, the item texts
// are parsed once the schematic has loaded, and the selected indices drive a code component's
// streams at every sample rate.

#include "SchematicBuilder.h"
#include "TwoChannelCode.h"
#include "platform/Archive.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstGuiDropList.h"
#include "primitives/gui/InstGuiPopupList.h"
#include "support/PluginFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

// The component's stored data as a saved schematic would carry it.
void LoadStored(CInst* component, std::vector<uint8_t> bytes)
{
    platform::MemFile file(std::move(bytes));
    platform::Archive archive(file, platform::Archive::kLoad);
    component->Load(archive, 0);
}

CConnectorOut* ItemText(SchematicBuilder& schematic, float y, const char* text)
{
    auto* edit = static_cast<CInstAllEdit*>(schematic.Add(CInstAllEdit::kStringTypeId, 2, y));
    edit->SetDisplayText(text);
    return edit->GetOutput(0);
}

std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    CInst* dropList = schematic.Add<CInstGuiDropList>(14, 2);
    schematic.Link(ItemText(schematic, 2, "One, Two, -----, Three"), dropList->GetInput(3));
    LoadStored(dropList, {3, 0, 0, 0});
    CInst* popupList = schematic.Add<CInstGuiPopupList>(14, 10);
    schematic.Link(ItemText(schematic, 10, "a,b,c"), popupList->GetInput(5));
    LoadStored(popupList, {1, 'b'});
    // Left: the drop list's index (output 1); right: the popup list's (output 2); both / 10.
    AddTwoChannelCode(schematic, dropList->GetOutput(1), popupList->GetOutput(2),
                      "streamin dropped; streamin popped; streamout left; streamout right;\n"
                      "left = dropped*0.1;\n"
                      "right = popped*0.1;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmPl";
    schematic.header.m_effectName = "Panel lists";
    return schematic.Save();
}

} // namespace

TEST(HostFrontPanelLists, SavedSelectionsLoadAndDriveTheStreams)
{
    TempFolder temp;
    std::string plugin = MakePluginFile(temp, BuildSchematic(), "PanelLists.so");
    ExpectSteadyChannels(temp, plugin, 0.3f, 0.1f);
}

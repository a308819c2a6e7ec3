// Value switches and the index selector in a schematic appended to the plug-in, rendered by
// the command-line host: the trigger switch answers the value it held when saved, not its
// input's, and the index selector's saved selection survives the options being read again
// after the load; both drive a code component's streams at every sample rate.

#include "SchematicBuilder.h"
#include "TwoChannelCode.h"
#include "primitives/flow/InstAllTSwitch.h"
#include "primitives/flow/InstIndexSelector.h"
#include "primitives/gui/InstAllEdit.h"
#include "support/PluginFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

CInstAllEdit* AddEdit(SchematicBuilder& schematic, int16_t typeId, float y, const char* text)
{
    auto* edit = static_cast<CInstAllEdit*>(schematic.Add(typeId, 2, y));
    edit->SetDisplayText(text);
    return edit;
}

std::vector<uint8_t> BuildSchematic()
{
    SchematicBuilder schematic;
    CInst* selector = schematic.Add<CInstIndexSelector>(14, 2);
    schematic.Link(AddEdit(schematic, CInstAllEdit::kStringTypeId, 2, "c, a, b")->GetOutput(0),
                   selector->GetInput(0));
    static_cast<CInstIndexSelector*>(selector)->SelectOption(2, false);

    CInst* held = schematic.Add<CInstAllTSwitch>(14, 14);
    CInstAllEdit* value = AddEdit(schematic, CInstAllEdit::kFloatTypeId, 14, "0.25");
    schematic.Link(value->GetOutput(0), held->GetInput(0));
    held->L2R_TriggerId(held->NewPassId(), 1);
    // The input moves on; the switch keeps what it took.
    value->SetDisplayText("0.9");

    // Left: the selected index / 10; right: the held value.
    AddTwoChannelCode(schematic, selector->GetOutput(0), held->GetOutput(0),
                      "streamin index; streamin held; streamout left; streamout right;\n"
                      "left = index*0.1;\n"
                      "right = held;\n");
    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmSw";
    schematic.header.m_effectName = "Value switches";
    return schematic.Save();
}

} // namespace

TEST(HostValueSwitches, SavedHeldValueAndSelectionDriveTheStreams)
{
    TempFolder temp;
    std::string plugin = MakePluginFile(temp, BuildSchematic(), "ValueSwitches.so");
    ExpectSteadyChannels(temp, plugin, 0.2f, 0.25f);
}

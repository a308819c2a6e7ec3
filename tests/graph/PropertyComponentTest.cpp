/*
 * Exercises a control module embedded in an owner component, and the property component that makes
 * such a module on demand. Control builds a small module by hand; SetModule hands it to a
 * CEmbeddedModule, which ties its pins to the owner and either captures the panel layout or
 * applies one loaded earlier. Layout streams are written field by field and passed through Load
 * and Save, which pins down the record format and its version differences. TestProperty supplies a
 * Control when its base class asks for one, and PropertyRig puts it in a module so that panel
 * state, attach list and saved bytes can be followed.
 */
#include "ModuleGuiFixture.h"

#include "graph/AutoModuleGui.h"
#include "graph/EmbeddedModule.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllInProp.h"
#include "graph/InstAllOut.h"
#include "graph/InstAllOutProp.h"
#include "graph/InstProperty.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

namespace
{

using platform::RectF;

// A control module as the resources hold them: two input pins and an output pin, and a panel
// view fed by a "Properties" wireless in.
struct Control
{
    explicit Control(CSynth* synth)
    {
        module = new CInstCustom(1, nullptr, {0, 0}, synth);
        for (int i = 0; i < 2; ++i)
        {
            inputPins.push_back(CreateModuleInputPin(2, module, {0, 2.0f * i}));
            module->m_content->AddComponent(inputPins.back());
        }
        outputPin = CreateModuleOutputPin(4, module, {0, 6});
        module->m_content->AddComponent(outputPin);
        in = new CInstWirelessIn(402, module, {0, 0});
        module->m_content->AddComponent(in);
        // The type, label and order index set here are what later checks depend on: the order
        // index 12 turns up in the item's captured order list.
        in->SetOutputType(0, kCtView);
        in->SetLabel("Properties");
        in->SetOrderIndex(12);
        gui = new CInstModuleGui(kTypeIdModuleGuiPanel, module, {0, 0}, true);
        module->m_content->AddComponent(gui);
        module->AddLink(in->m_outputs[0], gui->m_inputs[0]);
        // These four numbers come back as panelX, panelY, viewWidth and viewHeight when an item
        // captures the layout.
        gui->SetPanelArea(false, {2, 3, 8, 4});
        // The content reads the pins.
        sink = new RecordingInst(module, 1, 1);
        module->m_content->AddComponent(sink);
        // Only the second pin is linked, so a conversion that mixed up the pins or dropped their
        // links would show at the sink.
        module->AddLink(inputPins[1]->m_outputs[0], sink->m_inputs[0]);
        module->AddLink(sink->m_outputs[0], outputPin->m_inputs[0]);
    }

    CInstCustom* module;
    // Pointers to the pins as first built. After SetModule the tests look pins up through the
    // module instead, because conversion puts pins of another class in these places.
    std::vector<CInstAllIn*> inputPins;
    CInstAllOut* outputPin;
    CInstWirelessIn* in;
    CInstModuleGui* gui;
    RecordingInst* sink;
};

std::vector<uint8_t> SaveItem(CEmbeddedModule& item)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    item.Save(archive);
    return file.GetBytes();
}

// Also fails when bytes are left over, so each load proves that the reader used exactly the fields
// the given version has.
void LoadItem(CEmbeddedModule& item, const std::vector<uint8_t>& bytes, int version)
{
    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    item.Load(archive, version);
    EXPECT_EQ(file.Remaining(), 0u);
}

// One layout record per item: six floats, then, from version 157, the anchor bytes.
std::vector<uint8_t> LayoutBytes(const std::vector<std::array<float, 6>>& records, bool anchors,
                                 const std::vector<int16_t>& order)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    archive << static_cast<uint32_t>(records.size());
    for (const auto& record : records)
    {
        for (float value : record)
            archive << value;
        // Five zero bytes mean no anchor, so no anchor floats follow. With anchors a record takes
        // 24 + 5 = 29 bytes, without them 24.
        if (anchors)
            for (int i = 0; i < 5; ++i)
                archive << static_cast<uint8_t>(0);
    }
    archive << static_cast<uint32_t>(order.size());
    for (int16_t value : order)
        archive << value;
    return file.GetBytes();
}

TEST(EmbeddedModule, AHostWithoutLayoutConvertsThePinsAndCapturesTheLayout)
{
    // Declared before the item so that the engine the control module was built on is destroyed
    // after it.
    TestSchematic schematic;
    RecordingInst owner(nullptr, 0, 1);
    owner.m_label = "Level";
    CEmbeddedModule item(&owner);
    Control control(&schematic.synth);
    item.SetModule(control.module);
    ASSERT_EQ(item.GetModule(), control.module);

    ASSERT_EQ(control.module->m_inputPins.size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        auto* pin = dynamic_cast<CInstAllInProp*>(control.module->m_inputPins[i]);
        ASSERT_NE(pin, nullptr);
        EXPECT_EQ(pin->m_host, &item);
        EXPECT_EQ(pin->m_inIndex, i);
    }
    auto* outPin = dynamic_cast<CInstAllOutProp*>(control.module->m_outputPins[0]);
    ASSERT_NE(outPin, nullptr);
    // The links made in Control must have moved to the converted pins: the sink now reads from
    // whatever pin sits in slot 1 and feeds the new output pin.
    EXPECT_EQ(control.sink->m_inputs[0]->GetLinks().front()->GetOutput(),
              control.module->m_inputPins[1]->m_outputs[0]);
    EXPECT_EQ(control.sink->m_outputs[0]->GetLinks().front()->GetInput(), outPin->m_inputs[0]);
    // Pin 0 reads the owner's label; pin 1 the owner's output 0.
    owner.floatValue = 0.25f;
    EXPECT_EQ(control.module->m_inputPins[0]->R2L_GetString(1, 0), "Level");
    EXPECT_EQ(control.module->m_inputPins[1]->R2L_GetFloat(2, 0), 0.25f);

    // Nothing was loaded into this item, so its single record is read from the control's panel
    // view, and the order list from the wireless in.
    ASSERT_EQ(item.GetLayout().size(), 1u);
    const CEmbeddedModule::LayoutRecord& record = item.GetLayout()[0];
    EXPECT_EQ(record.panelX, 2.0f);
    EXPECT_EQ(record.panelY, 3.0f);
    EXPECT_EQ(record.viewWidth, 8.0f);
    EXPECT_EQ(record.viewHeight, 4.0f);
    EXPECT_EQ(record.bodyWidth, 12.0f);
    EXPECT_EQ(item.GetOrderList(), (std::vector<int16_t>{12}));
}

TEST(EmbeddedModule, AStoredLayoutIsAppliedToTheNextControl)
{
    TestSchematic schematic;
    RecordingInst owner(nullptr, 0, 0);
    CEmbeddedModule item(&owner);
    // Loaded while the item has no module, so the record has to wait for SetModule. The floats are
    // panel x and y, body width, a fourth value not checked here, then view width and height: {5,
    // 6, 20, 10, 12, 5} gives the area {5, 6, 12, 5} and the body width 20.
    LoadItem(item, LayoutBytes({{5, 6, 20, 10, 12, 5}}, true, {30}), 170);
    Control control(&schematic.synth);
    item.SetModule(control.module);
    EXPECT_EQ(control.gui->GetPanelArea(), (RectF{5, 6, 12, 5}));
    EXPECT_EQ(control.gui->GetBodyWidth(), 20.0f);
    EXPECT_EQ(control.in->GetOrderIndex(), 30);

    // Letting go of the control keeps its layout.
    control.gui->SetPanelArea(false, {7, 6, 12, 5});
    // The panel was moved to x = 7 after the layout was applied, so finding 7 in the record shows
    // that letting go captures the current state and does not keep the loaded 5.
    item.SetModule(nullptr);
    EXPECT_EQ(item.GetModule(), nullptr);
    EXPECT_EQ(item.GetLayout()[0].panelX, 7.0f);
    // The item no longer holds the module, so the test has to delete it.
    delete control.module;
}

TEST(EmbeddedModule, LayoutsSaveBackByteForByte)
{
    RecordingInst owner(nullptr, 0, 0);
    CEmbeddedModule item(&owner);
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    archive << static_cast<uint32_t>(1);
    for (float value : {1.0f, 2.0f, 10.0f, 6.0f, 6.0f, 4.0f})
        archive << value;
    // The first of the five bytes is the anchor flag. As it is set, four more floats follow the
    // bytes, which makes the record 24 + 5 + 16 = 45 bytes long.
    for (uint8_t value : {1, 0, 1, 0, 1})
        archive << value;
    for (float value : {-20.0f, -10.0f, 6.0f, 4.0f})
        archive << value;
    // The order list is a 32-bit count and signed 16-bit values; -3 checks that the sign survives.
    archive << static_cast<uint32_t>(2) << static_cast<int16_t>(4) << static_cast<int16_t>(-3);
    LoadItem(item, file.GetBytes(), 170);
    EXPECT_EQ(item.GetLayout()[0].hasAnchor, 1);
    EXPECT_EQ(SaveItem(item), file.GetBytes());
}

TEST(EmbeddedModule, OldLayoutsHaveNoAnchors)
{
    RecordingInst owner(nullptr, 0, 0);
    CEmbeddedModule item(&owner);
    // Version 156 is the last without anchor bytes. The stream is 4 + 24 + 4 = 32 bytes, and
    // reading five anchor bytes here would run into the order count.
    LoadItem(item, LayoutBytes({{1, 2, 3, 4, 5, 6}}, false, {}), 156);
    ASSERT_EQ(item.GetLayout().size(), 1u);
    EXPECT_EQ(item.GetLayout()[0].hasAnchor, 0);
    EXPECT_EQ(item.GetLayout()[0].viewHeight, 6.0f);
}

TEST(EmbeddedModule, AnOldColourLayoutGainsANarrowFirstItem)
{
    // The type id 403 is what makes the item convert the layout, hence a plain CInst with that id
    // as owner.
    CInst owner(403, nullptr, {0, 0});
    ASSERT_EQ(owner.GetTypeId(), 403);
    CEmbeddedModule item(&owner);
    LoadItem(item, LayoutBytes({{2, 1, 10, 5, 6, 3}, {9, 1, 4, 4, 2, 2}}, true, {}), 170);
    const auto& layout = item.GetLayout();
    ASSERT_EQ(layout.size(), 3u);
    // The inserted record starts at the right edge of the old first view, 2 + 6 = 8, and is 1
    // wide. The two stored records follow unchanged in position, one index later.
    EXPECT_EQ(layout[0].panelX, 8.0f);
    EXPECT_EQ(layout[0].viewWidth, 1.0f);
    EXPECT_EQ(layout[1].panelX, 2.0f);
    EXPECT_EQ(layout[1].viewWidth, 6.0f);
    EXPECT_EQ(layout[2].panelX, 9.0f);
}

TEST(EmbeddedModule, ACountBeyondTheStreamIsCorrupted)
{
    RecordingInst owner(nullptr, 0, 0);
    CEmbeddedModule item(&owner);
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    // The stream ends right after this count, so the load has to fail with an archive exception
    // instead of making room for two thousand million records.
    archive << static_cast<uint32_t>(0x7FFFFFFF);
    platform::MemFile in(file.GetBytes());
    platform::Archive reader(in, platform::Archive::kLoad);
    EXPECT_THROW(item.Load(reader, 170), platform::ArchiveException);
}

// Property components ------------------------------------------------------------------------------

class TestProperty : public CInstProperty
{
public:
    explicit TestProperty(CInstCustom* parent) : CInstProperty(0, parent, {0, 0})
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
    }
    // Needs m_propertyItem to exist already, since the new module is handed straight to it. The
    // counter lets a test tell a reused control from a rebuilt one.
    void CreatePropertyControl() override
    {
        control = std::make_unique<Control>(GetSynth());
        m_propertyItem->SetModule(control->module);
        ++controlsMade;
    }

    // Owns just the struct of pointers: Control has no destructor, so resetting this does not
    // delete the module, and the pointers inside are good only while the module lives.
    std::unique_ptr<Control> control;
    int controlsMade = 0;
};

struct PropertyRig
{
    PropertyRig()
    {
        module = schematic.AddModule();
        property = new TestProperty(module);
        module->m_content->AddComponent(property);
    }
    bool InAttachList() const
    {
        const auto& list = module->m_attachList;
        return std::find(list.begin(), list.end(), property) != list.end();
    }

    TestSchematic schematic;
    CInstCustom* module = nullptr;
    TestProperty* property = nullptr;
};

TEST(PropertyComponent, RefreshingTwicePutsItIntoThePanelAndOutAgain)
{
    PropertyRig rig;
    EXPECT_TRUE(rig.property->IsProperty());
    rig.property->RefreshPropertyItem();
    EXPECT_TRUE(rig.property->IsInPropertyPanel());
    ASSERT_NE(rig.property->GetPropertyItem(), nullptr);
    EXPECT_NE(rig.property->GetPropertyItem()->GetModule(), nullptr);
    EXPECT_TRUE(rig.InAttachList());

    // The second refresh reverses the panel state and the attach list entry but leaves the control
    // in its item, so CreatePropertyControl has run once in all.
    rig.property->RefreshPropertyItem();
    EXPECT_FALSE(rig.property->IsInPropertyPanel());
    EXPECT_NE(rig.property->GetPropertyItem()->GetModule(), nullptr);
    EXPECT_FALSE(rig.InAttachList());
    EXPECT_EQ(rig.property->controlsMade, 1);
}

TEST(PropertyComponent, ThePanelsBusReachesTheControlWhileItIsInThePanel)
{
    PropertyRig rig;
    rig.module->UpdateAutoPropertiesGui();
    // The bus is fetched before the control exists, so the link to the control's wireless in can
    // only come from the refresh that follows.
    CInstWirelessOut* bus = rig.module->GetAutoPropertiesWirelessOut();
    rig.property->RefreshPropertyItem();
    Control* control = rig.property->control.get();
    EXPECT_EQ(bus->GetIns(), (std::vector<CInstWirelessIn*>{control->in}));
    rig.property->RefreshPropertyItem();
    EXPECT_TRUE(bus->GetIns().empty());
}

TEST(PropertyComponent, SavedFlagsAndItem)
{
    PropertyRig rig;
    // The first byte is the panel flag, the second tells whether an item's layout follows. A new
    // property has neither.
    EXPECT_EQ(SaveBytes(*rig.property), (std::vector<uint8_t>{0, 0}));
    // The panel flag is restored by itself; loading does not make an item or a control.
    LoadBytes(*rig.property, {1, 0}, 170);
    EXPECT_TRUE(rig.property->IsInPropertyPanel());
    EXPECT_EQ(rig.property->GetPropertyItem(), nullptr);
    EXPECT_EQ(SaveBytes(*rig.property), (std::vector<uint8_t>{1, 0}));

    PropertyRig loaded;
    std::vector<uint8_t> bytes{0, 1};
    std::vector<uint8_t> layout = LayoutBytes({{5, 6, 20, 10, 12, 5}}, true, {3});
    bytes.insert(bytes.end(), layout.begin(), layout.end());
    LoadBytes(*loaded.property, bytes, 170);
    ASSERT_NE(loaded.property->GetPropertyItem(), nullptr);
    // The item comes back with its layout but no module. Saving must still give the same bytes, so
    // the layout is written from the stored record and not from a live control.
    EXPECT_EQ(loaded.property->GetPropertyItem()->GetModule(), nullptr);
    EXPECT_TRUE(loaded.InAttachList());
    EXPECT_EQ(SaveBytes(*loaded.property), bytes);
}

TEST(PropertyComponent, DestroyingTheControlKeepsItsLayout)
{
    PropertyRig rig;
    // There is no item yet, and the call has to cope with that.
    rig.property->DestroyPropertyControl();
    rig.property->RefreshPropertyItem();
    CEmbeddedModule* item = rig.property->GetPropertyItem();
    // While the keep flag is set, destroying leaves the module in place; once it is cleared, the
    // same call takes it away.
    item->SetKeepFlag(true);
    rig.property->DestroyPropertyControl();
    EXPECT_NE(item->GetModule(), nullptr);
    item->SetKeepFlag(false);
    Control* control = rig.property->control.get();
    // Moved before the destruction so that the record's 9 proves the layout was captured on the
    // way out.
    control->gui->SetPanelArea(false, {9, 9, 8, 4});
    rig.property->DestroyPropertyControl();
    EXPECT_EQ(item->GetModule(), nullptr);
    EXPECT_EQ(item->GetLayout()[0].panelX, 9.0f);
}

} // namespace

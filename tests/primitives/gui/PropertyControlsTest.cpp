// The property controls of the edit, check box, colour and trigger button components: the
// owner's property item loads the control, its panel shows the owner's value (pixel probes)
// and the control answers the owner. The controls of the index selector, font, pen and string
// format components are reached through the property panel of the owner's module: a value
// chosen or typed in the control becomes the owner's, and a change of the owner shows in it.

#include "ViewBench.h"

#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/FileVersion.h"
#include "graph/EmbeddedModule.h"
#include "graph/InstModuleGui.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "platform/draw/Pen.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/OffscreenResponder.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowMessages.h"
#include "primitives/flow/InstAllLSwitch.h"
#include "primitives/flow/InstIndexSelector.h"
#include "primitives/gui/EditStateData.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstButtonTrigger.h"
#include "primitives/gui/InstColor.h"
#include "primitives/gui/InstColorDialog.h"
#include "primitives/gui/InstFont.h"
#include "primitives/gui/InstGuiDropList.h"
#include "primitives/gui/InstGuiEdit.h"
#include "primitives/system/InstStringFormat.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{

class PropertyControls : public ViewBench
{
protected:
    template <typename T = CInst> T* Find(CInstCustom* control)
    {
        for (CInst* component : control->m_content->m_components)
            if (auto* found = dynamic_cast<T*>(component))
                return found;
        return nullptr;
    }
    // The owner's control, created as the property panel creates it: the item, the control,
    // and a trigger into the value pin.
    CInstCustom* OpenControl(CInstProperty* owner)
    {
        item = owner->CreatePropertyItem();
        owner->CreatePropertyControl();
        item->L2R_TriggerId(owner->NewPassId(), 1);
        return item->GetModule();
    }
    platform::Bitmap RenderPanel(CInstCustom* control, int width, int height)
    {
        platform::Bitmap shown(width, height);
        CInstModuleGui* panel = Find<CInstModuleGui>(control);
        EXPECT_NE(panel, nullptr);
        if (panel != nullptr)
        {
            platform::Graphics graphics(&shown);
            panel->L2R_Draw(panel->NewPassId(), &graphics, {0, 0}, 8,
                            {0, 0, float(width), float(height)}, 0, 0);
        }
        return shown;
    }
    // The pixels with any alpha within the rectangle.
    static int CountPainted(const platform::Bitmap& shown, int x0, int y0, int x1, int y1)
    {
        int painted = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((shown.GetPixel(x, y) >> 24) != 0)
                    ++painted;
        return painted;
    }
    // A word centred on the 96 x 16 panel: painted in the middle, not at the left end nor
    // below the panel.
    void ExpectCentredWord(CInstCustom* control)
    {
        platform::Bitmap shown = RenderPanel(control, 120, 24);
        EXPECT_GT(CountPainted(shown, 30, 0, 66, 16), 0);
        EXPECT_EQ(CountPainted(shown, 0, 0, 20, 24), 0);
        EXPECT_EQ(CountPainted(shown, 0, 17, 120, 24), 0);
    }
    // A left press at the point (grid units) on the control's panel.
    static void PressPanel(CInstCustom* control, platform::PointF point)
    {
        // As the window's mouse reaches the panel: on the GUI thread, under the GUI lock.
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        for (CInst* component : control->m_content->m_components)
            if (auto* panel = dynamic_cast<CInstModuleGui*>(component))
            {
                CMouseEventInfo event(kMouseLeftDown, point, 8);
                panel->GetOutput(0)->L2R_Mouse(panel->NewPassId(), event);
            }
    }
    CInstAllEdit* AddEdit(int16_t typeId, const std::string& text)
    {
        auto* edit = new CInstAllEdit(typeId, schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(edit);
        CEditStateData state(text);
        edit->SetData(&state);
        return edit;
    }

    CEmbeddedModule* item = nullptr;
};

struct EditCase
{
    int16_t typeId;
    const char* shown;
    const char* typed;
    const char* answered;
};

class EditControl : public PropertyControls, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(EditControl, ShowsTheValueAndItsTypedTextBecomesTheOwnersValue)
{
    const EditCase& c = GetParam();
    CInstAllEdit* owner = AddEdit(c.typeId, c.shown);
    CInstCustom* control = OpenControl(owner);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetLabel(), "editcontrol");
    auto* edit = Find<CInstGuiEdit>(control);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetText(), c.shown);

    // The value's text on the left of the 96 x 16 panel, nothing beyond it.
    platform::Bitmap shown = RenderPanel(control, 120, 24);
    EXPECT_GT(CountPainted(shown, 0, 0, 40, 16), 0);
    EXPECT_EQ(CountPainted(shown, 60, 0, 120, 24), 0);
    EXPECT_EQ(CountPainted(shown, 0, 17, 120, 24), 0);

    // The control answers the owner's value, converted as the owner's output converts it.
    EXPECT_EQ(item->R2L_GetString(owner->NewPassId(), 0), c.shown);
    const int32_t before = owner->NewPassId();
    EXPECT_EQ(item->R2L_GetFloat(before, 0), owner->GetOutput(0)->GetFloat(before));
    EXPECT_EQ(item->R2L_GetInt(before, 0), owner->GetOutput(0)->GetInt(before));

    // Typing reports the text, read back through the output's conversion.
    edit->OnEditChanged(c.typed);
    EXPECT_EQ(owner->GetDisplayText(), c.answered);
}

INSTANTIATE_TEST_SUITE_P(
    PropertyControls, EditControl,
    ::testing::Values(EditCase{CInstAllEdit::kFloatTypeId, "1.5", "2.25", "2.25"},
                      EditCase{CInstAllEdit::kIntTypeId, "7", "42", "42"},
                      EditCase{CInstAllEdit::kStringTypeId, "abc", "x y", "x y"}));

TEST_F(PropertyControls, TheCheckBoxShowsTheValueAndAPressReportsItsOpposite)
{
    CInstAllEdit* owner = AddEdit(CInstAllEdit::kBooleanTypeId, "True");
    ASSERT_TRUE(owner->R2L_GetBoolean(owner->NewPassId(), 0));
    CInstCustom* control = OpenControl(owner);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetLabel(), "checkbox");

    ExpectCentredWord(control);

    EXPECT_FALSE(item->R2L_GetBoolean(owner->NewPassId(), 0));
    PressPanel(control, {6, 1});
    EXPECT_FALSE(owner->R2L_GetBoolean(owner->NewPassId(), 0));
    EXPECT_TRUE(item->R2L_GetBoolean(owner->NewPassId(), 0));
    PressPanel(control, {6, 1});
    EXPECT_TRUE(owner->R2L_GetBoolean(owner->NewPassId(), 0));
    // Outside the panel nothing changes.
    PressPanel(control, {13, 1});
    EXPECT_TRUE(owner->R2L_GetBoolean(owner->NewPassId(), 0));
}

TEST_F(PropertyControls, TheColourControlFillsItsSwatchAndAnswersTheChosenColour)
{
    auto* owner = Add<CInstColor>();
    owner->m_colour = platform::Color(0xFF2040E0u);
    CInstCustom* control = OpenControl(owner);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetLabel(), "colourcontrol");

    // The 32 x 16 swatch in the owner's colour.
    platform::Bitmap shown = RenderPanel(control, 48, 24);
    EXPECT_EQ(shown.GetPixel(1, 1), 0xFF2040E0u);
    EXPECT_EQ(shown.GetPixel(30, 14), 0xFF2040E0u);
    EXPECT_EQ(shown.GetPixel(40, 8), 0u);
    EXPECT_EQ(shown.GetPixel(8, 20), 0u);

    // The chooser's choice answers and becomes the owner's colour.
    auto* dialog = Find<CInstColorDialog>(control);
    ASSERT_NE(dialog, nullptr);
    CColorDialogStateData chosen(0x00A0B0C0u);
    dialog->SetData(&chosen);
    EXPECT_EQ(owner->m_colour.GetValue(), 0xFFA0B0C0u);
    platform::Color* answer = item->R2L_GetColor(owner->NewPassId(), 0);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->GetValue(), 0xFFA0B0C0u);
}

TEST_F(PropertyControls, ThePushButtonShowsTheLabelAndAPressFiresTheOwner)
{
    auto* owner = Add<CInstButtonTrigger>();
    owner->SetLabel("Reset");
    RecordingInst* watcher = Watch(owner);
    CInstCustom* control = OpenControl(owner);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetLabel(), "pushbutton");

    ExpectCentredWord(control);

    EXPECT_TRUE(watcher->triggers.empty());
    PressPanel(control, {2, 1});
    EXPECT_EQ(watcher->triggers.size(), 1u);
    PressPanel(control, {2, 3});
    EXPECT_EQ(watcher->triggers.size(), 1u);
}

// Through the property panel ----------------------------------------------------------------------

// The owner sits in a module with its properties hook-up, under a schematic window that menus
// and dialogs open over, and goes into the module's property panel as the editor puts it.
class PanelControls : public PropertyControls
{
protected:
    PanelControls()
    {
        platform::OffscreenResponder::Get().Reset();
        module = schematic.AddModule();
        module->UpdateAutoPropertiesGui();
        window.AttachEngine(&schematic.synth);
        EXPECT_TRUE(window.Create("schematic", platform::kWsVisible, 0, 0, 800, 600, 0));
        // The window shows the module that holds the owner's module.
        schematic.synth.m_currentModule = schematic.root;
    }
    ~PanelControls() override
    {
        schematic.synth.m_schematicWnd = nullptr;
        platform::OffscreenResponder::Get().Reset();
    }
    template <typename T> T* AddOwner()
    {
        auto* owner = static_cast<T*>(CreateInstById(T::kTypeId, module, {0, 0}));
        module->m_content->AddComponent(owner);
        return owner;
    }
    // A source of the type into the owner's input, in the owner's module.
    RecordingInst* OwnerSource(CInst* owner, int input, int type)
    {
        auto* source = new RecordingInst(module, 0, 1, type);
        module->m_content->AddComponent(source);
        CLink* link = module->AddLink(source->GetOutput(0), owner->GetInput(input));
        link->Disconnect(false);
        link->Connect(true);
        return source;
    }
    // Puts the owner into the panel; the control, which the panel's bus reaches.
    CInstCustom* IntoPanel(CInst* owner)
    {
        owner->RefreshPropertyItem();
        EXPECT_TRUE(owner->IsInPropertyPanel());
        item = owner->GetPropertyItem();
        CInstCustom* control = item != nullptr ? item->GetModule() : nullptr;
        const std::vector<CInstWirelessIn*> ins = module->GetAutoPropertiesWirelessOut()->GetIns();
        EXPECT_EQ(ins.size(), 1u);
        if (ins.size() == 1)
        {
            EXPECT_EQ(ins[0]->GetParent(), control);
        }
        return control;
    }
    // A left press at the point of the control's panel, answered by the menu's command.
    std::vector<platform::OffscreenResponder::ShownMenu>
    Choose(CInstCustom* control, platform::PointF point, uint32_t command)
    {
        platform::OffscreenResponder::Get().QueueMenuChoice(command);
        PressPanel(control, point);
        return platform::OffscreenResponder::Get().TakeShownMenus();
    }
    // The typed rows of a control, in row order: the edits drawn on its panel.
    std::vector<CInstGuiEdit*> TypedRows(CInstCustom* control)
    {
        std::vector<CInstGuiEdit*> rows;
        for (CInst* component : control->m_content->m_components)
            if (auto* edit = dynamic_cast<CInstGuiEdit*>(component))
                if (edit->GetInput(0)->HasLinks())
                    rows.push_back(edit);
        return rows;
    }
    // What the chosen rows of a control hold, in row order.
    std::vector<CInstAllLSwitch*> ChosenRows(CInstCustom* control)
    {
        std::vector<CInstAllLSwitch*> rows;
        for (CInst* component : control->m_content->m_components)
            if (auto* held = dynamic_cast<CInstAllLSwitch*>(component))
                rows.push_back(held);
        return rows;
    }

    CInstCustom* module = nullptr;
    CSchematicWnd window;
};

// Rows of two grid units, the attribute right of a caption five units wide.
constexpr platform::PointF kRow0{8, 1};
constexpr platform::PointF kRow1{8, 3};
constexpr platform::PointF kRow2{8, 5};
constexpr uint32_t kFirstEntry = CInstGuiDropList::kFirstCommand;

TEST_F(PanelControls, TheDropListOffersTheOptionsAndTheOneChosenIsSelected)
{
    auto* selector = AddOwner<CInstIndexSelector>();
    OwnerSource(selector, 0, kCtString)->stringValue = "red,green,blue";
    selector->L2R_TriggerId(selector->NewPassId(), 0);
    RecordingInst* watcher = Watch(selector);
    CInstCustom* control = IntoPanel(selector);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetLabel(), "droplist");
    auto* list = Find<CInstGuiDropList>(control);
    ASSERT_NE(list, nullptr);

    // A selection on the component shows in the control, as its text on the panel.
    selector->SelectOption(2, false);
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    ExpectCentredWord(control);

    // The options as a menu, checked at the selection; the entry chosen is selected.
    const auto menus = Choose(control, {6, 1}, kFirstEntry + 1);
    ASSERT_EQ(menus.size(), 1u);
    const auto& entries = menus[0].menu.GetItems();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].text, "green");
    EXPECT_TRUE(entries[2].IsChecked());
    EXPECT_EQ(selector->R2L_GetInt(selector->NewPassId(), 0), 1);
    EXPECT_EQ(selector->R2L_GetString(selector->NewPassId(), 1), "green");
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1}));
}

TEST_F(PanelControls, TheFontControlEditsFamilySizeAndStyleOneAtATime)
{
    auto* font = AddOwner<CInstFont>();
    font->m_font = CFontInfo("Arial", 2, 1);
    RecordingInst* watcher = Watch(font);
    CInstCustom* control = IntoPanel(font);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetLabel(), "fontcontrol");
    const std::vector<CInstGuiEdit*> typed = TypedRows(control);
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(typed[0]->GetText(), "2");
    EXPECT_EQ(typed[1]->GetText(), "bold");
    EXPECT_TRUE(watcher->triggers.empty()) << "the control reports nothing it was sent";

    // Each typed attribute reaches the component and keeps the others.
    typed[0]->OnEditChanged("3.5");
    EXPECT_EQ(font->m_font, CFontInfo("Arial", 3.5f, 1));
    typed[1]->OnEditChanged("italic, underline");
    EXPECT_EQ(font->m_font, CFontInfo("Arial", 3.5f, 6));

    // The family is chosen among the installed ones.
    const auto menus = Choose(control, kRow0, kFirstEntry);
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_FALSE(menus[0].menu.GetItems().empty());
    const std::string family = menus[0].menu.GetItems()[0].text;
    EXPECT_EQ(font->m_font, CFontInfo(family, 3.5f, 6));
    EXPECT_EQ(watcher->triggers.size(), 3u);

    // A size typed after it keeps the family chosen.
    typed[0]->OnEditChanged("4");
    EXPECT_EQ(font->m_font, CFontInfo(family, 4, 6));

    // A change on the component shows in the control.
    OwnerSource(font, 1, kCtFloat)->floatValue = 5;
    font->L2R_TriggerId(font->NewPassId(), 1);
    EXPECT_EQ(typed[0]->GetText(), "5");
    EXPECT_EQ(typed[1]->GetText(), "");
    ASSERT_EQ(ChosenRows(control).size(), 1u);
    EXPECT_EQ(ChosenRows(control)[0]->R2L_GetString(font->NewPassId(), 0), family);
}

TEST_F(PanelControls, ThePenControlEditsColourWidthAndDashOneAtATime)
{
    auto* pen = AddOwner<CInstPen>();
    OwnerSource(pen, 1, kCtFloat)->floatValue = 0.5f;
    pen->L2R_TriggerId(pen->NewPassId(), 1);
    CInstCustom* control = IntoPanel(pen);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetLabel(), "pencontrol");
    const std::vector<CInstGuiEdit*> typed = TypedRows(control);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0]->GetText(), "0.5");
    const auto penOf = [&]() -> const platform::Pen&
    {
        static const platform::Pen none(platform::Color(0u), 0);
        const platform::Pen* shown = pen->m_paintTool.Read()->GetPen();
        return shown != nullptr ? *shown : none;
    };

    typed[0]->OnEditChanged("1.5");
    EXPECT_EQ(penOf().GetWidth(), 1.5f);
    EXPECT_EQ(penOf().GetColor().GetValue(), 0xFF000000u);

    const auto menus = Choose(control, kRow2, kFirstEntry + 3);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].menu.GetItemCount(), 5u);
    EXPECT_EQ(penOf().GetDashStyle(), platform::DashStyle::DashDot);
    EXPECT_EQ(penOf().GetWidth(), 1.5f);

    // The colour chooser opens on the pen's colour, after the press's pass; the colour chosen
    // keeps the alpha.
    platform::OffscreenResponder::Get().QueueColourChoice(0xFF2060A0u);
    {
        platform::ManualClock clock{1000};
        platform::ManualGuiThreadScope manual{clock};
        platform::GuiThread::Get().Post([control] { PressPanel(control, kRow0); });
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }
    const auto dialogs = platform::OffscreenResponder::Get().TakeShownColourDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(penOf().GetColor().GetValue(), 0xFF2060A0u);
    EXPECT_EQ(penOf().GetDashStyle(), platform::DashStyle::DashDot);
    EXPECT_EQ(penOf().GetWidth(), 1.5f);

    // A change on the component shows in the control.
    OwnerSource(pen, 2, kCtString)->stringValue = "dot";
    pen->L2R_TriggerId(pen->NewPassId(), 2);
    ASSERT_EQ(ChosenRows(control).size(), 2u);
    EXPECT_EQ(ChosenRows(control)[1]->R2L_GetString(pen->NewPassId(), 0), "dot");
}

TEST_F(PanelControls, TheStringFormatControlEditsAlignmentsAndFlagsOneAtATime)
{
    auto* format = AddOwner<CInstStringFormat>();
    format->L2R_TriggerId(format->NewPassId(), 0);
    CInstCustom* control = IntoPanel(format);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetLabel(), "stringformatcontrol");
    const std::vector<CInstAllLSwitch*> chosen = ChosenRows(control);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0]->R2L_GetString(format->NewPassId(), 0), "left");
    EXPECT_EQ(chosen[1]->R2L_GetString(format->NewPassId(), 0), "top");
    const auto shown = [&] { return format->R2L_GetStringFormat(format->NewPassId(), 0); };

    ASSERT_EQ(Choose(control, kRow0, kFirstEntry + 1).size(), 1u);
    EXPECT_EQ(shown()->GetAlignment(), platform::StringAlignment::Center);
    ASSERT_EQ(Choose(control, kRow1, kFirstEntry + 2).size(), 1u);
    EXPECT_EQ(shown()->GetLineAlignment(), platform::StringAlignment::Far);
    EXPECT_EQ(shown()->GetAlignment(), platform::StringAlignment::Center);
    const std::vector<CInstGuiEdit*> typed = TypedRows(control);
    ASSERT_EQ(typed.size(), 1u);
    typed[0]->OnEditChanged("nowrap");
    EXPECT_EQ(shown()->GetFormatFlags(), 4096);
    EXPECT_EQ(shown()->GetLineAlignment(), platform::StringAlignment::Far);

    // A change on the component shows in the control.
    OwnerSource(format, 1, kCtString)->stringValue = "right";
    format->L2R_TriggerId(format->NewPassId(), 1);
    EXPECT_EQ(chosen[0]->R2L_GetString(format->NewPassId(), 0), "right");
    EXPECT_EQ(typed[0]->GetText(), "");
}

// A component read with its control, from a whole record or a cut one the reader refuses, leaves
// nothing of itself in its module's list once it is gone.
TEST_F(PanelControls, AReadOwnerLeavesItsModulesListWhenDeleted)
{
    const int types[] = {CInstStringFormat::kTypeId, CInstIndexSelector::kTypeId};
    for (int typeId : types)
    {
        CInst* owner = CreateInstById(typeId, module, {0, 0});
        module->m_content->AddComponent(owner);
        ASSERT_NE(IntoPanel(owner), nullptr) << typeId;
        platform::MemFile file;
        {
            platform::Archive storing(file, platform::Archive::kStore);
            owner->SaveCommon(storing);
        }
        const std::vector<uint8_t> record = file.Detach();
        owner->RefreshPropertyItem();
        module->m_content->RemoveComponent(owner);
        DeleteComponent(owner);
        const std::vector<CInst*> before = module->m_attachList;

        for (size_t cut : {size_t(0), size_t(1)})
        {
            platform::MemFile read(
                std::vector<uint8_t>(record.begin(), record.end() - std::ptrdiff_t(cut)));
            platform::Archive loading(read, platform::Archive::kLoad);
            CInst* copy = nullptr;
            try
            {
                copy = CreateInstFromArchive(loading, GetCurrentFileVersion(), module);
            }
            catch (const std::exception&)
            {
            }
            EXPECT_EQ(copy == nullptr, cut != 0) << typeId;
            DeleteComponent(copy);
            EXPECT_EQ(module->m_attachList, before) << typeId << " cut " << cut;
        }
    }
}

} // namespace

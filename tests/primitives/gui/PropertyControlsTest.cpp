// The property controls of the edit, check box, colour and trigger button components: the
// owner's property item loads the control, its panel shows the owner's value (pixel probes)
// and the control answers the owner.

#include "ViewBench.h"

#include "editor/schematic/MouseEventInfo.h"
#include "graph/EmbeddedModule.h"
#include "graph/InstModuleGui.h"
#include "primitives/gui/EditStateData.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstButtonTrigger.h"
#include "primitives/gui/InstColor.h"
#include "primitives/gui/InstColorDialog.h"
#include "primitives/gui/InstGuiEdit.h"

#include <gtest/gtest.h>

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

} // namespace

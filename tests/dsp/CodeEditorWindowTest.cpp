// The code component's editing window (offscreen): a click on the body opens the editor as a
// child of the schematic window over the body; the finished edit is recorded and hides the
// window, and the next click opens it anew.

#include "StreamComponentFixture.h"

#include "../platform/ui/WindowTestSupport.h"

#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineEditor.h"
#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/SchematicWnd.h"
#include "platform/ui/WindowMessages.h"

#include <gtest/gtest.h>

namespace
{

class CountingSchematic : public CSchematicWnd
{
public:
    void RecordDataChange(CInst* component, std::unique_ptr<CStateData> oldState,
                          std::unique_ptr<CStateData> newState, bool audioRebuild) override
    {
        ++recorded;
        CSchematicWnd::RecordDataChange(component, std::move(oldState), std::move(newState),
                                        audioRebuild);
    }
    int recorded = 0;
};

class CodeEditorOnTheSchematic : public testsupport::WindowLayerTest
{
protected:
    CodeEditorOnTheSchematic()
    {
        window.Create("schematic", platform::kWsVisible, 0, 0, 600, 400, 0);
        schematic.synth.m_schematicWnd = &window;
        schematic.root->m_zoom = 8;
        schematic.root->m_viewOriginX = 10;
        schematic.root->m_viewOriginY = 6;
        code = new CInstStreamCode(kTypeIdDspCode, schematic.root, {3, 4});
        schematic.root->m_content->AddComponent(code);
        CMultiLineStateData state;
        state.text = kHalfCode;
        code->SetData(&state);
    }
    ~CodeEditorOnTheSchematic() override { schematic.synth.m_schematicWnd = nullptr; }

    void Press()
    {
        CMouseEventInfo press(kMouseLeftDown, {6, 6}, 8);
        code->OnMouse(press);
    }

    CountingSchematic window;
    TestSchematic schematic;
    CInstStreamCode* code = nullptr;
};

TEST_F(CodeEditorOnTheSchematic, AClickOpensTheEditorOverTheBody)
{
    Press();
    CMultiLineEditor& editor = code->GetEditingEditor();
    ASSERT_TRUE(editor.HasWindow());
    EXPECT_TRUE(editor.IsShown());
    EXPECT_EQ(editor.GetParent(), window.GetHandle());
    EXPECT_EQ(editor.GetRect(), code->GetEditorRect({3, 4}, 8, {10, 6}));
    EXPECT_TRUE(editor.HasFocus());
    EXPECT_EQ(editor.GetText(), kHalfCode);
    // The display editor keeps drawing the body; the editing one draws nothing while open.
    EXPECT_FALSE(code->GetDisplayEditor().HasWindow());
}

TEST_F(CodeEditorOnTheSchematic, AFinishedEditIsRecordedAndTheNextClickOpensAgain)
{
    Press();
    CMultiLineEditor& editor = code->GetEditingEditor();
    editor.SetSelection({0, 0}, {0, 0});
    editor.WindowProc(platform::kWmChar, ' ', 0);
    EXPECT_EQ(code->GetState().text, std::string(" ") + kHalfCode);
    window.SetFocus();
    EXPECT_EQ(window.recorded, 1);
    EXPECT_FALSE(editor.IsShown());
    EXPECT_EQ(code->GetDisplayEditor().GetText(), std::string(" ") + kHalfCode);
    Press();
    EXPECT_TRUE(editor.IsShown());
    EXPECT_TRUE(editor.HasFocus());
}

} // namespace

// The code component's editing side: the colours its editors ask for, the checker's marks on
// the editor and the component, the wheel, the text area, the body's scroll marks, taking a new
// state, and the edits that reach the schematic window.
#include "StreamComponentFixture.h"

#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineEditor.h"
#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/Preferences.h"
#include "platform/Archive.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/RecordingGraphics.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WindowMessages.h"
#include "support/ClippedPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace
{

// The second line holds a syntax error.
constexpr const char* kDspError = "streamout out;\r\nout = = 1;\r\n";
constexpr const char* kAsmError = "streamout out;\r\nbogus xmm0;\r\n";

CMultiLineStateData State(const std::string& text)
{
    CMultiLineStateData state;
    state.text = text;
    return state;
}

// The text goes in through SetData, the path an edit takes, so it is compiled and checked by the
// time the component is returned. The component joins the module first, which lets an error flag
// reach the root. The state is a local, so the component has to keep a copy.
CInstStreamCode* AddEditedCode(TestSchematic& schematic, int16_t typeId, const std::string& text)
{
    auto* code = new CInstStreamCode(typeId, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(code);
    CMultiLineStateData state = State(text);
    code->SetData(&state);
    return code;
}

// Every line ends in a line break, so an editor counts one more line than asked for: Lines(29)
// makes 30, the last one empty.
std::string Lines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "float x" + std::to_string(i) + ";\r\n";
    return text;
}

// The polygons a recording target was asked to fill, with their colours.
struct Fill
{
    uint32_t colour;
    std::vector<platform::PointF> points;
};

// Opaque grey in alpha, red, green, blue order. The filter below relies on it, so a change of the
// mark's colour in the component would make the drawing tests find no marks at all.
constexpr uint32_t kScrollMarkColour = 0xff808080;

// The scroll marks among the fills: triangles in the mark's colour (the body, its shadow and
// the connector glyphs are filled too).
std::vector<Fill> Fills(const platform::RecordingGraphics& graphics)
{
    std::vector<Fill> fills;
    // The records are walked in drawing order. When both marks are present, the upper one is drawn
    // first and is therefore element 0 of the result.
    for (const platform::RecordingGraphics::Record& record : graphics.GetRecords())
        if (record.kind == platform::RecordingGraphics::Kind::Fill &&
            record.color.GetValue() == kScrollMarkColour && record.path.GetPointCount() == 3)
            fills.push_back({record.color.GetValue(), record.path.GetPoints()});
    return fills;
}

// Counts the redraws and the recorded state changes, which it still applies.
class EditWindow : public CSchematicWnd
{
public:
    // No test here creates this window, so its visibility has to be answered by hand.
    bool IsWindowVisible() const override { return true; }
    // Only the call is counted; the base class is not asked to paint.
    void RedrawItem(CInst*) override { ++itemRedraws; }
    void RecordDataChange(CInst* component, std::unique_ptr<CStateData> oldState,
                          std::unique_ptr<CStateData> newState, bool audioRebuild) override
    {
        // Counting alone would not do: the base class applies the new state to the component, and
        // the editing tests look at the connectors and text that result. Both states are moved on,
        // so they must not be used after the call.
        ++recorded;
        CSchematicWnd::RecordDataChange(component, std::move(oldState), std::move(newState),
                                        audioRebuild);
    }
    int itemRedraws = 0;
    int recorded = 0;
};

// Positive notches scroll towards the start of the text and negative ones towards its end. The
// point (5, 5) lies in the text area of a component at the origin. The event must count as handled
// even when the text is already at a limit and does not move.
void Wheel(CInstStreamCode* code, float notches)
{
    CMouseEventInfo event(kMouseWheel, {5, 5}, 10);
    event.m_wheel = notches;
    code->OnMouse(event);
    EXPECT_TRUE(event.m_handled);
}

struct EditorColorCase
{
    int16_t typeId;
    int index;
    uint32_t colour;
};

class CodeEditorColor : public ::testing::TestWithParam<EditorColorCase>
{
};

TEST_P(CodeEditorColor, ComesFromTheLanguagesStyleEntry)
{
    const EditorColorCase& c = GetParam();
    TestSchematic schematic;
    // An empty text is enough, since the colour follows from the component's language and the
    // index, not from the content.
    CInstStreamCode* code = AddEditedCode(schematic, c.typeId, "");
    EXPECT_EQ(code->GetColor(c.index), c.colour) << c.index;
}

// The last two rows ask for indexes outside the language's list, one past the end and one
// negative. Both must get the same opaque red rather than read beyond the table.
INSTANTIATE_TEST_SUITE_P(Indexes, CodeEditorColor,
                         ::testing::Values(EditorColorCase{kTypeIdDspCode, 0, 0xffffffff},
                                           EditorColorCase{kTypeIdDspCode, 1, 0xff000000},
                                           EditorColorCase{kTypeIdDspCode, 5, 0xff3269c3},
                                           EditorColorCase{kTypeIdDspCode, 13, 0xffdc0000},
                                           EditorColorCase{kTypeIdDspCode, 16, 0xfffff0f0},
                                           // The line colours alternate background and foreground.
                                           EditorColorCase{kTypeIdDspCode, 17, 0x00000000},
                                           EditorColorCase{kTypeIdDspCode, 18, 0xffffeb6e},
                                           EditorColorCase{kTypeIdAsmCode, 24, 0xfff0f0f0},
                                           EditorColorCase{kTypeIdAsmCode, 25, 0x00000000},
                                           EditorColorCase{kTypeIdAsmCode, 26, 0xFFFF0000},
                                           EditorColorCase{kTypeIdDspCode, -1, 0xFFFF0000}));

// A syntax style of one language, whether its background or its text colour is wanted, and the
// colour expected for it.
struct FormatColorCase
{
    int16_t typeId;
    int style;
    bool background;
    uint32_t colour;
};

class CodeFormatColor : public ::testing::TestWithParam<FormatColorCase>
{
};

TEST_P(CodeFormatColor, ComesFromTheLanguagesSyntaxEntry)
{
    const FormatColorCase& c = GetParam();
    TestSchematic schematic;
    CInstStreamCode* code = AddEditedCode(schematic, c.typeId, "");
    EXPECT_EQ(code->GetFormatColor(c.style, c.background), c.colour) << c.style;
}

// The lists differ in length: style 26 has no entry for DSP code, while assembler goes on to 34. A
// style outside its list gives 0x00FFFFFF, white with zero alpha, unlike the opaque red that the
// editor colours fall back to.
INSTANTIATE_TEST_SUITE_P(Styles, CodeFormatColor,
                         ::testing::Values(FormatColorCase{kTypeIdDspCode, 0, false, 0xff606060},
                                           FormatColorCase{kTypeIdDspCode, 1, false, 0xff606060},
                                           FormatColorCase{kTypeIdDspCode, 25, false, 0xff008000},
                                           FormatColorCase{kTypeIdDspCode, 26, false, 0x00FFFFFF},
                                           FormatColorCase{kTypeIdAsmCode, 7, true, 0xffff4000},
                                           FormatColorCase{kTypeIdAsmCode, 34, false, 0xff009696},
                                           FormatColorCase{kTypeIdAsmCode, 35, true, 0x00FFFFFF},
                                           FormatColorCase{kTypeIdAsmCode, -1, false, 0x00FFFFFF}));

TEST(InstStreamCodeChecker, MarksTheErrorLineAndTheErrorFlagAndClearsThem)
{
    for (const auto& [typeId, faulty] :
         {std::pair{kTypeIdDspCode, kDspError}, std::pair{kTypeIdAsmCode, kAsmError}})
    {
        // A fresh schematic for each language keeps the root's error flag from being left over
        // from the round before.
        TestSchematic schematic;
        CInstStreamCode* code = AddEditedCode(schematic, typeId, faulty);
        // The component keeps two editors, one to display and one to edit, and the checker's
        // result has to reach both.
        EXPECT_EQ(code->GetDisplayEditor().GetErrorLine(), 1) << faulty;
        EXPECT_EQ(code->GetEditingEditor().GetErrorLine(), 1) << faulty;
        EXPECT_TRUE(code->HasError()) << faulty;
        EXPECT_TRUE(schematic.root->HasError()) << faulty;

        // This declaration is valid in both languages, so one text serves to clear either error.
        // An error line of -1 means that there is none.
        CMultiLineStateData good = State("streamout out;\r\n");
        code->SetData(&good);
        EXPECT_EQ(code->GetDisplayEditor().GetErrorLine(), -1) << faulty;
        EXPECT_FALSE(code->HasError()) << faulty;
    }
}

TEST(InstStreamCodeChecker, LinesEndAtALoneLineFeedToo)
{
    TestSchematic schematic;
    CInstStreamCode* code =
        AddEditedCode(schematic, kTypeIdDspCode, "streamout out;\nfloat x;\nout = = 1;");
    EXPECT_EQ(code->GetDisplayEditor().GetErrorLine(), 2);
}

TEST(InstStreamCodeChecker, TheFirstDrawChecksALoadedText)
{
    TestSchematic schematic;
    CInstStreamCode* faulty = AddEditedCode(schematic, kTypeIdDspCode, kDspError);
    platform::MemFile file;
    {
        // The inner scope ends the storing archive before the file's bytes are read back for
        // loading.
        platform::Archive archive(file, platform::Archive::kStore);
        faulty->Save(archive);
    }
    CInstStreamCode* loaded = AddEditedCode(schematic, kTypeIdDspCode, "");
    platform::MemFile input(file.GetBytes());
    platform::Archive archive(input, platform::Archive::kLoad);
    loaded->Load(archive, 170);
    EXPECT_EQ(loaded->GetDisplayEditor().GetText(), kDspError);
    // Loading only puts the text in place. No error is shown yet, in contrast to SetData, which
    // checks at once; the mark and the flag wait for the first draw.
    EXPECT_EQ(loaded->GetDisplayEditor().GetErrorLine(), -1);
    EXPECT_FALSE(loaded->HasError());

    platform::RecordingGraphics graphics;
    loaded->DrawAt(&graphics, {0, 0}, 10, nullptr, 0);
    EXPECT_EQ(loaded->GetDisplayEditor().GetErrorLine(), 1);
    EXPECT_TRUE(loaded->HasError());
}

TEST(InstStreamCodeWheel, NeverScrollsAboveLineZeroOrBelowTheLastFullPage)
{
    TestSchematic schematic;
    CInstStreamCode* code = AddEditedCode(schematic, kTypeIdDspCode, Lines(29));
    platform::RecordingGraphics graphics;
    // Zoom 10: lines of 20 pixels, a body 18 units high shows 9 of the 30 lines.
    code->DrawBody(&graphics, {0, 0}, 10, nullptr, 0);
    CMultiLineEditor& editor = code->GetDisplayEditor();
    ASSERT_EQ(editor.GetLineCount(), 30);
    ASSERT_EQ(editor.GetScreenLines(), 9);

    // A hundred notches would go far past the end and must stop at 21. The component's state
    // follows the editor's first line, and the cached picture is dropped because it shows the old
    // lines.
    Wheel(code, -100);
    EXPECT_EQ(editor.GetFirstVisibleLine(), 21);
    EXPECT_EQ(code->GetState().firstLine, 21);
    EXPECT_FALSE(editor.HasPicture());

    Wheel(code, 1);
    // One notch moves three lines, from 21 to 18.
    EXPECT_EQ(editor.GetFirstVisibleLine(), 18);
    Wheel(code, 100);
    EXPECT_EQ(editor.GetFirstVisibleLine(), 0);
    EXPECT_EQ(code->GetState().firstLine, 0);

    // At the top already: nothing changes and the picture stays.
    code->DrawBody(&graphics, {0, 0}, 10, nullptr, 0);
    // The redraw just before gave the editor a picture again. A wheel turn that moves nothing must
    // not discard it, or scrolling against the limit would force needless repaints.
    Wheel(code, 2);
    EXPECT_EQ(editor.GetFirstVisibleLine(), 0);
    EXPECT_TRUE(editor.HasPicture());
}

TEST(InstStreamCodeWheel, AScrollAsksTheEngineToRedrawTheComponent)
{
    // As on the GUI thread, under the GUI lock: without it, a repaint the engine's own threads
    // keep the lock from waits for the next tick.
    std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
    // Declared before the schematic, the window is destroyed after it, so the engine's pointer
    // stays valid for as long as the engine lives.
    EditWindow window;
    TestSchematic schematic;
    schematic.synth.m_schematicWnd = &window;
    schematic.synth.m_currentModule = schematic.root;
    CInstStreamCode* code = AddEditedCode(schematic, kTypeIdDspCode, Lines(40));
    platform::RecordingGraphics graphics;
    code->DrawBody(&graphics, {0, 0}, 10, nullptr, 0);
    Wheel(code, -1);
    EXPECT_EQ(window.itemRedraws, 1);
    Wheel(code, 1);
    Wheel(code, 1);
    EXPECT_EQ(window.itemRedraws, 2);
    // The window is detached before the schematic is torn down, so that removing components no
    // longer reaches it.
    schematic.synth.m_schematicWnd = nullptr;
}

TEST(InstStreamCodeMouse, TheTextAreaIsTheMouseTarget)
{
    TestSchematic schematic;
    CInstStreamCode* code = AddEditedCode(schematic, kTypeIdDspCode, "");
    // The cases below depend on this size. The text area starts one unit in from the left, so it
    // covers x from 1 up to but not including 21, and y from 0 up to but not including 18.
    ASSERT_EQ(code->GetWidth(), 20);
    ASSERT_EQ(code->GetHeight(), 18);
    const std::pair<platform::PointF, bool> cases[] = {
        {{1, 0}, true},   {{20.9f, 17.9f}, true}, {{0.9f, 5}, false},
        {{21, 5}, false}, {{5, 18}, false},       {{5, -0.1f}, false},
    };
    for (const auto& [point, hit] : cases)
    {
        CMouseTarget* target = code->GetMouseTarget(point);
        EXPECT_EQ(target != nullptr, hit) << point.X << "," << point.Y;
        if (target != nullptr)
        {
            EXPECT_EQ(target->m_code, 1);
        }
    }
}

TEST(InstStreamCodeGeometry, TheEditorRectangleFollowsPositionZoomAndScroll)
{
    TestSchematic schematic;
    CInstStreamCode* code = AddEditedCode(schematic, kTypeIdDspCode, "");
    const platform::WindowRect rect = code->GetEditorRect({3, 4}, 8, {10, 6});
    // The text area starts one unit right of the component. Left is (3 + 1) x 8 - 10 = 22 and top
    // is 4 x 8 - 6 = 26; the size of 20 by 18 units adds 160 and 144 pixels.
    EXPECT_EQ(rect, (platform::WindowRect{22, 26, 182, 170}));
    // The font height is two grid units at the module's own zoom, not at the zoom passed for the
    // rectangle above.
    EXPECT_EQ(code->GetFontHeight(), 2 * schematic.root->m_zoom);
}

TEST(InstStreamCodeDrawing, ScrollMarksShowWhereTextLiesOutsideTheBody)
{
    TestSchematic schematic;
    CInstStreamCode* code = AddEditedCode(schematic, kTypeIdDspCode, Lines(40));
    platform::RecordingGraphics graphics;
    code->DrawAt(&graphics, {0, 0}, 10, nullptr, 0);
    std::vector<Fill> fills = Fills(graphics);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].colour, 0xff808080u);
    // A down-pointing triangle 0.8 units wide at the bottom right of the text area.
    ASSERT_EQ(fills[0].points.size(), 3u);
    EXPECT_FLOAT_EQ(fills[0].points[1].X - fills[0].points[0].X, 8);
    // The mark's right corner meets the right edge of the text area, (1 + 20) x 10 = 210 pixels.
    EXPECT_FLOAT_EQ(fills[0].points[1].X, 210);
    EXPECT_GT(fills[0].points[2].Y, fills[0].points[0].Y);

    Wheel(code, -1);
    // Without this the marks of the earlier draw would be counted again.
    graphics.ClearRecords();
    code->DrawAt(&graphics, {0, 0}, 10, nullptr, 0);
    fills = Fills(graphics);
    ASSERT_EQ(fills.size(), 2u);
    // Y grows downwards, so a third point above the first means that the triangle points up.
    EXPECT_LT(fills[0].points[2].Y, fills[0].points[0].Y);

    Wheel(code, -100);
    graphics.ClearRecords();
    code->DrawAt(&graphics, {0, 0}, 10, nullptr, 0);
    EXPECT_EQ(Fills(graphics).size(), 1u) << "the last page shows no down mark";
}

TEST(InstStreamCodeDrawing, ScrollMarksArePaintedIntoAPicture)
{
    TestSchematic schematic;
    CInstStreamCode* code = AddEditedCode(schematic, kTypeIdDspCode, Lines(40));
    // A recording target supplies the triangle's exact corners first, so the pixel checks on the
    // real picture need no coordinates of their own.
    platform::RecordingGraphics recorder;
    code->DrawAt(&recorder, {0, 0}, 10, nullptr, 0);
    const std::vector<Fill> fills = Fills(recorder);
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_EQ(fills[0].points.size(), 3u);

    platform::Bitmap picture(240, 240, platform::kPixelFormat32bppPArgb);
    platform::Graphics graphics(&picture);
    code->DrawAt(&graphics, {0, 0}, 10, nullptr, 0);
    // The middle of the triangle has the mark's colour; a point left of it does not.
    float x = 0, y = 0;
    // Averaging the three corners gives the centroid, which lies well inside the triangle and away
    // from its smoothed edges.
    for (const platform::PointF& point : fills[0].points)
    {
        x += point.X / 3;
        y += point.Y / 3;
    }
    EXPECT_EQ(picture.GetPixel(int32_t(x), int32_t(y)), 0xff808080u);
    // The first corner is the left end of the upper edge, so three pixels further left is outside
    // the mark.
    EXPECT_NE(picture.GetPixel(int32_t(fills[0].points[0].X) - 3, int32_t(y)), kScrollMarkColour);
}

TEST(InstStreamCodeDrawing, NoScrollMarksWithoutEngine)
{
    // With no parent module the component has no engine, and no module deletes it, so it can live
    // on the stack.
    CInstStreamCode code(kTypeIdAsmCode, nullptr, {0, 0});
    CMultiLineStateData state = State(Lines(40));
    code.SetData(&state);
    platform::RecordingGraphics graphics;
    code.DrawAt(&graphics, {0, 0}, 10, nullptr, 0);
    EXPECT_TRUE(Fills(graphics).empty());
    // The editor does report hidden text, so the marks are missing because there is no engine and
    // not because everything fits.
    EXPECT_TRUE(code.GetDisplayEditor().HasMoreText());
}

TEST(InstStreamCodeDrawing, ABodyTallerThanTheClipPaintsOnlyWhatTheClipShows)
{
    TestSchematic schematic;
    CInstStreamCode* code = AddEditedCode(schematic, kTypeIdDspCode, Lines(100));
    // The tallest body a stored file gives, at zoom 1: 16382 pixels of text, 2 a line.
    code->Resize({2000, 16384});
    const platform::RectF clip{100, 12000, 300, 200};
    platform::RecordingGraphics graphics;
    code->DrawAt(&graphics, {0, 0}, 1, &clip, 0);
    // At this zoom the whole body would need a picture over 16000 pixels high. One picture within
    // the 300 by 200 clip must do.
    EXPECT_EQ(ExpectPicturesWithinClip(graphics, clip), 1);
    // The scroll marks still count the lines of the whole body.
    EXPECT_EQ(code->GetDisplayEditor().GetScreenLines(), 8191);
}

TEST(InstStreamCodeDrawing, TheClippedPictureHasThePixelsOfTheWholeOne)
{
    TestSchematic schematic;
    CInstStreamCode* code = AddEditedCode(schematic, kTypeIdDspCode, Lines(12));
    code->Resize({24, 30});
    const platform::WindowRect body = code->GetEditorRect({0, 0}, 10, {0, 0});
    // Ten spare pixels on the right and at the bottom leave the picture's edge clear of the body.
    platform::Bitmap whole(body.right + 10, body.bottom + 10, platform::kPixelFormat32bppPArgb);
    {
        // The drawing target ends with this scope, so the painting is finished before any pixel is
        // read.
        platform::Graphics graphics(&whole);
        code->DrawBody(&graphics, {0, 0}, 10, nullptr, 0);
    }
    // A clip over the lower right part of the text, edges off the pixel grid.
    const platform::RectF clip{float(body.left) + 37.5f, float(body.top) + 61.25f, 900, 900};
    platform::Bitmap part(whole.GetWidth(), whole.GetHeight(), platform::kPixelFormat32bppPArgb);
    {
        platform::Graphics graphics(&part);
        code->DrawBody(&graphics, {0, 0}, 10, &clip, 0);
    }
    int compared = 0;
    for (int32_t y = body.top; y < body.bottom; ++y)
        for (int32_t x = body.left; x < body.right; ++x)
        {
            // Pixels that the clip covers only partly may be blended and are left out. The clip
            // begins 37.5 pixels into the body, so the comparison starts at column 38; downwards,
            // 61.25 makes it row 62.
            if (float(x) < std::ceil(clip.X) || float(y) < std::ceil(clip.Y))
                continue;
            ASSERT_EQ(part.GetPixel(x, y), whole.GetPixel(x, y)) << x << ", " << y;
            ++compared;
        }
    // A loop that skipped every pixel would pass unnoticed, so a minimum number of comparisons is
    // required.
    EXPECT_GT(compared, 10000);
    EXPECT_EQ(part.GetPixel(body.left + 2, body.top + 2), 0u) << "nothing outside the clip";
}

TEST(InstStreamCodeSetData, RecompilesChangesConnectorsAndAnnouncesTheText)
{
    TestSchematic schematic;
    CInstStreamCode* code = AddEditedCode(schematic, kTypeIdDspCode, kHalfCode);
    RecordingInst* listener = schematic.Add(1, 0, kCtString);
    // The link is made after the first text was set, so the listener's count covers only the
    // change that follows.
    schematic.Link(code, 0, listener, 0);
    ASSERT_EQ(code->m_outputs.size(), 2u);

    CMultiLineStateData state = State("streamout a; streamout b; a = 1; b = 2;");
    state.markers = {{1, 3}};
    state.firstLine = 0;
    code->SetData(&state);
    // Output 0 carries the text as a string, and the two streamout declarations add one each,
    // which makes three.
    EXPECT_EQ(code->m_outputs.size(), 3u);
    EXPECT_EQ(code->m_inputs.size(), 0u);
    EXPECT_EQ(code->GetState().markers, state.markers);
    EXPECT_EQ(code->GetDisplayEditor().GetText(), state.text);
    // The markers have to reach the editing editor as well as the state, or the next finished edit
    // would compare and store a set without them.
    EXPECT_EQ(code->GetEditingEditor().GetLineMarkers(), state.markers);
    EXPECT_EQ(listener->triggers.size(), 1u);
}

TEST(InstStreamCodeSetData, IgnoresMissingAndForeignStates)
{
    // A valid state of a different kind: it shares only the base class, so the component has to
    // check the type before reading a text from it.
    class OtherState : public CStateData
    {
    public:
        CStateData* Clone() override { return new OtherState; }
    };
    TestSchematic schematic;
    CInstStreamCode* code = AddEditedCode(schematic, kTypeIdDspCode, kHalfCode);
    OtherState other;
    code->SetData(nullptr);
    code->SetData(&other);
    EXPECT_EQ(code->GetState().text, kHalfCode);
    EXPECT_EQ(code->m_outputs.size(), 2u);
}

TEST(InstStreamCodeSetData, StateDataClonesAsItsOwnKind)
{
    CMultiLineStateData state = State("abc");
    state.markers = {{4, 1}};
    state.firstLine = 2;
    // Clone returns a new object that the caller owns, so it goes straight into a smart pointer.
    std::unique_ptr<CStateData> copy(state.Clone());
    auto* same = dynamic_cast<CMultiLineStateData*>(copy.get());
    // A clone made as the base class would lose text, markers and first line; the cast is null in
    // that case.
    ASSERT_NE(same, nullptr);
    EXPECT_TRUE(same->IsSameAs(state));
}

TEST(InstStreamCodeEditing, AFinishedEditIsRecordedOnlyWhenTheStateDiffers)
{
    EditWindow window;
    TestSchematic schematic;
    schematic.synth.m_schematicWnd = &window;
    CInstStreamCode* code = AddEditedCode(schematic, kTypeIdDspCode, kHalfCode);
    code->OpenEditor({2, 3});
    CMultiLineEditor& editing = code->GetEditingEditor();

    editing.CommitEdit();
    // Closing an edit that changed nothing must not leave an empty step in the recorded changes.
    EXPECT_EQ(window.recorded, 0);

    // The text stays as it was and only a marker is new, which shows that the whole state is
    // compared and not just the text.
    editing.SetLineMarkers({{0, 1}});
    editing.CommitEdit();
    EXPECT_EQ(window.recorded, 1);
    EXPECT_EQ(code->GetState().markers, (std::map<int32_t, int32_t>{{0, 1}}));

    editing.SetText("streamout a; streamout b; a = 1; b = 2;");
    editing.CommitEdit();
    EXPECT_EQ(window.recorded, 2);
    EXPECT_EQ(code->m_outputs.size(), 3u) << "the recorded edit applies the new text";
    EXPECT_EQ(code->GetDisplayEditor().GetText(), editing.GetText());

    // The applied state is the editor's saved state now: no change, no record.
    editing.CommitEdit();
    EXPECT_EQ(window.recorded, 2);
    schematic.synth.m_schematicWnd = nullptr;
}

TEST(InstStreamCodeEditing, APressOnTheTextPutsTheCaretWhereItLanded)
{
    TestSchematic schematic;
    CSchematicWnd window;
    window.AttachEngine(&schematic.synth);
    // A real window is needed here, because the editing window can only be opened inside one.
    ASSERT_TRUE(window.Create("schematic", platform::kWsVisible, 0, 0, 600, 400, 0));
    schematic.root->m_zoom = 10;
    CInstStreamCode* code = AddEditedCode(schematic, kTypeIdDspCode, Lines(6));
    // Moving the component off the origin makes the test notice if its position is not subtracted
    // from the press.
    code->m_x = 2;
    code->m_y = 3;
    // Four grid units into the text area (x 3 on), 4.5 units down: at zoom 10 that is 40 pixels
    // in and 45 down in the editing window.
    CMouseEventInfo press(kMouseLeftDown, {7, 7.5f}, 10);
    code->OnMouse(press);
    CMultiLineEditor& editing = code->GetEditingEditor();
    ASSERT_TRUE(editing.HasWindow());
    // The line height depends on the font, so the expected line is worked out from it instead of
    // being fixed.
    const auto line = static_cast<int32_t>(45 / editing.GetLineHeight());
    ASSERT_GT(line, 0);
    EXPECT_EQ(editing.GetCaret().line, line);
    // Character widths vary with the font, so the test only asks that the caret has left the first
    // column.
    EXPECT_GT(editing.GetCaret().column, 0);

    // Opened without a press: the caret stays at the start.
    editing.Destroy();
    // Negative coordinates stand for an editor opened without a press, so there is no point to
    // place the caret at.
    code->OpenEditor({-1, -1});
    ASSERT_TRUE(editing.HasWindow());
    EXPECT_EQ(editing.GetCaret(), (platform::TextPosition{0, 0}));
    editing.Destroy();
    // The window was declared after the schematic and is destroyed first, so the engine's pointer
    // to it has to be cleared before it dangles.
    schematic.synth.m_schematicWnd = nullptr;
}

TEST(InstStreamCodeEditing, TextChangesCompileOnlyWhenCompilingAsYouType)
{
    TestSchematic schematic;
    CInstStreamCode* code = AddEditedCode(schematic, kTypeIdDspCode, kHalfCode);
    RecordingInst* listener = schematic.Add(1, 0, kCtString);
    schematic.Link(code, 0, listener, 0);
    code->OpenEditor({-1, -1});
    CMultiLineEditor& editing = code->GetEditingEditor();

    editing.SetText("streamout a; streamout b; a = 1; b = = 2;");
    code->OnEditChanged();
    EXPECT_EQ(code->GetState().text, editing.GetText());
    // The new text is already in the state, but its translation is put off. The connectors still
    // belong to the previous text until the component compiles.
    EXPECT_TRUE(code->IsTranslationPending());
    EXPECT_EQ(code->m_outputs.size(), 2u) << "not compiled";
    EXPECT_EQ(editing.GetErrorLine(), 0) << "the editor checks its text";
    // The listener hears of the new text at once, whether or not it was compiled.
    EXPECT_EQ(listener->triggers.size(), 1u);

    GetPreferences().m_compileAsYouType = true;
    editing.SetText("streamout a; streamout b; a = 1; b = 2;");
    code->OnEditChanged();
    // The preference is shared by the whole program, so it is switched off again right after the
    // call that needs it and other tests find it as before.
    GetPreferences().m_compileAsYouType = false;
    // With the preference on, the same kind of change compiles at once: both streamouts appear
    // beside the text output, and the error line is cleared.
    EXPECT_EQ(code->m_outputs.size(), 3u);
    EXPECT_EQ(editing.GetErrorLine(), -1);
    EXPECT_EQ(listener->triggers.size(), 2u);
}

} // namespace

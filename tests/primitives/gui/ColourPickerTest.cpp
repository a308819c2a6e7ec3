/*
 * Tests the colour, colour dialog, button and background components through mouse events,
 * triggers, drawing and stored data. A click or trigger that needs the colour chooser only asks
 * for it; the chooser opens when RunGuiThread runs the next tick, so a test queues the user's
 * answer first, then clicks, then runs the tick. With WithWindow a recording window takes part and
 * colour edits are stored as data changes; without it the same edits are dropped. The offscreen
 * responder is shared by the whole process, so the fixture resets it before and after each test.
 */
#include "GuiSource.h"
#include "platform/draw/DrawTestSupport.h"
#include "support/ComponentFixture.h"
#include "support/ManualGuiLoop.h"

#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/StateData.h"
#include "engine/GraphSeam.h"
#include "platform/draw/Graphics.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/OffscreenResponder.h"
#include "primitives/gui/InstBackgroundColor.h"
#include "primitives/gui/InstButtonTrigger.h"
#include "primitives/gui/InstColor.h"
#include "primitives/gui/InstColorDialog.h"
#include "registry/FactoryTable.h"
#include "style/SchematicStyle.h"

#include <mutex>
#include <set>

namespace colour_picker_test
{

// A schematic window that records the changes components apply and applies them.
class RecordingWindow : public CSchematicWnd
{
public:
    bool IsWindowVisible() const override { return true; }
    void RedrawAll(bool) override { ++windowRedraws; }
    void RedrawItem(CInst*) override { ++itemRedraws; }
    void RecordDataChange(CInst* component, std::unique_ptr<CStateData> oldState,
                          std::unique_ptr<CStateData> newState, bool audioRebuild) override
    {
        // The states are moved into the base call below, so the earlier colour has to be read
        // first. A state of another type is recorded as 0.
        auto* before = dynamic_cast<CColorEditStateData*>(oldState.get());
        beforeColours.push_back(before != nullptr ? before->m_colour : 0);
        CSchematicWnd::RecordDataChange(component, std::move(oldState), std::move(newState),
                                        audioRebuild);
    }
    int windowRedraws = 0;
    int itemRedraws = 0;
    std::vector<uint32_t> beforeColours;
};

// ManualGuiLoop is the first base, so it is constructed before the component fixture and destroyed
// after it.
class ColourPicker : private ManualGuiLoop, public ComponentFixture
{
protected:
    ColourPicker() { platform::OffscreenResponder::Get().Reset(); }
    ~ColourPicker() override
    {
        // The schematic belongs to a base class and outlives the window member, so the pointer
        // must be cleared before the window is destroyed.
        schematic.synth.m_schematicWnd = nullptr;
        if (guiLock.owns_lock())
            guiLock.unlock();
        platform::OffscreenResponder::Get().Reset();
    }
    template <typename T> T* Make()
    {
        // The component sits at 10, 20 and not at the origin, so code that mixed up schematic and
        // component coordinates would miss its mouse targets.
        return static_cast<T*>(AddById(schematic, T::kTypeId, {10, 20}));
    }
    // The window's events come on the GUI thread, which holds the GUI lock: without it, a
    // repaint the engine's own threads keep the lock from waits for the next tick.
    void WithWindow()
    {
        guiLock = std::unique_lock(platform::GuiThread::Get().GetGuiMutex());
        schematic.synth.m_schematicWnd = &window;
        schematic.synth.m_currentModule = schematic.root;
    }
    // The GUI thread's next tick and what follows the pass: a chooser asked for, then its
    // answer. Without the GUI lock, as the GUI thread takes it only for its passes.
    void RunGuiThread()
    {
        // Remembered so that the lock is taken back only for a test that held it; tests without a
        // window run unlocked before and after the tick.
        const bool held = guiLock.owns_lock();
        if (held)
            guiLock.unlock();
        clock.Advance(10);
        // One pass can queue further work, such as the chooser and then its answer, so this pumps
        // until nothing is left.
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
        // The redraws that passes asked for, as after each pass of the GUI thread.
        schematic.synth.FlushRedrawRequests();
        if (held)
            guiLock.lock();
    }
    // A mouse event at a point relative to the component.
    static void Mouse(CInst* component, int kind, platform::PointF point)
    {
        CMouseEventInfo event(
            kind, {float(component->m_x) + point.X, float(component->m_y) + point.Y}, 10);
        component->OnMouse(event);
    }

    RecordingWindow window;
    std::unique_lock<RankedMutex> guiLock;
};

// Colour component -----------------------------------------------------------------------------

struct DragCase
{
    uint32_t startAlpha;
    float distance;
    uint32_t expectedAlpha;
};

TEST_F(ColourPicker, DraggingTheSliderChangesTheAlphaWithinItsLimits)
{
    WithWindow();
    // One unit of distance is worth 40 steps of alpha, counted from the alpha at the press: 200 +
    // 1 * 40 = 240. Two units would give 280 and stop at 255, and -6 units would give -40 and stop
    // at 0. A distance of 0.01 adds 0.4, which leaves 200, and 10 - 0.25 * 40 is exactly 0.
    const DragCase cases[] = {
        {200, 1, 240}, {200, 2, 255}, {200, -6, 0}, {200, 0.01f, 200}, {10, -0.25f, 0},
    };
    for (const DragCase& c : cases)
    {
        SCOPED_TRACE(c.distance);
        CInstColor* colour = Make<CInstColor>();
        colour->m_colour = platform::Color(c.startAlpha << 24 | 0x123456u);
        RecordingInst* watcher = Watch(colour);
        // The press starts the drag without moving the alpha to the pointer; only the distance
        // travelled from here counts.
        Mouse(colour, kMouseLeftDown, {1, 5});
        ASSERT_TRUE(colour->m_dragging);
        Mouse(colour, kMouseCapturedMove, {1 + c.distance, 5});
        EXPECT_EQ(colour->m_colour.GetValue(), c.expectedAlpha << 24 | 0x123456u);
        // Moves change the colour at once but stay silent; the one trigger comes when the capture
        // ends.
        EXPECT_TRUE(watcher->triggers.empty());
        Mouse(colour, kMouseCaptureEnded, {1 + c.distance, 5});
        EXPECT_FALSE(colour->m_dragging);
        EXPECT_EQ(colour->m_colour.GetValue(), c.expectedAlpha << 24 | 0x123456u);
        EXPECT_EQ(watcher->triggers.size(), 1u);
        // The whole drag is one change whose state before is the colour at its start.
        EXPECT_EQ(window.beforeColours.back(), c.startAlpha << 24 | 0x123456u);
    }
}

TEST_F(ColourPicker, ADragWithoutAWindowEndsAtItsStartColour)
{
    CInstColor* colour = Make<CInstColor>();
    colour->m_colour = platform::Color(0xC8123456u);
    Mouse(colour, kMouseLeftDown, {1, 5});
    Mouse(colour, kMouseCapturedMove, {2, 5});
    EXPECT_EQ(colour->m_colour.GetA(), 240);
    Mouse(colour, kMouseCaptureEnded, {2, 5});
    // The move gave 200 + 40 = 240, but without a window there is nothing to record the change, so
    // the release goes back to the starting alpha 0xC8, which is 200.
    EXPECT_EQ(colour->m_colour.GetValue(), 0xC8123456u);
}

TEST_F(ColourPicker, TheSwatchOpensTheChooserAndKeepsTheAlpha)
{
    WithWindow();
    CInstColor* colour = Make<CInstColor>();
    colour->m_colour = platform::Color(0x80112233u);
    RecordingInst* watcher = Watch(colour);
    // Queued before the click, because the chooser takes its answer during the tick and the test
    // cannot step in there.
    platform::OffscreenResponder::Get().QueueColourChoice(0xFFAABBCCu);
    Mouse(colour, kMouseLeftDown, {2, 3});
    EXPECT_TRUE(platform::OffscreenResponder::Get().TakeShownColourDialogs().empty())
        << "the chooser waited for the user inside the click's pass";
    RunGuiThread();
    std::vector<platform::OffscreenResponder::ShownColourDialog> shown =
        platform::OffscreenResponder::Get().TakeShownColourDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].argb & 0x00FFFFFFu, 0x112233u);
    // Red, green and blue come from the chosen colour, while the alpha 0x80 stays although the
    // choice had 0xFF.
    EXPECT_EQ(colour->m_colour.GetValue(), 0x80AABBCCu);
    EXPECT_EQ(watcher->triggers.size(), 1u);
    // The edit's refresh and the data change's own repaint.
    EXPECT_EQ(window.windowRedraws, 2);

    // Cancelled: nothing changes.
    platform::OffscreenResponder::Get().QueueColourChoice(std::nullopt);
    Mouse(colour, kMouseLeftDown, {2, 3});
    RunGuiThread();
    EXPECT_EQ(colour->m_colour.GetValue(), 0x80AABBCCu);
    EXPECT_EQ(watcher->triggers.size(), 1u);
}

TEST_F(ColourPicker, MouseTargetsAreTheSwatchAndTheSlider)
{
    CInstColor* colour = Make<CInstColor>();
    // Left and top edges belong to a target, right and bottom edges do not. The swatch covers x
    // 1.375 to 3.625, so 3.6 hits and 3.625 misses; the slider starts at x 0.375 and ends above y
    // 5.75.
    const std::pair<platform::PointF, const char*> cases[] = {
        {{1.375f, 2}, "swatch"},    {{3.6f, 3.9f}, "swatch"}, {{3.625f, 3}, nullptr},
        {{0.375f, 4.5f}, "slider"}, {{4.6f, 5.7f}, "slider"}, {{2, 5.75f}, nullptr},
        {{0.3f, 5}, nullptr},
    };
    for (const auto& [point, part] : cases)
    {
        SCOPED_TRACE(testing::Message() << point.X << ", " << point.Y);
        CMouseTarget* target = colour->GetMouseTarget(point);
        ASSERT_EQ(target != nullptr, part != nullptr);
        if (target != nullptr)
        {
            EXPECT_EQ(target->m_code, -1);
        }
    }
}

TEST_F(ColourPicker, ATriggerTakesTheInputColourOrOpaqueBlack)
{
    CInstColor* colour = Make<CInstColor>();
    GuiSource* source = LinkSource(schematic, colour, 0, kCtColour);
    RecordingInst* watcher = Watch(colour);
    source->colour = 0x40FF8000u;
    colour->L2R_TriggerId(5, 0);
    EXPECT_EQ(colour->R2L_GetColor(6, 0)->GetValue(), 0x40FF8000u);
    // With no colour to read, the component does not keep its earlier one: it falls back to opaque
    // black and still passes the trigger on, which makes two triggers in all.
    source->colour.reset();
    colour->L2R_TriggerId(7, 0);
    EXPECT_EQ(colour->R2L_GetColor(8, 0)->GetValue(), 0xFF000000u);
    EXPECT_EQ(watcher->triggers.size(), 2u);
}

TEST_F(ColourPicker, TheColourRecordLoadsAndSavesByteForByte)
{
    CInstColor* colour = Make<CInstColor>();
    colour->m_colour = platform::Color(0x80102030u);
    const std::vector<uint8_t> stored = SaveData(colour);
    ASSERT_GE(stored.size(), 4u);
    // The record ends with alpha, red, green and blue in that order. Only the last four bytes are
    // compared, since other data may come before them.
    EXPECT_EQ(std::vector<uint8_t>(stored.end() - 4, stored.end()),
              (std::vector<uint8_t>{0x80, 0x10, 0x20, 0x30}));
    CInstColor* reloaded = Make<CInstColor>();
    LoadData(reloaded, stored, 170);
    EXPECT_EQ(reloaded->m_colour.GetValue(), 0x80102030u);
    EXPECT_EQ(SaveData(reloaded), stored);
}

TEST_F(ColourPicker, TheSwatchShowsTheCheckerBoardThroughATranslucentColour)
{
    CInstColor* colour = Make<CInstColor>();
    // At 16 pixels per unit the swatch's 1.375 to 3.625 becomes 22 to 58, so the drawn area
    // matches the mouse target.
    constexpr float kZoom = 16;
    platform::Bitmap picture = drawtest::Picture(96, 96);
    platform::Graphics graphics(&picture);
    graphics.Clear(platform::Color(0xFF000000u));

    colour->m_colour = platform::Color(0xFF0000FFu);
    colour->DrawBody(&graphics, {0, 0}, kZoom, nullptr, 0);
    // Inside the swatch (x 22..58, y 32..64) the opaque colour covers everything.
    for (int x = 24; x < 56; x += 4)
        EXPECT_TRUE(drawtest::Near(picture.GetPixel(x, 48), 0xFF0000FFu)) << x;

    colour->m_colour = platform::Color(0x800000FFu);
    // Drawn over the opaque blue of the first pass without clearing. Two blends can appear only if
    // the body paints its checker board again, since blue over blue would give a single colour.
    colour->DrawBody(&graphics, {0, 0}, kZoom, nullptr, 0);
    // Half blue over the light and dark squares of the checker board: two different blends.
    std::set<uint32_t> blends;
    for (int x = 24; x < 56; ++x)
        blends.insert(picture.GetPixel(x, 40) & 0xFFF0F0F0u);
    EXPECT_GE(blends.size(), 2u);
    for (uint32_t blend : blends)
        EXPECT_GE(drawtest::Channel(blend, 0), 0x80);
}

TEST_F(ColourPicker, TheSliderHandleSitsAtTheAlpha)
{
    CInstColor* colour = Make<CInstColor>();
    constexpr float kZoom = 16;
    const uint32_t handle = GetSchematicSetting(kStyleColorPickerAlphaHandle)->colour;
    for (uint32_t alpha : {0u, 255u})
    {
        // A new picture for each alpha, because the check at the opposite end expects nothing
        // drawn there and an earlier handle would still show.
        platform::Bitmap picture = drawtest::Picture(96, 96);
        platform::Graphics graphics(&picture);
        colour->m_colour = platform::Color(alpha << 24);
        colour->DrawBody(&graphics, {0, 0}, kZoom, nullptr, 0);
        // The track runs from x 12 to 68 at y 76; the handle's middle is 8 pixels below it.
        const int x = alpha == 0 ? 12 : 68;
        EXPECT_TRUE(drawtest::Near(picture.GetPixel(x, 84), handle, 8)) << alpha;
        EXPECT_EQ(drawtest::Alpha(picture, alpha == 0 ? 68 : 12, 84), 0) << alpha;
    }
}

// Colour dialog component ----------------------------------------------------------------------

TEST_F(ColourPicker, TheDialogsOkStoresTheColourAndFiresInOrder)
{
    WithWindow();
    auto* dialog = Make<CInstColorDialog>();
    // Input 2 gives the colour the chooser opens with; input 0 is the one that opens it.
    LinkSource(schematic, dialog, 2, kCtColour)->colour = 0xFF102030u;
    RecordingInst* watcher = Watch(dialog);
    platform::OffscreenResponder::Get().QueueColourChoice(0xFFA0B0C0u);
    dialog->L2R_TriggerId(40, 0);
    EXPECT_TRUE(platform::OffscreenResponder::Get().TakeShownColourDialogs().empty())
        << "the chooser waited for the user inside the trigger's pass";
    RunGuiThread();
    auto shown = platform::OffscreenResponder::Get().TakeShownColourDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].argb & 0x00FFFFFFu, 0x102030u);
    // The colour output fires before the OK output, so whatever listens to OK finds the new colour
    // already announced.
    ASSERT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1}));
    EXPECT_NE(watcher->triggers[1].passId, 40) << "the choice fires a pass of its own";
    EXPECT_EQ(dialog->R2L_GetColor(41, 0)->GetValue(), 0xFFA0B0C0u);
    // The edit's refresh and the data change's own repaint.
    EXPECT_EQ(window.windowRedraws, 2);
}

TEST_F(ColourPicker, TheDialogsCancelFiresOnlyTheCancelOutput)
{
    WithWindow();
    auto* dialog = Make<CInstColorDialog>();
    RecordingInst* watcher = Watch(dialog);
    platform::OffscreenResponder::Get().QueueColourChoice(std::nullopt);
    dialog->L2R_TriggerId(40, 0);
    RunGuiThread();
    auto shown = platform::OffscreenResponder::Get().TakeShownColourDialogs();
    ASSERT_EQ(shown.size(), 1u);
    // With input 2 unlinked the chooser starts at black.
    EXPECT_EQ(shown[0].argb & 0x00FFFFFFu, 0u);
    ASSERT_EQ(TriggeredInputs(watcher), (std::vector<int>{2}));
    EXPECT_EQ(dialog->m_rgb, 0u);
}

TEST_F(ColourPicker, TheDialogWithoutAWindowStoresNothingButStillFiresOk)
{
    auto* dialog = Make<CInstColorDialog>();
    RecordingInst* watcher = Watch(dialog);
    platform::OffscreenResponder::Get().QueueColourChoice(0xFFA0B0C0u);
    dialog->L2R_TriggerId(40, 0);
    // Triggered on a thread without the GUI lock: the tick opens the chooser.
    EXPECT_TRUE(TriggeredInputs(watcher).empty());
    RunGuiThread();
    // Without a window the choice is not stored, so the colour output stays silent and just the OK
    // output, number 1, fires.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{1}));
    EXPECT_EQ(dialog->m_rgb, 0u);
}

TEST_F(ColourPicker, TheDialogsOtherInputsOpenNothing)
{
    auto* dialog = Make<CInstColorDialog>();
    // Inputs 1 and 2 carry the alpha and the starting colour; they are read when needed, and a
    // trigger on them asks for no chooser.
    dialog->L2R_TriggerId(40, 1);
    dialog->L2R_TriggerId(41, 2);
    RunGuiThread();
    EXPECT_TRUE(platform::OffscreenResponder::Get().TakeShownColourDialogs().empty());
    EXPECT_FALSE(dialog->IsInputLinked(0));
}

TEST_F(ColourPicker, TheDialogsAlphaIsTheLowByteOfItsInput)
{
    auto* dialog = Make<CInstColorDialog>();
    dialog->m_rgb = 0x112233u;
    // An unlinked alpha input means opaque, not 0. Once linked, its low byte is used: 0x1234 gives
    // 0x34.
    EXPECT_EQ(dialog->R2L_GetColor(1, 0)->GetValue(), 0xFF112233u);
    LinkSource(schematic, dialog, 1, kCtInt)->intValue = 0x1234;
    EXPECT_EQ(dialog->R2L_GetColor(2, 0)->GetValue(), 0x34112233u);
}

TEST_F(ColourPicker, TheDialogRecordIsThreeBytes)
{
    auto* dialog = Make<CInstColorDialog>();
    dialog->m_rgb = 0x112233u;
    const std::vector<uint8_t> stored = SaveData(dialog);
    // The whole record is compared: red, green and blue with nothing before them. The alpha is not
    // part of it because it comes from input 1.
    EXPECT_EQ(stored, (std::vector<uint8_t>{0x11, 0x22, 0x33}));
    auto* reloaded = Make<CInstColorDialog>();
    LoadData(reloaded, stored, 170);
    EXPECT_EQ(reloaded->m_rgb, 0x112233u);
}

// Button and background ------------------------------------------------------------------------

TEST_F(ColourPicker, TheButtonFiresOnAPressInsideItsGraphic)
{
    auto* button = Make<CInstButtonTrigger>();
    RecordingInst* watcher = Watch(button);
    // A release over the graphic fires nothing; the press does, without waiting for the release.
    Mouse(button, kMouseLeftUp, {2, 3});
    EXPECT_TRUE(watcher->triggers.empty());
    Mouse(button, kMouseLeftDown, {2, 3});
    EXPECT_EQ(watcher->triggers.size(), 1u);
    // The graphic covers x from 1 up to 3 and y from 2 up to 4, with the upper limits outside.
    // These points are already relative to the component, so they are passed without the position
    // that Mouse adds.
    EXPECT_NE(button->GetMouseTarget({1, 2}), nullptr);
    EXPECT_NE(button->GetMouseTarget({2.9f, 3.9f}), nullptr);
    EXPECT_EQ(button->GetMouseTarget({3, 3}), nullptr);
    EXPECT_EQ(button->GetMouseTarget({2, 4}), nullptr);
    EXPECT_EQ(button->GetMouseTarget({0.9f, 3}), nullptr);
}

TEST_F(ColourPicker, AStoredBackgroundLoadsOpaque)
{
    auto* background = Make<CInstBackgroundColor>();
    EXPECT_EQ(background->m_colour.GetValue(), 0xFFFFFFFFu);
    background->m_colour = platform::Color(0x20102030u);
    const std::vector<uint8_t> stored = SaveData(background);
    // The alpha 0x20 is not saved, so loading has nothing to restore it from and sets 0xFF. Saving
    // the reloaded colour still gives the same three bytes.
    EXPECT_EQ(stored, (std::vector<uint8_t>{0x10, 0x20, 0x30}));
    auto* reloaded = Make<CInstBackgroundColor>();
    LoadData(reloaded, stored, 170);
    EXPECT_EQ(reloaded->m_colour.GetValue(), 0xFF102030u);
    EXPECT_EQ(SaveData(reloaded), stored);
}

TEST_F(ColourPicker, TheBackgroundTakesAColourOnlyWhenTheInputAnswers)
{
    auto* background = Make<CInstBackgroundColor>();
    GuiSource* source = LinkSource(schematic, background, 0, kCtColour);
    background->L2R_TriggerId(1, 0);
    // A source without an answer leaves the colour as it was, here the opaque white of a new
    // component, unlike the colour component with its fallback to black.
    EXPECT_EQ(background->m_colour.GetValue(), 0xFFFFFFFFu);
    source->colour = 0x80FF0000u;
    background->L2R_TriggerId(2, 0);
    // A trigger takes the alpha as given; it is loading that makes the colour opaque.
    EXPECT_EQ(background->m_colour.GetValue(), 0x80FF0000u);
}

TEST_F(ColourPicker, TheEngineTakesTheFirstBackgroundDepthFirst)
{
    // The module is added before the second background, and its content is searched when the
    // search reaches it. A search that finished the root's own level first would answer 0xFF040506
    // instead.
    CInstCustom* inner = schematic.AddModule();
    auto* nested = new CInstBackgroundColor(inner, {0, 0});
    inner->m_content->AddComponent(nested);
    nested->m_colour = platform::Color(0xFF010203u);
    auto* later = Make<CInstBackgroundColor>();
    later->m_colour = platform::Color(0xFF040506u);

    uint32_t colour = 0;
    ASSERT_TRUE(GetEngineGraphSeam().FindBackgroundColour(schematic.root, colour));
    EXPECT_EQ(colour, 0xFF010203u);

    // A schematic with no background must report false, so that a caller can tell this from a
    // colour found.
    TestSchematic empty;
    EXPECT_FALSE(FindModuleBackgroundColour(empty.root, colour));
}

} // namespace colour_picker_test

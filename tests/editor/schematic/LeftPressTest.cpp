/*
 * Checks how a left press on the schematic becomes a gesture, in two stages. The first half feeds
 * hand-made facts to DecideLeftPress and compares the gesture and the selection change it returns.
 * The second half lets GatherLeftPressFacts derive the facts from a canvas, a pixel position and
 * the held keys, then passes them to the same decision. Gathering also fills a target with the
 * item, link, connector or name that was hit, which the tests read after the press. Box positions
 * are in schematic units and press points in pixels, 8 to the unit.
 */
#include "LinkFixture.h"

#include "editor/schematic/LeftPress.h"
#include "editor/schematic/SchematicCanvas.h"

namespace
{

using G = LeftPressGesture;
using S = LeftPressSelection;

// One row of the table. An expected value that names just a gesture leaves the selection part at
// its default, which stands for leaving the selection as it is.
struct PressCase
{
    const char* name;
    LeftPressFacts facts;
    LeftPressDecision expected;
};

// Facts of a press in the editor, changed by the case.
LeftPressFacts Editor(std::function<void(LeftPressFacts&)> change)
{
    // The common facts are set before the change runs, so a case can still override them, as the
    // plug-in rows do by clearing editingAllowed.
    LeftPressFacts facts;
    facts.editingAllowed = true;
    change(facts);
    return facts;
}

// A press on an item, unselected unless the case says otherwise.
LeftPressFacts OnItem(std::function<void(LeftPressFacts&)> change)
{
    return Editor(
        [&](LeftPressFacts& facts)
        {
            facts.item = true;
            facts.selectionCount = 1;
            change(facts);
        });
}

TEST(LeftPressDecision, TheOrderedTestsPickTheGesture)
{
    // Many rows set facts that would suit several gestures at once; the expected value then tells
    // which test comes first. Reordering the tests in the decision shows up here as a named row.
    const PressCase cases[] = {
        {"left Alt pans", Editor([](auto& f) { f.leftAlt = f.item = true; }), {G::kPan}},
        {"left Alt outside the editor",
         OnItem(
             [](auto& f)
             {
                 // The ban on editing also stops panning, although Alt alone is enough in the row
                 // above.
                 f.leftAlt = true;
                 f.editingAllowed = false;
             }),
         {G::kNone}},
        {"quick-action button",
         OnItem([](auto& f) { f.quickActionButton = true; }),
         {G::kQuickAction}},
        {"a gesture under way", OnItem([](auto& f) { f.mode = 2; }), {G::kNone}},
        {"empty background", Editor([](auto&) {}), {G::kSelectionBand}},
        {"link on the background",
         Editor([](auto& f) { f.linkUnderPoint = true; }),
         {G::kBendLink}},
        {"Ctrl deletes the link",
         Editor([](auto& f) { f.linkUnderPoint = f.ctrl = true; }),
         {G::kDeleteLink}},
        {"Shift straightens the link",
         Editor([](auto& f) { f.linkUnderPoint = f.shift = true; }),
         {G::kStraightenLink}},
        {"Shift and Ctrl bend the link",
         Editor([](auto& f) { f.linkUnderPoint = f.shift = f.ctrl = true; }),
         {G::kBendLink}},
        {"output connector",
         OnItem(
             [](auto& f)
             {
                 // The output lies on an item that also takes the mouse; the connector wins.
                 f.connector = PressConnector::kOutput;
                 f.mouseTarget = true;
             }),
         {G::kLinkFromOutput}},
        {"linked input",
         OnItem(
             [](auto& f)
             {
                 // A linked input starts a link drag even on a selected item, whereas the free
                 // input in the next row falls through to moving.
                 f.connector = PressConnector::kLinkedInput;
                 f.itemSelected = true;
             }),
         {G::kLinkFromInput}},
        {"free input moves the item",
         OnItem([](auto& f) { f.connector = PressConnector::kFreeInput; }),
         {G::kMove, S::kSelectAlone}},
        {"panel editor",
         OnItem([](auto& f) { f.itemSelected = f.itemIsModule = f.panelEditorTakesPress = true; }),
         {G::kPanelEditor}},
        {"link over an unselected component",
         OnItem([](auto& f) { f.linkUnderPoint = f.mouseTarget = true; }),
         {G::kBendLink}},
        {"link over a selected component",
         OnItem([](auto& f) { f.linkUnderPoint = f.itemSelected = true; }),
         {G::kMove}},
        {"mouse target keeps the selection",
         OnItem(
             [](auto& f)
             {
                 // Both a mouse target and a name target are under the point, and the mouse target
                 // is tested first.
                 f.mouseTarget = true;
                 f.nameTarget = -1;
             }),
         {G::kComponentMouse}},
        {"press selects the item alone",
         OnItem([](auto& f) { f.selectionCount = 3; }),
         {G::kMove, S::kSelectAlone}},
        {"press on a selected item keeps the rest",
         OnItem(
             [](auto& f)
             {
                 // Three items are selected and this is one of them, so the selection is kept and
                 // the whole group moves. The row above, with an unselected item, drops the other
                 // three instead.
                 f.itemSelected = true;
                 f.selectionCount = 3;
             }),
         {G::kMove}},
        {"Shift deselects and moves the rest",
         OnItem(
             [](auto& f)
             {
                 // The pressed item leaves the selection of two, and the move goes on with the one
                 // that remains.
                 f.shift = f.itemSelected = true;
                 f.selectionCount = 2;
             }),
         {G::kMove, S::kToggle}},
        {"Shift adds the item", OnItem([](auto& f) { f.shift = true; }), {G::kMove, S::kToggle}},
        {"resize corner of the only item",
         OnItem([](auto& f) { f.onResizeCorner = f.itemSelected = true; }),
         {G::kResize}},
        {"resize corner with two items moves both",
         OnItem(
             [](auto& f)
             {
                 // Resizing works on a single item, so with two selected the corner acts like the
                 // rest of the body.
                 f.onResizeCorner = f.itemSelected = true;
                 f.selectionCount = 2;
             }),
         {G::kMove}},
        {"resize corner of an item selected alone",
         OnItem(
             [](auto& f)
             {
                 // What counts is the selection after the press: this item is not yet selected,
                 // will be selected alone, and may therefore be resized even though two others are
                 // selected now.
                 f.onResizeCorner = true;
                 f.selectionCount = 2;
             }),
         {G::kResize, S::kSelectAlone}},
        {"name target renames without selecting",
         OnItem(
             [](auto& f)
             {
                 // The value -1 is a real target, the item's own label, and not a sign for none; 0
                 // and above name a connector. Shift is held to show that renaming comes before
                 // toggling the selection.
                 f.nameTarget = -1;
                 f.shift = true;
             }),
         {G::kRename}},
        {"connector name",
         OnItem(
             [](auto& f)
             {
                 f.nameTarget = 2;
                 f.itemSelected = true;
             }),
         {G::kRename}},
        {"properties box",
         OnItem([](auto& f) { f.onPropertiesBox = f.itemIsModule = f.itemSelected = true; }),
         {G::kPropertiesBox}},
        {"plug-in: module with a mouse target",
         OnItem(
             [](auto& f)
             {
                 // Outside the editor a mouse target counts on a module but not on a plain
                 // component, which the next row shows with the same facts minus itemIsModule.
                 f.editingAllowed = false;
                 f.itemIsModule = f.mouseTarget = true;
             }),
         {G::kComponentMouse}},
        {"plug-in: component with a mouse target",
         OnItem(
             [](auto& f)
             {
                 f.editingAllowed = false;
                 f.mouseTarget = true;
             }),
         {G::kNone}},
        {"plug-in: module without one",
         OnItem(
             [](auto& f)
             {
                 f.editingAllowed = false;
                 f.itemIsModule = true;
             }),
         {G::kNone}},
        {"plug-in: link",
         Editor(
             [](auto& f)
             {
                 f.editingAllowed = false;
                 f.linkUnderPoint = true;
             }),
         {G::kNone}},
        {"plug-in: background", Editor([](auto& f) { f.editingAllowed = false; }), {G::kNone}},
    };
    for (const PressCase& c : cases)
    {
        const LeftPressDecision decision = DecideLeftPress(c.facts);
        // Cast to int so that a failure prints numbers, with the row's name telling which case it
        // was.
        EXPECT_EQ(int(decision.gesture), int(c.expected.gesture)) << c.name;
        EXPECT_EQ(int(decision.selection), int(c.expected.selection)) << c.name;
    }
}

// The facts as the canvas gives them: boxes a (0, 0) and b (40, 0) joined along y = 8 pixels,
// and c at (20, 0) under that link.
class LeftPressTest : public LinkTest
{
protected:
    LeftPressTest() : canvas(nullptr) { canvas.SetEngine(&s.synth); }

    // Stands for a press with no quick-action button under it. The shared target is filled as a
    // side effect, so check it before the next press replaces it.
    LeftPressFacts Gather(platform::PointF point, bool editing = true)
    {
        return GatherLeftPressFacts(canvas, point, 0, false, editing, CLinkHandle(), nullptr,
                                    target);
    }
    G Gesture(platform::PointF point, bool editing = true)
    {
        return DecideLeftPress(Gather(point, editing)).gesture;
    }

    // These initialisers run in the order of declaration, after the base class has built s. The
    // link needs both a and b, so it has to stay below them.
    BoxInst* a = s.Box(0, 1, 0, 0);
    BoxInst* b = s.Box(1, 0, 40, 0);
    BoxInst* c = s.Box(1, 1, 20, 10);
    CLink* link = s.Link(a, 0, b, 0);
    CSchematicCanvas canvas;
    LeftPressTarget target;
};

TEST_F(LeftPressTest, ALinkOverAnUnselectedComponentIsBent)
{
    // Moves c up so that its body, x from 152 to 200, lies under the link at y = 8.
    c->m_y = 0;
    EXPECT_EQ(Gesture({170, 8}), G::kBendLink);
    // The target names both the item and the link under the point, whichever of them the gesture
    // uses.
    EXPECT_EQ(target.item, H(c));
    EXPECT_EQ(target.link, CLinkHandle(link));
    // Selecting c is the one thing that changes between the two presses, and it turns bending into
    // moving.
    canvas.SetSelected(H(c), true);
    EXPECT_EQ(Gesture({170, 8}), G::kMove);
}

TEST_F(LeftPressTest, ALinkedInputDragsFromTheOutputOfItsNewestLink)
{
    canvas.SetSelected(H(b), true);
    // b's input 0 sits at (39, 1); its body starts at x = 39, so (316, 8) is on both.
    EXPECT_EQ(Gesture({316, 8}), G::kLinkFromInput);
    EXPECT_EQ(target.connector, 0);
    // The drag does not begin at the pressed input but at the far end of its link: output 0 of a
    // at (5, 1), times 8, gives (40, 8).
    EXPECT_EQ(target.linkOrigin, (platform::PointF{40, 8}));
    // From an output the drag starts at that output.
    EXPECT_EQ(Gesture({36, 8}), G::kLinkFromOutput);
    EXPECT_EQ(target.linkOrigin, (platform::PointF{40, 8}));
    // An input without links moves the component.
    EXPECT_EQ(Gesture({156, 88}), G::kMove);
}

TEST_F(LeftPressTest, TheResizeCornerResizesOnlyASingleSelectedItem)
{
    c->bodyControl = true;
    // c covers (152, 80) to (200, 112); the corner square starts at (192, 104).
    const platform::PointF corner{195, 108};
    // Nothing is selected yet, so the press both selects c and resizes it.
    EXPECT_EQ(DecideLeftPress(Gather(corner)), (LeftPressDecision{G::kResize, S::kSelectAlone}));
    canvas.SelectItems({H(a), H(c)}, false);
    EXPECT_EQ(DecideLeftPress(Gather(corner)), (LeftPressDecision{G::kMove}));
    // Passing false replaces the earlier selection, which leaves c as the only selected item.
    canvas.SelectItems({H(c)}, false);
    EXPECT_EQ(DecideLeftPress(Gather(corner)), (LeftPressDecision{G::kResize}));
    // Still the only selected item, but the point is in the body and outside the corner square.
    EXPECT_EQ(Gesture({170, 90}), G::kMove);
}

TEST_F(LeftPressTest, CtrlMakesAnEmptyLabelARenameTarget)
{
    // The label box lies above the body, which starts at y = 80.
    const platform::PointF onLabel{156, 72};
    // With an empty label and no key held, the spot above the body counts as background.
    EXPECT_EQ(Gesture(onLabel), G::kSelectionBand);
    Hold(platform::kVkControl);
    EXPECT_EQ(Gesture(onLabel), G::kRename);
    EXPECT_EQ(target.nameTarget, -1);
    // Ctrl is let go before the text is set, so the second rename can only come from the label.
    Hold(platform::kVkControl, false);
    c->m_label = "Gain";
    EXPECT_EQ(Gesture(onLabel), G::kRename);
}

TEST_F(LeftPressTest, ShiftOnASelectedItemDeselectsItAndMovesTheRest)
{
    canvas.SelectItems({H(a), H(c)}, false);
    Hold(platform::kVkShift);
    // The point lies on c, one of the two selected items.
    EXPECT_EQ(DecideLeftPress(Gather({170, 90})), (LeftPressDecision{G::kMove, S::kToggle}));
}

TEST_F(LeftPressTest, OutsideTheEditorLinksAndComponentsTakeNoPress)
{
    // The fixture's destructor sets the run mode back to 0, so later tests are not affected.
    SetRunMode(2);
    // The three points lie on the link, on c and on the background in turn.
    EXPECT_EQ(Gesture({100, 8}, false), G::kNone);
    EXPECT_EQ(Gesture({170, 90}, false), G::kNone);
    EXPECT_EQ(Gesture({500, 500}, false), G::kNone);
}

TEST_F(LeftPressTest, LeftAltPansAndAQuickActionWinsBeforeAnyHitTest)
{
    Hold(platform::kVkLMenu);
    EXPECT_EQ(Gesture({170, 90}), G::kPan);
    // Released first, so that the next press is not decided by Alt.
    Hold(platform::kVkLMenu, false);
    EXPECT_EQ(DecideLeftPress(GatherLeftPressFacts(canvas, {170, 90}, 0, true, true, CLinkHandle(),
                                                   nullptr, target))
                  .gesture,
              G::kQuickAction);
    // The point is on c, so a null item shows that the quick action was settled before looking for
    // one.
    EXPECT_TRUE(target.item.IsNull());
}

} // namespace

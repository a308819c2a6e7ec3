/*
 * Turns a left press into one gesture in two stages. GatherLeftPressFacts reads the keyboard and
 * the canvas into plain facts, with the item, link and connector they concern in the target, and
 * DecideLeftPress maps the facts to a gesture and a selection change without touching the canvas.
 * The gathering returns early once the remaining facts cannot matter, and those keep their
 * defaults. The two orders of tests must therefore agree: a test moved forward in the decision
 * could read a fact that was never gathered.
 */
#include "editor/schematic/LeftPress.h"

#include "editor/schematic/SchematicCanvas.h"
#include "editor/support/TextMeasurer.h"
#include "graph/ConnectorOut.h"
#include "graph/Link.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

namespace
{

// Each key counts only without the other, so Ctrl and Shift together fall through to bending.
// CLinkHandle::InsertPoint reads the same pair again to make the link straight with its first bend
// point.
LeftPressGesture LinkGesture(const LeftPressFacts& facts)
{
    if (facts.ctrl && !facts.shift)
        return LeftPressGesture::kDeleteLink;
    if (facts.shift && !facts.ctrl)
        return LeftPressGesture::kStraightenLink;
    return LeftPressGesture::kBendLink;
}

// Predicts the count, because the selection has not changed yet when the decision is taken. With 2
// selected, a toggle on a third item gives 3. A selected item needs a selectionCount of at least
// 1, or the unsigned subtraction would wrap.
size_t SelectionCountAfter(const LeftPressFacts& facts, LeftPressSelection selection)
{
    switch (selection)
    {
    case LeftPressSelection::kToggle:
        return facts.itemSelected ? facts.selectionCount - 1 : facts.selectionCount + 1;
    case LeftPressSelection::kSelectAlone:
        return 1;
    case LeftPressSelection::kKeep:
        break;
    }
    return facts.selectionCount;
}

} // namespace

LeftPressDecision DecideLeftPress(const LeftPressFacts& facts)
{
    // Tested before the mode, so Left Alt pans even while another mode is active.
    if (facts.editingAllowed && facts.leftAlt)
        return {LeftPressGesture::kPan};
    if (facts.quickActionButton)
        return {LeftPressGesture::kQuickAction};
    if (facts.mode != 0)
        return {};
    if (!facts.item)
    {
        // Outside the editor neither the band nor a link gesture starts.
        if (!facts.editingAllowed)
            return {};
        return {facts.linkUnderPoint ? LinkGesture(facts) : LeftPressGesture::kSelectionBand};
    }
    // Without editing, only a module's own mouse target answers a press; links, names and the
    // selection stay untouched.
    if (!facts.editingAllowed)
        return {facts.itemIsModule && facts.mouseTarget ? LeftPressGesture::kComponentMouse
                                                        : LeftPressGesture::kNone};
    // Connectors come before links and the selection, so a press on an output starts a link even
    // where another link crosses it. A free input has no gesture of its own and falls through to
    // the tests below.
    if (facts.connector == PressConnector::kOutput)
        return {LeftPressGesture::kLinkFromOutput};
    if (facts.connector == PressConnector::kLinkedInput)
        return {LeftPressGesture::kLinkFromInput};
    if (facts.itemSelected && facts.panelEditorTakesPress)
        return {LeftPressGesture::kPanelEditor};
    // A link drawn over an unselected component wins over the component.
    if (!facts.itemSelected && facts.linkUnderPoint)
        return {LinkGesture(facts)};
    if (facts.mouseTarget)
        return {LeftPressGesture::kComponentMouse};
    const bool nameTarget = facts.nameTarget != LeftPressFacts::kNoNameTarget;
    LeftPressSelection selection = LeftPressSelection::kKeep;
    // A press on a name keeps the selection as it is, even with Shift held.
    if (!nameTarget)
    {
        if (facts.shift)
            selection = LeftPressSelection::kToggle;
        else if (!facts.itemSelected)
            selection = LeftPressSelection::kSelectAlone;
    }
    // The corner resizes one item only, counted after the selection change. With 3 selected, a
    // plain press on the corner of an unselected item selects it alone, the count is 1 and the
    // resize starts. With 1 selected, Shift on another item gives 2 and the press goes on to the
    // later tests.
    if (facts.onResizeCorner && SelectionCountAfter(facts, selection) == 1)
        return {LeftPressGesture::kResize, selection};
    if (nameTarget)
        return {LeftPressGesture::kRename, selection};
    if (facts.onPropertiesBox)
        return {LeftPressGesture::kPropertiesBox, selection};
    return {LeftPressGesture::kMove, selection};
}

int32_t FindNameTarget(const CSchematicCanvas& canvas, const CInstHandle& item,
                       platform::PointF point, bool ctrl)
{
    if (item.IsNull())
        return LeftPressFacts::kNoNameTarget;
    // Ctrl makes an empty label reachable, so that an unnamed item can be given a name.
    if (!item.GetLabel().empty() || ctrl)
    {
        // Without a measuring graphics the label test is skipped and the connector names are still
        // tried.
        const CMeasuringGraphicsScope graphics;
        if (graphics.Get() != nullptr &&
            item.HitTestLabel(*graphics.Get(), point, canvas.GetZoom()))
            return -1;
    }
    // Every negative result becomes kNoNameTarget (-2), since -1 already means the label.
    const int number = canvas.HitTestConnectorName(item, point, ctrl);
    return number >= 0 ? number : LeftPressFacts::kNoNameTarget;
}

LeftPressFacts GatherLeftPressFacts(
    const CSchematicCanvas& canvas, platform::PointF point, int32_t mode, bool quickActionButton,
    bool editingAllowed, const CLinkHandle& hoveredLink,
    const std::function<bool(const CInstHandle&, platform::PointF)>& panelEditorTakesPress,
    LeftPressTarget& target)
{
    target = LeftPressTarget();
    LeftPressFacts facts;
    facts.editingAllowed = editingAllowed;
    facts.leftAlt = platform::IsKeyDown(platform::kVkLMenu);
    facts.shift = platform::IsKeyDown(platform::kVkShift);
    facts.ctrl = platform::IsKeyDown(platform::kVkControl);
    facts.quickActionButton = quickActionButton;
    facts.mode = mode;
    facts.selectionCount = canvas.GetSelection().size();
    // These are the first three tests of DecideLeftPress; once one of them holds, no hit test can
    // change the outcome.
    if ((editingAllowed && facts.leftAlt) || quickActionButton || mode != 0)
        return facts;
    const float zoom = canvas.GetZoom();
    CInstHandle item;
    facts.item = canvas.HitTestItem(point, item);
    target.item = item;
    target.link = canvas.FindLinkAt(point, hoveredLink);
    facts.linkUnderPoint = !target.link.IsNull();
    if (!facts.item)
        return facts;
    facts.itemSelected = canvas.IsSelected(item.Get());
    facts.itemIsModule = item.IsModule();
    facts.mouseTarget = item.GetMouseTargetAt(point, zoom) != nullptr;
    // Without editing the decision reads only itemIsModule and mouseTarget, so the connector and
    // name tests are left out.
    if (!editingAllowed)
        return facts;
    target.connector = item.GetConnectorIndexAt(point, zoom);
    if (item.IsValidOutputIndex(target.connector))
    {
        facts.connector = PressConnector::kOutput;
        target.linkOrigin = item.GetConnectorPosition(target.connector, zoom);
    }
    else if (item.IsValidInputIndex(target.connector))
    {
        CLink* newest = item.GetNewestInputLink(target.connector);
        facts.connector =
            newest != nullptr ? PressConnector::kLinkedInput : PressConnector::kFreeInput;
        if (newest != nullptr && newest->GetOutput() != nullptr)
        {
            const platform::PointF origin = newest->GetOutput()->GetPosition();
            // The connector position is in schematic units and the origin in content pixels: (100,
            // 40) at zoom 1.5 becomes (150, 60).
            target.linkOrigin = {origin.X * zoom, origin.Y * zoom};
        }
    }
    // The front-panel editor is asked (and so follows the module) only when no connector
    // starts a link.
    const bool linkFromConnector = facts.connector == PressConnector::kOutput ||
                                   facts.connector == PressConnector::kLinkedInput;
    // The callback stands last because asking it has an effect, and its own test comes just before
    // it because calling an empty std::function throws.
    facts.panelEditorTakesPress = !linkFromConnector && facts.itemSelected && facts.itemIsModule &&
                                  !item.IsPanelFixed() && panelEditorTakesPress &&
                                  panelEditorTakesPress(item, point);
    target.nameTarget = FindNameTarget(canvas, item, point, facts.ctrl);
    facts.nameTarget = target.nameTarget;
    facts.onResizeCorner = item.HitTestResizeHandle(point, zoom);
    facts.onPropertiesBox = item.HitTestPropertiesButton(point, zoom);
    return facts;
}

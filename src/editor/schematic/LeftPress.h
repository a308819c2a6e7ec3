#pragma once
// What a left press in the schematic window starts: a fixed order of tests over what lies
// under the press (quick-action button, item, connector, link, mouse target, name, resize
// corner, properties box) and the keys held. The facts are gathered from the canvas in one
// step, and the decision is a pure function of them, so that the window runs the gesture the
// decision names and tests can walk every case.

#include "editor/schematic/InstHandle.h"
#include "editor/schematic/LinkHandle.h"
#include "platform/draw/Geometry.h"

#include <cstdint>
#include <functional>

class CSchematicCanvas;

enum class LeftPressGesture
{
    // The press ends with nothing more.
    kNone,
    // Left Alt held: the view pans (mode 1).
    kPan,
    // A quick-action button is pressed; it runs on release.
    kQuickAction,
    // Empty background: the selection band (mode 5).
    kSelectionBand,
    // A link under the press: Ctrl deletes it, Shift straightens it, else it is bent (mode 4).
    kDeleteLink,
    kStraightenLink,
    kBendLink,
    // A new link from the output under the press, or from the output of the newest link of
    // the input under the press (mode 3).
    kLinkFromOutput,
    kLinkFromInput,
    // The front-panel editor of a selected module in panel edit mode took the press.
    kPanelEditor,
    // The item's own mouse target gets the press (event kind 0).
    kComponentMouse,
    // The item's corner resize (mode 6).
    kResize,
    // The in-place rename of the label (index -1) or of a connector name.
    kRename,
    // The module's properties box toggles or pins the properties panels.
    kPropertiesBox,
    // The selection moves (mode 2).
    kMove,
};

// How the press changes the selection before its gesture.
enum class LeftPressSelection
{
    kKeep,
    // Shift: the item is added when absent, removed when present.
    kToggle,
    // The item becomes the only selected item.
    kSelectAlone,
};

// Where the connector under the press leads.
enum class PressConnector
{
    kNone,
    kOutput,
    kLinkedInput,
    kFreeInput,
};

// Everything the decision looks at.
struct LeftPressFacts
{
    bool editingAllowed = false;
    bool leftAlt = false;
    bool shift = false;
    bool ctrl = false;
    bool quickActionButton = false;
    int32_t mode = 0;
    // The item under the press and what lies under the press on it.
    bool item = false;
    bool itemSelected = false;
    bool itemIsModule = false;
    PressConnector connector = PressConnector::kNone;
    bool panelEditorTakesPress = false;
    bool linkUnderPoint = false;
    bool mouseTarget = false;
    // The label (-1) or connector number that a press renames; kNoNameTarget for none.
    int32_t nameTarget = kNoNameTarget;
    bool onResizeCorner = false;
    bool onPropertiesBox = false;
    size_t selectionCount = 0;

    static constexpr int32_t kNoNameTarget = -2;
};

struct LeftPressDecision
{
    LeftPressGesture gesture = LeftPressGesture::kNone;
    LeftPressSelection selection = LeftPressSelection::kKeep;

    bool operator==(const LeftPressDecision& other) const
    {
        return gesture == other.gesture && selection == other.selection;
    }
};

// The press's ordered tests.
LeftPressDecision DecideLeftPress(const LeftPressFacts& facts);

// What the gathering found besides the facts: the item, the link, the connector and the name
// target that the gesture works on.
struct LeftPressTarget
{
    CInstHandle item;
    CLinkHandle link;
    // The connector under the press (-1 for none).
    int32_t connector = -1;
    // The name target: -1 the label, else a connector number.
    int32_t nameTarget = LeftPressFacts::kNoNameTarget;
    // The output the new link leaves from, content pixels.
    platform::PointF linkOrigin;
};

// Reads the facts at a content point from the canvas and the keyboard. The window gives its
// mode, whether a quick-action button lies under the pointer, whether editing is allowed, its
// hovered link, and asks its front-panel editor whether it takes a press on a module in panel
// edit mode.
LeftPressFacts GatherLeftPressFacts(
    const CSchematicCanvas& canvas, platform::PointF point, int32_t mode, bool quickActionButton,
    bool editingAllowed, const CLinkHandle& hoveredLink,
    const std::function<bool(const CInstHandle&, platform::PointF)>& panelEditorTakesPress,
    LeftPressTarget& target);

// The name under the point on the item: its label box (-1) when the label is not empty or
// Ctrl is held, else for a selected item the connector whose name box holds the point
// (CSchematicCanvas::HitTestConnectorName); kNoNameTarget otherwise.
int32_t FindNameTarget(const CSchematicCanvas& canvas, const CInstHandle& item,
                       platform::PointF point, bool ctrl);

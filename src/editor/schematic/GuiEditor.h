#pragma once
// The front-panel editor: the items of a module's front panel shown for editing in the
// schematic, which of them are selected, and what a pointer position hits. The schematic
// window owns one for its gestures; painters and hover tests build short-lived ones.
//
// Coordinates: canvas pixels are client pixels plus the canvas origin; the panel origin P (in
// canvas pixels) is where the edited panel's (0, 0) lies; panel pixels are canvas pixels minus
// P; item rectangles are in grid squares of the edited panel. Containment is half-open.

#include "editor/schematic/GuiItemHandle.h"
#include "editor/schematic/InstHandle.h"
#include "platform/draw/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

class CInstModuleGui;
class CInstWirelessOut;

namespace platform
{
class Graphics;
}

class CGuiEditor
{
public:
    // The panel edges and the item corners the hit tests answer.
    static constexpr int kEdgeLeft = 1;
    static constexpr int kEdgeTop = 2;
    static constexpr int kEdgeRight = 4;
    static constexpr int kEdgeBottom = 8;
    static constexpr int kCornerTopLeft = 1;
    static constexpr int kCornerTopRight = 2;
    static constexpr int kCornerBottomLeft = 4;
    static constexpr int kCornerBottomRight = 8;
    // The coordinate read-out's font: its UI role and size in squares.
    static constexpr int32_t kReadOutFontRole = 36;
    static constexpr float kReadOutFontScale = 1.2f;

    // The wireless input that groups the items its first output reaches, and its wireless out.
    struct Group
    {
        CInst* component = nullptr;
        CInstWirelessOut* out = nullptr;
        bool operator==(const Group& other) const
        {
            return component == other.component && out == other.out;
        }
    };

    CGuiEditor() = default;
    explicit CGuiEditor(const CInstHandle& module) { SetRootModule(module); }

    // A new root becomes the current module too and shows; the same root keeps focus, items
    // and selection; null forgets everything but the selection.
    void SetRootModule(const CInstHandle& module);
    // Gathers the module's items again. The current module keeps the selected items that still
    // exist; another module starts with no selection and is entered below the root.
    void SetCurrentModule(const CInstHandle& module);
    // One level up the focus path.
    void LeaveModule();

    const CInstHandle& GetRootModule() const { return m_root; }
    const CInstHandle& GetCurrentModule() const { return m_current; }
    const std::vector<CInstHandle>& GetFocusPath() const { return m_focusPath; }
    bool IsHidden() const { return m_hidden; }
    void SetHidden(bool hidden) { m_hidden = hidden; }
    const std::vector<CGuiItemHandle>& GetItems() const { return m_items; }
    const std::vector<CGuiItemHandle>& GetSelection() const { return m_selection; }
    void SetSelection(const std::vector<CGuiItemHandle>& selection) { m_selection = selection; }
    const std::vector<Group>& GetGroups() const { return m_groups; }
    const Group& GetActiveGroup() const { return m_activeGroup; }
    bool IsSelected(const CGuiItemHandle& item) const;

    // Selection --------------------------------------------------------------------------------
    // Double click: the item under the point alone (a selected one keeps the selection); a
    // miss empties it. True on a hit.
    bool SelectItemAt(platform::PointF point, float zoom);
    // Left press with the held keys: Shift toggles, a press on an unselected item selects it
    // alone, Ctrl on a selected item steps to the item below it. False on a miss.
    bool ClickItemAt(platform::PointF point, float zoom, bool shift, bool ctrl);
    // Right press: the group under the point becomes active and its items the selection.
    bool SelectGroupAt(platform::PointF point, float zoom);
    // The band (canvas pixels, signed size): items wholly inside, or touching it.
    void SelectEnclosed(const platform::RectF& band, float zoom, bool add);
    void SelectTouched(const platform::RectF& band, float zoom, bool add);
    // Without add the selection is emptied first; each item is then toggled.
    void AddToSelection(const std::vector<CGuiItemHandle>& items, bool add);
    // Moves the selected items by an offset in view pixels.
    void MoveSelection(platform::PointF offset, float zoom) const;
    // The single selected item's panel view when it lies in the engine's tree; its parent
    // module is the module to enter.
    CInstHandle GetSelectedModule() const;

    // Geometry ---------------------------------------------------------------------------------
    // The module's panel view: the root's own, any other module's first panel-kind one.
    CInstModuleGui* GetPanelView(const CInstHandle& module) const;
    // The module's panel rectangle times the zoom; placed puts it where the schematic draws it.
    platform::RectF GetPanelRect(const CInstHandle& module, float zoom, bool placed) const;
    // The sum of the panel positions of the entered modules (grid squares).
    platform::PointF GetFocusOffset() const;
    // The panel origin P in canvas pixels.
    platform::PointF GetPanelOrigin(float zoom) const;
    // The current panel's size in grid squares.
    platform::PointF GetPanelSize() const;
    // The selected items' bounds times the zoom (panel pixels), and moved by P.
    platform::RectF GetSelectionBounds(float zoom) const;
    platform::RectF GetSelectionCanvasBounds(float zoom) const;
    // The client rectangle repainted after the selection changed.
    platform::RectF GetRedrawBounds(platform::PointF canvasOrigin, float zoom) const;
    // The union of a group's item rectangles (grid squares); only groups of two or more count.
    platform::RectF GetGroupBounds(const Group& group) const;
    std::vector<CGuiItemHandle> GetGroupItems(const Group& group) const;

    // Hit tests (canvas pixels) ----------------------------------------------------------------
    // The topmost item under the point; with an after item the search starts below it and
    // wraps to the top.
    bool HitTestItem(platform::PointF point, float zoom, CGuiItemHandle& result,
                     const CGuiItemHandle* after = nullptr) const;
    bool HitTestItemAt(platform::PointF point, float zoom) const;
    bool HitTestGroup(platform::PointF point, float zoom, Group& result) const;
    bool HitTestPanel(platform::PointF point, float zoom) const;
    // 1 left, 2 top, 4 right, 8 bottom; 0 off the edge bands or below the root.
    int HitTestPanelEdge(platform::PointF point, float zoom) const;
    // The single selected item's corner within a quarter square: 8, 2, 4, 1 tested in order.
    int HitTestResizeCorner(platform::PointF point, float zoom) const;
    // The single selected item's alignment button: side 1, 2, 4 or 8, else 0.
    int HitTestAlignmentButton(platform::PointF point, float zoom) const;
    bool HitTestCoordinates(platform::PointF point, float zoom, platform::Graphics& graphics) const;
    // The square of an alignment button of a side (panel pixels); false when the side has none.
    static bool GetAlignmentButton(const platform::RectF& item, float zoom, int side,
                                   platform::RectF& button);

    // Coordinate read-out ----------------------------------------------------------------------
    // Above the selection (panel pixels), or below it when there is no room above.
    platform::RectF GetCoordinatesRect(float zoom) const;
    // The selected items' names and the selection's top-left, in pixels or grid squares.
    std::string GetCoordinatesText(float zoom) const;

    // Drawing ----------------------------------------------------------------------------------
    // The overlay of the current panel over the view (canvas origin given); nothing while
    // hidden or without a current module.
    void Draw(platform::Graphics& graphics, float zoom, platform::PointF canvasOrigin) const;

private:
    void DrawFocusGrayOut(platform::Graphics& graphics, float zoom,
                          const platform::RectF& panel) const;
    void DrawItemOutlines(platform::Graphics& graphics, float zoom) const;
    void DrawSelectionFrame(platform::Graphics& graphics, float zoom) const;
    void DrawCoordinates(platform::Graphics& graphics, float zoom) const;
    void DrawPanelEdges(platform::Graphics& graphics, float zoom,
                        const platform::RectF& panel) const;
    void DrawOutOfBoundMarks(platform::Graphics& graphics, float zoom,
                             const platform::RectF& panel) const;
    void DrawEdgeGrips(platform::Graphics& graphics, float zoom,
                       const platform::RectF& panel) const;
    void DrawAlignmentButtons(platform::Graphics& graphics, float zoom) const;
    // The selection's items in items order that the rectangle (grid squares) holds.
    std::vector<CGuiItemHandle> FindItemsInRect(const platform::RectF& rect, bool enclosed) const;
    platform::RectF BandToGrid(const platform::RectF& band, float zoom) const;
    platform::PointF ToPanel(platform::PointF point, float zoom) const;

    CInstHandle m_root;
    CInstHandle m_current;
    std::vector<CInstHandle> m_focusPath;
    bool m_hidden = false;
    std::vector<CGuiItemHandle> m_items;
    std::vector<CGuiItemHandle> m_selection;
    std::vector<Group> m_groups;
    Group m_activeGroup;
};

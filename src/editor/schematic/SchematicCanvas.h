#pragma once
// The model behind the schematic view: which engine and module it shows, how the view maps to
// the screen, the selection, and what lies under a point. It works without a window (nothing
// is repainted then, and the client area is empty) and without an engine (no module is shown:
// zoom 8, origin (0, 0), every conversion the identity).
//
// Coordinate spaces: client pixels (what mouse messages give); content pixels = client pixels +
// the shown module's origin; schematic units = content pixels / zoom. The zoom and the origin
// belong to each module (CInstHandle::GetZoom, GetViewOrigin), so every module keeps its own
// view; the shown module is the engine's current module.

#include "editor/schematic/InstHandle.h"
#include "editor/schematic/LinkHandle.h"
#include "editor/schematic/LinkRef.h"
#include "editor/support/graphics/GOViewportItems.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/WindowTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGOToolboxItem;
class CInst;
class CLink;
class CModule;
class CSchematicWnd;
class CSynth;
class CViewportPanelWnd;
class CZoomBarWnd;

namespace platform
{
class Bitmap;
class Graphics;
class GraphicsPath;
class IClock;
} // namespace platform

// The schematic extent in both directions, schematic units.
constexpr int32_t kSchematicExtent = 1024;
// How long FlashSelection shows its mark.
constexpr uint32_t kFlashMilliseconds = 150;

class CSchematicCanvas
{
public:
    // The window may be null. The clock times FlashSelection's wait (the system clock unless
    // given).
    explicit CSchematicCanvas(CSchematicWnd* window);
    CSchematicCanvas(CSchematicWnd* window, platform::IClock& clock);
    ~CSchematicCanvas();
    CSchematicCanvas(const CSchematicCanvas&) = delete;
    CSchematicCanvas& operator=(const CSchematicCanvas&) = delete;

    CSchematicWnd* GetWindow() const { return m_window; }
    CSynth* GetEngine() const { return m_engine; }
    // The window gives the canvas its engine when it is attached to one.
    void SetEngine(CSynth* engine) { m_engine = engine; }

    // View state ---------------------------------------------------------------------------------
    CInstHandle GetCurrentModule() const;
    // The shown module lists the component (the link); compared by address only, so a handle
    // to an item already taken out and freed may be asked.
    bool ShowsComponent(const CInstHandle& component) const;
    bool ShowsLink(const CLinkHandle& link) const;
    float GetZoom() const;
    platform::PointF GetOrigin() const;
    // The client area in schematic units; all zero without a window.
    platform::RectF GetVisibleRect() const;

    // Conversions by the shown module's origin (the zoom plays no part).
    platform::PointF ClientToContent(platform::PointF point) const;
    platform::PointF ClientPointToContent(platform::WindowPoint point) const;
    platform::PointF ContentToClient(platform::PointF point) const;
    platform::RectF ContentRectToClient(const platform::RectF& rect) const;
    platform::RectF ClientRectToContent(const platform::RectF& rect) const;
    platform::RectF WindowRectToContent(const platform::WindowRect& rect) const;

    // View changes --------------------------------------------------------------------------------
    // Stores the origin (clamped to the extent, less five units, with clamp; rounded to whole
    // pixels) in the shown module; true when it changed.
    bool SetOrigin(float x, float y, bool clamp);
    // Scrolls to base (content pixels) + offset (schematic units).
    void ScrollTo(platform::PointF base, platform::PointF offset);
    // The zoom rounded to a whole number, at least 1, and the origin as given.
    void SetView(platform::PointF origin, float zoom);
    // The preference "Default Zoom" and, in the editing mode, the origin (0, 0).
    void ResetZoom();
    // Where the next new item goes, from a client point.
    void SetPlacementPoint(platform::PointF clientPoint);
    platform::PointF GetPlacementPoint() const { return m_placementPoint; }
    // Shows another module; false (and nothing changes) when the handle is not a module.
    bool OpenModule(const CInstHandle& module, bool selectTarget);
    // Opens the module that holds the component; with selectIt the component is selected.
    bool OpenModuleOf(const CInstHandle& component, bool selectIt);
    // The navigator and bookmark panels repaint (each when present); with dropCached their
    // entries first drop the cached thumbnails: all for which 0, else the current ones. A thread
    // that holds the audio mutex (a pass, a block) only asks: the panels draw their module
    // pictures at the next FlushSidePanels, after the pass. Any thread.
    void RefreshSidePanels(int which, bool dropCached);
    // Asks for a refresh as RefreshSidePanels does, without drawing; any thread.
    void RequestSidePanels(int which, bool dropCached);
    // The navigator panel, or the bookmark panel, scrolls its selected entry into view
    // (animated when asked) and repaints, or without scroll only repaints. A thread that holds
    // the audio mutex only asks, as for RefreshSidePanels.
    void ShowSelectedEntry(bool bookmarks, bool scroll, bool animate);
    // GUI thread, holding no audio mutex: the refreshes asked for since the last flush, as one,
    // then the scrolls asked for (animated when any of a panel's asked for it).
    void FlushSidePanels();
    // While suspended the panels do not repaint (an edit runs).
    void SuspendSidePanels();
    void ResumeSidePanels();
    bool AreSidePanelsSuspended() const { return m_sidePanelsSuspended; }

    // Selection, in selection order; each component at most once ---------------------------------
    const std::vector<CInstHandle>& GetSelection() const { return m_selection; }
    bool IsSelected(const CInst* component) const;
    void SetSelected(const CInstHandle& item, bool on);
    void ToggleSelected(const CInstHandle& item);
    // Without add the selection is cleared first; each item is then toggled.
    void SelectItems(const std::vector<CInstHandle>& items, bool add);
    // Empties the selection; with closeProperties (and the preference "Auto close properties")
    // the unpinned properties views of selected modules close first.
    void ClearSelection(bool closeProperties);
    // The item at a content point: toggled, or selected alone.
    void SelectAt(int32_t x, int32_t y, bool toggle);
    // The shown module's components inside (contained) or overlapping the rectangle (content
    // pixels, either direction), in module order.
    std::vector<CInstHandle> FindItemsInRect(const platform::RectF& rect, bool contained) const;
    void SelectEnclosed(const platform::RectF& rect, bool add);
    void SelectTouched(const platform::RectF& rect, bool add);
    // The first selected item blinks once: its flash mark shows for kFlashMilliseconds.
    void FlashSelection();

    bool SelectionHasModule() const;
    bool SelectionAllModules() const;
    bool SelectionHasFixedPanel() const;
    bool SelectionHasShownInParent() const;
    std::vector<CInst*> GetSelectedComponents() const;
    // The links of the selected items, inputs then outputs of each, each link once.
    std::vector<CLinkHandle> GetSelectionLinks() const;
    platform::RectF GetSelectionBounds(bool withInternalLinks, bool withLabels,
                                       bool withSelectionLinks) const;

    // Every link of the shown module, in the module's order.
    std::vector<CLinkHandle> GetModuleLinks() const;
    // The union of the items' rectangles (content pixels), with their label boxes, the links
    // of the selection or the links between the items when asked; all zero for no items.
    platform::RectF GetItemsBounds(const std::vector<CInstHandle>& items, bool withInternalLinks,
                                   bool withLabels, bool withSelectionLinks) const;

    // The link under a content point (stroked 4 pixels wider than drawn): the hovered link
    // while it is still hit there, else the first hit in module order; null for none.
    CLinkHandle FindLinkAt(platform::PointF point, const CLinkHandle& hovered) const;

    // Link rules and proposed links -------------------------------------------------------------
    // Whether the link may be made: always with Shift held, else by the data types of its ends.
    bool CanLink(const CLinkRef& link) const;
    // The same for the connectors under two content points; unless allowExisting, false when
    // the input already has a link from that output.
    bool CanLinkAt(platform::PointF outPoint, platform::PointF inPoint, bool allowExisting) const;
    // The same from a known output (its number among all connectors of its component).
    bool CanLinkFrom(const CInstHandle& from, int outNumber, platform::PointF inPoint,
                     bool allowExisting) const;
    // The links "Link Selected" makes: each selected item to the items of the nearest column
    // to its right, top to bottom.
    std::vector<CLinkRef> GetLinkSelectedPlan() const;
    // The first output of a and input of b that are free (no link, not planned); false for
    // none.
    bool FindFreePair(const CInstHandle& a, const CInstHandle& b,
                      const std::vector<CLinkRef>& planned, CLinkRef& pair) const;
    // The shown module's links that meet the rectangle (content pixels), in module order; a
    // limit of 0 or more stops the search once that many are found.
    std::vector<CLinkHandle> FindLinksInRect(const platform::RectF& rect, int limit) const;
    // A link under the component and the two links that insert the component into it (into
    // the component, then out of it); false for none.
    bool FindInsertIntoLink(const CInstHandle& component, CLinkHandle& link,
                            std::vector<CLinkRef>& replacement) const;
    // At most two links to neighbours whose connector rows line up exactly: to the right,
    // then from the left; proximity in schematic units.
    std::vector<CLinkRef> GetAutoLinkCandidates(const CInstHandle& component,
                                                float proximity) const;

    // Hit tests at a content point: selected items first (last selected first), then the shown
    // module's components from the topmost down ---------------------------------------------------
    // The component and the connector number under the point; false when there is none.
    bool HitTestConnector(platform::PointF point, CInstHandle& component, int& number) const;
    // The component whose body (in the editing mode, or a module in any mode) or label box
    // holds the point, or a selected one whose connector name holds it; an empty label or
    // name counts only while Ctrl is held.
    bool HitTestItem(platform::PointF point, CInstHandle& component) const;
    // In the editing mode, the first editable connector of a selected item whose long label
    // holds the point, its name not empty or Ctrl held; -1 when there is none.
    int HitTestConnectorName(const CInstHandle& item, platform::PointF point, bool ctrl) const;

    // Painting (clip rectangles in client pixels) ------------------------------------------------
    // A rectangle of the view without the selected items (in the editing mode); outside it
    // only the module at the origin. single marks a one-item repaint for the components.
    void RenderArea(platform::Graphics& graphics, const platform::RectF& clip, bool single);
    // The whole content with the selected items, then the selection overlay.
    void RenderView(platform::Graphics& graphics, const platform::RectF& clip, bool showStrip);
    // One component (unless selected), then the selection overlay.
    void RenderItem(platform::Graphics& graphics, const platform::RectF& clip,
                    const CInstHandle& item);
    // The whole content as if the origin were (0, 0), without the selection.
    void RenderUnscrolled(platform::Graphics& graphics, const platform::RectF& clip);
    // The content without the items over what is already drawn; nothing for no items.
    void RenderExcept(platform::Graphics& graphics, const std::vector<CInstHandle>& items,
                      bool single);
    // The items with their links over what is already drawn; nothing for no items.
    void DrawItems(platform::Graphics& graphics, const platform::RectF& clip,
                   const std::vector<CInstHandle>& items);
    // The content of a module that no schematic holds (a preview), drawn as the shown module's
    // at the view's zoom with the world moved by minus the offset (pixels).
    void DrawDetachedModule(platform::Graphics& graphics, const CInstHandle& module,
                            platform::PointF offset);
    // Background and grid; outside the editing mode the engine's background colour.
    void PaintBackground(platform::Graphics& graphics, const platform::RectF& clip,
                         platform::PointF origin);
    // The selected items over the view with their links, highlights, borders, sync counts;
    // unless noDecorations the resize mark of a single item, the dashed box round a group and
    // (with showStrip) a single item's long connector names. grayOut veils selected primitives
    // of a group; single marks a one-item repaint for the components.
    void DrawSelectionOverlay(platform::Graphics& graphics, const platform::RectF& clip,
                              bool noDecorations, bool grayOut, bool showStrip, bool single);
    // The link a gesture draws in its own shape over the view (bent or re-routed): every
    // render leaves it out while it is set; null for none.
    void SetSkippedLink(const CLink* link) { m_skippedLink = link; }
    const CLink* GetSkippedLink() const { return m_skippedLink; }
    // The area (content pixels) the selection may paint: the items with their labels and
    // internal links, with withLinks every link of the selection, with one item its
    // connectors' long labels; grown by a quarter unit left and up, three quarters right and
    // half a unit down. Empty for an empty selection.
    platform::RectF GetSelectionRedrawRect(bool withLinks) const;
    // The quick actions offered for the selection, in id order; 0 always first.
    std::vector<int> GetQuickActions() const;
    // The strip of the quick actions, hanging under the group rectangle from its left edge
    // (content pixels); the selection's bounds with internal links when none is given.
    platform::RectF GetStripRect(const platform::RectF* groupRect = nullptr) const;
    // The action at a place of that list; -1 out of range.
    int GetQuickActionAt(int index) const;
    // An action's name and hint text id; empty and 0 for an unknown id.
    static std::string GetQuickActionName(int id);
    static uint32_t GetQuickActionHintId(int id);
    // An action's hint: its string-table text, else a built-in title and text split by "\n".
    static std::string GetQuickActionHint(int id);
    // One button's square in the strip, in the same way as the strip.
    platform::RectF GetStripButtonRect(int index, const platform::RectF* groupRect = nullptr) const;
    // The place in the list of the button under a content point; -1 for none, and always when
    // the selection's bounds are empty.
    int HitTestStrip(platform::PointF point) const;
    // The strip with its buttons under the group rectangle (client pixels); the window's
    // hovered button drawn hovered.
    void DrawQuickActionStrip(platform::Graphics& graphics, const platform::RectF& groupRect) const;
    void DrawQuickActionButton(platform::Graphics& graphics, int id, const platform::RectF& rect,
                               bool hovered) const;
    // The actions behind the strip's toggles and its plug-in export.
    void ToggleEditPanelOfSelection();
    void ToggleShowInParentOfSelection();
    void ExportSelectedModule();
    // The box of a connector's long name (content pixels): left of an input, right of an
    // output; an empty name is measured as "New Name".
    platform::RectF GetConnectorLabelRect(const CInstHandle& component, int number) const;
    // Adds the shape of a connector's name box (client pixels): a half disc on the outer side
    // (left of an input, right of an output) joined to the rest of the box; closed for a fill,
    // open at the inner end for an outline.
    static void AddConnectorNameShape(platform::GraphicsPath& path, const platform::RectF& box,
                                      bool input, bool closed);
    // The union of the long-name boxes of the named inputs (outputs); empty for none.
    platform::RectF GetInputLabelsBounds(const CInstHandle& component) const
    {
        return GetLabelsBounds(component, true);
    }
    platform::RectF GetOutputLabelsBounds(const CInstHandle& component) const
    {
        return GetLabelsBounds(component, false);
    }
    // The grid tile cache.
    const platform::Bitmap* GetGridTile() const { return m_gridTile.get(); }
    int32_t GetGridStep() const { return m_gridStep; }

    // Tab navigation between the shown module's edit components --------------------------------
    CInstHandle GetNextEditHandle(const CInstHandle& component) const;
    CInstHandle GetPreviousEditHandle(const CInstHandle& component) const;
    void SelectNextEdit(const CInstHandle& component);
    void SelectPreviousEdit(const CInstHandle& component);

    // Placing, moving and removing items (positions in content pixels) ------------------------
    // A component of the type in the module (the shown module when null), clamped to the
    // extent; null without a target module or for an unknown type.
    CInstHandle CreateComponent(platform::PointF point, int typeId,
                                const CInstHandle& module = CInstHandle());
    // An instance of a module-library entry, placed and clamped likewise.
    CInstHandle CreateLibraryModule(platform::PointF point, CModule* entry,
                                    const CInstHandle& module = CInstHandle());
    // What a toolbox item stands for: a library module or a component of its type.
    CInstHandle CreateToolboxItem(platform::PointF point, CGOToolboxItem* item,
                                  const CInstHandle& module = CInstHandle());
    // Whether the shown module may take a component of the type: 0 not allowed, 1 one more
    // allowed, -1 allowed freely.
    int GetTypeAvailability(int typeId) const;
    bool CanAddType(int typeId) const;
    int GetToolboxItemAvailability(CGOToolboxItem* item) const;
    // Moves the items (and the bend points of the links between them) by the offset divided
    // by the zoom; false when nothing moved.
    bool MoveItems(const std::vector<CInstHandle>& items, platform::PointF offset);
    // The same by an offset in schematic units, rounded to whole units.
    bool MoveItemsByUnits(const std::vector<CInstHandle>& items, platform::PointF units);
    bool MoveSelection(platform::PointF offset, bool refreshPanels);
    // The first selected item's body resized by the delta (content pixels).
    bool ResizeSelectedItem(platform::PointF delta);
    // Takes the items out of their modules without deleting them (each keeps its parent and
    // index) and clears the selection.
    void RemoveItems(const std::vector<CInstHandle>& items);
    // Puts items taken out back, last first, at their indices, under the audio mutex.
    void ReinsertItems(const std::vector<CInstHandle>& items);
    // A new module beside the items, holding copies of them with pins for every link that
    // crossed their border; the items stay. Null for no items or an item without parent.
    CInstHandle MakeModule(const std::vector<CInstHandle>& items);
    void SetPropertiesPinnedForItems(const std::vector<CInstHandle>& items, bool pinned) const;
    void RefreshPanelViewForItems(const std::vector<CInstHandle>& items) const;
    // The schematic extent in content pixels: (0, 0, 1024 x zoom, 1024 x zoom).
    platform::RectF GetExtentRect() const;

    // The windows around the view (SchematicCanvasNavigator.cpp) ------------------------------
    // The zoom strip (not owned): told of every zoom change; null detaches it.
    void AttachZoomBar(CZoomBarWnd* bar);
    CZoomBarWnd* GetZoomBar() const { return m_zoomBar; }
    // The side panels (not owned) show the navigator and the bookmark list; null detaches.
    void AttachNavigatorPanel(CViewportPanelWnd* panel);
    void AttachBookmarkPanel(CViewportPanelWnd* panel);
    CViewportPanelWnd* GetBookmarkPanel() const { return m_bookmarkPanel; }
    // A panel that goes away first lets go of the canvas.
    void ForgetPanel(const CViewportPanelWnd* panel);
    CGONavigatorItemList& GetNavigatorList() { return m_navigatorList; }
    CGOBookmarkItemList& GetBookmarkList() { return m_bookmarkList; }

    // Navigator: the path of modules from the outermost one to the shown one; going up keeps
    // the entries below. Kept in run mode 0 only.
    void RefreshNavigator(bool scroll, bool animate);
    // Deletes the module's entry and every entry after it; nothing when it has none.
    void RemoveNavigatorEntriesFrom(const CInstHandle& module);
    // The module of the entry at the index (plus the selected entry's index with relative);
    // null out of range.
    CInstHandle GetNavigatorModule(int index, bool relative) const;

    // Bookmarks: numbers bound to modules, shown as "F1", "F2", ...
    // False when the handle is not a module or the module holds the number already.
    bool SetBookmark(const CInstHandle& module, int number);
    // Opens the bookmarked module, or from it the module shown before the jump; false when no
    // bookmark has the number.
    bool JumpToBookmark(int number);
    // "F" + (number + 1) of the component's bookmark; empty when it has none.
    std::string GetBookmarkName(const CInstHandle& component) const;
    std::string GetBookmarkText(const CInstHandle& component) const
    {
        return GetBookmarkName(component);
    }
    // Drops the bookmarks of the module and of every module inside it.
    void RemoveBookmarksInside(const CInstHandle& module);

    // Following wireless partners and synced copies (SchematicCanvasFollow.cpp) ---------------
    // One step to the next (previous) partner of the wireless trail, opening the module that
    // holds it; a wireless component given starts a new trail there.
    void FollowNextWireless(const CInstHandle& component);
    void FollowPreviousWireless(const CInstHandle& component);
    // One step through the copies of the one selected synced module.
    void FollowNextSynced();
    void FollowPreviousSynced();
    // The modules below root synced with module, depth first in content order, not descending
    // into a match; without includeSelf the module itself is left out.
    std::vector<CInstHandle> FindSyncedModules(const CInstHandle& root, const CInstHandle& module,
                                               bool includeSelf) const;
    // Selects what the trail marks in the shown module; true when there is such an item.
    bool SelectFollowTarget();
    // The start and the current step of the trails.
    void ClearFollowWireless()
    {
        m_followWirelessStart = CInstHandle();
        m_followWirelessCurrent = CInstHandle();
    }
    void ClearFollowSync()
    {
        m_followSyncStart = CInstHandle();
        m_followSyncCurrent = CInstHandle();
    }
    bool IsFollowingWireless() const
    {
        return !m_followWirelessStart.IsNull() && !m_followWirelessCurrent.IsNull();
    }
    // The current partner's place among the start's partners (0 for the start itself) with
    // their count and whether the start receives; -1 when not following.
    int GetFollowWirelessPosition(int& count, bool& receiver) const;
    // The round badges of the followed wireless partner and synced copy with their captions
    // (client pixels); each only while what it marks lies in the shown module.
    void DrawFollowWirelessBadge(platform::Graphics& graphics) const;
    void DrawFollowSyncBadge(platform::Graphics& graphics) const;
    // What the wireless badge circles: the current partner, else a grandparent out's module,
    // else the start or its module (then without caption); null when none lies here.
    CInstHandle GetFollowWirelessBadgeItem(bool& caption) const;
    bool ShowsFollowSyncBadge() const { return ShowsComponent(m_followSyncCurrent); }
    CInstHandle m_followWirelessStart;
    CInstHandle m_followWirelessCurrent;
    CInstHandle m_followSyncStart;
    CInstHandle m_followSyncCurrent;
    // The steps taken through the synced copies (shown as step + 1), the number of copies and
    // whether the current copy no longer matches the start.
    int32_t m_followSyncStep = 0;
    int32_t m_followSyncCount = 0;
    bool m_followSyncOutOfSync = false;

    // Settings of new wireless components.
    std::string m_wirelessLabel;
    int32_t m_wirelessType = 20;
    // While 0 the selection overlay draws the selected items without highlights.
    uint8_t m_decorations = 1;

private:
    // The candidates of a hit test, in test order.
    std::vector<CInstHandle> HitTestOrder() const;
    void SelectEdit(const CInstHandle& component, bool forward);
    void FollowWireless(const CInstHandle& component, bool forward);
    void FollowSynced(bool forward);
    // The navigator panel lays out again, then scrolls to its selected entry or repaints
    // (ShowSelectedEntry).
    void UpdateNavigatorPanel(bool scroll, bool animate);
    void RepaintAll() const;
    // The content drawn with the flags, lists and clip (client pixels; none for everything).
    void DrawModuleContent(platform::Graphics& graphics, platform::PointF origin,
                           const platform::RectF* clip, uint32_t flags,
                           const std::vector<CInst*>& only, const std::vector<CInst*>& except);
    // Parts of the selection overlay for one item (client pixels).
    void DrawItemHighlight(platform::Graphics& graphics, const CInstHandle& item,
                           bool squareBottomLeft, bool grayOut);
    void DrawItemBorder(platform::Graphics& graphics, const CInstHandle& item,
                        bool squareBottomLeft) const;
    void DrawResizeMark(platform::Graphics& graphics, const CInstHandle& item) const;
    void DrawSyncCount(platform::Graphics& graphics, const CInstHandle& item) const;
    // The front-panel editor's overlay over a selected module whose panel is being edited: a
    // short-lived editor for any module but the window's own editor's, which draws last.
    void DrawPanelEditorOverlay(platform::Graphics& graphics, const CInstHandle& item) const;
    void DrawWindowPanelEditorOverlay(platform::Graphics& graphics) const;
    void DrawLongLabels(platform::Graphics& graphics, const CInstHandle& item) const;
    platform::RectF GetLabelsBounds(const CInstHandle& component, bool inputs) const;
    void FillGrid(platform::Graphics& graphics, const platform::RectF& rect,
                  platform::PointF origin);
    // A new component whose rectangle passes the extent moves back inside it.
    void KeepInExtent(const CInstHandle& component) const;

    CSchematicWnd* m_window;
    platform::IClock& m_clock;
    std::vector<CInstHandle> m_selection;
    CSynth* m_engine = nullptr;
    platform::PointF m_placementPoint{6, 6};
    bool m_sidePanelsSuspended = false;
    // The side panel refreshes and scrolls asked for and not yet drawn (kSidePanels... bits).
    std::atomic<uint32_t> m_sidePanelRequests{0};
    CZoomBarWnd* m_zoomBar = nullptr;
    CViewportPanelWnd* m_navigatorPanel = nullptr;
    CViewportPanelWnd* m_bookmarkPanel = nullptr;
    CGONavigatorItemList m_navigatorList{this};
    CGOBookmarkItemList m_bookmarkList{this};
    // The grid tile and what it was drawn for.
    float m_gridZoom = 0;
    int32_t m_gridStep = 40;
    std::unique_ptr<platform::Bitmap> m_gridTile;
    uint32_t m_gridMajor = 0xFF000000;
    uint32_t m_gridMinor = 0xFF000000;
    const CLink* m_skippedLink = nullptr;
};

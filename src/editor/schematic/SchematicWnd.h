#pragma once
// The schematic window: the window in which a schematic is seen and edited. In the editing run
// mode (0) it shows the module that is open, with components, links and panels, and takes the
// mouse and keys for editing; in the plug-in (run mode 2) it shows the root module's front
// panel in the host's window and hands the mouse and keys to the panel's components. The
// plug-in makes it, creates it (a hidden child of the desktop) and gives it its engine; the
// editor moves it into the host's window and back. The engine asks it to redraw, reads its
// interaction state and lets its window timer 101 drive the engine's GUI work, also while the
// editor is closed.
//
// Painting goes through two back buffers: the view buffer holds the composed client area, the
// layer buffer the schematic without what a gesture draws over it. Components that change
// while the schematic runs are painted one at a time straight onto the screen; the buffers
// are then only marked stale and rebuilt at the next paint.

#include "editor/schematic/AutoLinks.h"
#include "editor/schematic/GuiEditor.h"
#include "editor/schematic/SchematicCanvas.h"
#include "editor/schematic/SchematicControlParent.h"
#include "editor/schematic/ValueReadout.h"
#include "editor/schematic/widgets/DragImage.h"
#include "editor/schematic/widgets/EditorOwner.h"
#include "platform/draw/Geometry.h"
#include "platform/sys/LockOrder.h"
#include "platform/ui/DropTarget.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowTypes.h"
#include "primitives/gui/draw/BackBuffer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CConnectorBase;
class CInst;
class CInstCustom;
class CLink;
class CEditAutoClose;
class CSchematicAction;
class CSchematicDropTarget;
class CSeqViewWindow;
class ISchematicToolbox;
class CStateData;
class CSynth;
class CToolTip;
struct CEditFinishedNotify;

namespace platform
{
class Bitmap;
class Graphics;
class PopupMenu;
} // namespace platform

// Interaction modes of the schematic window.
enum SchematicMouseMode : int32_t
{
    kModeIdle = 0,
    kModePan = 1,
    kModeMoveSelection = 2,
    kModeNewLink = 3,
    kModeBendLink = 4,
    kModeSelectionBand = 5,
    kModeResizeItem = 6,
    kModePanelBand = 7,
    kModePanelResize = 8,
    kModeMeasurementToggle = 9,
    kModeAlignmentToggle = 10,
    kModePanelItemResize = 11,
    kModePanelItemsMove = 12,
};

// What the editing environment's main window offers the schematic window: the commands the
// window sends it. The plug-in has none. (Status texts reach the main window as notifications,
// NotifyStatusTexts.)
class ISchematicMainWindow
{
public:
    virtual ~ISchematicMainWindow() = default;
    virtual void SendCommand(uint32_t command) = 0;
};

// The read-out component code of a connector data type: a component type id, -7 or -51 for a
// script component with that input type, another negative code for a toolbox module, 0 for none.
int GetReadoutCode(int type);

class CSchematicWnd : public platform::Window, public ISchematicControlParent, public IEditorOwner
{
public:
    // The window's own id of its GUI timer, and the timer's period.
    static constexpr uint32_t kGuiTimerId = 101;
    static constexpr uint32_t kGuiTimerPeriodMilliseconds = 10;
    // Hover animations and the engine's GUI jobs.
    static constexpr uint32_t kHoverTimerId = 100;
    static constexpr uint32_t kHoverTimerPeriodMilliseconds = 20;
    // The editing environment's watch for faults inside generated code (active window only).
    static constexpr uint32_t kFaultTimerId = 5;
    static constexpr uint32_t kFaultTimerPeriodMilliseconds = 100;
    // Outside the editing environment the GUI timer looks for a fault every this many ticks.
    static constexpr uint32_t kFaultPollTicks = 10;
    // Commands sent to the main window.
    static constexpr uint32_t kCommandFocusMode = 17083;
    static constexpr uint32_t kCommandSpace = 17115;
    // The sequencer window's width, and its height at least.
    static constexpr int32_t kSequencerWindowWidth = 640;
    static constexpr int32_t kSequencerWindowHeight = 240;

    // The first window installs the editor's input filters. Editing is allowed when the run
    // mode is 0 at construction.
    CSchematicWnd();
    // In the editing environment: stops the timers and forgets the engine's record of this
    // window. Elsewhere the engine is already gone and is not touched.
    ~CSchematicWnd() override;
    CSchematicWnd(const CSchematicWnd&) = delete;
    CSchematicWnd& operator=(const CSchematicWnd&) = delete;

    // Creates the window with a title, a style, a position and size, and a parent window (0 for
    // the desktop), and starts its timers. The key mark is set at creation.
    virtual bool Create(const std::string& title, uint32_t style, int32_t x, int32_t y,
                        int32_t width, int32_t height, platform::WindowHandle parent);
    void SetEngine(CSynth* engine)
    {
        if (engine != m_engine)
            CloseSequencerWindow();
        m_engine = engine;
        m_canvas.SetEngine(engine);
    }
    // SetEngine, and the engine records this window; outside the editing environment the
    // engine takes its view background colour from the root module.
    void AttachEngine(CSynth* engine);
    CSchematicCanvas& GetCanvas() { return m_canvas; }
    // Where native controls over module panel previews are placed.
    ISchematicControlParent* GetControlParent() { return this; }
    // A component's menu: the window lets the mouse go first (left-down flag, the component
    // that held the mouse, the capture), so that nothing waits for a release the menu takes;
    // the right button chooses too.
    uint32_t TrackPopupMenuAt(const platform::PopupMenu& menu,
                              platform::WindowPoint point) override;
    // Every message passes the tooltip first, so that buttons and the wheel dismiss it.
    intptr_t WindowProc(uint32_t message, uint64_t wParam, int64_t lParam) override;
    CSynth* GetEngine() const { return m_engine; }
    // The editing environment's main window; none in the plug-in.
    void SetMainWindow(ISchematicMainWindow* mainWindow) { m_mainWindow = mainWindow; }
    // The engine's sequencer in a window of its own beside this one (Ctrl+Shift+Q while
    // editing); it goes with this window or its engine. True when it is open afterwards.
    bool ToggleSequencerWindow();
    void CloseSequencerWindow();
    CSeqViewWindow* GetSequencerWindow() const { return m_sequencerWindow.get(); }
    // The window that last gained the focus; null when none.
    static CSchematicWnd* GetActiveWindow();

    // Window timer 101: started when not running (restart: stop, then start); needs the window.
    void StartGuiTimer();
    void StopGuiTimer();
    bool IsGuiTimerRunning() const { return HasTimer(kGuiTimerId); }
    // One tick: the engine's due GUI events (followed by its redraw flush); outside the
    // editing environment every tenth tick the crash report.
    void OnGuiTimer();

    // Painting -------------------------------------------------------------------------------
    // Any thread: the window's parent is the desktop or the host's window, never one of ours,
    // so its own flag decides.
    virtual bool IsWindowVisible() const { return IsShown(); }
    // Drops both buffers and renders the view buffer again, without showing it. Whole renders
    // (this, RedrawAll, the pan picture) give a pass's hold of the audio mutex up for their
    // length, the GUI lock kept: never call them holding an engine's value lock or drawing
    // mutex, and find what was found before one again after it.
    virtual void RebuildBackBuffer();
    // RebuildBackBuffer when components were painted straight onto the screen since the
    // buffers were last rendered, with the audio mutex free (RebuildBackBufferOutsideHold).
    void RebuildStaleBuffers();
    // RebuildBackBuffer with the audio mutex free around the whole call (a window's own
    // RebuildBackBuffer too), the buffers no longer stale after it.
    void RebuildBackBufferOutsideHold();
    // For a pass (a notification, a mouse or key message): the whole view is rendered again
    // at the next paint, which holds no audio mutex, rather than in the pass.
    void RebuildBackBufferAtPaint();
    // Drops both buffers and repaints the whole client area.
    virtual void RedrawAll(bool itemFlag);
    // A component whole, with a margin, straight onto the screen.
    virtual void RedrawItem(CInst* component);
    // The part of a component inside a client rectangle, straight onto the screen.
    virtual void RedrawItemClipped(CInst* component, const platform::WindowRect& region);
    // The area the selection may paint, through the buffers.
    virtual void RedrawSelection();
    // An edit was made: the window ends the edit state it was in.
    virtual void OnSchematicEdited() {}
    // The input and output strips of a component, at once (the wide flag reaches further out).
    virtual void PaintItemNow(CInst* component, bool flag);
    virtual void TakeFocus() { SetFocus(); }
    // Handles every notification message waiting for the thread.
    virtual void HandlePendingNotifications() {}
    // Captures the mouse for the window.
    virtual void SetCapture() { platform::Window::SetCapture(); }
    virtual void Repaint() { Update(); }
    // The selection's repaint area in client pixels.
    virtual platform::RectF GetSelectionRect();
    // Repaints a client rectangle through the buffers.
    virtual void RedrawArea(const platform::RectF& rect, uint32_t flags);
    // The same, refreshing the layer buffer in the rectangle first.
    void RedrawAreaAndLayer(const platform::RectF& rect, uint32_t flags);
    // A draw that would render the whole view because a buffer is missing (a resize let both
    // go) inside a hold of the audio mutex leaves it to the flush after the pass, which draws
    // the whole view (with the panels' kept pictures drawn again when the draw's items asked
    // for it): answers true then, and the draw is not made.
    bool LeaveWholeRenderToFlush(bool items = false);
    // Composes the view into the graphics: the layer buffer (rendered where it is missing),
    // the selection and the gesture's overlays. No clip means the whole client area.
    void RenderPass(platform::Graphics& graphics, const platform::RectF* clip, uint32_t flags);
    // The pointer rests on "Make Module" while the selection holds primitives.
    bool MakeModuleButtonHovered() const;
    // The feedback of the gesture under way; nothing outside the editing environment.
    void DrawOverlays(platform::Graphics& graphics);
    // The picture of the whole schematic used while a pan runs at a small zoom.
    void CreatePanPicture();
    void DrawPanPicture(platform::Graphics& graphics, const platform::RectF& rect);
    bool HasPanPicture() const { return m_panPicture != nullptr; }
    // The mouse-move handling at the pointer with the current Ctrl and Shift state.
    void RefreshHover();
    CBackBuffer& GetViewBuffer() { return m_viewBuffer; }
    CBackBuffer& GetLayerBuffer() { return m_layerBuffer; }

    // Mouse ------------------------------------------------------------------------------------
    // A move at a client point; with filterRepeats a point equal to the last one dispatched by
    // any window does nothing.
    void DispatchMouseMove(uint32_t keyFlags, platform::WindowPoint point, bool filterRepeats);
    // The middle button's action: default zoom, origin (0, 0).
    void ResetView();
    bool EnterSelectedModule();
    bool GoToParentModule();
    static bool IsPanelEditMode(int32_t mode) { return mode >= kModePanelBand && mode <= 12; }
    bool IsEditingAllowed() const;
    // The component that holds the mouse; null when none.
    const CInstHandle& GetCaptureHolder() const { return m_captureHolder; }
    const CInstHandle& GetHoverTarget() const { return m_hoverTarget; }
    platform::WindowPoint GetLastMousePoint() const { return m_currentPoint; }
    // Ends a gesture as a cancel: moved items go back, queued actions are dropped, the mode
    // returns to idle. The window's destruction calls it; a lost capture does not.
    void CancelGesture();
    // Hooks of the left press and of the gestures of each mode: the press decides the mode
    // (and takes the capture); each mode's step runs for every move and its end at the
    // release. The window itself provides the pan, the component events and the link
    // gestures (SchematicWndLinks.cpp).
    virtual void OnLeftPressInEditor(uint32_t keyFlags, platform::WindowPoint point);
    virtual void OnGestureStep(int32_t mode, platform::WindowPoint previous,
                               platform::WindowPoint current);
    // True when the view must be repainted afterwards.
    virtual bool OnGestureEnd(int32_t mode, platform::WindowPoint point);
    virtual void OnGestureCancel(int32_t mode);
    // The feedback of each mode's gesture over the view.
    virtual void OnGestureOverlay(platform::Graphics& graphics, int32_t mode);

    // Link gestures (SchematicWndLinks.cpp) ---------------------------------------------------
    // Mode 3 from a press on a connector: origin is the output the link leaves from, press the
    // press point (client points). A press on an input re-routes the input's newest link.
    void BeginLinkDrag(platform::PointF origin, platform::PointF press);
    // The drag end follows the pointer and snaps onto an input that takes the link; over an
    // output or a refusing input the end is not valid.
    void UpdateLinkDrag(platform::PointF previous, platform::PointF next);
    void DrawLinkDrag(platform::Graphics& graphics);
    // Leaves mode 3 and, with a valid end, completes the gesture; repaints everything.
    void EndLinkDrag(platform::PointF release);
    // One undo step: a link added from an output to the input under the release; a re-routed
    // link moved to the input under the release, or deleted when released elsewhere. Nothing
    // when the input's only link is dropped back onto it, nor on an input that refuses the link.
    void CompleteLinkDrag(platform::PointF press, platform::PointF release);
    // Mode 4 from a press on a link: the bend point under the press follows the pointer, or a
    // new one inserted where the press hits the link.
    void BeginLinkBend(const CLinkHandle& link, platform::PointF press);
    void UpdateLinkBend(platform::PointF point);
    void DrawLinkBend(platform::Graphics& graphics);
    // Leaves mode 4 with one change of link points, even when nothing moved.
    void EndLinkBend();
    // A press on a module's properties box: every selected module shows its other view (the
    // properties or the panel); with Ctrl the properties are pinned open instead, or their pin
    // switched when the pressed module shows them already.
    void PressPropertiesBox(const CInstHandle& module, bool ctrl);
    // Ctrl+click on a link deletes it, Shift+click removes its bend points; one undo step each.
    void DeleteLinkAsAction(const CLinkHandle& link);
    void StraightenLinkAsAction(const CLinkHandle& link);
    // The automatic link candidates; they blink on window timer CAutoLinks::kTimerId.
    CAutoLinks& GetAutoLinks() { return m_autoLinks; }
    // The state of the link gestures.
    platform::PointF GetLinkEnd() const { return m_linkEnd; }
    bool IsLinkEndValid() const { return m_linkEndValid; }
    const CLinkHandle& GetBentLink() const { return m_bentLink; }
    int32_t GetBendIndex() const { return m_bendIndex; }

    // Connector and link hover (SchematicWndHover.cpp) -----------------------------------------
    // The connector, then the link, under a client point; called by the move dispatch while
    // editing is allowed.
    void UpdateConnectorHover(uint32_t keyFlags, platform::WindowPoint point);
    void UpdateLinkHover(uint32_t keyFlags, platform::WindowPoint point);
    // What a hover at the point would take: the connector, and the link (the link to replace
    // while a move shows one).
    CConnectorBase* FindHoveredConnector(platform::WindowPoint point) const;
    CLinkHandle FindHoveredLink(platform::PointF view) const;
    void BeginConnectorHover(CConnectorBase* connector);
    void ClearConnectorHover();
    // Ends a link hover and repaints where it was.
    void ClearLinkHover();
    // Forgets the hovered connector and link, their times back at 0, without a repaint.
    void ForgetHover();
    // Forgets a hovered connector or link that an edit has taken out of the shown module.
    void DropStaleHover();
    // The hover times grow by the seconds (above an hour they drop by half an hour, a whole
    // number of pulse periods); the hover's repaint rectangle, empty without a hover.
    platform::RectF StepConnectorHover(float seconds);
    platform::RectF StepLinkHover(float seconds);
    // Timer 100: both hovers step by the timer's period in seconds (a tick that comes late
    // still counts 0.02), and their areas are repainted.
    void OnHoverTimer();
    // The ring of the hovered connector (and its value read-out after 0.3 s); the hovered link
    // in its pulsing colour with its bend handles, its straighten preview or its delete mark.
    void DrawConnectorHover(platform::Graphics& graphics);
    void DrawLinkHover(platform::Graphics& graphics);
    // Client rectangles: the connector's, the read-out reserves beside the connector and the
    // link, and what a hover repaints.
    platform::RectF GetConnectorHoverRect() const;
    platform::RectF GetConnectorReadoutRect() const;
    platform::RectF GetConnectorHoverRedrawRect() const;
    platform::RectF GetLinkReadoutRect() const;
    platform::RectF GetLinkHoverRedrawRect() const;
    // The hovered link while still hit at the content point, else the first hit link.
    CLinkHandle FindLinkAt(platform::PointF view) const;
    // Ctrl+click on the hovered link: deleted as one undo step.
    void DeleteHoveredLink();
    // The value bubble of the hovered link's output connector, else of the hovered connector.
    void DrawValueReadout(platform::Graphics& graphics, float opacity);
    CConnectorBase* GetHoveredConnector() const { return m_hoveredConnector; }
    bool IsConnectorPulsing() const { return m_connectorPulse; }
    float GetConnectorHoverTime() const { return m_connectorHoverTime; }
    const CLinkHandle& GetHoveredLink() const { return m_hoveredLink; }
    float GetLinkHoverTime() const { return m_linkHoverTime; }

    // Hints and cursors (SchematicWndHints.cpp) ------------------------------------------------
    // The cursor, the tooltip and the status texts for what lies under the client point.
    void UpdateHintAndCursor(platform::WindowPoint point);
    // Hands the status pair to the main window; nothing without one.
    void PostStatusTexts(const std::string& text, const std::string& title, bool sendNow);
    // In the editing environment while the left Alt key is down.
    bool IsPanKeyDown() const;
    // The cursor id chosen last (before loading) and the texts of the last decision.
    uint32_t GetCursorId() const { return m_cursorId; }
    const std::string& GetTooltipText() const { return m_tooltipText; }
    const platform::RectF& GetTooltipAnchor() const { return m_tooltipAnchor; }
    const std::string& GetStatusTitle() const { return m_statusTitle; }
    const std::string& GetStatusText() const { return m_statusText; }
    CToolTip* GetToolTip() const { return m_toolTip.get(); }

    // Read-out components (SchematicWndReadouts.cpp) -------------------------------------------
    // A read-out of the code (GetReadoutCode, a module output pin of type -code - 2000 for codes
    // at or below -2001) at a position in content pixels, placed in the module (the shown one
    // when null); not yet an undo step. Null when nothing could be made.
    CInstHandle CreateReadout(int code, platform::PointF position, const CInstHandle& module);
    // The read-out for a connector of the type released at a point (content pixels) one unit
    // above it, labelled with the name and added as one undo step and the selection; with
    // Shift a module output pin of the type. Its input 0 takes the link.
    CInstHandle CreateReadoutAt(platform::PointF point, float scale, int type,
                                const std::string& name);
    // While a link end is dragged over empty space with Ctrl held, a release makes a read-out:
    // the preview shows it, drawn into a bitmap once per drag and Shift state.
    void RefreshReadoutPreview();
    bool IsReadoutPreviewShown() const { return m_readoutPreviewShown; }
    const platform::Bitmap* GetReadoutPreview() const { return m_readoutPreview.get(); }

    // Moving the selection, the selection band, the item resize (SchematicWndSelectionGestures.cpp)
    // A client point made a view point, snapped to whole grid units with snap, and made a client
    // point again inside the client area and the schematic's extent.
    platform::PointF SnapClientPoint(platform::PointF point, bool snap) const;
    // Mode 2 from a press on a selected item: the selection follows the pointer in whole grid
    // units, inside the extent; a single moved component gets automatic link candidates from the
    // press on.
    void BeginMove(platform::PointF press);
    void DragMove(platform::PointF previous, platform::PointF next);
    // Where the grab point may go so that the selection stays inside the extent, snapped.
    platform::PointF ClampMovePoint(platform::PointF point) const;
    // The live move taken back and made again as one undo step (none for a zero offset), then
    // the link actions applied during the move, each its own step.
    void CommitMove(platform::PointF offset);
    // Puts the moved items back at the press and takes back the links made while they moved.
    void UndoLiveMove();
    // Over the toolbox items window: the moved items go back to where the move began (once
    // until they move again); the links made while they moved stay queued.
    void MoveBack(platform::PointF point);
    // The window under the client point is the toolbox items window and the point lies in it.
    bool IsOverToolboxItemsWnd(platform::PointF point) const;
    // A client point relative to the top-left corner of the window's top-level window.
    platform::WindowPoint ToFrameWindowPoint(platform::WindowPoint point) const;
    // The picture of the moved modules that follows the pointer over the toolbox items window;
    // null until it is first needed in a move.
    const CDragImage* GetDragImage() const { return m_dragImage.get(); }
    void EndMove();
    // Mode 5 from a press on empty background: dragged rightwards the band selects the items it
    // encloses, leftwards those it touches; with Shift it toggles them against the selection at
    // the press.
    void BeginSelectionBand(platform::PointF press);
    void DragSelectionBand(platform::PointF previous, platform::PointF current);
    void EndSelectionBand();
    void DrawSelectionBand(platform::Graphics& graphics) const;
    // A band rectangle in view pixels (signed size): sharp and evenly dashed rightwards,
    // unsharp with four-part dashes leftwards.
    void DrawBand(platform::Graphics& graphics, const platform::RectF& band) const;
    // The band in view pixels: x and y at the press, signed width and height.
    const platform::RectF& GetBandRect() const { return m_bandRect; }
    // Mode 6 from a press on the single selected item's resize corner: the body follows the
    // pointer in whole units and the release records one resize.
    void BeginItemResize();
    void DragItemResize(platform::PointF previous, platform::PointF current);
    void EndItemResize();

    // The front-panel editor (SchematicWndPanelGestures.cpp) -----------------------------------
    CGuiEditor& GetGuiEditor() { return m_guiEditor; }
    // The editor forgets its module (the canvas calls it when the selection is cleared, another
    // module is shown or items are removed). Its selection goes too: the items it names may be
    // gone, and the next module it is given starts without a selection anyway.
    void ClearGuiEditorModule();
    // The editor follows the module under the pointer and gathers its items again.
    void ResyncGuiEditor(const CInstHandle& module);
    // A left press on a selected module in panel edit mode: true when it hits an alignment
    // button or the panel (edges included).
    bool PanelEditorTakesPress(const CInstHandle& module, platform::PointF view);
    // The press the editor took: alignment toggle, panel resize, read-out unit toggle (Ctrl),
    // item resize, items move, or the band.
    void OnPanelEditorPress(platform::PointF press);
    // A double click on a panel in edit mode: an alignment button toggles, Ctrl on the read-out
    // switches its unit, an item is selected and its module entered, a miss leaves an entered
    // sub-panel. False when the point is off the panel.
    bool OnPanelEditorDoubleClick(const CInstHandle& module, platform::PointF view);
    // Mode 12: the selected items follow the pointer in squares, eighths with Ctrl, onto whole
    // squares with Shift alone; the release records one move.
    void BeginPanelItemsMove(platform::PointF point);
    void DragPanelItems(platform::PointF point);
    void EndPanelItemsMove();
    // Mode 11: the single selected item resized by a corner, never below one square.
    void BeginPanelItemResize(int corner, platform::PointF point);
    platform::RectF GetPanelItemResizeRect(platform::PointF point) const;
    void DragPanelItemResize(platform::PointF point);
    void EndPanelItemResize(platform::PointF point);
    // Mode 8: the root module's front panel resized by an edge (1, 2, 4, 8); view pixels.
    void BeginFrontPanelResize(int edge, platform::PointF point);
    platform::RectF GetFrontPanelResizeRect(platform::PointF point) const;
    void DragFrontPanelResize(platform::PointF point);
    void EndFrontPanelResize(platform::PointF point);
    // Mode 7: the band over panel items, rightwards enclosing, leftwards touching, Shift
    // toggling against the selection at the press.
    void BeginPanelSelectionBand(platform::PointF point);
    void DragPanelSelectionBand(platform::PointF previous, platform::PointF point);
    void EndPanelSelectionBand();
    void DrawPanelSelectionBand(platform::Graphics& graphics) const;
    const platform::RectF& GetPanelBandRect() const { return m_panelBandRect; }
    // Mode 10: the first selected item's alignment flag of the side switched as one step.
    void ToggleItemAlignment(int side);
    // Mode 9: the read-out between pixels and squares.
    void ToggleMeasurementUnits();
    // The arrow keys move the selected panel items: a square, an eighth with Ctrl, to the next
    // whole square with Shift alone. False when the panel editor does not take the key.
    bool NudgePanelItems(uint32_t virtualKey);
    // A right press on a selected module's panel in edit mode: the editor follows the module
    // and the item group under the point becomes active with its items selected. Always true.
    bool PanelRButtonDown(const CInstHandle& module, uint32_t keyFlags,
                          platform::WindowPoint point);
    // Cursors of the front-panel editor: the edge's cursor of a running panel resize, the
    // corner's cursor of a running item resize, and over an item the cursor the panel in edit
    // mode asks for at a view point (0 when the panel asks for none).
    uint32_t GetFrontPanelResizeCursor() const;
    uint32_t GetPanelItemResizeCursor() const;
    uint32_t GetPanelEditorCursor(const CInstHandle& item, platform::PointF view);

    // Keys -------------------------------------------------------------------------------------
    // Editor keys of the editing environment; true when handled.
    bool HandleEditorKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags);
    bool HandleEditorKeyUp(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags);
    // The key with the held modifiers as a quick key: the component bound to it is placed.
    // Only while editing and idle; true when a component was placed.
    bool HandleShortcut(uint32_t virtualKey);
    // Places a component of the type below the one selected item, else at the last mouse
    // point, as one edit and the new selection; false when the shown module may not hold it.
    bool PlaceComponent(int typeId);
    // The arrow keys move the selection one grid unit, scrolling the view to keep it shown.
    void MoveSelectionByKey(uint32_t virtualKey);
    // Ctrl+Shift+S: after a yes to its question the modules below the root lose their sync
    // ids, under the wait cursor.
    void ClearSyncIdsAfterAsking();
    // Runs the move of the selected items by a step in content pixels as one edit.
    virtual void RunMoveItems(platform::PointF step);
    // Function keys: Shift gives the shown module a bookmark number, the key alone opens the
    // module that carries it; true when it changed or opened.
    virtual bool AssignBookmark(int number);
    virtual bool OpenBookmark(int number);
    // The modules of the navigator's entries, the outermost first.
    std::vector<CInstHandle> GetNavigatorEntries() const;

    // Edits ------------------------------------------------------------------------------------
    // A component's edit finished (notification 99000 or 99001): a changed state is recorded
    // as one step (a code editor's under the audio mutex); then the window moves to the next
    // edit component, presses again at the pointer, or repaints, as the record asks.
    void OnEditFinishedNotify(uint32_t id, CEditFinishedNotify& record);
    // Records a change of a component's state as one undo step: a data-change action, which
    // rebuilds the audio code afterwards with audioRebuild.
    virtual void RecordDataChange(CInst* component, std::unique_ptr<CStateData> oldState,
                                  std::unique_ptr<CStateData> newState, bool audioRebuild);

    // Runs an edit with its counterparts in every synced copy of the edited module as one
    // step: pushed onto the engine's undo list, which runs it; run and dropped at once without
    // an undo list; dropped unrun when the list is locked.
    void RunAction(std::unique_ptr<CSchematicAction> action);
    // A connector-list command of a component (SchematicWndConnectorCommands.cpp): a text
    // holding "*Delete" deletes connector number n, one holding "*Add" adds a connector after
    // it (an input after an input number, else an output), each as an undo step; a "$" in the
    // text spares the step the engine refresh (the second command of a pair). "*MoveUp" and
    // "*MoveDn" move the connector within its side. Other texts do nothing.
    void OnConnectorCommand(const CInstHandle& component, int number, const std::string& command);
    // Add and delete commands that make one undo step, run in order (a row of an input and its
    // output); an undo takes them back in reverse. Numbers count the connectors as they are when
    // the command before has run. Other texts are skipped.
    void OnConnectorCommands(const CInstHandle& component,
                             const std::vector<std::pair<int, std::string>>& commands);
    // Changes the connector's data type as an undo step (the connector editor's type buttons).
    void OnChangeConnectorType(const CInstHandle& component, int number, int type);

    // Renaming (SchematicWndRename.cpp) --------------------------------------------------------
    // Opens the in-place edit over the name target's caption (name index -1) or over the long
    // name of its connector; nothing while the edit is open or without a name target.
    void BeginRename();
    // The edit closed: a changed name is one undo step; Tab goes on to the next caption of the
    // module or the next connector name (Shift: the previous), wrapping at the ends.
    void OnEditChanged(const std::string& text) override;
    void OnEditFinished(const std::string& startText, const std::string& finalText, bool moveNext,
                        bool second) override;
    // The frame around the name that is edited, or offered for editing.
    void DrawNameAffordance(platform::Graphics& graphics);
    void SetNameTarget(const CInstHandle& component, int index)
    {
        m_nameTarget = component;
        m_nameIndex = index;
    }
    // Forgets a rename target that an edit has taken out of the shown module.
    void DropStaleNameTarget();
    // Forgets a hover target that is no longer in the module shown.
    void DropStaleHoverTarget();
    // Offers the name a press at the client point would rename, with its frame; called by the
    // move dispatch while editing is allowed.
    void UpdateNameAffordanceHover(platform::WindowPoint point);
    // Repaints around the name target's label or connector name.
    void RedrawNameTarget();
    const CInstHandle& GetNameTarget() const { return m_nameTarget; }
    int GetNameIndex() const { return m_nameIndex; }
    // The in-place name edit; null before the first rename.
    CEditAutoClose* GetNameEdit() const { return m_edit.get(); }
    bool IsNameEditOpen() const;

    // The right button's menus (SchematicWndRightButton.cpp) ----------------------------------
    // The context menus, built in code: 103 the background, 104 a component, 105 a link, 106 a
    // front panel in edit mode. Each shows its first submenu.
    static constexpr uint32_t kMenuBackground = 103;
    static constexpr uint32_t kMenuComponent = 104;
    static constexpr uint32_t kMenuLink = 105;
    static constexpr uint32_t kMenuPanel = 106;
    static std::shared_ptr<platform::PopupMenu> LoadMenu(uint32_t menuId);
    // Menu 103 with the toolbox's recent items (from 18000) and favourites (from 18100) in
    // place of the first items of submenus 1 and 0, at most 99 of each.
    std::shared_ptr<platform::PopupMenu> BuildBackgroundMenu();
    // A choice of the background menu's toolbox lists places that item at the menu's placement
    // point as one edit; false for any other command or when nothing could be placed.
    bool PlaceChosenToolboxItem(uint32_t command);
    // Menu 105 for the link with the bend point at a content point grayed and checked.
    std::shared_ptr<platform::PopupMenu> BuildLinkMenu(const CLinkHandle& link,
                                                       platform::PointF view);
    // Set while a context menu is open: painting waits until the next left press or leave.
    bool m_paintingDeferred = false;

    // Edits of items and the selection (SchematicWndEdits.cpp) --------------------------------
    // Components already placed in the shown module become one undo step and the selection.
    void AddItems(const std::vector<CInstHandle>& items);
    // Moves the selected items by the offset in view pixels as one undo step (a drag's end, an
    // arrow key); false for an empty selection.
    bool MoveSelectionAsAction(platform::PointF offset);
    // Deletes the selected items as one undo step; false for an empty selection.
    bool DeleteSelectionAsAction();
    // Empties the selection and forgets the wireless and sync follow states.
    void DeselectAll();
    // The module is selected and its front panel is in panel-edit mode.
    bool IsPanelBeingEdited(const CInstHandle& module) const;
    // The engine's due GUI events, at once.
    void RunGuiEventsNow();
    void SetToolbox(ISchematicToolbox* toolbox);
    ISchematicToolbox* GetToolbox() const { return m_toolbox; }
    // The attached toolbox repaints its item list without a new layout.
    void RedrawToolboxList();

    // Selection commands (SchematicWndSelectionCommands.cpp): each that changes the schematic
    // is one undo step (ToggleMinimize, ToggleShowInParent, ToggleEditPanel and
    // CreateStandalone record none) and, except CreateStandalone and ChangeComponentData,
    // acts only in the editing run mode ------------------------------------------------------
    void DeleteSelection();
    // The first selected item's label becomes the name target and its rename starts.
    void RenameSelection();
    void MakeModuleFromSelection();
    // With one item: a module's property panel switched, any other component made a property.
    void ToggleProperty();
    // With one item: its automatic front panel switched.
    void ToggleFrontPanel();
    // The first selected module with panel views shows its other view; no undo step.
    void ToggleMinimize();
    void ToggleShowInParent();
    void ToggleEditPanel();
    // With the runtime template present and one module selected: its program export.
    void CreateStandalone();
    // A component's new state chosen in one of its dialogs, recorded as one step.
    void ChangeComponentData(CInst* component, std::unique_ptr<CStateData> newData);
    // The quick action of the strip button at the index; false for no button there.
    bool RunQuickAction(int index);
    // The strip button under a content point becomes the hovered one (mode 0 only, without the
    // left Alt key); "Link Selected" previews its links while hovered.
    void UpdateQuickActionHover(platform::PointF view);
    // A picture of the selection to the clipboard, and with D or F held also a PNG file in the
    // documents folder's "Clippings"; the held letter picks the variant.
    void TakeSnapshot();

    // Data dragged in from other programs (SchematicWndDrop.cpp); the window's drop target
    // calls these. Points are client pixels.
    uint32_t OnDataDragEnter(const platform::DragData& data, uint32_t keyState,
                             platform::WindowPoint point);
    uint32_t OnDataDragOver(const platform::DragData& data, uint32_t keyState,
                            platform::WindowPoint point);
    void OnDataDragLeave();
    bool OnDataDrop(const platform::DragData& data, uint32_t effect, platform::WindowPoint point);
    // Inserts what the data holds at a point in content pixels, each item as its own step:
    // every module, text and picture file of a file list, else the text, else the bitmap.
    bool InsertDroppedData(const platform::DragData& data, platform::PointF point);
    // Sizes a module to show a picture at an eighth of its pixels, within 64 by 43 units;
    // false without a picture.
    bool SizeModuleToPicture(const CInstHandle& module, const platform::Bitmap* picture);
    // The files of the drag under way.
    const std::vector<std::string>& GetDraggedFiles() const { return m_draggedFiles; }

    // Members the engine and the plug-in read and write.
    platform::WindowHandle m_parentHandle = 0;
    // The buffers are stale (something was painted straight onto the screen): the next paint
    // rebuilds them first.
    bool m_fullRepaint = false;
    // Set at creation; cleared at the window's first own key-down or key-up.
    bool m_keyMark = false;
    // The interaction mode (SchematicMouseMode).
    int32_t m_mouseMode = 0;
    bool m_hold = false;
    CInstCustom* m_currentModule = nullptr;
    CSynth* m_engine = nullptr;
    // What the window shows: engine, selection, view state.
    CSchematicCanvas m_canvas{this};
    // The next paint happens even in the middle of a gesture.
    bool m_forcePaint = false;
    // While set, single-component repaints are skipped.
    bool m_paintBlocked = false;
    // The moved items are back over the schematic (a move in progress paints again).
    bool m_movedBack = false;
    // The quick-action button under the pointer; -1 when none.
    int32_t m_quickActionIndex = -1;
    ISchematicToolbox* m_toolbox = nullptr;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int32_t width, int32_t height) override;
    void OnTimer(uint32_t id) override;
    bool OnEraseBackground(platform::Graphics& graphics) override;
    void OnPaint(platform::Graphics& graphics, const platform::WindowRect& area) override;
    void OnSetFocus(platform::WindowHandle previous) override;
    void OnKillFocus(platform::WindowHandle next) override;
    bool OnSetCursor(platform::WindowHandle over) override;
    void OnHScroll(uint32_t code, int32_t position) override;
    void OnVScroll(uint32_t code, int32_t position) override;
    void OnMouseMove(uint32_t flags, platform::WindowPoint point) override;
    void OnMouseLeave() override;
    void OnCaptureChanged(platform::WindowHandle newCapture) override;
    void OnLButtonDown(uint32_t flags, platform::WindowPoint point) override;
    void OnLButtonUp(uint32_t flags, platform::WindowPoint point) override;
    void OnLButtonDblClk(uint32_t flags, platform::WindowPoint point) override;
    void OnMButtonDown(uint32_t flags, platform::WindowPoint point) override;
    void OnRButtonDown(uint32_t flags, platform::WindowPoint point) override;
    void OnRButtonUp(uint32_t flags, platform::WindowPoint point) override;
    void OnRButtonDblClk(uint32_t flags, platform::WindowPoint point) override;
    // The link menu's commands 17009 to 17013, for the link the menu was shown for.
    bool OnCommand(uint32_t id, uint32_t code) override;
    bool OnMouseWheel(uint32_t flags, int32_t delta, platform::WindowPoint screenPoint) override;
    // The key route: 0 editor keys, 1 notes of the computer keyboard, 2 the components' keys.
    int ChooseKeyRoute() const;
    // The window's own keys clear the key mark and take one of three routes: editor keys,
    // the computer keyboard as notes, or the engine's keyboard listeners. In the plug-in a key
    // that none of them took goes on to the host's top-level window.
    void OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags) override;
    void OnKeyUp(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags) override;
    void PassKeyToHost(uint32_t message, uint32_t virtualKey, uint32_t repeatCount, uint32_t flags);
    intptr_t OnNotify(uint32_t controlId,
                      std::unique_ptr<platform::NotifyPayload>& payload) override;

    // The GUI lock, then the engine's view mutex when there is an engine: painting onto the
    // window takes the GUI lock, so every path takes the two in this order.
    class CViewLock
    {
    public:
        explicit CViewLock(CSynth* engine);

    private:
        std::unique_lock<RankedMutex> m_gui;
        std::unique_lock<RankedMutex> m_view;
    };
    CViewLock LockView() const { return CViewLock(m_engine); }
    // The GUI lock alone, for the handling of the user's input: what a press, a move or an edit
    // triggers may take the audio mutex, which comes before the drawing mutex. Redraws asked
    // for on other threads only try the GUI lock, so they keep off meanwhile.
    class CInputLock
    {
    public:
        CInputLock();

    private:
        std::unique_lock<RankedMutex> m_gui;
    };
    static CInputLock LockInput() { return CInputLock(); }
    // Client point, view point and module point conversions at the current zoom.
    platform::PointF ViewPoint(platform::WindowPoint point) const;
    void SendCommandToMainWindow(uint32_t command);

    uint32_t m_ticksSinceFaultPoll = 0;
    bool m_editingAllowed;
    CBackBuffer m_viewBuffer;
    CBackBuffer m_layerBuffer;
    std::unique_ptr<platform::Bitmap> m_panPicture;
    ISchematicMainWindow* m_mainWindow = nullptr;
    std::unique_ptr<CSeqViewWindow> m_sequencerWindow;
    // Mouse state.
    platform::WindowPoint m_pressPoint;
    platform::WindowPoint m_currentPoint;
    platform::WindowPoint m_previousPoint;
    bool m_leftDown = false;
    bool m_suppressDoubleClick = false;
    bool m_quickActionPressed = false;
    bool m_releasingCapture = false;
    CInstHandle m_captureHolder;
    CInstHandle m_hoverTarget;
    // Renaming: the component whose caption (index -1) or connector name is edited or offered
    // for editing, whether its frame shows, and the in-place edit.
    CInstHandle m_nameTarget;
    int32_t m_nameIndex = -1;
    bool m_nameAffordance = false;
    std::unique_ptr<CEditAutoClose> m_edit;
    // While the link menu is tracked: the hovered link it was opened for, and the press that
    // opened it (client pixels).
    CLinkHandle m_menuLink;
    platform::WindowPoint m_menuPoint;
    // The link gestures: the output a dragged link leaves from (its position and connector),
    // the press, the drag end and whether releasing there completes the gesture (client
    // points); the bent link, its bend points when bending began (content pixels) and the bend
    // point that follows the mouse.
    platform::PointF m_linkOrigin;
    CInstHandle m_linkFrom;
    int32_t m_linkFromNumber = -1;
    platform::PointF m_linkPress;
    platform::PointF m_linkEnd;
    bool m_linkEndValid = false;
    CLinkHandle m_bentLink;
    std::vector<platform::PointF> m_bentLinkPoints;
    int32_t m_bendIndex = -1;
    CAutoLinks m_autoLinks{*this};
    // The move: the items, the press (client), the snapped press minus the selection's
    // top-left (content pixels), the offset the items have moved so far (content pixels).
    std::vector<CInstHandle> m_moveItems;
    std::unique_ptr<CDragImage> m_dragImage;
    // A drag from another program: its drop target, its files, and the component under the
    // mouse that is asked about them and whether it takes them.
    std::unique_ptr<CSchematicDropTarget> m_dropTarget;
    std::vector<std::string> m_draggedFiles;
    CInstHandle m_fileTarget;
    bool m_fileTargetAccepts = false;
    platform::PointF m_movePress;
    platform::PointF m_grabOffset;
    platform::PointF m_moveOffset;
    // The band: the selection at its press and the band in view pixels; the resized item's
    // rectangle at zoom 1 when the resize began.
    std::vector<CInstHandle> m_bandSavedSelection;
    platform::RectF m_bandRect;
    platform::RectF m_resizeStart;
    // The front-panel editor and its gestures: the move's grab offset, start and current
    // top-left (view pixels); the resized item, its corner, its rectangle at the start in
    // squares and in client pixels; the panel resize's edge, press (client) and panel at the
    // start (view pixels); the panel band's press (client), rectangle (view pixels, signed
    // size) and the selection at the press.
    CGuiEditor m_guiEditor;
    platform::PointF m_panelGrab;
    platform::PointF m_panelMoveStart;
    platform::PointF m_panelMoveCurrent;
    CGuiItemHandle m_panelResizeItem;
    int m_panelResizeCorner = 0;
    platform::RectF m_panelResizeStart;
    platform::RectF m_panelResizeClient;
    int m_panelEdge = 0;
    platform::PointF m_panelResizePress;
    platform::RectF m_frontPanelStart;
    platform::PointF m_panelBandStart;
    platform::RectF m_panelBandRect;
    std::vector<CGuiItemHandle> m_panelBandSaved;
    // The pan: origin and mode when it started.
    platform::PointF m_panOrigin;
    int32_t m_savedMode = 0;
    uint32_t m_cursor = 0;
    // Connector and link hover: the hovered connector, whether it shows its ring, its hover
    // time in seconds; the hovered link, its hover time, the nearest point of its curve to the
    // pointer (content pixels) and the curve's unit normal there; the loop clock at the last
    // hover tick.
    CConnectorBase* m_hoveredConnector = nullptr;
    CInstHandle m_hoveredOwner;
    bool m_connectorPulse = false;
    float m_connectorHoverTime = 0;
    CLinkHandle m_hoveredLink;
    float m_linkHoverTime = 0;
    platform::PointF m_linkNearest;
    platform::PointF m_linkNormal{0, 1};
    // The stream probe the read-out paint read last, shown while the audio mutex is busy.
    ReadoutProbeCopy m_readoutProbe;
    // The last hint decision.
    uint32_t m_cursorId = 0;
    std::string m_tooltipText;
    platform::RectF m_tooltipAnchor;
    std::string m_statusTitle;
    std::string m_statusText;
    // The tooltip of whatever lies under the pointer; its window is made when first shown.
    std::unique_ptr<CToolTip> m_toolTip;
    // The read-out preview of a dragged link end: its picture (kept for the drag while hidden),
    // whether it is shown (Ctrl held over empty space) and the Shift state it was made for.
    std::unique_ptr<platform::Bitmap> m_readoutPreview;
    bool m_readoutPreviewShown = false;
    bool m_readoutPreviewShift = false;

private:
    // Shows a context menu at a client point with the right button tracking; the choice goes
    // to the main window, or to this window for the link menu. A toolbox item chosen from the
    // background menu is placed here.
    void TrackContextMenu(const platform::PopupMenu& menu, platform::WindowPoint point,
                          bool toThisWindow);
    // A component painted into a bitmap of a client rectangle and copied onto the screen.
    void PaintItemRect(const CInstHandle& item, const platform::RectF& rect, bool overlays);
    void PanStep(platform::WindowPoint current);
    void EndPan();
    bool SendToItemWithTarget(const CInstHandle& item, int32_t kind, platform::PointF viewPoint);
    void OnEditorTimerTick(uint32_t id);
    bool HandleDigitKey(uint32_t virtualKey);
    bool HandleFunctionKey(uint32_t virtualKey, bool shift);
    void StartFaultTimer();
    // The input's newest link that a drag from the press point re-routes; null for a new link.
    CLink* GetReroutedLink() const;
    // The input under the client point takes the dragged link (dropping a re-routed link back
    // onto its own input counts as taking it).
    bool InputTakesDraggedLink(platform::PointF point) const;
    // The read-out that a Ctrl release of the dragged link would make, drawn into a bitmap;
    // null when none would be made.
    std::unique_ptr<platform::Bitmap> MakeReadoutPreview();
    // Where the read-out preview shows for a drag end (client pixels); empty without one.
    platform::RectF GetReadoutPreviewRect(platform::PointF end) const;
    // The band's selection over the saved selection, with Shift adding to it.
    void ApplyBandSelection(bool shift);
    // The panel band's selection over the saved one.
    void ApplyPanelBandSelection();
    // Repaints over the root module what the editor's redraw bounds cover before and now.
    void RedrawPanelArea(const platform::RectF& before);
    void ShowSyncMarksOfSelection(bool show);
    // Shows the picture of the moved modules at the client point, made at its first use.
    void ShowDragImage(platform::PointF point);
    // Mode 0 of UpdateHintAndCursor: the cursor, and the tooltip and status texts it sets.
    uint32_t UpdateIdleHint(platform::PointF view, bool shift, bool ctrl, std::string& tip,
                            platform::RectF& anchor, std::string& title, std::string& text);
    // The name affordance's cursor over the label or an editable connector name of the item,
    // with its status text; 0 when no affordance is shown.
    uint32_t GetNameAffordanceCursor(const CInstHandle& item, platform::PointF view, bool ctrl,
                                     std::string& text) const;
    void UpdateFileTarget(const platform::DragData& data, platform::PointF content);
    bool InsertDroppedText(const std::string& text, platform::PointF point);
    bool InsertDroppedModuleFile(const std::string& path, platform::PointF point);
    // A picture file when path is given, else the bitmap.
    bool InsertDroppedPicture(const std::string* path, const platform::Bitmap* bitmap,
                              platform::PointF point);
    // The top-level window that holds this one (itself when it has no parent of ours).
    platform::WindowHandle GetFrameWindow() const;
};

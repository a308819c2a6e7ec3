#pragma once
// The schematic window: the window of the window layer that shows a plug-in instance's front
// panel. The plug-in makes it, creates it (a hidden child of the desktop) and gives it its
// engine; the editor moves it into the host's window and back. The engine asks it to redraw,
// reads its interaction state and lets its window timer 101 drive the engine's GUI work, also
// while the editor is closed.

#include "editor/schematic/SchematicCanvas.h"
#include "editor/schematic/SchematicControlParent.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInst;
class CInstCustom;
class CSchematicAction;
class ISchematicToolbox;
class CStateData;
class CSynth;
struct CMultiLineEditNotify;

class CSchematicWnd : public platform::Window, public ISchematicControlParent
{
public:
    // The window's own id of its GUI timer, and the timer's period.
    static constexpr uint32_t kGuiTimerId = 101;
    static constexpr uint32_t kGuiTimerPeriodMilliseconds = 10;
    // Every this many ticks (100 ms) the engine looks for a fault inside generated code.
    static constexpr uint32_t kFaultPollTicks = 10;

    // The first window installs the editor's input filters.
    CSchematicWnd();
    // Stops the GUI timer (a tick under way ends first) and destroys the window.
    ~CSchematicWnd() override;
    CSchematicWnd(const CSchematicWnd&) = delete;
    CSchematicWnd& operator=(const CSchematicWnd&) = delete;

    // Creates the window with a title, a style, a position and size, and a parent window (0 for
    // the desktop), and starts the GUI timer. The key mark is set at creation.
    virtual bool Create(const std::string& title, uint32_t style, int32_t x, int32_t y,
                        int32_t width, int32_t height, platform::WindowHandle parent);
    void SetEngine(CSynth* engine)
    {
        m_engine = engine;
        m_canvas.SetEngine(engine);
    }
    CSchematicCanvas& GetCanvas() { return m_canvas; }
    // Where native controls over module panel previews are placed.
    ISchematicControlParent* GetControlParent() { return this; }
    CSynth* GetEngine() const { return m_engine; }

    // Window timer 101: started when not running (restart: stop, then start); needs the window.
    void StartGuiTimer();
    void StopGuiTimer();
    bool IsGuiTimerRunning() const { return HasTimer(kGuiTimerId); }
    // One tick: the engine's due GUI events (followed by its redraw flush), its GUI jobs, every
    // tenth tick its crash report, then the repaint.
    void OnGuiTimer();

    // Window operations. Painting the schematic itself belongs to the editor view; until then
    // a redraw marks the window for painting.
    // Any thread: the window's parent is the desktop or the host's window, never one of ours,
    // so its own flag decides.
    virtual bool IsWindowVisible() const { return IsShown(); }
    virtual void RebuildBackBuffer() {}
    // The whole window.
    virtual void RedrawAll(bool itemFlag);
    // A component whole.
    virtual void RedrawItem(CInst* component);
    // A region of a component, in window pixels.
    virtual void RedrawItemClipped(CInst* component, const platform::WindowRect& region);
    // The selected items.
    virtual void RedrawSelection() { Invalidate(false); }
    // An edit was made: the window ends the edit state it was in.
    virtual void OnSchematicEdited() {}
    // Paints a component at once.
    virtual void PaintItemNow(CInst* component, bool flag)
    {
        (void)component;
        (void)flag;
    }
    // The navigator and bookmark panels; flag tells whether "Navigator Updates" is 1.
    virtual void RefreshPanels(bool flag) { (void)flag; }
    virtual void TakeFocus() { SetFocus(); }
    // Handles every notification message waiting for the thread.
    virtual void HandlePendingNotifications() {}
    // Captures the mouse for the window.
    virtual void SetCapture() { platform::Window::SetCapture(); }
    virtual void Repaint() { Update(); }
    // The bounding rectangle of the selected items in view pixels. The window itself keeps no
    // selection and answers an empty rectangle; the canvas that keeps one answers for it.
    virtual platform::RectF GetSelectionRect() { return {}; }
    // Repaints a rectangle of the view (pixels) at once.
    virtual void RedrawArea(const platform::RectF& rect, uint32_t flags);

    // A code editor's edit ended (control id 99001): when the two states differ in text,
    // markers or first line, the change is recorded; otherwise both are dropped.
    void OnMultiLineEditNotify(CMultiLineEditNotify& record);
    // Records a change of a component's state as an edit: a data-change action, run under the
    // audio mutex (a code component's change rebuilds the audio code).
    virtual void RecordDataChange(CInst* component, std::unique_ptr<CStateData> oldState,
                                  std::unique_ptr<CStateData> newState);

    // Runs an edit with its counterparts in every synced copy of the edited module as one
    // step: pushed onto the engine's undo list, which runs it; run and dropped at once without
    // an undo list; dropped unrun when the list is locked.
    void RunAction(std::unique_ptr<CSchematicAction> action);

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

    // Members the engine and the plug-in read and write.
    platform::WindowHandle m_parentHandle = 0;
    bool m_fullRepaint = false;
    // Set at creation; cleared at the window's first own key-down or key-up.
    bool m_keyMark = false;
    // 0 none, 1 to 12 an interaction under way.
    int32_t m_mouseMode = 0;
    bool m_hold = false;
    CInstCustom* m_currentModule = nullptr;
    CSynth* m_engine = nullptr;
    // What the window shows: engine, selection, view state.
    CSchematicCanvas m_canvas{this};
    ISchematicToolbox* m_toolbox = nullptr;

protected:
    bool OnCreate() override;
    void OnTimer(uint32_t id) override;
    uint32_t m_ticksSinceFaultPoll = 0;
    // The window's own keys clear the key mark and go to the engine's keyboard listeners.
    void OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags) override;
    void OnKeyUp(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags) override;
};

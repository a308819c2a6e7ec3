#pragma once
// The script component: a component whose inputs and outputs the user adds and types freely
// and whose Ruby code runs on the interpreter thread. Its code is evaluated inside one object
// of the script class RubyEdit; @ins and @outs mirror its connectors; a trigger at an input
// runs the script's event method (or the whole code again) while the triggering thread
// waits, and the outputs that the script sent to are triggered afterwards, in order.
//
// Lifetime: a module never deletes a script component. It calls DetachForCollection, after
// which the component's RubyEdit object owns it; when the interpreter's collector frees that
// object the host deletes the component after the event in which that happened.

#include "editor/code/MultiLineEditorOwner.h"
#include "editor/code/MultiLineStateData.h"
#include "editor/schematic/widgets/EditorOwner.h"
#include "graph/EngineListeners.h"
#include "graph/Inst.h"
#include "graph/ThreadRecords.h"
#include "primitives/gui/draw/MouseTarget.h"
#include "script/RubyInterpreter.h"
#include "script/ScriptArg.h"
#include "script/ScriptComponent.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CEditAutoClose;
class CMultiLineEditor;
class CPaintTool;
class CRubyParser;
class CScriptDrawSurface;
class CSpanList;
struct CScriptViewPlacement;

namespace platform
{
class Bitmap;
class PopupMenu;
class Region;
} // namespace platform

// The callbacks that a script may define, in the order of the component's flags.
enum class ScriptCallback
{
    Init,
    Ready,
    Event,
    Draw,
    ViewSize,
    IsInMousePoint,
    MouseCursor,
    MouseTooltip,
    MouseMove,
    MouseMoveCaptured,
    MouseLDown,
    MouseLUp,
    MouseLDouble,
    MouseRDown,
    MouseRUp,
    MouseRDouble,
    MouseLUpCaptured,
    MouseWheel,
    MouseWheelCaptured,
    MouseEnter,
    MouseLeave,
    KeyDown,
    KeyUp,
    MouseDrop,
    MouseDragLeave,
    MouseDragOver,
    EditChanged,
    EditFinished,
    MessageBoxFinished,
    DropListFinished,
    DropListCanceled,
    Count
};

// The default code of new script components: the default code file as it was when first read.
std::string GetDefaultScriptCode();
// Writes the default code file; false when it cannot be written.
bool SaveDefaultScriptCode(const std::string& text);
// The folder of the snippet files (and of the default code file) in the user data folder.
std::string GetScriptSnippetFolder();

// The script method name of a callback.
const char* GetScriptCallbackName(ScriptCallback which);

class CInstRubyEdit : public CInst, public IScriptComponent, public IKeyboardListener
{
public:
    static constexpr int16_t kTypeId = 1110;
    // The longest error or result text kept; longer ones are cut and end in "\r\n...".
    static constexpr size_t kMaxTextLength = 20000;

    CInstRubyEdit(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstRubyEdit() override;

    // Called by the module in place of deletion: the connectors go, the parent and engine
    // links are cleared and the component is no longer a collector root. Answers true when
    // the script object now owns the component; false when it was never made, and the caller
    // deletes the component itself.
    bool DetachForCollection();
    bool IsDetachedForCollection() const { return m_detached; }
    // The interpreter thread has taken the detached component over: the calls posted before
    // the detach have run, and a collection of its object may delete it.
    bool IsDetachSettled() const { return m_detachSettled.load(); }
    // Interpreter thread: the calling thread joins the component's thread group (made with the
    // script object), so that the threads the script starts now are the component's.
    void EnterThreadGroup();
    // The plug-in file of the engine the component was made in, and its extraction folder;
    // empty without an engine. Taken when the component is made (an exported plug-in's engine
    // has its file before its components), so that the interpreter's threads read them while
    // the component leaves its engine and the engine goes.
    const std::string& GetEnginePluginPath() const { return m_enginePluginPath; }
    const std::string& GetEngineExtractionFolder() const { return m_engineExtractionFolder; }

    // CInst ---------------------------------------------------------------------------------
    std::string GetName() override;
    std::string GetHelpText() override;
    platform::RectF GetRect(float zoom) override;
    platform::RectF GetLabelRect(platform::PointF point) override;
    bool HasError() override;
    void GetInputTypes(std::vector<int>& types, int index) override;
    void GetOutputTypes(std::vector<int>& types, int index) override;
    void OnInsertInput(int index) override;
    void OnRemoveInput(int index) override;
    void OnMoveInput(int from, int to) override;
    void OnInsertOutput(int index) override;
    void OnRemoveOutput(int index) override;
    void OnMoveOutput(int from, int to) override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    void UpdateOutputs() override;
    void SetInputType(int index, int type) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;
    void T_Event(CTimedEventBase* event, int index) override;
    // Body: the requested size includes the frame (4 units wide, 2 high); the inner size is
    // whole units, at least 1 wide and tall enough for the connectors.
    bool Resize(platform::PointF size) override;
    bool HasBodyControl() override { return true; }
    // The part under a point relative to the component: 3 the on/off button, 1 the code pane,
    // 9 the splitter, 7 a connector gripper; null elsewhere.
    CMouseTarget* GetMouseTarget(platform::PointF point) override;
    // The status pane's height under the code pane; 0 when the connectors need the room.
    float GetStatusPaneHeight() const;
    // The code, size, switch, connectors, the script's saved state and the line marks.
    void Save(platform::Archive& archive) override;
    void Load(platform::Archive& archive, int version) override;

    // Views: drawing, mouse and size messages reach the script through the View input they
    // arrive at and go on through every View output; requests about the view go up through
    // every View input, questions to the first.
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                           int index) override;
    void L2R_ViewAreaChanged(int32_t passId, int index) override;
    void L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int index) override;
    void L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs,
                             int index) override;
    void R2L_SetView(int32_t passId, CLink* link, int index) override;
    void R2L_ClearView(int32_t passId, int index) override;
    void R2L_InvalidateView(int32_t passId, int index) override;
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index) override;
    CInst* R2L_GetView(int32_t passId, int index) override;
    platform::RectF* R2L_GetViewArea(int32_t passId, int index) override;
    CSchematicControlArea* R2L_GetWndArea(int32_t passId, const platform::RectF& rect, float scale,
                                          int index) override;

    // IKeyboardListener: true when the script claimed the key.
    bool OnKeyDown(int character, uint32_t virtualKey, uint32_t repeatCount,
                   uint32_t keyFlags) override;
    bool OnKeyUp(int character, uint32_t virtualKey, uint32_t repeatCount,
                 uint32_t keyFlags) override;

    // Typed reads of the outputs' script values.
    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    CPaintTool* R2L_GetPaintTool(int32_t passId, int index) override;
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;
    platform::Font* R2L_GetFont(int32_t passId, float zoom, int index) override;
    platform::StringFormat* R2L_GetStringFormat(int32_t passId, int index) override;

    // IScriptComponent ----------------------------------------------------------------------
    // Switching off clears the texts (and shows the time-out notice when asked); switching on
    // recompiles the code and runs init and ready.
    void SetErrorState(bool set, bool notify) override;
    void StopScriptThreadsBeforeClose() override;
    void RunThreadEvent(CRubyThreadEvent& event) override;
    void ReleasePendingValue(int32_t key) override;
    void RefreshEditor() override;
    void ShowMessageBox(ScriptValue replyValue, const std::string& text, const std::string& caption,
                        uint32_t style) override;
    void ShowDropList(int32_t viewInputIndex, int32_t id, float x, float y,
                      const std::string& items, int32_t selectedIndex, const std::string& styleText,
                      const std::vector<int32_t>& greyed) override;
    void ShowEdit(int32_t viewInputIndex, int32_t id, const float rect[4], const std::string& text,
                  const ScriptEditFont* font, uint32_t textColour, uint32_t backgroundColour,
                  bool multiLine, bool password) override;

    bool IsInErrorState() const { return m_errorState.load(std::memory_order_relaxed); }

    // Opens the in-place edit over the view on the input; false when it cannot be shown (no
    // input, view window or engine, or an edit already open).
    bool OpenEdit(int32_t viewInputIndex, int32_t id, const float rect[4], const std::string& text,
                  const ScriptEditFont* font, uint32_t textColour, uint32_t backgroundColour,
                  bool multiLine, bool password);
    // The in-place edit; null until one was opened.
    CEditAutoClose* GetEdit() const { return m_edit.get(); }

    // Status pane ------------------------------------------------------------------------------
    // GUI thread: renders the status pane's contents into the cached image when a text, the
    // zoom, the switch or the width changed; with nothing to show there is no image and the
    // pane shows its status line.
    void DrawStatusPane(platform::Graphics& graphics, float zoom);
    const platform::Bitmap* GetStatusImage() const { return m_statusImage.get(); }
    bool ShowsStatusText() const { return m_showStatusText; }
    float GetConsoleScroll() const { return m_consoleScroll; }

    // Snippets --------------------------------------------------------------------------------
    // The code editor's commands: the snippet files are numbered from the base.
    static constexpr uint32_t kCommandSetDefault = 61000;
    static constexpr uint32_t kCommandSaveSnippet = 61001;
    static constexpr uint32_t kCommandOpenSnippets = 61002;
    static constexpr uint32_t kSnippetCommandBase = 61200;
    // Reads the snippet folder below the user data folder (made, and given the application's
    // snippets, once per process): each subfolder a submenu, each "*.txt" file a snippet.
    void LoadSnippets();
    // Appends the snippets, a separator and the three fixed commands to the menu.
    void BuildSnippetMenu(platform::PopupMenu& menu);
    // The snippet texts in file order, as last loaded.
    const std::vector<std::string>& GetSnippetTexts() const;

    // Code colouring ---------------------------------------------------------------------------
    // The code editor's checker, made on first use.
    CRubyParser& GetParser();
    // Interpreter thread: the script's parse method fills the lines through a LineFormat.
    void ParseCode(const std::string& text, std::vector<CSpanList>& lines);

    // Views -----------------------------------------------------------------------------------
    // Interpreter thread: draw with a View over the surface of an L2R_Draw.
    void RunDraw(int32_t index, const std::string& inputName,
                 const std::shared_ptr<CScriptDrawSurface>& surface,
                 const CScriptViewPlacement& placement);
    // Interpreter threads: the view area of the input for getViewPos and getViewSize. The view
    // placement is the GUI thread's: it is read where that thread's state may be read (a call
    // whose caller holds the GUI lock, or the lock taken without a wait); elsewhere the answer is
    // the area the GUI thread found last (at a paint, a mouse event, a size change or a read).
    bool ReadScriptViewArea(int index, platform::RectF& area);
    // Reports entering and leaving the input's view area to the script, except while captured.
    void TrackMouseInside(platform::PointF point, int index, bool captured);
    // The result of a script drop list: the item number, or negative when it was cancelled.
    void OnDropListResult(int32_t number);

    // Saving ----------------------------------------------------------------------------------
    // Interpreter thread: doLoad with the bytes, or doSave whose String answer goes to bytes;
    // true when doSave answered.
    bool RunSaveLoad(std::string& bytes, bool load);
    // The line marks of the code: 0-based line and mark value, in line order. A mark with a
    // non-zero low byte marks an error line.
    std::map<int32_t, int32_t> GetMarks() const;
    void SetMarks(const std::map<int32_t, int32_t>& marks);
    float GetBodyWidth() const { return m_bodyWidth; }
    float GetBodyHeight() const { return m_bodyHeight; }
    // Sets the inner size and puts the outputs at the right edge; true when it changed.
    bool SetBodySize(float width, float height);

    // Calls into the script ---------------------------------------------------------------
    // Runs the event for this component (skipped, and freed, in the error state unless the
    // event allows it); true when it ran to its end in time. Owns the event.
    bool RunThreadEvent(CRubyThreadEvent* event);
    // Runs the script method with the arguments fitted to its parameters; type none when the
    // method is not defined, failed or did not run.
    CScriptArg RunMethod(const std::string& name, const std::vector<CScriptArg>& arguments);
    // Interpreter thread: the adapting call and the call with an Array's elements.
    ScriptValue CallMethod(const std::string& name, const std::vector<CScriptArg>& arguments);
    ScriptValue CallMethodWithArray(const std::string& name, ScriptValue array) override;
    // Interpreter thread, right after a protected call failed: the pending error becomes the
    // one-line report.
    void ReportScriptError(const std::string& methodName);

    // Code ----------------------------------------------------------------------------------
    // Sets the code text; the next application compiles it again.
    void SetCode(const std::string& code);
    std::string GetCode() const;
    // Posts the "InitCode" event: applies the code, running init when asked.
    bool RunInitCode(bool runInit);
    // Applies the code again with init, then runs ready (any thread).
    void Restart();
    // Interpreter thread.
    void ApplyCode(bool runInit, bool system);
    void ScanCallbacks();
    void MakeScriptArrays();
    void UpdateScriptVariables();
    // Stores the value as the output's script value; a valid output index raises the run
    // count, so that the typed reads build their answers afresh.
    void StoreOutput(int32_t index, ScriptValue value);
    // Cancels the component's queued events and the outputs the host holds for the engine.
    void DiscardQueuedWork();
    bool HasCallback(ScriptCallback which) const;

    // Outputs that a trigger's event sent at once, held back until the trigger ends: output
    // index and pending-value key.
    using DeferredOutputs = std::vector<std::pair<int32_t, int32_t>>;
    // An input value for the script: runs event, or without one the whole code again; true
    // when it ran to its end. Outputs sent at once go to the deferred list when there is one.
    bool PostInputEvent(int32_t index, const CScriptArg& value, double time,
                        std::shared_ptr<DeferredOutputs> deferred = nullptr);

    // Pending values: script values that queued timed events still deliver, kept alive under
    // their pass id. Interpreter thread.
    void KeepPendingValue(int32_t key, ScriptValue value);
    ScriptValue LookupPendingValue(int32_t key);

    // While a trigger at an input runs the script, immediate outputs wait for its end.
    // Interpreter thread.
    bool IsInTriggerDelivery() const { return m_deferredOutputs != nullptr; }
    void DeferOutput(int32_t index, int32_t passId);

    // Texts ---------------------------------------------------------------------------------
    std::string GetErrorText() const;
    int32_t GetErrorLine() const;
    std::string GetOutputText() const;
    void SetErrorText(const std::string& text, int32_t line);
    void SetOutputText(const std::string& text);
    void ClearTexts();
    // A Quick Watch entry: an empty name stands for "Quick Watch"; the entry of the name is
    // added or its value replaced.
    void SetWatch(const std::string& name, const std::string& value);
    std::map<std::string, std::string> GetWatches() const;
    void ClearWatches();
    // The console: what scripts print. Line feeds are stored as carriage return and line feed
    // and the text keeps its last lines up to the limit.
    void AppendConsoleText(const std::string& text);
    void ClearConsole();
    std::string GetConsoleText() const;
    // A limit below 1 becomes 0 (no text kept); a smaller limit cuts the text at once.
    void SetConsoleLineLimit(int32_t lines);
    int32_t GetConsoleLineLimit() const;
    // Asks the component's body to repaint its status pane on the next GUI pass; the requests
    // until then merge into one.
    void RefreshMessageArea();

    // Time-out in milliseconds: below 0 the preference applies, 0 none.
    int32_t GetTimeout() const { return m_timeoutMs.load(std::memory_order_relaxed); }
    void SetTimeout(int32_t milliseconds)
    {
        m_timeoutMs.store(milliseconds, std::memory_order_relaxed);
    }
    // The time-out in force: the component's, or the preference when that is negative.
    int32_t GetTimeoutInForce() const;
    void RaiseRunCount() { m_scriptRunCount.fetch_add(1, std::memory_order_relaxed); }

    // The script object; nil until the code was first applied. Interpreter thread.
    ScriptValue GetScriptObject() const { return m_rbSelf; }
    // Interpreter thread, for the collector: marks the component's script values.
    void MarkScriptValues() const;
    // The host deletes a collected component through this, so that it does not touch its
    // script object again.
    void DeleteAfterCollection();

    // Code editor ----------------------------------------------------------------------------
    // The code editor's "Functions" commands: one per callback template, from the base.
    static constexpr uint32_t kFunctionCommandBase = 61100;
    // The code with its line marks and the first line the body shows.
    CMultiLineStateData GetCodeState() const;
    // Remembers the first line the body shows (it does not change the code).
    void SetFirstCodeLine(int32_t line);
    // GUI thread: the windowless editor that draws the code into the body. It holds the
    // current code, coloured by the script once after each change of the code.
    CMultiLineEditor& GetCodeView();
    // GUI thread: scrolls the code view by three lines a wheel notch (up for positive
    // notches) and repaints the body; true when the first visible line changed.
    bool ScrollCodeView(float notches);
    // The editor the user edits the code in; its window is a child of the schematic window
    // while an edit is open, hidden when the edit ended.
    CMultiLineEditor& GetCodeEditor();
    bool IsCodeEditorOpen() const;
    // Opens the code editor over the code pane with the code; a point (grid units of the
    // parent module) inside the pane puts the caret where it lies. False when the editor is
    // open already or the engine has no schematic window.
    bool OpenCodeEditor(const platform::PointF* point);
    // The editor owner's answers: the font height in pixels (two grid units at the parent
    // module's zoom), the colour of an editor colour index, the colour of a LineFormat
    // category (its background with alternative set), the context menu's entries on top of
    // the editor's own, and its commands.
    float GetCodeFontSize() const;
    uint32_t GetTokenColor(int category) const;
    uint32_t GetMarkColor(int index, bool alternative) const;
    void BuildContextMenu(platform::PopupMenu& menu);
    void OnEditorCommand(uint32_t id);
    // Every change in the editor becomes the code and restarts the script; the end of an edit
    // becomes one undoable change through the schematic window.
    void OnEditChanged();
    void OnEditFinished(const CMultiLineStateData& oldState, const CMultiLineStateData& newState);
    // Takes a CMultiLineStateData (the undo of a code edit): the code, its marks and first
    // line, and restarts the script. Other states are ignored.
    void SetData(CStateData* stateData) override;
    // Asks for a file over the code editor and writes the text to it; false when cancelled or
    // the file cannot be written.
    bool SaveSnippet(const std::string& text);

    // Body and default code ---------------------------------------------------------------
    // A new component's code: the default code, applied with init when it defines methods.
    // UpdateOutputs puts it in once, in run mode 0, unless the code came from a load.
    void PutDefaultCode();

private:
    // Takes a code state as the code, restarts the script and reparses the code editor.
    void ApplyCodeState(const CMultiLineStateData& state);
    // GUI thread: closes the open edit and drops the cached status image.
    void CloseWindowParts();
    struct OutputCell;
    template <typename T>
    T* ReadCached(int32_t passId, int index, int type, void (*fill)(ScriptValue, T&));
    // The native object of the script object of exactly the class at the index, for an output
    // of the type; null otherwise.
    // The answer's script object stays alive for the reading thread as an array answer does.
    template <typename T> T* ReadNative(int32_t passId, int index, int type, const char* className);
    // The cached answers of one reading thread: the current ones by output index, and those
    // they replaced during the thread's current pass, which the pass may still use (a component
    // reading two inputs linked to one output).
    struct ThreadAnswers
    {
        int32_t passId = 0;
        std::vector<std::shared_ptr<OutputCell>> current;
        std::vector<std::shared_ptr<OutputCell>> replaced;
    };
    // The answers of the calling thread, under the cache lock. Each thread's answers are its
    // own, so that no read of another thread frees one that a block or a trigger still uses.
    ThreadAnswers& AnswersOfThisThread();
    // Marks the script objects that answers keep (the collector's mark of the component).
    void MarkAnswerObjects() const;
    // Makes the cell the thread's answer at the index for the pass; the one it replaces stays
    // for the rest of the pass. Under the cache lock.
    void KeepAnswer(ThreadAnswers& answers, int32_t passId, int index,
                    std::shared_ptr<OutputCell> cell);
    OutputCell* FindValidCell(ThreadAnswers& answers, int index, int type);
    void MirrorConnectorEdit(bool inputs, const std::string& eventName,
                             const std::string& statement);
    bool IsSystemScript();
    // Interpreter thread: what methodArgCount answers (0 when it fails or answers no Integer),
    // and the protected call under the time-out with its error report.
    long QueryParameterCount(const std::string& name);
    // The answer is nil in the error state unless the call is one that runs in it.
    ScriptValue CallAndReport(const std::string& name, const CScriptCall& call,
                              bool inErrorState = false);
    void ReportErrorToModule();
    void QueueEditorRefresh();
    // Repaints the status pane when the module shown holds the component (GUI thread).
    void RepaintStatusPane();
    // True when @outs holds an element for the index (interpreter thread).
    bool ReadOutput(int index, ScriptValue& value);
    // A claiming answer: true or the Integer 1.
    bool RunClaimingMethod(ScriptCallback which, const std::vector<CScriptArg>& arguments);
    // The same with the file paths as an Array behind the arguments.
    bool RunFilesMethod(ScriptCallback which, std::vector<CScriptArg> arguments,
                        const std::vector<std::string>& files);
    CScriptArg ConnectorArgument(int index);
    CConnectorIn* FirstViewInput() const;
    // The input's view area, when the index names an input and its view has one. Where the GUI
    // thread's state may be read; the answer is published for the reads of other threads.
    bool ReadViewArea(int32_t passId, int index, platform::RectF& area);
    // The inputs changed: the published areas no longer name them.
    void ForgetPublishedViewAreas();
    // Keeps the status pane's scroll within its contents.
    void LimitConsoleScroll();
    // Runs the read on the interpreter thread without touching the error state; it waits for
    // the calls before it, on the audio thread too, as a call from there does. False when it
    // did not run.
    bool RunRead(const char* name, std::function<void(ScriptValue)> read, int index);
    template <typename T>
    T ReadPlain(const char* name, int index, void (*convert)(ScriptValue, T&));

    // Any thread, before the component leaves its schematic: scripts reach it no more, and the
    // Ruby threads its script started have ended (or did not within the stop's limit).
    void StopScriptThreads();

    // Script values, collector roots while the component is attached.
    ScriptValue m_rbSelf = kScriptNil;
    // The group of the Ruby threads that the script started.
    ScriptValue m_rbThreads = kScriptNil;
    ScriptValue m_rbIn = kScriptNil;
    ScriptValue m_rbIns = kScriptNil;
    ScriptValue m_rbOuts = kScriptNil;
    ScriptValue m_rbPendingValues = kScriptNil;
    bool m_arraysMade = false;
    // The state bytes last loaded or answered by doSave; saved again while doSave cannot run.
    std::string m_savedState;

    mutable std::mutex m_codeLock;
    std::string m_code;
    int32_t m_codeVersion = 0;
    int32_t m_appliedVersion = -1;
    bool m_codeLoaded = false;

    float m_bodyWidth = 20.0f;
    float m_bodyHeight = 18.0f;

    std::atomic<bool> m_errorState{false};
    // Under m_textLock: the calls of every thread set and read it.
    std::string m_errorEventName;
    std::atomic<int32_t> m_timeoutMs{-1000};
    bool m_detached = false;
    std::atomic<bool> m_detachSettled{false};
    // A stop of the script's threads ran: no thread that calls in finds the component since.
    std::atomic<bool> m_threadsStopped{false};
    bool m_deletingAfterCollection = false;
    std::string m_enginePluginPath;
    std::string m_engineExtractionFolder;

    // The view areas last read where the GUI thread's state may be read, by input index (none
    // for an input without one), for script threads that may not read it themselves.
    std::mutex m_viewAreaLock;
    std::map<int, platform::RectF> m_publishedViewAreas;

    // Interpreter thread: the deferred list of the trigger whose event runs (null outside one);
    // the triggering thread reads it after its event.
    std::shared_ptr<DeferredOutputs> m_deferredOutputs;

    std::atomic<int32_t> m_scriptRunCount{-1};
    // Guards the caches; each answer lives until the thread that read it reads that output
    // again in a later pass.
    mutable std::mutex m_cacheLock;
    // The caches by reading thread, the most recent reader last; the least recent one's go
    // when more than kMostReadingThreads threads have read. Cells are shared, so that they are
    // freed where their type is known.
    static constexpr size_t kMostReadingThreads = 32;
    ThreadRecordList<ThreadAnswers> m_valueCaches;

    mutable std::mutex m_textLock;
    std::string m_errorText;
    std::string m_outputText;
    int32_t m_errorLine = -1;
    std::map<std::string, std::string> m_watches;
    std::string m_consoleText;
    // The line feeds in m_consoleText, so that a write costs what it adds and cuts.
    size_t m_consoleFeeds = 0;
    int32_t m_maxConsoleLines = 10;
    bool m_textsChanged = true;
    // A status pane repaint is queued and has not run (any thread sets it, the GUI pass
    // clears it).
    std::shared_ptr<std::atomic<bool>> m_messageAreaRefreshQueued =
        std::make_shared<std::atomic<bool>>(false);
    std::map<int32_t, int32_t> m_marks;

    float m_consoleHeight = 6.0f;
    float m_restoreConsoleHeight = 0.5f;

    CMouseTarget m_mouseTarget;
    bool m_mouseInside = false;
    bool m_dragHover = false;
    // The ids the script gave the open edit and the last drop list: each reports with its own.
    int32_t m_editId = 0;
    int32_t m_dropListId = 0;
    std::string m_dropListText;
    // The in-place edit's reports go to the script.
    class CEditOwner : public IEditorOwner
    {
    public:
        explicit CEditOwner(CInstRubyEdit& component) : m_component(component) {}
        void OnEditChanged(const std::string& text) override;
        void OnEditFinished(const std::string& startText, const std::string& finalText,
                            bool moveNext, bool second) override;

    private:
        CInstRubyEdit& m_component;
    };
    std::unique_ptr<CEditOwner> m_editOwner;
    std::unique_ptr<CEditAutoClose> m_edit;
    bool m_creatingEdit = false;
    std::unique_ptr<CRubyParser> m_parser;

    // Code editor: the owner through which both editors ask the component, the first line
    // the body shows (under m_codeLock), the editors, and the code version the view holds
    // and whether the script coloured it since.
    class CCodeEditorOwner : public IMultiLineEditorOwner
    {
    public:
        explicit CCodeEditorOwner(CInstRubyEdit& component) : m_component(component) {}
        CMultiLineEditorParser* GetParser() override;
        float GetFontHeight() override { return m_component.GetCodeFontSize(); }
        void OnEditChanged() override { m_component.OnEditChanged(); }
        void OnEditFinished(const CMultiLineStateData& oldState,
                            const CMultiLineStateData& newState) override
        {
            m_component.OnEditFinished(oldState, newState);
        }
        uint32_t GetColor(int index) override { return m_component.GetTokenColor(index); }
        uint32_t GetFormatColor(int style, bool background) override
        {
            return m_component.GetMarkColor(style, background);
        }
        bool LoadContextMenu(platform::PopupMenu* menu) override;
        void OnMenuCommand(int commandId) override;

    private:
        CInstRubyEdit& m_component;
    };
    // GUI thread: the editor shows the error line with its caret on it.
    void MoveEditorToErrorLine(CMultiLineEditor& editor);
    // GUI thread: closes the code editor and drops both editors.
    void CloseCodeEditors();
    CCodeEditorOwner m_codeEditorOwner{*this};
    int32_t m_codeFirstLine = 0;
    std::unique_ptr<CMultiLineEditor> m_codeView;
    std::unique_ptr<CMultiLineEditor> m_codeEditor;
    int32_t m_codeViewVersion = -1;
    bool m_codeViewParsed = false;

    std::vector<std::string> m_snippetNames;
    std::vector<int32_t> m_snippetLevels;
    std::vector<std::string> m_snippetTexts;
    std::vector<bool> m_snippetIsFolder;

    // The status pane's rendered contents, the zoom and switch they were rendered at, and the
    // scroll offset (grid units) of the pane over them.
    std::unique_ptr<platform::Bitmap> m_statusImage;
    float m_statusImageScale = 0.0f;
    bool m_statusImageOff = false;
    bool m_showStatusText = false;
    float m_consoleScroll = 0.0f;

    std::atomic<bool> m_has[static_cast<int>(ScriptCallback::Count)]{};

    // Body painting and mouse (InstRubyEditBody*.cpp) --------------------------------------
public:
    // Sets the descriptor's body to the panes' size and its look to the switch, then draws.
    void DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                const platform::RectF* clip, uint32_t flags) override;
    // The code pane's background, the status pane (its contents are rendered when the low four
    // bits of the flags are 1), the splitter, the status pane's scroll bar and the on/off button.
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;
    // The connectors, then the two connector grippers while the status pane exists.
    void DrawConnectorsAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                          int phase, const platform::RectF* clip, uint32_t flags) override;
    // With an engine: the on/off button switches; the splitter, the grippers and the status
    // pane's scroll thumb are dragged; the scroll bar pages; the wheel scrolls the status pane;
    // a double click on the splitter fits the pane to its contents or swaps its two heights.
    void OnMouse(CMouseEventInfo& event) override;
    float GetConsoleHeight() const { return m_consoleHeight; }
    float GetRestoreConsoleHeight() const { return m_restoreConsoleHeight; }
    bool IsDraggingBodyPart() const
    {
        return m_draggingSplitter || m_draggingInputGripper || m_draggingOutputGripper ||
               m_draggingScrollThumb;
    }

private:
    // The code view in the code pane, one pixel inside it, with its scroll arrows; only the
    // part inside the clip (when given) is painted.
    void DrawCodePane(platform::Graphics& graphics, platform::PointF position, float zoom,
                      const platform::RectF* clip);
    // The status pane's scroll bar in grid units relative to the component; shown only while
    // the contents are taller than the pane.
    struct StatusScrollBar
    {
        bool shown = false;
        float left = 0;
        float top = 0;
        float height = 0;
        float thumbTop = 0;
        float thumbHeight = 0;
        // How far the contents reach below the pane.
        float excess = 0;
    };
    StatusScrollBar GetStatusScrollBar() const;
    // Grid units of the cached status image; 0 without one.
    float GetStatusContentHeight() const;
    void PressBody(platform::PointF point, CMouseEventInfo& event);
    void DragBody(platform::PointF point, CMouseEventInfo& event);
    void ReleaseBody(CMouseEventInfo& event);
    void DragGripper(float y);
    void DoubleClickBody(platform::PointF point, CMouseEventInfo& event);
    void ScrollStatusPane(float units);
    bool IsNearSplitter(platform::PointF point, float zoom) const;
    void RepaintBody();

    bool m_draggingSplitter = false;
    bool m_draggingInputGripper = false;
    bool m_draggingOutputGripper = false;
    bool m_draggingScrollThumb = false;
    // Grid units: what a gripper drag has not turned into a connector yet, or the scroll offset
    // at a thumb drag's start; and the press's anchor.
    float m_dragRemainder = 0;
    float m_dragAnchor = 0;
};

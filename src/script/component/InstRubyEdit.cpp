#include "script/component/InstRubyEdit.h"

#include "editor/code/MultiLineEditor.h"
#include "editor/schematic/widgets/EditAutoClose.h"
#include "engine/GuiTimedEvent.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/draw/Bitmap.h"
#include "registry/ConnectorTypes.h"
#include "script/RubyInternal.h"
#include "script/ScriptConversion.h"
#include "script/ScriptThreads.h"
#include "script/classes/ScriptRubyEdit.h"
#include "script/component/RubyParser.h"

#include <algorithm>
#include <cassert>

namespace
{

// The types that the script component's connectors may take, in the editor's order.
constexpr int kAllowedTypes[] = {
    kCtFloat,     kCtInt,         kCtString,       kCtPoint,   kCtFloatArray,
    kCtIntArray,  kCtStringArray, kCtPointArray,   kCtTrigger, kCtBoolean,
    kCtValue,     kCtView,        kCtArea,         kCtMouse,   kCtColour,
    kCtPaintTool, kCtFont,        kCtStringFormat, kCtBitmap,  kCtMidi,
};

// A status pane this high (grid units) or lower shows nothing to repaint.
constexpr float kMinimumRepaintedPane = 0.5f;

} // namespace

CInstRubyEdit::CInstRubyEdit(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInst(typeCode, parent, position), IKeyboardListener(CInst::GetSynth())
{
    if (CSynth* engine = GetSynth())
    {
        m_enginePluginPath = engine->m_schematicPath;
        m_engineExtractionFolder = engine->m_extractionFolder;
    }
    CRubyInterpreter::Instance().StartThread();
    IKeyboardListener::Register();
    // Inside an engine the body is sized as a user's resize would size it, which also puts the
    // descriptor's outputs at its right edge; elsewhere the inner size stays 20 x 18.
    if (GetSynth())
        Resize({44.0f, 27.0f});
    AddLiveScriptComponent(this);
    RegisterForUpdateAfterLoad();
    AddToModuleAttachList();
    RunInitCode(true);
}

CInstRubyEdit::~CInstRubyEdit()
{
    // A collected component is deleted on the interpreter thread: its window parts closed on
    // the GUI thread when it was detached.
    if (!m_detached)
        CloseWindowParts();
    assert(!m_edit && !m_statusImage && !m_codeEditor && !m_codeView);
    // A detached component left its engine's listeners and its module's attach list then; the
    // engine may be gone since. One deleted directly (a load that failed) leaves them now.
    if (!m_detached)
    {
        IKeyboardListener::Unregister();
        RemoveFromModuleAttachList();
    }
    if (m_deletingAfterCollection)
    {
        RemoveLiveScriptComponent(this);
        return;
    }
    // Deleted directly: a script that still holds the object must find no component in it,
    // and no thread of the script runs on.
    CloseScriptAccess(this);
    RemoveLiveScriptComponent(this);
    CRubyInterpreter& interpreter = CRubyInterpreter::Instance();
    if (interpreter.IsServing())
        interpreter.RunEvent(new CRubyThreadEventCustom(
            "ForgetComponent",
            [self = m_rbSelf, threads = m_rbThreads]
            {
                ForgetRubyEditComponent(self);
                if (threads != kScriptNil && !::StopScriptThreads(threads, kThreadStopSeconds))
                    platform::Log("Script component: its script's threads did not end");
            }));
    // Events that the engine still holds for the component go with it, and so does its
    // place in the capture list.
    if (CSynth* engine = GetSynth())
    {
        engine->CancelTimedEvents(this, false, {});
        if (!engine->m_closing)
            engine->RemoveMouseCapture(this);
    }
}

void CInstRubyEdit::CloseWindowParts()
{
    // An edit still open closes without reporting to a script that is going.
    m_creatingEdit = true;
    m_edit.reset();
    m_statusImage.reset();
    CloseCodeEditors();
}

void CInstRubyEdit::StopScriptThreads()
{
    // Ruby threads run only while they hold the interpreter's lock, which the event holds while
    // it runs: once it has begun, a thread that calls in finds no component, and once it has
    // ended no thread is left inside a call that found one.
    CloseScriptAccess(this);
    CRubyInterpreter& interpreter = CRubyInterpreter::Instance();
    // A thread that begins from now on finds no component: only one that began may be inside a
    // call that found it.
    if (!MayScriptThreadsRun() || !interpreter.IsServing())
        return;
    auto* stop = new CRubyThreadEventCustom(
        "StopThreads",
        [this]
        {
            if (m_rbThreads != kScriptNil && !::StopScriptThreads(m_rbThreads, kThreadStopSeconds))
                platform::Log("Script component: its script's threads did not end");
        },
        this, true);
    // After a stop no thread that calls in finds the component: one that a call started since
    // is stopped too, without a wait (the component stays until every call posted before its
    // detach has run).
    if (m_threadsStopped.load())
    {
        interpreter.PostEvent(stop);
        return;
    }
    if (interpreter.RunEventWithin(stop, kThreadStopWait))
        m_threadsStopped.store(true);
    else
        platform::Log("Script component: the interpreter did not stop its script's threads in "
                      "time");
}

void CInstRubyEdit::StopScriptThreadsBeforeClose()
{
    StopScriptThreads();
}

void CInstRubyEdit::EnterThreadGroup()
{
    if (m_rbSelf == kScriptNil)
        return;
    if (m_rbThreads == kScriptNil)
        m_rbThreads = MakeScriptThreadGroup(m_rbSelf);
    JoinScriptThreadGroup(m_rbThreads);
}

bool CInstRubyEdit::DetachForCollection()
{
    // First of all: the script's threads use the connectors, the parent and the engine.
    StopScriptThreads();
    CloseWindowParts();
    IKeyboardListener::Unregister();
    if (CSynth* engine = GetSynth())
    {
        engine->CancelTimedEvents(this, false, {});
        engine->RemoveMouseCapture(this);
    }
    RemoveFromModuleAttachList();
    // The connectors delete their links, which leave the module's link list.
    DeleteConnectors();
    m_parent = nullptr;
    m_detached = true;
    DetachLiveScriptComponent(this);
    // Without an interpreter the object never was made. Otherwise whether it was is known on
    // the interpreter thread once every call posted before has run, those whose caller stopped
    // waiting among them, which may still use the component: there a component without an
    // object is deleted, and one with an object is left to it. Posted without a wait, so that
    // a busy interpreter does not drop it.
    CRubyInterpreter& interpreter = CRubyInterpreter::Instance();
    if (!interpreter.IsServing())
        return false;
    return interpreter.PostEvent(new CRubyThreadEventCustom(
        "DetachForCollection",
        [this]
        {
            // From here on a collection of the object may delete the component.
            m_detachSettled.store(true);
            if (m_rbSelf == kScriptNil)
                CRubyInterpreter::Instance().QueueComponentDeletion(this);
        },
        this, true));
}

void CInstRubyEdit::DeleteAfterCollection()
{
    m_deletingAfterCollection = true;
    delete this;
}

std::string CInstRubyEdit::GetName()
{
    return "Ruby";
}

std::string CInstRubyEdit::GetHelpText()
{
    return "Allows you to run Ruby code within a schematic. You can process input data and send "
           "out results.";
}

platform::RectF CInstRubyEdit::GetRect(float zoom)
{
    return platform::RectF((m_x - 1.0f) * zoom, (m_y - 1.0f) * zoom, (m_bodyWidth + 4.0f) * zoom,
                           (m_bodyHeight + 2.0f) * zoom);
}

platform::RectF CInstRubyEdit::GetLabelRect(platform::PointF point)
{
    return platform::RectF(point.X, point.Y - 1.5f, m_bodyWidth + 4.0f, 2.0f);
}

void CInstRubyEdit::GetInputTypes(std::vector<int>& types, int)
{
    types.assign(std::begin(kAllowedTypes), std::end(kAllowedTypes));
}

void CInstRubyEdit::GetOutputTypes(std::vector<int>& types, int)
{
    types.assign(std::begin(kAllowedTypes), std::end(kAllowedTypes));
}

bool CInstRubyEdit::HasError()
{
    std::lock_guard lock(m_textLock);
    return !m_errorText.empty();
}

// Connector mirroring --------------------------------------------------------------------------

void CInstRubyEdit::MirrorConnectorEdit(bool inputs, const std::string& eventName,
                                        const std::string& statement)
{
    bool ran = RunThreadEvent(new CRubyThreadEventCustom(
        eventName,
        [this, inputs, statement]
        {
            if ((inputs ? m_rbIns : m_rbOuts) != kScriptNil)
                InstanceEvalScriptText(m_rbSelf, statement);
            rb_set_errinfo(Qnil);
        },
        this));
    if (ran)
        RunInitCode(false);
}

void CInstRubyEdit::OnInsertInput(int index)
{
    ForgetPublishedViewAreas();
    MirrorConnectorEdit(true, "InsertInput", platform::Format("@ins.insert(%d,nil)", index));
}

void CInstRubyEdit::OnRemoveInput(int index)
{
    ForgetPublishedViewAreas();
    MirrorConnectorEdit(true, "RemoveInput", platform::Format("@ins.delete_at(%d)", index));
}

void CInstRubyEdit::OnMoveInput(int from, int to)
{
    ForgetPublishedViewAreas();
    MirrorConnectorEdit(
        true, "MoveInput",
        platform::Format("@ins[%d],@ins[%d] = @ins[%d],@ins[%d]", from, to, to, from));
}

void CInstRubyEdit::OnInsertOutput(int index)
{
    MirrorConnectorEdit(false, "InsertOutput", platform::Format("@outs.insert(%d,nil)", index));
}

void CInstRubyEdit::OnRemoveOutput(int index)
{
    MirrorConnectorEdit(false, "RemoveOutput", platform::Format("@outs.delete_at(%d)", index));
}

void CInstRubyEdit::OnMoveOutput(int from, int to)
{
    MirrorConnectorEdit(
        false, "MoveOutput",
        platform::Format("@outs[%d],@outs[%d] = @outs[%d],@outs[%d]", from, to, to, from));
}

// Attaching ------------------------------------------------------------------------------------

void CInstRubyEdit::Detach()
{
    CInst::Detach();
    OnDetach();
    RemoveFromModuleAttachList();
}

void CInstRubyEdit::Attach()
{
    CInst::Attach();
    OnAttach();
    AddToModuleAttachList();
}

void CInstRubyEdit::OnDetach()
{
    CInst::OnDetach();
    IKeyboardListener::Unregister();
    if (CSynth* engine = GetSynth())
        engine->CancelTimedEvents(this, false, {});
    if (m_parent)
        m_parent->UpdateErrorFlag(true);
}

void CInstRubyEdit::OnAttach()
{
    IKeyboardListener::Register();
    if (m_parent && HasError())
        m_parent->SetErrorFlag();
    for (CConnectorIn* input : m_inputs)
        if (input->GetType() == kCtView)
            input->R2L_InvalidateView(NewPassId());
}

void CInstRubyEdit::UpdateOutputs()
{
    if (GetRunMode() == 0 && !m_codeLoaded)
        PutDefaultCode();
    if (HasCallback(ScriptCallback::Ready))
        RunMethod("ready", {});
}

// Calls into the script ------------------------------------------------------------------------

bool CInstRubyEdit::RunThreadEvent(CRubyThreadEvent* raw)
{
    std::unique_ptr<CRubyThreadEvent> event(raw);
    event->m_component = this;
    if (IsInErrorState() && !event->MayRunInErrorState())
        return false;
    std::string name = event->GetName();
    std::string before;
    bool failedLastTime = false;
    {
        std::lock_guard lock(m_textLock);
        before = m_errorText;
        failedLastTime = name == m_errorEventName;
    }
    if (failedLastTime)
        SetErrorText("", -1);
    bool ran = CRubyInterpreter::Instance().RunEvent(event.release());
    {
        std::lock_guard lock(m_textLock);
        if (!m_errorText.empty() && m_errorText != before)
            m_errorEventName = name;
    }
    ReportErrorToModule();
    return ran;
}

void CInstRubyEdit::RunThreadEvent(CRubyThreadEvent& event)
{
    // The engine's events hand their work over by reference: the host may finish it after the
    // caller's wait, so it gets a copy of its own.
    if (auto* setValue = dynamic_cast<CRubyThreadEventSetOutValue*>(&event))
    {
        int32_t index = setValue->m_outputIndex;
        int32_t key = setValue->m_pendingKey;
        ScriptValue value = setValue->m_value;
        RunThreadEvent(new CRubyThreadEventCustom(
            "SetOutValue",
            [this, index, key, value]
            {
                StoreOutput(index, value);
                ReleasePendingValue(key);
            },
            this));
        return;
    }
    if (auto* scheduled = dynamic_cast<CRubyThreadEventRunScheduledMethod*>(&event))
    {
        auto* copy = new CRubyThreadEventRunScheduledMethod(this);
        copy->m_methodName = scheduled->m_methodName;
        copy->m_arguments = scheduled->m_arguments;
        copy->m_pendingKey = scheduled->m_pendingKey;
        RunThreadEvent(copy);
        return;
    }
    platform::LogF("Script component: an event of kind %s cannot be handed over",
                   event.GetName().c_str());
}

CScriptArg CInstRubyEdit::RunMethod(const std::string& name,
                                    const std::vector<CScriptArg>& arguments)
{
    auto result = std::make_shared<CScriptArg>();
    RunThreadEvent(new CRubyThreadEventCustom(
        "RunMethod-" + name,
        [this, name, arguments, result]
        { result->SetFromScriptResult(CallMethod(name, arguments)); },
        this));
    return *result;
}

void CInstRubyEdit::ReportErrorToModule()
{
    CSynth* engine = GetSynth();
    if (!engine || IsEngineClosing() || !m_parent)
        return;
    bool error = HasError();
    if (error && !m_parent->HasError())
        m_parent->SetErrorFlag();
    else if (!error && m_parent->HasError())
        m_parent->UpdateErrorFlag(true);
}

void CInstRubyEdit::SetErrorState(bool set, bool notify)
{
    if (m_errorState.exchange(set, std::memory_order_relaxed) == set)
        return;
    if (set)
    {
        ClearTexts();
        if (notify)
        {
            SetErrorText("The script was switched off: it did not finish in time.", -1);
            CSynth* engine = GetSynth();
            if (engine && !IsEngineClosing() && m_parent && !m_parent->HasError())
                m_parent->SetErrorFlag();
        }
    }
    else
    {
        {
            std::lock_guard lock(m_codeLock);
            ++m_codeVersion;
        }
        Restart();
    }
    QueueEditorRefresh();
}

void CInstRubyEdit::QueueEditorRefresh()
{
    // Any thread may switch the component: the repaint runs on the GUI pass.
    if (CSynth* engine = GetSynth())
    {
        auto* refresh = new CTimedEventRefreshRubyEditor(this);
        refresh->m_time = engine->GetTime();
        engine->ScheduleGuiEvent(refresh);
    }
}

void CInstRubyEdit::ReleasePendingValue(int32_t key)
{
    CRubyInterpreter& interpreter = CRubyInterpreter::Instance();
    auto release = [this, key]
    {
        if (m_rbPendingValues != kScriptNil)
            rb_hash_delete(ToValue(m_rbPendingValues), INT2NUM(key));
    };
    if (interpreter.IsInterpreterThread())
        release();
    else
        RunThreadEvent(new CRubyThreadEventCustom("ReleasePendingValue", release, this, true));
}

void CInstRubyEdit::KeepPendingValue(int32_t key, ScriptValue value)
{
    if (m_rbPendingValues != kScriptNil)
        rb_hash_aset(ToValue(m_rbPendingValues), INT2NUM(key), ToValue(value));
}

ScriptValue CInstRubyEdit::LookupPendingValue(int32_t key)
{
    if (m_rbPendingValues == kScriptNil)
        return kScriptNil;
    return FromValue(rb_hash_lookup(ToValue(m_rbPendingValues), INT2NUM(key)));
}

void CInstRubyEdit::DeferOutput(int32_t index, int32_t passId)
{
    if (m_deferredOutputs)
        m_deferredOutputs->emplace_back(index, passId);
}

void CInstRubyEdit::MarkScriptValues() const
{
    for (ScriptValue value : {m_rbSelf, m_rbIn, m_rbIns, m_rbOuts, m_rbPendingValues, m_rbThreads})
        rb_gc_mark(ToValue(value));
    MarkAnswerObjects();
}

// The code editor, message boxes, drop lists and edits over the views belong to the
// component's editor side; without it there is nothing to show.
void CInstRubyEdit::RefreshEditor()
{
    if (IsCodeEditorOpen())
        MoveEditorToErrorLine(*m_codeEditor);
    else if (m_codeView)
        MoveEditorToErrorLine(*m_codeView);
    Invalidate(platform::RectF(-1.0f, -1.0f, m_bodyWidth + 4.0f, m_bodyHeight + 2.0f));
}

// Code colouring ---------------------------------------------------------------------------------

CRubyParser& CInstRubyEdit::GetParser()
{
    if (!m_parser)
        m_parser = std::make_unique<CRubyParser>(*this);
    return *m_parser;
}

// Texts ----------------------------------------------------------------------------------------

namespace
{

std::string TruncateScriptText(const std::string& text)
{
    if (text.size() <= CInstRubyEdit::kMaxTextLength)
        return text;
    constexpr std::string_view kEllipsis = "\r\n...";
    std::string cut;
    cut.reserve(CInstRubyEdit::kMaxTextLength + kEllipsis.size());
    cut.append(text, 0, CInstRubyEdit::kMaxTextLength);
    cut.append(kEllipsis);
    return cut;
}

} // namespace

std::string CInstRubyEdit::GetErrorText() const
{
    std::lock_guard lock(m_textLock);
    return m_errorText;
}

int32_t CInstRubyEdit::GetErrorLine() const
{
    std::lock_guard lock(m_textLock);
    return m_errorLine;
}

std::string CInstRubyEdit::GetOutputText() const
{
    std::lock_guard lock(m_textLock);
    return m_outputText;
}

void CInstRubyEdit::SetErrorText(const std::string& text, int32_t line)
{
    bool lineChanged = false;
    {
        std::lock_guard lock(m_textLock);
        m_errorText = TruncateScriptText(text);
        m_textsChanged = true;
        lineChanged = line != m_errorLine;
        m_errorLine = line;
    }
    if (lineChanged)
        QueueEditorRefresh();
}

void CInstRubyEdit::SetOutputText(const std::string& text)
{
    std::lock_guard lock(m_textLock);
    m_outputText = TruncateScriptText(text);
    m_textsChanged = true;
}

void CInstRubyEdit::ClearTexts()
{
    SetErrorText("", -1);
    SetOutputText("");
}

void CInstRubyEdit::SetWatch(const std::string& name, const std::string& value)
{
    {
        std::lock_guard lock(m_textLock);
        m_watches[name.empty() ? "Quick Watch" : name] = value;
        m_textsChanged = true;
    }
}

std::map<std::string, std::string> CInstRubyEdit::GetWatches() const
{
    std::lock_guard lock(m_textLock);
    return m_watches;
}

void CInstRubyEdit::ClearWatches()
{
    std::lock_guard lock(m_textLock);
    m_watches.clear();
    m_textsChanged = true;
}

namespace
{

// The most bytes the console keeps, whatever its line limit: text without line feeds is cut too.
constexpr size_t kMaxConsoleBytes = size_t(1) << 20;

// Keeps the text's last lines, cut just after the (lines + 1)-th line feed from the end (a
// limit of 0 or less keeps nothing), and at most its last kMaxConsoleBytes bytes, from the
// start of a character. feeds counts the text's line feeds and is kept up to date; the cut
// reads only what it removes.
void KeepLastLines(std::string& text, size_t& feeds, int32_t lines)
{
    if (lines <= 0)
    {
        text.clear();
        feeds = 0;
        return;
    }
    size_t cut = 0;
    for (size_t drop = feeds > size_t(lines) ? feeds - size_t(lines) : 0; drop > 0; ++cut)
        if (text[cut] == '\n')
        {
            --drop;
            --feeds;
        }
    if (text.size() - cut > kMaxConsoleBytes)
    {
        // Not inside a character, nor between a carriage return and its line feed.
        size_t start = text.size() - kMaxConsoleBytes;
        while (start < text.size() &&
               ((static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 || text[start] == '\n'))
            ++start;
        feeds -= size_t(std::count(text.begin() + std::ptrdiff_t(cut),
                                   text.begin() + std::ptrdiff_t(start), '\n'));
        cut = start;
    }
    text.erase(0, cut);
}

} // namespace

void CInstRubyEdit::AppendConsoleText(const std::string& text)
{
    if (text.empty())
        return;
    std::string lines;
    lines.reserve(text.size());
    for (char c : text)
    {
        if (c == '\r')
            continue;
        if (c == '\n')
            lines += '\r';
        lines += c;
    }
    std::lock_guard lock(m_textLock);
    m_consoleText += lines;
    m_consoleFeeds += size_t(std::count(lines.begin(), lines.end(), '\n'));
    KeepLastLines(m_consoleText, m_consoleFeeds, m_maxConsoleLines);
    m_textsChanged = true;
}

void CInstRubyEdit::ClearConsole()
{
    std::lock_guard lock(m_textLock);
    m_consoleText.clear();
    m_consoleFeeds = 0;
    m_textsChanged = true;
}

std::string CInstRubyEdit::GetConsoleText() const
{
    std::lock_guard lock(m_textLock);
    return m_consoleText;
}

void CInstRubyEdit::SetConsoleLineLimit(int32_t lines)
{
    // The console keeps at most this many lines, which bounds its text and its status image.
    constexpr int32_t kMaximumConsoleLines = 10000;
    std::lock_guard lock(m_textLock);
    lines = std::clamp(lines, 0, kMaximumConsoleLines);
    if (lines < m_maxConsoleLines)
    {
        KeepLastLines(m_consoleText, m_consoleFeeds, lines);
        m_textsChanged = true;
    }
    m_maxConsoleLines = lines;
}

int32_t CInstRubyEdit::GetConsoleLineLimit() const
{
    std::lock_guard lock(m_textLock);
    return m_maxConsoleLines;
}

void CInstRubyEdit::RefreshMessageArea()
{
    // Only the status pane, on the GUI pass (any thread writes to the console): the code
    // editor and its caret stay as the user left them.
    // One request waits at a time: the writes until its GUI pass share it, so a script that
    // prints thousands of lines asks for one repaint, not one per line.
    CSynth* engine = GetSynth();
    if (!engine || m_messageAreaRefreshQueued->exchange(true))
        return;
    auto executed = std::make_shared<std::atomic<bool>>(false);
    auto* repaint = new CTimedEventCustom(
        this,
        [this, executed]
        {
            // Cleared first: a write during the repaint asks for the next one.
            *executed = true;
            m_messageAreaRefreshQueued->store(false);
            RepaintStatusPane();
        },
        // A request cancelled unrun lets the next write ask again; the flag outlives the
        // component, which may be gone when the event is deleted.
        [queued = m_messageAreaRefreshQueued, executed]
        {
            if (!*executed)
                queued->store(false);
        },
        "RefreshMessageArea");
    repaint->m_time = engine->GetTime();
    engine->ScheduleGuiEvent(repaint);
}

void CInstRubyEdit::RepaintStatusPane()
{
    const float pane = GetStatusPaneHeight();
    if (GetSynth() == nullptr || !IsInRootModule() || pane <= kMinimumRepaintedPane)
        return;
    Invalidate(platform::RectF(1.0f, m_bodyHeight - pane + 0.5f, m_bodyWidth, pane - 0.5f));
}

std::map<int32_t, int32_t> CInstRubyEdit::GetMarks() const
{
    std::lock_guard lock(m_codeLock);
    return m_marks;
}

void CInstRubyEdit::SetMarks(const std::map<int32_t, int32_t>& marks)
{
    std::lock_guard lock(m_codeLock);
    m_marks = marks;
}

int32_t CInstRubyEdit::GetTimeoutInForce() const
{
    int32_t timeout = GetTimeout();
    return timeout >= 0 ? timeout : GetPreferences().m_rubyTimeout;
}

#include "script/RubyInterpreter.h"

#include "engine/AudioEngineLock.h"
#include "engine/ImagePool.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "engine/Vst2Entry.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/LibraryConfinement.h"
#include "platform/sys/NativeThread.h"
#include "script/RubyInternal.h"
#include "script/ScriptClasses.h"
#include "script/ScriptThreads.h"
#include "script/classes/ScriptConsole.h"
#include "script/classes/ScriptRubyEdit.h"
#include "script/component/InstRubyEdit.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>

namespace
{

constexpr size_t kThreadStackSize = 16u << 20;
// The interpreter's shared library, by the start of its file name.
constexpr const char* kRubyLibrary = "libruby-3.1.so";
constexpr auto kStartWait = std::chrono::milliseconds(20000);
constexpr auto kIdleProbe = std::chrono::milliseconds(10);
constexpr uint32_t kHousekeepingMs = 60000;

thread_local bool t_isHostThread = false;

// The interpreter library's virtual machine: set once anything in the process started it.
extern "C" void* ruby_current_vm_ptr;

// Whether this copy of the plug-in may start the process's one interpreter: no other copy's
// runtime has it (platform/sys/ProcessAnchor.h), and nothing else started it.
bool MayStartInterpreter()
{
    if (!platform::ClaimScriptInterpreter(platform::GetProcessAnchor(), GetOwnRuntime()))
    {
        platform::Log("Script interpreter: another build of the plug-in runs the process's "
                      "interpreter; scripts stay off");
        return false;
    }
    if (ruby_current_vm_ptr != nullptr)
    {
        platform::Log("Script interpreter: the process runs one that is not the plug-in's; "
                      "scripts stay off");
        return false;
    }
    return true;
}

// Set once the interpreter is up; from then on any Ruby thread counts as an interpreter thread.
std::atomic<bool> g_rubyReady{false};

uint32_t NowMilliseconds()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Frees outputs that no engine takes. On the interpreter thread they go at once; elsewhere
// those that hold script values go to the interpreter thread.
void FreeOutputs(std::vector<CTimedEventBase*>& outputs, bool onInterpreterThread)
{
    for (CTimedEventBase* output : outputs)
        DeleteTimedEvent(output, onInterpreterThread);
    outputs.clear();
}

// Clears the stack below the caller's frame. The collector scans the interpreter thread's stack
// conservatively: words that an event left there would keep the objects they once named alive
// through the events after it (a deleted component would wait for its collection).
[[gnu::noinline]] void ClearStackBelow()
{
    volatile char area[64 * 1024];
    std::memset(const_cast<char*>(area), 0, sizeof area);
    asm volatile("" : : "r"(area) : "memory");
}

void MarkComponentFailed(CInstRubyEdit* component)
{
    if (component)
        component->SetErrorState(true, true);
}

VALUE RunEventBody(VALUE argument)
{
    auto* event = reinterpret_cast<CRubyThreadEvent*>(argument);
    try
    {
        event->Run();
    }
    catch (...)
    {
        platform::LogCurrentException(("Script thread event " + event->GetName()).c_str());
    }
    return Qnil;
}

// The message of the error that the last protected call left, as UTF-8 text.
VALUE ErrorText(VALUE error)
{
    return rb_funcall(error, rb_intern("full_message"), 0);
}

} // namespace

int RunProtectedAndLog(VALUE (*body)(VALUE), VALUE argument, const char* where)
{
    int state = 0;
    ProtectScript(body, argument, &state);
    if (state == 0)
        return 0;
    VALUE error = rb_errinfo();
    rb_set_errinfo(Qnil);
    int textState = 0;
    VALUE text = ProtectScript(ErrorText, error, &textState);
    if (textState == 0 && RB_TYPE_P(text, T_STRING))
        platform::LogF("%s: %.*s", where, static_cast<int>(RSTRING_LEN(text)), RSTRING_PTR(text));
    else
        platform::LogF("%s: a script error", where);
    rb_set_errinfo(Qnil);
    return state;
}

// Entry points for the interpreter thread, with Ruby's calling conventions.
struct CRubyInterpreter::Internal
{
    static void* WaitWithoutLock(void* host)
    {
        auto* self = static_cast<CRubyInterpreter*>(host);
        for (;;)
        {
            // The count is read before the look at the work: a wake after the look raises it
            // and ends the wait below at once.
            uint32_t seen = self->m_wakes.load(std::memory_order_acquire);
            if (self->m_interruptPending.exchange(false))
                return nullptr;
            {
                std::lock_guard state(self->m_stateMutex);
                if (self->HasWorkLocked())
                    return nullptr;
            }
            self->m_wakes.wait(seen, std::memory_order_acquire);
        }
    }
    // Ruby asks the waiting thread to come back (an interrupt for it is pending).
    static void WakeWaiting(void* host)
    {
        auto* self = static_cast<CRubyInterpreter*>(host);
        self->m_interruptPending.store(true);
        self->Wake();
    }
    static VALUE WaitForWork(VALUE host)
    {
        rb_thread_call_without_gvl(WaitWithoutLock, reinterpret_cast<void*>(host), WakeWaiting,
                                   reinterpret_cast<void*>(host));
        return Qnil;
    }
    static VALUE CollectGarbage(VALUE)
    {
        rb_gc_start();
        return Qnil;
    }
};

CRubyInterpreter& CRubyInterpreter::Instance()
{
    // Never destroyed: the parked thread waits on the host until the process ends.
    static CRubyInterpreter* instance = new CRubyInterpreter();
    return *instance;
}

void CRubyInterpreter::StartThread()
{
    std::unique_lock state(m_stateMutex);
    if (m_started)
        return;
    if (!m_threadRunning && !MayStartInterpreter())
        return;
    m_started = true;
    if (m_threadRunning)
        return;
    // Before the interpreter runs anything: its signal actions, masks, timers and threads
    // stay its own (the process is never touched, not even while it starts).
    if (!platform::ConfineLibrary(kRubyLibrary))
        platform::Log("Script interpreter: its imports could not be redirected");
    m_threadRunning = true;
    state.unlock();
    // The caller goes on at once; calls that come before the interpreter is ready wait for it.
    bool made =
        platform::StartDetachedThread("velmorant-ruby", kThreadStackSize, [this] { ThreadBody(); });
    if (!made)
    {
        state.lock();
        m_threadRunning = false;
        m_stateChanged.notify_all();
        state.unlock();
        platform::MessageBox("Failed to create Ruby interpreter thread", "", platform::kMbOk);
    }
}

bool CRubyInterpreter::IsStarted() const
{
    std::lock_guard state(m_stateMutex);
    return m_started;
}

bool CRubyInterpreter::IsServing() const
{
    std::lock_guard state(m_stateMutex);
    return m_started || m_runner;
}

bool CRubyInterpreter::IsBusy() const
{
    std::lock_guard state(m_stateMutex);
    return m_busy;
}

void CRubyInterpreter::Park()
{
    std::lock_guard call(m_callMutex);
    std::lock_guard state(m_stateMutex);
    m_started = false;
    m_extractionFolder.clear();
}

namespace
{

void StopEveryScriptThread()
{
    if (!StopScriptThreads(kScriptNil, kThreadStopSeconds))
        platform::Log("Script threads did not end");
}

} // namespace

void DestroyRubyInterpreter()
{
    CRubyInterpreter& host = CRubyInterpreter::Instance();
    // The threads that scripts started end with the last instance, which leaves the interpreter
    // in a process that may go on for long without a plug-in.
    host.RunEventWithin(new CRubyThreadEventCustom("StopScriptThreads", StopEveryScriptThread),
                        kThreadStopWait);
    host.Park();
    // A sound a script started ends with the scripts.
    GetScriptSoundPlayer().Stop();
}

bool CRubyInterpreter::IsInterpreterThread() const
{
    return t_isHostThread ||
           (g_rubyReady.load(std::memory_order_acquire) && ruby_native_thread_p());
}

bool CRubyInterpreter::IsGuiLockedCallLocked() const
{
    return m_currentCall && m_currentCall->callerHoldsGuiLock && !m_currentCall->abandoned &&
           !m_currentCall->done;
}

bool CRubyInterpreter::IsRunningCallOfAudioMutexHolder() const
{
    if (!t_isHostThread)
        return false;
    std::lock_guard state(m_stateMutex);
    return m_currentCall && m_currentCall->callerHoldsAudioMutex && !m_currentCall->abandoned &&
           !m_currentCall->done;
}

bool CRubyInterpreter::MayTouchGuiState() const
{
    if (platform::GuiThread::Get().GetGuiMutex().IsHeldByThisThread())
        return true;
    if (!IsInterpreterThread())
        return false;
    std::lock_guard state(m_stateMutex);
    return IsGuiLockedCallLocked();
}

bool CRubyInterpreter::RunWhileGuiWaits(const std::function<void()>& action)
{
    if (platform::GuiThread::Get().GetGuiMutex().IsHeldByThisThread())
    {
        action();
        return true;
    }
    if (!IsInterpreterThread())
        return false;
    std::lock_guard state(m_stateMutex);
    if (!IsGuiLockedCallLocked())
        return false;
    action();
    return true;
}

bool CRubyInterpreter::RunInPlace(CRubyThreadEvent& event, bool& byRunner)
{
    EventRunner runner;
    {
        std::lock_guard state(m_stateMutex);
        runner = m_runner;
    }
    byRunner = static_cast<bool>(runner);
    if (runner)
    {
        runner(event);
        return true;
    }
    if (IsInterpreterThread())
    {
        // A nested call: the interpreter is already inside an event (or a script's own thread
        // calls back), so the event runs here and now; its outputs join the running call's.
        RunProtectedAndLog(RunEventBody, reinterpret_cast<VALUE>(&event), "Script event");
        return true;
    }
    return false;
}

void CRubyInterpreter::PushCallLocked(CallPointer call)
{
    m_queue.push_back(std::move(call));
    std::push_heap(m_queue.begin(), m_queue.end(),
                   [](const CallPointer& a, const CallPointer& b)
                   { return a->event->m_sequence > b->event->m_sequence; });
    Wake();
}

bool CRubyInterpreter::RunEvent(CRubyThreadEvent* raw)
{
    EventPointer event(raw);
    bool byRunner = false;
    if (RunInPlace(*event, byRunner))
        return true;
    return RunOnInterpreterThread(std::move(event));
}

bool CRubyInterpreter::RunOnInterpreterThread(EventPointer event)
{
    if (!IsStarted() || !GetPreferences().m_rubyInterpreterOn)
        return false;
    CInstRubyEdit* component = event->m_component;
    // Held until the outputs are handed over: one caller at a time is between posting and
    // hand-back, so the calls' outputs reach the engines in the order of the calls.
    m_waitingCallers.fetch_add(1);
    std::lock_guard callLock(m_callMutex);
    m_waitingCallers.fetch_sub(1);
    std::unique_lock state(m_stateMutex);
    if (!m_started)
        return false;
    // A call that comes while the interpreter starts waits until it is ready.
    if (!m_ready &&
        !m_stateChanged.wait_for(state, kStartWait,
                                 [this] { return m_ready || !m_threadRunning || !m_started; }))
    {
        state.unlock();
        MarkComponentFailed(component);
        return false;
    }
    if (!m_ready || !m_started)
        return false;
    // Only a call whose caller stopped waiting (a wait limit of the editing environment) can
    // still hold the interpreter here: the call waits 10 ms for it, then is dropped. Passes
    // that delete events or serve a script's interrupt never drop a call; it waits for them.
    if (!m_stateChanged.wait_for(state, kIdleProbe, [this] { return m_abandonedCalls == 0; }))
    {
        state.unlock();
        MarkComponentFailed(component);
        return false;
    }
    auto call = std::make_shared<PostedCall>();
    call->event = std::move(event);
    call->callerHoldsGuiLock = platform::GuiThread::Get().GetGuiMutex().IsHeldByThisThread();
    call->callerHoldsAudioMutex = GetAudioEngineMutex().IsHeldByThisThread();
    PushCallLocked(call);

    bool finished = true;
    auto done = [&call] { return call->done; };
    int timeoutMs = GetPreferences().m_rubyTimeout;
    if (GetRunMode() != 0 || timeoutMs > 0)
        m_stateChanged.wait(state, done);
    else
        finished =
            m_stateChanged.wait_for(state, std::chrono::milliseconds(std::abs(timeoutMs)), done);
    if (!finished)
    {
        // The interpreter thread frees the outputs of the call when its event has run.
        call->abandoned = true;
        ++m_abandonedCalls;
        state.unlock();
        MarkComponentFailed(component);
        return false;
    }
    state.unlock();
    HandBack(*call, component);
    return true;
}

bool CRubyInterpreter::PostEvent(CRubyThreadEvent* raw)
{
    bool ranInPlace = false;
    return PostCall(EventPointer(raw), ranInPlace) != nullptr || ranInPlace;
}

bool CRubyInterpreter::RunEventWithin(CRubyThreadEvent* raw, std::chrono::milliseconds limit)
{
    bool ranInPlace = false;
    CallPointer call = PostCall(EventPointer(raw), ranInPlace);
    if (!call)
        return ranInPlace;
    std::unique_lock state(m_stateMutex);
    return m_stateChanged.wait_for(state, limit, [&call] { return call->done; });
}

CRubyInterpreter::CallPointer CRubyInterpreter::PostCall(EventPointer event, bool& ranInPlace)
{
    bool byRunner = false;
    ranInPlace = RunInPlace(*event, byRunner);
    if (ranInPlace)
    {
        // The runner takes the interpreter thread's place: the deletions it left go now.
        if (byRunner)
            DeleteCollectedComponents();
        return nullptr;
    }
    if (!IsStarted() || !GetPreferences().m_rubyInterpreterOn)
        return nullptr;
    // After the calls of other threads that are between posting and hand-back.
    std::lock_guard callLock(m_callMutex);
    std::lock_guard state(m_stateMutex);
    if (!m_started)
        return nullptr;
    // No caller hands its outputs over: the interpreter thread frees it and them.
    auto call = std::make_shared<PostedCall>();
    call->event = std::move(event);
    call->posted = true;
    PushCallLocked(call);
    return call;
}

void CRubyInterpreter::HandBack(PostedCall& call, CInstRubyEdit* component)
{
    CSynth* engine = component ? component->GetSynth() : nullptr;
    if (!engine)
    {
        FreeOutputs(call.timedOutputs, false);
        FreeOutputs(call.guiOutputs, false);
        return;
    }
    for (CTimedEventBase* output : call.timedOutputs)
        engine->ScheduleEvent(output);
    for (CTimedEventBase* output : call.guiOutputs)
        engine->ScheduleGuiEvent(output);
    call.timedOutputs.clear();
    call.guiOutputs.clear();
}

void CRubyInterpreter::QueueOutput(CTimedEventBase* event, bool timed)
{
    // The running call takes what its event sends on this thread, and what its component sends
    // on any thread; another component's thread sends to its own component's engine.
    CInst* sender = event->GetComponent();
    {
        std::lock_guard state(m_stateMutex);
        CInstRubyEdit* caller = m_currentCall ? m_currentCall->event->m_component : nullptr;
        if (caller && (t_isHostThread || sender == caller))
        {
            (timed ? m_currentCall->timedOutputs : m_currentCall->guiOutputs).push_back(event);
            return;
        }
    }
    // Outside every call (a script's own thread between calls), beside another component's
    // call, or inside one that works for no component (a read of outputs), no caller hands it
    // over: it goes to its component's engine now, whose queues take events from any thread.
    CSynth* engine = sender ? sender->GetSynth() : nullptr;
    if (!engine)
        DeleteTimedEvent(event, true);
    else if (timed)
        engine->ScheduleEvent(event);
    else
        engine->ScheduleGuiEvent(event);
}

void CRubyInterpreter::QueueTimedEvent(CTimedEventBase* event)
{
    QueueOutput(event, true);
}

void CRubyInterpreter::QueueGuiEvent(CTimedEventBase* event)
{
    QueueOutput(event, false);
}

void CRubyInterpreter::SetExtractionFolder(const std::string& folder)
{
    std::lock_guard state(m_stateMutex);
    m_extractionFolder = folder;
}

std::string CRubyInterpreter::GetExtractionFolder() const
{
    std::lock_guard state(m_stateMutex);
    return m_extractionFolder;
}

CImagePool& CRubyInterpreter::GetCurrentImagePool() const
{
    CSynth* engine = m_currentComponent ? m_currentComponent->GetSynth() : nullptr;
    return engine ? engine->m_imagePool : GetProcessImagePool();
}

ScriptValue CRubyInterpreter::GetClassHandle(ScriptClass which) const
{
    ScriptValue handle = m_classHandles[static_cast<int>(which)];
    return handle ? handle : kScriptNil;
}

CRubyInterpreter::EventRunner CRubyInterpreter::SetEventRunner(EventRunner runner)
{
    std::lock_guard state(m_stateMutex);
    std::swap(runner, m_runner);
    return runner;
}

CRubyInterpreter::PassEndHook CRubyInterpreter::SetPassEndHook(PassEndHook hook)
{
    std::lock_guard state(m_stateMutex);
    std::swap(hook, m_passEndHook);
    return hook;
}

CRubyInterpreter::PassEndHook CRubyInterpreter::SetReadyHook(PassEndHook hook)
{
    std::lock_guard state(m_stateMutex);
    std::swap(hook, m_readyHook);
    return hook;
}

size_t CRubyInterpreter::CountQueuedCalls() const
{
    std::lock_guard state(m_stateMutex);
    return m_queue.size();
}

void CRubyInterpreter::Wake()
{
    m_wakes.fetch_add(1, std::memory_order_release);
    m_wakes.notify_all();
}

bool CRubyInterpreter::HasWorkLocked() const
{
    return !m_queue.empty() || !m_toDelete.IsEmpty();
}

void CRubyInterpreter::DeleteLater(CTimedEventBase* events)
{
    if (!events)
        return;
    // The audio thread hands its executed events here: it neither waits nor takes a lock that
    // another thread may hold, so the deletion is no call of its own but an inbox that the
    // interpreter thread empties between calls. It never touches a call's outputs.
    m_toDelete.Push(events);
    Wake();
    std::unique_lock state(m_stateMutex, std::try_to_lock);
    if (!state.owns_lock())
        return;
    if (m_runner)
    {
        EventRunner runner = m_runner;
        state.unlock();
        CRubyThreadEventCustom deleting("Delete Event", [this] { DeleteHandedEvents(); });
        runner(deleting);
        return;
    }
    if (m_threadRunning)
        return;
    state.unlock();
    DeleteHandedEvents();
}

size_t CRubyInterpreter::CountEventsToDelete() const
{
    return m_toDelete.Count();
}

void CRubyInterpreter::DeleteHandedEvents()
{
    CTimedEventBase* events = m_toDelete.TakeAll();
    while (events)
    {
        CTimedEventBase* next = events->m_nextQueued;
        delete events;
        events = next;
    }
}

void CRubyInterpreter::DiscardPendingOutputs()
{
    std::vector<CTimedEventBase*> timed;
    std::vector<CTimedEventBase*> gui;
    {
        std::lock_guard state(m_stateMutex);
        if (!m_currentCall)
            return;
        timed.swap(m_currentCall->timedOutputs);
        gui.swap(m_currentCall->guiOutputs);
    }
    FreeOutputs(timed, true);
    FreeOutputs(gui, true);
}

void CRubyInterpreter::QueueComponentDeletion(CInstRubyEdit* component)
{
    m_collectedComponents.push_back(component);
}

bool CRubyInterpreter::IsUsedByQueuedCallLocked(const CInstRubyEdit* component) const
{
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [component](const CallPointer& call)
                       { return call->event->m_usedComponent == component; });
}

void CRubyInterpreter::DeleteCollectedComponents()
{
    // A component waits while the calls posted before its detach have not all run, and while
    // a queued call uses it (one whose caller stopped waiting): it is deleted after the last
    // of them. One deleted directly meanwhile (no interpreter took it over) is forgotten.
    std::vector<CInstRubyEdit*> collected;
    collected.swap(m_collectedComponents);
    std::vector<CInstRubyEdit*> settled;
    for (CInstRubyEdit* component : collected)
    {
        if (!IsLiveScriptComponent(component))
            continue;
        (component->IsDetachSettled() ? settled : m_collectedComponents).push_back(component);
    }
    std::vector<CInstRubyEdit*> deleted;
    {
        std::lock_guard state(m_stateMutex);
        for (CInstRubyEdit* component : settled)
            (IsUsedByQueuedCallLocked(component) ? m_collectedComponents : deleted)
                .push_back(component);
    }
    for (CInstRubyEdit* component : deleted)
        component->DeleteAfterCollection();
}

void CRubyInterpreter::RunQueuedEvents()
{
    {
        std::lock_guard state(m_stateMutex);
        m_busy = true;
    }
    DeleteHandedEvents();
    for (;;)
    {
        CallPointer call;
        {
            std::lock_guard state(m_stateMutex);
            if (m_queue.empty())
                break;
            std::pop_heap(m_queue.begin(), m_queue.end(),
                          [](const CallPointer& a, const CallPointer& b)
                          { return a->event->m_sequence > b->event->m_sequence; });
            call = std::move(m_queue.back());
            m_queue.pop_back();
            m_currentCall = call.get();
        }
        RunCall(call);
        ClearStackBelow();
        DeleteHandedEvents();
    }
    std::lock_guard state(m_stateMutex);
    m_busy = false;
}

void CRubyInterpreter::RunCall(const CallPointer& call)
{
    CInstRubyEdit* component = call->event->m_component;
    m_currentComponent = component;
    UseFoldersOf(component);
    // The threads that the event's script starts are its component's.
    if (component)
        component->EnterThreadGroup();
    RunProtectedAndLog(RunEventBody, reinterpret_cast<VALUE>(call->event.get()), "Script event");
    m_currentComponent = nullptr;
    JoinScriptThreadGroup(kScriptNil);
    DeleteCollectedComponents();
    std::vector<CTimedEventBase*> timed;
    std::vector<CTimedEventBase*> gui;
    {
        std::lock_guard state(m_stateMutex);
        m_currentCall = nullptr;
        call->done = true;
        if (call->abandoned || call->posted)
        {
            // Its caller is gone, or there never was one: nobody hands these over.
            if (call->abandoned)
                --m_abandonedCalls;
            timed.swap(call->timedOutputs);
            gui.swap(call->guiOutputs);
        }
        m_stateChanged.notify_all();
    }
    FreeOutputs(timed, true);
    FreeOutputs(gui, true);
}

namespace
{

// The plug-in file of the component's engine and its extraction folder: the runtime of a build
// serves every plug-in file of it, and a script works in the folders of its own file. False
// where the component has none of its own (no engine, no file, or a run time that is no
// exported plug-in): its scripts work in the library's file's. Read from what the component
// took when it was made, never through its parent, which its module's thread clears while a
// call of it may still run here.
bool FindFoldersOf(CInstRubyEdit* component, std::string& pluginPath, std::string& extractionFolder)
{
    if (!IsExportedRunMode() || !component || component->GetEnginePluginPath().empty())
        return false;
    pluginPath = component->GetEnginePluginPath();
    extractionFolder = component->GetEngineExtractionFolder();
    return true;
}

// Called by the interpreter in a Ruby thread that begins, before its block: the thread works
// in the folders of the plug-in file whose script started it (its group's component), or of the
// library's file when none did.
void EnterThreadFolders(rb_event_flag_t, VALUE, VALUE, ID, VALUE)
{
    // Found before any C++ object is made: finding it may end a thread that is being killed.
    CInstRubyEdit* component = GetScriptComponent(kScriptNil);
    std::string pluginPath;
    std::string extractionFolder;
    if (!IsScriptReachableComponent(component) ||
        !FindFoldersOf(component, pluginPath, extractionFolder))
    {
        pluginPath = GetDllPath();
        extractionFolder = CRubyInterpreter::Instance().GetExtractionFolder();
    }
    EnterScriptThreadFolders(pluginPath, extractionFolder);
}

} // namespace

void CRubyInterpreter::UseFoldersOf(CInstRubyEdit* component)
{
    struct Folders
    {
        std::string pluginPath;
        std::string extractionFolder;
    } folders;
    if (!FindFoldersOf(component, folders.pluginPath, folders.extractionFolder) ||
        folders.pluginPath == m_foldersOf)
        return;
    m_foldersOf = folders.pluginPath;
    RunProtectedAndLog(
        [](VALUE argument) -> VALUE
        {
            const auto* given = reinterpret_cast<const Folders*>(argument);
            UseScriptFolders(given->pluginPath, given->extractionFolder);
            return Qnil;
        },
        reinterpret_cast<VALUE>(&folders), "Script folders");
}

void CRubyInterpreter::ThreadBody()
{
    // Ruby scans the machine stack from here: this frame is the base of everything it runs.
    RUBY_INIT_STACK;
    t_isHostThread = true;
    // Below normal priority: a long script leaves the processor to the threads around it.
    if (!platform::SetCurrentThreadPriority(platform::ThreadPriority::BelowNormal))
        platform::MessageBox("Failed to set thread priority for Ruby interpreter", "",
                             platform::kMbOk);
    // The prelude's Dir.chdir, and every chdir and umask of a script, stay with this thread and
    // the threads the interpreter starts from it.
    if (!platform::EnterConfinedThread())
        platform::Log("Script interpreter: no working folder of its own; scripts change the "
                      "process's");

    static char name[] = "velmorant";
    static char noErrorHighlight[] = "--disable-error_highlight";
    static char evaluate[] = "-e";
    static char emptyScript[] = "";
    static char* arguments[] = {name, noErrorHighlight, evaluate, emptyScript, nullptr};
    int argumentCount = 1;
    char** argumentVector = arguments;
    {
        // The options copy the environment array aside; the copy stays the interpreter's.
        platform::ConfinedStartScope start;
        ruby_sysinit(&argumentCount, &argumentVector);
        ruby_init();
        // The options set up the load path and the default gems; the empty script is not run.
        ruby_options(4, arguments);
    }
    ruby_script("embedded");

    if (rb_enc_find_index("CP1252") < 0)
        rb_enc_alias("CP1252", "Windows-1252");
    VALUE utf8 = rb_enc_from_encoding(rb_utf8_encoding());
    rb_enc_set_default_external(utf8);
    rb_enc_set_default_internal(utf8);

    DefineScriptClasses();
    m_foldersOf = GetDllPath();
    WatchScriptThreads();
    rb_add_event_hook(EnterThreadFolders, RUBY_EVENT_THREAD_BEGIN, Qnil);
    for (int i = 0; i < static_cast<int>(ScriptClass::Count); ++i)
    {
        ID name = rb_intern(GetScriptClassName(static_cast<ScriptClass>(i)));
        m_classHandles[i] =
            rb_const_defined_at(rb_cObject, name) ? rb_const_get(rb_cObject, name) : Qnil;
        // A root registered by address is pinned: a compaction (GC.compact) does not move the
        // class away from the handle.
        rb_gc_register_address(reinterpret_cast<VALUE*>(&m_classHandles[i]));
    }
    g_rubyReady.store(true, std::memory_order_release);
    PassEndHook ready;
    {
        std::lock_guard state(m_stateMutex);
        m_ready = true;
        ready = m_readyHook;
        m_stateChanged.notify_all();
    }
    if (ready)
        ready();

    m_lastHousekeeping = NowMilliseconds();
    for (;;)
    {
        RunQueuedEvents();
        ForgetEndedScriptThreads();
        PassEndHook passEnd;
        {
            std::lock_guard state(m_stateMutex);
            if (m_passEndHook)
                passEnd = m_passEndHook;
        }
        if (passEnd)
            passEnd();
        if (NowMilliseconds() - m_lastHousekeeping > kHousekeepingMs)
        {
            RunProtectedAndLog(Internal::CollectGarbage, Qnil, "Script housekeeping");
            DeleteCollectedComponents();
            m_lastHousekeeping = NowMilliseconds();
        }
        RunProtectedAndLog(Internal::WaitForWork, reinterpret_cast<VALUE>(this), "Script thread");
    }
}

// Global values --------------------------------------------------------------------------------

namespace
{

class CRubyThreadEventCreateGlobalValue : public CRubyThreadEvent
{
public:
    CRubyThreadEventCreateGlobalValue(ScriptValue* slot, GlobalValueKind kind)
        : m_slot(slot), m_kind(kind)
    {
    }
    std::string GetName() const override { return "CreateGlobalValue"; }
    void Run() override
    {
        if (!m_slot)
            return;
        VALUE value = Qnil;
        switch (m_kind)
        {
        case GlobalValueKind::Float:
            value = rb_float_new(0.0);
            break;
        case GlobalValueKind::Array:
            value = rb_ary_new();
            break;
        case GlobalValueKind::Frame:
            value = rb_class_new_instance(0, nullptr, ScriptClassHandle(ScriptClass::Frame));
            break;
        default:
            return;
        }
        *m_slot = FromValue(value);
        rb_gc_register_address(reinterpret_cast<VALUE*>(m_slot));
    }

private:
    ScriptValue* m_slot;
    GlobalValueKind m_kind;
};

class CRubyThreadEventFreeGlobalValue : public CRubyThreadEvent
{
public:
    explicit CRubyThreadEventFreeGlobalValue(ScriptValue* slot) : m_slot(slot) {}
    std::string GetName() const override { return "FreeGlobalValue"; }
    void Run() override
    {
        if (!m_slot)
            return;
        rb_gc_unregister_address(reinterpret_cast<VALUE*>(m_slot));
        *m_slot = kScriptNil;
    }

private:
    ScriptValue* m_slot;
};

} // namespace

bool CRubyInterpreter::CreateGlobalValue(ScriptValue* slot, GlobalValueKind kind)
{
    return RunEvent(new CRubyThreadEventCreateGlobalValue(slot, kind));
}

bool CRubyInterpreter::FreeGlobalValue(ScriptValue* slot)
{
    return RunEvent(new CRubyThreadEventFreeGlobalValue(slot));
}

// Script objects -------------------------------------------------------------------------------

CInstRubyEdit* GetScriptComponent(ScriptValue value)
{
    VALUE handle = ScriptClassHandle(ScriptClass::RubyEdit);
    VALUE object = ToValue(value);
    if (!NIL_P(handle) && RB_TYPE_P(object, T_DATA) && RTEST(rb_obj_is_kind_of(object, handle)))
        return static_cast<CInstRubyEdit*>(DATA_PTR(object));
    if (t_isHostThread)
        return CRubyInterpreter::Instance().GetCurrentComponent();
    // A script's own thread runs between the events, or beside another component's: its
    // component is the one whose group it is in.
    VALUE owner = ToValue(GetScriptThreadOwner());
    if (!NIL_P(handle) && RB_TYPE_P(owner, T_DATA) && RTEST(rb_obj_is_kind_of(owner, handle)))
        return static_cast<CInstRubyEdit*>(DATA_PTR(owner));
    return nullptr;
}

ScriptValue CallScriptMethod(const CScriptCall& call)
{
    const VALUE* arguments = reinterpret_cast<const VALUE*>(call.arguments.data());
    return FromValue(rb_funcallv(ToValue(call.receiver), static_cast<ID>(call.method),
                                 static_cast<int>(call.arguments.size()), arguments));
}

// Calls under a time-out ----------------------------------------------------------------------

namespace
{

// The calls in progress under a time-out, by key: the watched thread finds its call here, so a
// script can name no other memory. Touched only on interpreter threads, under the interpreter
// lock.
std::map<long, const CScriptCall*> g_liveCalls;
long g_nextCallKey = 0;

} // namespace

ScriptValue CallScriptMethodWithTimeout(const CScriptCall& call)
{
    CInstRubyEdit* component = GetScriptComponent(call.receiver);
    if (component)
        component->RaiseRunCount();
    // The plug-in and the exported run times cut no call off: a caller, the audio thread too,
    // waits however long the script runs (README, "Threads under load").
    if (!component || GetRunMode() != 0)
        return CallScriptMethod(call);
    int32_t timeoutMs = component->GetTimeoutInForce();
    if (timeoutMs <= 0)
        return CallScriptMethod(call);
    long key = ++g_nextCallKey;
    g_liveCalls[key] = &call;
    VALUE arguments[2] = {LONG2NUM(key), DBL2NUM(timeoutMs * 0.001)};
    int state = 0;
    struct Request
    {
        VALUE receiver;
        VALUE* arguments;
    } request{ToValue(call.receiver), arguments};
    VALUE answer = ProtectScript(
        [](VALUE argument) -> VALUE
        {
            auto* r = reinterpret_cast<Request*>(argument);
            return rb_funcallv(r->receiver, rb_intern("sorvRunMethodTimeout"), 2, r->arguments);
        },
        reinterpret_cast<VALUE>(&request), &state);
    g_liveCalls.erase(key);
    if (state != 0)
        rb_jump_tag(state);
    if (RB_TYPE_P(answer, T_ARRAY))
        return FromValue(rb_ary_entry(answer, 0));
    component->SetErrorState(true, true);
    return FromValue(answer);
}

ScriptValue RunRegisteredScriptCall(ScriptValue key)
{
    VALUE value = ToValue(key);
    auto found = FIXNUM_P(value) ? g_liveCalls.find(FIX2LONG(value)) : g_liveCalls.end();
    if (found == g_liveCalls.end())
        rb_raise(rb_eArgError, "no script call in progress under this key");
    return CallScriptMethod(*found->second);
}

#pragma once
// The process-wide host of the script interpreter. One Ruby interpreter serves every script
// component of the process, on a thread of its own; other threads hand it work as
// CRubyThreadEvents and wait for them. Values that scripts output during an event are
// collected here and handed to the calling component's engine after the event: the timed ones
// to the audio-time queue, then the others to the GUI queue.
//
// Rules for all code that touches the interpreter:
// - Ruby values only on an interpreter thread: the host's thread or any Ruby thread that a
//   script started (a time-out's watchdog thread may call back).
// - No C++ object with a destructor in a frame that a Ruby raise can cross: convert Ruby
//   arguments (which may raise) before making C++ objects, or run C++ work under rb_protect.
// - No C++ exception into Ruby: catch it at the edge.
// - TypedData free functions call no Ruby.
// - GC roots are registered and unregistered on the interpreter thread.
//
// Ruby cannot start twice in a process, so the interpreter starts once and is never
// finalised; the last plug-in instance parks the host (DestroyRubyInterpreter) and the next
// first instance takes it up again. Several plug-in files of one build share it with the rest
// of their runtime (platform/sys/ProcessAnchor.h); a runtime of another build starts none.

#include "engine/TimedEvent.h"
#include "script/RubyThreadEvent.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CImagePool;
class CTimedEventBase;

// The classes whose handles the host keeps for the conversions' type tests, in this order.
enum class ScriptClass
{
    RubyEdit,
    View,
    Bitmap,
    LineFormat,
    Pen,
    Brush,
    HatchBrush,
    LinearGradientBrush,
    PathGradientBrush,
    TextureBrush,
    StringFormat,
    Font,
    Color,
    Midi,
    Frame,
    RubyEditConnector,
    Count
};

// How long the threads that scripts started get to end when they are stopped, and how long the
// thread that stops them waits for the interpreter (the calls before may take their time).
constexpr double kThreadStopSeconds = 2.0;
constexpr std::chrono::milliseconds kThreadStopWait{5000};

// What CreateGlobalValue makes.
enum class GlobalValueKind : int16_t
{
    Float = 0,
    Array = 1,
    Frame = 2,
};

class CRubyInterpreter
{
public:
    // The process-wide host, made on first use and never destroyed: its thread outlives
    // every instance.
    static CRubyInterpreter& Instance();

    // Starts the interpreter thread, or takes up a parked one, and returns at once: calls that
    // come while the interpreter starts wait for it to be ready (at most 20 s). Nothing when it
    // is started.
    void StartThread();
    bool IsStarted() const;
    // True when events reach an interpreter: the host is started or a test runner takes them.
    bool IsServing() const;
    // True while the thread works through its queue.
    bool IsBusy() const;

    // Runs the event on the interpreter thread and waits for it; the host owns the event from
    // this call on. On an interpreter thread it runs at once. Answers true when the event ran
    // to its end within the wait; false when the host is not started or switched off (nothing
    // runs), when a call whose wait ran out still held the interpreter for 10 ms (the event is
    // dropped and its component goes into the error state) or when the run mode's wait ran out
    // (the component goes into the error state; the event still runs later). Only the editing
    // environment limits the wait, so only there can a call be dropped or cut short. The
    // outputs that scripts produce during the event belong to this call alone: the caller
    // hands them to the component's engine before the next call is taken.
    bool RunEvent(CRubyThreadEvent* event);
    // Runs the event on the interpreter thread after every call posted before it, without
    // waiting for it and without dropping it while the interpreter is busy; the host owns the
    // event, and its outputs go to their components' engines. On an interpreter thread, or
    // with a test runner, it runs at once. False, and nothing runs, when the host is not
    // started or switched off.
    bool PostEvent(CRubyThreadEvent* event);
    // Posts the event as PostEvent does and waits for it, at most the limit: true when it ran
    // within it. When the wait runs out the event still runs later.
    bool RunEventWithin(CRubyThreadEvent* event, std::chrono::milliseconds limit);

    // Any thread, without waiting or allocating: the timed events (one, or a list linked
    // through m_nextQueued) are deleted on the interpreter thread, in their order, since they
    // may hold script values. The thread is woken when that takes no wait, else it deletes them
    // at its next wake. Without an interpreter (none started, no test runner) no script value
    // can be alive, and they are deleted at once.
    void DeleteLater(CTimedEventBase* events);
    // Events handed to DeleteLater and not deleted yet (for tests).
    size_t CountEventsToDelete() const;

    // Called on the interpreter thread by script functions that output values: the host owns
    // the event until it hands it to the engine.
    void QueueTimedEvent(CTimedEventBase* event);
    void QueueGuiEvent(CTimedEventBase* event);
    // Frees the outputs that the running call collected so far. Interpreter thread.
    void DiscardPendingOutputs();
    // Called by the collector when a detached script component's object was freed: the
    // component is deleted after the event that runs (or at once between events).
    // Interpreter thread.
    void QueueComponentDeletion(CInstRubyEdit* component);

    void SetExtractionFolder(const std::string& folder);
    std::string GetExtractionFolder() const;

    // Makes a value in *slot on the interpreter thread and registers the slot as a GC root
    // until FreeGlobalValue; false when the event did not run.
    bool CreateGlobalValue(ScriptValue* slot, GlobalValueKind kind);
    bool FreeGlobalValue(ScriptValue* slot);

    // Interpreter thread: the component of the event being run (null between events), the
    // image pool of its engine (the process pool without one), a kept class handle (nil for a
    // class not defined).
    CInstRubyEdit* GetCurrentComponent() const { return m_currentComponent; }
    CImagePool& GetCurrentImagePool() const;
    ScriptValue GetClassHandle(ScriptClass which) const;

    // True on the host's thread and on every other Ruby thread.
    bool IsInterpreterThread() const;
    // Interpreter threads: true when the GUI thread's state (the window, the mouse capture, the
    // view placement) may be touched here and now: the calling thread holds the GUI lock, or a
    // call runs whose caller holds it and still waits for it, so that every Ruby thread runs
    // while the lock's holder waits. Nothing that may switch Ruby threads (a call of Ruby code)
    // may come between the answer and the touch: the call may end meanwhile.
    bool MayTouchGuiState() const;
    // Runs the action at once when MayTouchGuiState holds, under the host's state lock, so that
    // a waiting caller cannot stop waiting meanwhile; false, and nothing runs, otherwise. The
    // action calls no Ruby and takes no lock.
    bool RunWhileGuiWaits(const std::function<void()>& action);
    // True on the host's thread while it runs a call whose caller held the audio mutex when it
    // called and waits for it: what the call does holds that mutex up.
    bool IsRunningCallOfAudioMutexHolder() const;

    // For tests: a runner that takes events in place of the interpreter thread (it runs them
    // or not; the host frees them after). Returns the one before; an empty runner gives the
    // interpreter thread back.
    using EventRunner = std::function<void(CRubyThreadEvent&)>;
    EventRunner SetEventRunner(EventRunner runner);
    // For tests: called on the interpreter thread at the end of every pass, after its last look
    // at the queue and before it waits for work. Returns the one before.
    using PassEndHook = std::function<void()>;
    PassEndHook SetPassEndHook(PassEndHook hook);
    // For tests: called on the interpreter thread once it is ready, before it serves the first
    // call. Returns the one before.
    PassEndHook SetReadyHook(PassEndHook hook);
    // Calls posted and not yet taken by the interpreter thread (for tests).
    size_t CountQueuedCalls() const;
    // Callers that wait for the calls before theirs to be handed back (for tests).
    int CountWaitingCallers() const { return m_waitingCallers.load(); }

    // Interpreter thread, for DestroyRubyInterpreter and the thread body.
    struct Internal;

private:
    friend void DestroyRubyInterpreter();
    friend struct Internal;
    CRubyInterpreter() = default;

    using EventPointer = std::unique_ptr<CRubyThreadEvent>;
    // One cross-thread call: its event and the outputs that scripts produce while it runs. The
    // caller and the queue share it; the caller hands the outputs over after its done mark.
    struct PostedCall
    {
        EventPointer event;
        std::vector<CTimedEventBase*> timedOutputs;
        std::vector<CTimedEventBase*> guiOutputs;
        bool done = false;               // the event ran (under m_stateMutex)
        bool abandoned = false;          // the caller stopped waiting (under m_stateMutex)
        bool posted = false;             // no caller waits for it (PostEvent)
        bool callerHoldsGuiLock = false; // its caller holds the GUI lock while it waits
        bool callerHoldsAudioMutex = false; // and the audio mutex
    };
    using CallPointer = std::shared_ptr<PostedCall>;

    // Runs the event where the interpreter thread need not take it: with a test runner, or on
    // an interpreter thread. False when it is left to the interpreter thread.
    bool RunInPlace(CRubyThreadEvent& event, bool& byRunner);
    // Queues the event as a call that no caller hands back; null when it ran in place or was
    // refused (the host not started or switched off).
    CallPointer PostCall(EventPointer event, bool& ranInPlace);
    // Queues the call and wakes the thread. Under m_stateMutex.
    void PushCallLocked(CallPointer call);
    bool RunOnInterpreterThread(EventPointer event);
    void HandBack(PostedCall& call, CInstRubyEdit* component);
    void ThreadBody();
    void RunQueuedEvents();
    void RunCall(const CallPointer& call);
    void WaitForWork();
    // True when the thread has something to do. Under m_stateMutex.
    bool HasWorkLocked() const;
    // Whether the running call's caller holds the GUI lock and waits. Under m_stateMutex.
    bool IsGuiLockedCallLocked() const;
    // Wakes the thread from any thread, without a lock or a wait.
    void Wake();
    // Deletes what DeleteLater took, in its order.
    void DeleteHandedEvents();
    void DeleteCollectedComponents();
    // Whether a queued call's event uses the component. Under m_stateMutex.
    bool IsUsedByQueuedCallLocked(const CInstRubyEdit* component) const;
    void Park();
    // Scripts of the component's plug-in file work in its folders. Interpreter thread.
    void UseFoldersOf(CInstRubyEdit* component);
    void QueueOutput(CTimedEventBase* event, bool timed);

    // Serialises the callers from posting to the hand-back.
    std::mutex m_callMutex;
    std::atomic<int> m_waitingCallers{0};
    // Guards the state below and is the mutex of the callers' waits.
    mutable std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    bool m_started = false;
    bool m_threadRunning = false;
    bool m_ready = false; // the thread has started the interpreter and serves calls
    bool m_busy = false;
    // Calls whose caller stopped waiting and that are still queued or running.
    int m_abandonedCalls = 0;
    std::vector<CallPointer> m_queue; // a heap, smallest sequence number on top
    // The call whose event runs now (null between calls).
    PostedCall* m_currentCall = nullptr;
    // Raised by every wake; the thread waits on it for work (a futex, so that the audio thread
    // can wake it without a lock).
    std::atomic<uint32_t> m_wakes{0};
    // Ruby asked the waiting thread to come back for a pending interrupt.
    std::atomic<bool> m_interruptPending{false};
    // Handed to DeleteLater.
    CTimedEventInbox m_toDelete;
    std::string m_extractionFolder;
    EventRunner m_runner;
    PassEndHook m_passEndHook;
    PassEndHook m_readyHook;

    // Interpreter thread only.
    CInstRubyEdit* m_currentComponent = nullptr;
    ScriptValue m_classHandles[static_cast<int>(ScriptClass::Count)] = {};
    std::vector<CInstRubyEdit*> m_collectedComponents;
    uint32_t m_lastHousekeeping = 0;
    // The plug-in file whose folders scripts work in.
    std::string m_foldersOf;
};

// Parks the host for the last plug-in instance: calls are refused until StartThread takes it
// up again. Its thread and the interpreter stay up.
void DestroyRubyInterpreter();

// The component behind a script value: the one a RubyEdit object wraps, else the component of
// the event being run (null outside an event). Interpreter thread.
CInstRubyEdit* GetScriptComponent(ScriptValue value);

// A script method call: receiver, method, arguments.
struct CScriptCall
{
    ScriptValue receiver = kScriptNil;
    uint64_t method = 0; // the interpreter's identifier of the method name
    std::vector<ScriptValue> arguments;
};
// Calls the method on the receiver with the arguments; raises what the method raises.
// Interpreter thread.
ScriptValue CallScriptMethod(const CScriptCall& call);
// The same under the time-out of the receiver's component: in run mode 0 with a time-out in
// force the call runs on a watched script thread through the receiver's sorvRunMethodTimeout,
// and a call cut off switches the component off (its answer is then nil). Raises what the
// method raises. Interpreter thread.
ScriptValue CallScriptMethodWithTimeout(const CScriptCall& call);
// Runs the call that CallScriptMethodWithTimeout registered under the key; raises
// ArgumentError for a key of no call in progress. Interpreter thread.
ScriptValue RunRegisteredScriptCall(ScriptValue key);

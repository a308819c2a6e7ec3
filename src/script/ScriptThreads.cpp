#include "script/ScriptThreads.h"

#include "script/RubyInternal.h"

#include <atomic>
#include <chrono>

namespace
{

// The interpreter's jump state of a thread being killed.
constexpr int kKillTag = 8;
// The group's owner, in an instance variable whose name scripts cannot write.
constexpr const char* kOwnerVariable = "__owner";
// How long one wait for a killed thread lasts before the kills go out again: a kill that a
// protected call inside the thread swallowed is sent once more.
constexpr double kJoinSlice = 0.05;

// Ruby threads begun and not returned from their blocks, the main thread not counted. Written
// under the interpreter's lock, read by any thread.
std::atomic<int> g_runningThreads{0};

// Threads whose kill did not end them: a protected call caught it (Ruby sends a thread one
// kill only), or they outlived a slice of the stop. Each of them is killed again at its next
// step of Ruby code (a line, a call, a block, a return or a raise) by an event hook that is on
// only while the list holds a thread. The list keeps its threads, so that no new thread takes
// the place of a gone one; touched only with the interpreter's lock held (any Ruby thread).
VALUE g_doomedThreads = Qnil;
bool g_killHookOn = false;
constexpr rb_event_flag_t kKillEvents = RUBY_EVENT_LINE | RUBY_EVENT_CALL | RUBY_EVENT_B_CALL |
                                        RUBY_EVENT_RETURN | RUBY_EVENT_B_RETURN | RUBY_EVENT_RAISE;

bool IsDoomed(VALUE thread)
{
    if (NIL_P(g_doomedThreads))
        return false;
    for (long i = 0; i < RARRAY_LEN(g_doomedThreads); ++i)
        if (RARRAY_AREF(g_doomedThreads, i) == thread)
            return true;
    return false;
}

void KillDoomedThread(rb_event_flag_t, VALUE, VALUE, ID, VALUE)
{
    if (IsDoomed(rb_thread_current()))
        rb_jump_tag(kKillTag);
}

void Doom(VALUE thread)
{
    if (NIL_P(g_doomedThreads) || thread == rb_thread_main() || IsDoomed(thread))
        return;
    rb_ary_push(g_doomedThreads, thread);
    if (!g_killHookOn)
    {
        rb_add_event_hook(KillDoomedThread, kKillEvents, Qnil);
        g_killHookOn = true;
    }
}

// Lets go of the threads that have ended, and of the hook once none is left.
void ForgetEndedThreads()
{
    if (NIL_P(g_doomedThreads))
        return;
    VALUE alive = rb_ary_new();
    for (long i = 0; i < RARRAY_LEN(g_doomedThreads); ++i)
    {
        VALUE thread = RARRAY_AREF(g_doomedThreads, i);
        if (RTEST(rb_funcall(thread, rb_intern("alive?"), 0)))
            rb_ary_push(alive, thread);
    }
    rb_ary_replace(g_doomedThreads, alive);
    if (g_killHookOn && RARRAY_LEN(g_doomedThreads) == 0)
    {
        rb_remove_event_hook(KillDoomedThread);
        g_killHookOn = false;
    }
}

VALUE ThreadGroupClass()
{
    return rb_const_get(rb_cObject, rb_intern("ThreadGroup"));
}

struct AddRequest
{
    VALUE group;
    VALUE thread;
};

VALUE AddBody(VALUE argument)
{
    auto* request = reinterpret_cast<AddRequest*>(argument);
    VALUE target = NIL_P(request->group) ? rb_const_get(ThreadGroupClass(), rb_intern("Default"))
                                         : request->group;
    if (rb_funcall(request->thread, rb_intern("group"), 0) != target)
        rb_funcall(target, rb_intern("add"), 1, request->thread);
    return Qnil;
}

VALUE OwnerBody(VALUE)
{
    VALUE group = rb_funcall(rb_thread_current(), rb_intern("group"), 0);
    if (NIL_P(group) || !RTEST(rb_obj_is_kind_of(group, ThreadGroupClass())))
        return Qnil;
    return rb_attr_get(group, rb_intern(kOwnerVariable));
}

struct JoinRequest
{
    VALUE thread;
    double seconds;
};

VALUE JoinBody(VALUE argument)
{
    auto* request = reinterpret_cast<JoinRequest*>(argument);
    return rb_funcall(request->thread, rb_intern("join"), 1, DBL2NUM(request->seconds));
}

struct StopRequest
{
    VALUE group;
    double seconds;
    bool stopped;
    bool killed; // the threads were sent a kill
};

double SecondsNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The live threads to stop: the group's (every thread for nil) but the calling and the main one.
VALUE ThreadsToStop(VALUE group)
{
    VALUE list = NIL_P(group) ? rb_funcall(rb_cThread, rb_intern("list"), 0)
                              : rb_funcall(group, rb_intern("list"), 0);
    VALUE current = rb_thread_current();
    VALUE main = rb_thread_main();
    VALUE others = rb_ary_new();
    for (long i = 0; RB_TYPE_P(list, T_ARRAY) && i < RARRAY_LEN(list); ++i)
    {
        VALUE thread = rb_ary_entry(list, i);
        if (thread != current && thread != main &&
            RTEST(rb_funcall(thread, rb_intern("alive?"), 0)))
            rb_ary_push(others, thread);
    }
    return others;
}

VALUE StopBody(VALUE argument)
{
    auto* request = reinterpret_cast<StopRequest*>(argument);
    const double deadline = SecondsNow() + request->seconds;
    for (;;)
    {
        VALUE threads = ThreadsToStop(request->group);
        if (RARRAY_LEN(threads) == 0)
        {
            ForgetEndedThreads();
            request->stopped = true;
            // Threads that were killed or failed were counted on: the count starts afresh.
            g_runningThreads.store(int(RARRAY_LEN(ThreadsToStop(Qnil))));
            return Qnil;
        }
        if (SecondsNow() >= deadline)
            return Qnil;
        for (long i = 0; i < RARRAY_LEN(threads); ++i)
        {
            VALUE thread = rb_ary_entry(threads, i);
            // A thread that outlived a slice is doomed, and a raise wakes it from whatever it
            // waits for (a sleep, a loop of no line), so that the hook meets it.
            if (request->killed)
            {
                Doom(thread);
                rb_funcall(thread, rb_intern("report_on_exception="), 1, Qfalse);
                rb_funcall(thread, rb_intern("raise"), 1, rb_str_new_cstr("killed"));
            }
            rb_funcall(thread, rb_intern("kill"), 0);
        }
        request->killed = true;
        // A join re-raises what ended a thread; that ending is all it waits for.
        for (long i = 0; i < RARRAY_LEN(threads); ++i)
        {
            JoinRequest join{rb_ary_entry(threads, i), kJoinSlice};
            int state = 0;
            rb_protect(JoinBody, reinterpret_cast<VALUE>(&join), &state);
            if (state != 0)
                rb_set_errinfo(Qnil);
        }
        RB_GC_GUARD(threads);
    }
}

// Called by the interpreter in the thread that begins or ends; it may call no Ruby there.
void OnThreadBeginOrEnd(rb_event_flag_t event, VALUE, VALUE, ID, VALUE)
{
    if (event == RUBY_EVENT_THREAD_BEGIN)
        g_runningThreads.fetch_add(1);
    else if (g_runningThreads.load() > 0)
        g_runningThreads.fetch_sub(1);
}

} // namespace

void WatchScriptThreads()
{
    g_doomedThreads = rb_ary_new();
    rb_gc_register_address(&g_doomedThreads);
    rb_add_event_hook(OnThreadBeginOrEnd, RUBY_EVENT_THREAD_BEGIN | RUBY_EVENT_THREAD_END, Qnil);
}

bool MayScriptThreadsRun()
{
    return g_runningThreads.load() > 0;
}

ScriptValue MakeScriptThreadGroup(ScriptValue owner)
{
    VALUE group = rb_class_new_instance(0, nullptr, ThreadGroupClass());
    rb_ivar_set(group, rb_intern(kOwnerVariable), ToValue(owner));
    return FromValue(group);
}

void JoinScriptThreadGroup(ScriptValue group)
{
    AddRequest request{ToValue(group), rb_thread_current()};
    int state = 0;
    rb_protect(AddBody, reinterpret_cast<VALUE>(&request), &state);
    if (state != 0)
        rb_set_errinfo(Qnil);
}

ScriptValue GetScriptThreadOwner()
{
    int state = 0;
    VALUE owner = rb_protect(OwnerBody, Qnil, &state);
    // A thread that is being killed goes on being killed: a kill that is caught cannot be sent
    // again.
    if (state == kKillTag)
        rb_jump_tag(state);
    if (state != 0)
    {
        rb_set_errinfo(Qnil);
        return kScriptNil;
    }
    return FromValue(owner);
}

bool StopScriptThreads(ScriptValue group, double seconds)
{
    StopRequest request{ToValue(group), seconds, false, false};
    RunProtectedAndLog(StopBody, reinterpret_cast<VALUE>(&request), "Stopping script threads");
    return request.stopped;
}

VALUE ProtectScript(VALUE (*body)(VALUE), VALUE argument, int* state)
{
    VALUE result = rb_protect(body, argument, state);
    KeepKillGoing(*state);
    return result;
}

void KeepKillGoing(int state)
{
    if (state == kKillTag)
        Doom(rb_thread_current());
}

void ForgetEndedScriptThreads()
{
    if (NIL_P(g_doomedThreads) || RARRAY_LEN(g_doomedThreads) == 0)
        return;
    // A script may have redefined what the look at a thread calls.
    RunProtectedAndLog(
        [](VALUE) -> VALUE
        {
            ForgetEndedThreads();
            return Qnil;
        },
        Qnil, "Forgetting ended script threads");
}

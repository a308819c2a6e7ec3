/*
 * Gives scripts the RubyEdit class and offers most of its native methods as global functions too.
 * A call typically resolves self to a reachable component with an engine, then the connector
 * argument, converts the rest and queues an event or GUI action that runs later. Script values
 * carried by such events are kept in the component under a pass id that the event carries as well.
 * The sets in LiveComponents, guarded by one mutex, decide whose values the collector marks, whom
 * scripts can reach and which component may be handed over for deletion. DefineScriptRubyEditClass
 * has to run before the first object is made.
 */
#include "script/classes/ScriptRubyEdit.h"

#include "engine/GuiTimedEvent.h"
#include "engine/Helpers.h"
#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorListLock.h"
#include "graph/ConnectorOut.h"
#include "platform/Log.h"
#include "platform/draw/Font.h"
#include "platform/ui/WindowSystem.h"
#include "registry/ConnectorTypes.h"
#include "script/RubyInternal.h"
#include "script/ScriptClasses.h"
#include "script/ScriptConversion.h"
#include "script/classes/ScriptDrawing.h"
#include "script/classes/ScriptFrameBlock.h"
#include "script/classes/ScriptMidi.h"
#include "script/classes/ScriptRubyEditConnector.h"
#include "script/component/InstRubyEdit.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <set>

namespace
{

// Live components ------------------------------------------------------------------------------

struct LiveComponents
{
    // Guards the three sets. The collector's mark functions take it too and it is not recursive,
    // so code holding it must not allocate Ruby objects: a collection started there would lock it
    // a second time on the same thread.
    std::mutex lock;
    // Components between AddLiveScriptComponent and RemoveLiveScriptComponent; a pointer has to be
    // found here before it may be followed.
    std::set<const CInstRubyEdit*> existing;
    // Those whose values are marked as roots. A component that leaves this set but stays in
    // existing is kept alive only through its RubyEdit object.
    std::set<const CInstRubyEdit*> attached;
    // Components leaving their schematic: scripts reach them no more.
    std::set<const CInstRubyEdit*> closed;
};

LiveComponents& Live()
{
    // Never deleted, so calls that arrive while the process is shutting down still find the sets
    // and their mutex.
    static LiveComponents* live = new LiveComponents();
    return *live;
}

// The collector's root of all attached components' script values.
void MarkAttachedComponents(void*)
{
    LiveComponents& live = Live();
    // Held during the marking, so RemoveLiveScriptComponent waits and no component leaves the set
    // while its values are being marked.
    std::lock_guard lock(live.lock);
    for (const CInstRubyEdit* component : live.attached)
        component->MarkScriptValues();
}

// There is no free function, because the wrapped sets do not belong to the object. Flags of 0 mean
// no write-barrier protection, so minor collections mark through the object as well; the sets
// change without telling the collector.
const rb_data_type_t kRootsType = {"ScriptComponentRoots",
                                   {MarkAttachedComponents, nullptr, nullptr, nullptr, {}},
                                   nullptr,
                                   nullptr,
                                   0};

// The RubyEdit object keeps its component's values alive; once the component is detached
// from its module the object owns it, and its collection hands the component to the host.
void MarkRubyEdit(void* data)
{
    LiveComponents& live = Live();
    std::lock_guard lock(live.lock);
    auto* component = static_cast<const CInstRubyEdit*>(data);
    // The object may outlive its component, so the pointer is only compared until the set confirms
    // it.
    if (live.existing.count(component))
        component->MarkScriptValues();
}

void FreeRubyEdit(void* data)
{
    auto* component = static_cast<CInstRubyEdit*>(data);
    {
        LiveComponents& live = Live();
        std::lock_guard lock(live.lock);
        // A component that is gone needs nothing, and one not yet detached for collection is not
        // the object's to hand over.
        if (!live.existing.count(component) || !component->IsDetachedForCollection())
            return;
    }
    // Only queued, since this runs inside the collector, where no Ruby code may run and no Ruby
    // object may be made. The lock is already released here.
    CRubyInterpreter::Instance().QueueComponentDeletion(component);
}

// Immediate freeing lets the collector call FreeRubyEdit during its sweep, which is allowed only
// as long as that function does not call back into Ruby.
const rb_data_type_t kRubyEditType = {"RubyEdit",
                                      {MarkRubyEdit, FreeRubyEdit, nullptr, nullptr, {}},
                                      nullptr,
                                      nullptr,
                                      RUBY_TYPED_FREE_IMMEDIATELY};

VALUE g_rubyEditClass = Qnil;

// Arguments ------------------------------------------------------------------------------------

CInstRubyEdit* ComponentOf(VALUE self)
{
    CInstRubyEdit* component = GetScriptComponent(FromValue(self));
    // A component that is closing gives null although it still exists, so late calls from its
    // script end without effect.
    return IsScriptReachableComponent(component) ? component : nullptr;
}

// The count is a snapshot: the GUI thread may change the list as soon as the lock is released, so
// an index based on it must be checked again before use.
int ConnectorCount(CInstRubyEdit* component, bool inputs)
{
    std::lock_guard lock(ConnectorListLock());
    return static_cast<int>(inputs ? component->m_inputs.size() : component->m_outputs.size());
}

// A connector found by FindConnector: its index (-1 when none matches), the connector and its
// type.
struct FoundConnector
{
    int index = -1;
    CConnectorBase* connector = nullptr;
    // Copied under the lock, so callers can choose by type without reading the connector
    // afterwards.
    int type = 0;
};

// An Integer is the index, a RubyEditConnector its index, anything else a name. The editor may
// change the lists meanwhile on the GUI thread: they are read under their lock, after the name
// was made, which may run script code.
FoundConnector FindConnector(CInstRubyEdit* component, VALUE argument, bool inputs)
{
    long index = -1;
    std::string name;
    // An Integer too large for a Fixnum is neither name nor index: index stays -1 and nothing is
    // found.
    const bool byName = !FIXNUM_P(argument) && !IsScriptConnector(FromValue(argument)) &&
                        !RB_INTEGER_TYPE_P(argument);
    if (FIXNUM_P(argument))
        index = FIX2LONG(argument);
    else if (IsScriptConnector(FromValue(argument)))
        index = GetScriptConnectorIndex(FromValue(argument));
    else if (byName)
        name = ScriptToString(FromValue(argument));
    std::lock_guard lock(ConnectorListLock());
    const int count =
        static_cast<int>(inputs ? component->m_inputs.size() : component->m_outputs.size());
    // Both branches need one common pointer type, hence the cast of the input. Call it only with
    // the lock held and an index below count.
    const auto at = [&](int i)
    {
        return inputs ? static_cast<CConnectorBase*>(component->m_inputs[size_t(i)])
                      : component->m_outputs[size_t(i)];
    };
    // Stops at the first match, so of several connectors with the same name the lowest index wins.
    for (int i = 0; byName && i < count && index < 0; ++i)
        if (at(i)->GetName() == name)
            index = i;
    FoundConnector found;
    // Negative numbers do not count from the end as in a Ruby array: -1 finds nothing. With 3
    // connectors the indices 0 to 2 pass.
    if (index >= 0 && index < count)
    {
        found.index = static_cast<int>(index);
        found.connector = at(found.index);
        found.type = found.connector->GetType();
    }
    return found;
}

int ResolveConnector(CInstRubyEdit* component, VALUE argument, bool inputs)
{
    return FindConnector(component, argument, inputs).index;
}

// The input at the index, looked up under the connector lists' lock: the editor may insert or
// remove inputs on the GUI thread meanwhile.
CConnectorIn* InputAt(CInstRubyEdit* component, int index)
{
    std::lock_guard lock(ConnectorListLock());
    // The sign is tested before the conversion to size_t, which would turn -1 into a huge number.
    // Callers use the pointer only to test that the input exists and queue the index.
    return index >= 0 && size_t(index) < component->m_inputs.size()
               ? component->m_inputs[size_t(index)]
               : nullptr;
}

// The connector of the methods other than input and output: omitted, nil or false mean 0.
int ResolveViewInput(CInstRubyEdit* component, int argc, const VALUE* argv)
{
    // Even the default needs an input to exist. An explicit 0 is true in Ruby, so it takes the
    // path through ResolveConnector below.
    if (argc < 1 || !RTEST(argv[0]))
        return ConnectorCount(component, true) > 0 ? 0 : -1;
    return ResolveConnector(component, argv[0], true);
}

bool IsNumberArray(VALUE value, long minimum)
{
    // The type test comes first because RARRAY_LEN may only be applied to an Array.
    if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) < minimum)
        return false;
    // Only the first minimum elements are looked at: with a minimum of 2, [1, 2, "x"] passes. A
    // caller that wants an exact length has to check it.
    for (long i = 0; i < minimum; ++i)
    {
        VALUE element = rb_ary_entry(value, i);
        if (!RB_INTEGER_TYPE_P(element) && !RB_FLOAT_TYPE_P(element))
            return false;
    }
    return true;
}

CInstRubyEdit* ComponentWithEngine(VALUE self, CSynth*& engine)
{
    CInstRubyEdit* component = ComponentOf(self);
    // Set in either case, so the caller's engine is never left over from before. A non-null result
    // therefore guarantees a non-null engine too.
    engine = component ? component->GetSynth() : nullptr;
    return engine ? component : nullptr;
}

// The time argument of input and output: the engine's time unless a third is given.
struct SendArguments
{
    VALUE connector;
    VALUE value;
    double time;
    bool valid;
};

SendArguments ReadSendArguments(int argc, const VALUE* argv, double now)
{
    // A lone argument is the value and goes to connector 0; with two or more the connector comes
    // first. So output(5) sends 5 to index 0, and output(1, 5) sends 5 to index 1.
    SendArguments arguments{INT2FIX(0), Qnil, now, argc > 0};
    if (argc == 1)
        arguments.value = argv[0];
    else if (argc >= 2)
    {
        arguments.connector = argv[0];
        arguments.value = argv[1];
    }
    return arguments;
}

VALUE ToStringBody(VALUE value)
{
    // Has the one-argument form that ProtectScript calls, so an exception from a script's own to_s
    // is caught there.
    return rb_funcall(value, rb_intern("to_s"), 0);
}

// Native methods ---------------------------------------------------------------------------------

VALUE Output(int argc, VALUE* argv, VALUE self)
{
    // The time first: a time that is no number raises before anything is done.
    double time = argc >= 3 ? NUM2DBL(argv[2]) : 0.0;
    CSynth* engine = nullptr;
    CInstRubyEdit* component = ComponentWithEngine(self, engine);
    if (!component || argc == 0)
        return Qnil;
    // Read once, so the default time and the comparisons below use the same instant: without a
    // time argument, time equals now exactly.
    double now = engine->GetTime();
    SendArguments arguments = ReadSendArguments(argc, argv, now);
    if (argc >= 3)
        arguments.time = time;
    const FoundConnector found = FindConnector(component, arguments.connector, false);
    const int index = found.index;
    if (index < 0)
        return Qnil;
    const int type = found.type;
    auto* output = static_cast<CConnectorOut*>(found.connector);
    VALUE value = arguments.value;
    // On outputs other than value outputs such an object is replaced by its text. If to_s raises,
    // the pending error is cleared and the object itself is sent.
    if (type != kCtValue && ScriptHasClassName(FromValue(value), "ConsoleOut"))
    {
        int state = 0;
        VALUE text = ProtectScript(ToStringBody, value, &state);
        if (state != 0)
            rb_set_errinfo(Qnil);
        else
            value = text;
    }
    CRubyInterpreter& host = CRubyInterpreter::Instance();
    // Goes out as a MIDI event whether its time is past, present or future. A Midi object that
    // yields no message sends nothing, and neither case reaches the paths below.
    if (type == kCtMidi && ScriptHasClassName(FromValue(value), "Midi"))
    {
        if (const CMidiMessage* message = GetScriptMidi(FromValue(value)))
        {
            auto* event = new CTimedEventMIDI(component, *message, 0, arguments.time);
            event->m_connector = output;
            host.QueueTimedEvent(event);
        }
        return Qnil;
    }
    // Due or overdue values for outputs that are not value outputs go to the GUI queue as
    // triggers. With now at 10.0, times 9.5 and 10.0 come here, while 10.5 becomes a timed event
    // below.
    if (type != kCtValue && arguments.time <= now)
    {
        // The event holds the bare value, which the collector cannot see there; the component
        // therefore keeps it under this id, and the event carries the same id as its pending key.
        int32_t passId = component->NewPassId();
        component->StoreOutput(index, FromValue(value));
        component->KeepPendingValue(passId, FromValue(value));
        // While a trigger is being delivered no event is made: the component notes index and id,
        // and the value stays kept under that id.
        if (component->IsInTriggerDelivery())
        {
            component->DeferOutput(index, passId);
            return Qnil;
        }
        auto* trigger = new CTimedEventTrigger();
        trigger->m_time = arguments.time;
        trigger->m_connector = output;
        trigger->m_value = FromValue(value);
        trigger->m_pendingKey = passId;
        // Set on the events here that carry a script value, whose release belongs on the script
        // thread.
        trigger->m_deleteOnScriptThread = true;
        host.QueueGuiEvent(trigger);
        return Qnil;
    }
    // Reached by value outputs at any time and by the others for a future time.
    int32_t passId = component->NewPassId();
    component->KeepPendingValue(passId, FromValue(value));
    // Only a value sent for exactly now becomes the stored output. One scheduled for later, or
    // given a past time on a value output, leaves it unchanged.
    if (arguments.time == now)
        component->StoreOutput(index, FromValue(value));
    // Samples are copied now: the audio thread reads blocks, never the script's memory.
    CTimedEventValue* event = MakeScriptFrameEvent(FromValue(value), component);
    // No frame event was made from the value, so it travels as a plain value event.
    if (event == nullptr)
        event = new CTimedEventValue(component);
    event->m_time = arguments.time;
    event->m_connector = output;
    event->m_outputIndex = index;
    event->m_value = FromValue(value);
    event->m_pendingKey = passId;
    event->m_deleteOnScriptThread = true;
    host.QueueTimedEvent(event);
    return Qnil;
}

VALUE Input(int argc, VALUE* argv, VALUE self)
{
    // Converted before anything else, so a time that is no number raises while nothing is kept or
    // queued.
    double time = argc >= 3 ? NUM2DBL(argv[2]) : 0.0;
    CSynth* engine = nullptr;
    CInstRubyEdit* component = ComponentWithEngine(self, engine);
    if (!component || argc == 0)
        return Qnil;
    SendArguments arguments = ReadSendArguments(argc, argv, engine->GetTime());
    if (argc >= 3)
        arguments.time = time;
    // Looks among the inputs, where Output looks among the outputs; the argument forms are the
    // same.
    int index = ResolveConnector(component, arguments.connector, true);
    if (index < 0)
        return Qnil;
    int32_t passId = component->NewPassId();
    component->KeepPendingValue(passId, FromValue(arguments.value));
    auto* event = new CTimedEventValue(component);
    event->m_time = arguments.time;
    // For an input event the tag is the input's index. The check above matters: -1 would become
    // 65535 in 16 bits.
    event->m_tag = static_cast<uint16_t>(index);
    event->m_value = FromValue(arguments.value);
    event->m_pendingKey = passId;
    event->m_deleteOnScriptThread = true;
    CRubyInterpreter::Instance().QueueTimedEvent(event);
    return Qnil;
}

VALUE ScheduleMethod(int argc, VALUE* argv, VALUE self)
{
    CSynth* engine = nullptr;
    CInstRubyEdit* component = ComponentWithEngine(self, engine);
    if (!component || argc < 2)
        return Qnil;
    // The last argument is the time and the first the method's name; what lies between is passed
    // on.
    double time = ScriptToDouble(FromValue(argv[argc - 1]));
    // For scheduleMethod("play", 1, 2, 5.0) argc is 4, so two values from argv + 1 give [1, 2].
    // With just name and time the array is empty.
    VALUE arguments = rb_ary_new_from_values(argc - 2, argv + 1);
    std::string name = ScriptToString(FromValue(argv[0]));
    if (name.empty())
        return Qnil;
    int32_t passId = component->NewPassId();
    // Keeping the array is enough, since it keeps its elements alive.
    component->KeepPendingValue(passId, FromValue(arguments));
    auto* event = new CTimedEventScheduleMethod(component);
    event->m_time = time;
    event->m_methodName = name;
    event->m_arguments = FromValue(arguments);
    event->m_pendingKey = passId;
    event->m_deleteOnScriptThread = true;
    CRubyInterpreter::Instance().QueueTimedEvent(event);
    return Qnil;
}

// Posts a GUI action for an input of the component.
void PostInputAction(CInstRubyEdit* component, const char* name, std::function<void()> action)
{
    // The action runs later on the GUI thread, so callers capture the input's index and look the
    // input up inside the action; a captured pointer could be stale by then.
    CRubyInterpreter::Instance().QueueGuiEvent(new CTimedEventCustom(
        component, std::move(action), [] {}, name));
}

VALUE Redraw(int argc, VALUE* argv, VALUE self)
{
    CSynth* engine = nullptr;
    CInstRubyEdit* component = ComponentWithEngine(self, engine);
    if (!component)
        return Qnil;
    int index = ResolveViewInput(component, argc, argv);
    if (index < 0)
        return Qnil;
    platform::RectF area;
    // A missing or unsuitable second argument does not fail the call: partial stays false and the
    // whole view is redrawn.
    bool partial =
        argc >= 2 && IsNumberArray(argv[1], 4) && ScriptToArea(FromValue(argv[1]), 1.0f, area);
    int32_t passId = component->NewPassId();
    PostInputAction(component, "Invalidate",
                    [component, index, passId, partial, area]
                    {
                        CConnectorIn* input = component->GetInput(index);
                        // The editor may have removed the input since the request was made.
                        if (!input)
                            return;
                        if (partial)
                            input->R2L_InvalidateViewArea(passId, area);
                        else
                            input->R2L_InvalidateView(passId);
                    });
    return Qnil;
}

// The engine's mouse capture belongs to the GUI thread: a call whose caller holds the GUI lock
// (a click) changes it at once, so that the release of the press that follows finds it; any
// other thread's request (a script's own thread, a call from the audio thread) goes to the GUI
// thread, which carries it out with the view's request on its next pass.
void SetScriptMouseCapture(CInstRubyEdit* component, bool capture)
{
    CSynth* engine = component->GetSynth();
    if (!engine)
        return;
    if (capture)
    {
        // Each capture adds a list entry and each release removes one. After two captures a single
        // release clears m_capturingComponent but leaves one entry in the list.
        engine->m_capturingComponent = component;
        engine->m_mouseCaptures.push_back(component);
        return;
    }
    // Another component's current capture is left alone.
    if (engine->m_capturingComponent == component)
        engine->m_capturingComponent = nullptr;
    auto& captures = engine->m_mouseCaptures;
    auto found = std::find(captures.begin(), captures.end(), component);
    if (found != captures.end())
        captures.erase(found);
}

VALUE ChangeMouseCapture(int argc, VALUE* argv, VALUE self, bool capture)
{
    CSynth* engine = nullptr;
    CInstRubyEdit* component = ComponentWithEngine(self, engine);
    if (!component)
        return Qnil;
    // No input is not an error here: the capture itself belongs to the component, and only the
    // view's request needs an input.
    int index = ResolveViewInput(component, argc, argv);
    int32_t passId = index >= 0 ? component->NewPassId() : 0;
    // Nothing that may switch Ruby threads between this and the change.
    const bool changed = CRubyInterpreter::Instance().RunWhileGuiWaits(
        [component, capture] { SetScriptMouseCapture(component, capture); });
    // With the capture done and no view to tell, nothing is left. If it was not done, the action
    // must be posted even without an input, because it then carries out the change.
    if (changed && index < 0)
        return Qnil;
    PostInputAction(component, capture ? "SetMouseCaptured" : "ClearMouseCaptured",
                    [component, index, passId, capture, changed]
                    {
                        // Together with RunWhileGuiWaits this makes the change once, either there
                        // or here; doing both would add or remove two list entries.
                        if (!changed)
                            SetScriptMouseCapture(component, capture);
                        CConnectorIn* input = component->GetInput(index);
                        if (!input)
                            return;
                        if (capture)
                            input->R2L_SetView(passId);
                        else
                            input->R2L_ClearView(passId);
                    });
    return Qnil;
}

VALUE CaptureMouse(int argc, VALUE* argv, VALUE self)
{
    return ChangeMouseCapture(argc, argv, self, true);
}

VALUE ReleaseMouse(int argc, VALUE* argv, VALUE self)
{
    return ChangeMouseCapture(argc, argv, self, false);
}

VALUE Time(VALUE self)
{
    CSynth* engine = nullptr;
    // The condition fills engine before the chosen branch reads it.
    return ComponentWithEngine(self, engine) ? DBL2NUM(engine->GetTime()) : Qnil;
}

VALUE ViewArea(int argc, VALUE* argv, VALUE self, bool size)
{
    CSynth* engine = nullptr;
    CInstRubyEdit* component = ComponentWithEngine(self, engine);
    if (!component)
        return Qnil;
    int index = ResolveViewInput(component, argc, argv);
    platform::RectF area;
    // Without a matching input, or when the component has no area to give, scripts get nil instead
    // of a pair of zeros.
    if (index < 0 || !component->ReadScriptViewArea(index, area))
        return Qnil;
    return size ? rb_ary_new_from_args(2, DBL2NUM(area.Width), DBL2NUM(area.Height))
                : rb_ary_new_from_args(2, DBL2NUM(area.X), DBL2NUM(area.Y));
}

VALUE GetViewPos(int argc, VALUE* argv, VALUE self)
{
    return ViewArea(argc, argv, self, false);
}

VALUE GetViewSize(int argc, VALUE* argv, VALUE self)
{
    return ViewArea(argc, argv, self, true);
}

VALUE SetViewSize(int argc, VALUE* argv, VALUE self)
{
    CSynth* engine = nullptr;
    CInstRubyEdit* component = ComponentWithEngine(self, engine);
    if (!component || argc < 1)
        return Qnil;
    // A single argument is the size itself, not an input.
    VALUE size = argc >= 2 ? argv[1] : argv[0];
    // Passing a count of 0 makes ResolveViewInput take the default input instead of reading the
    // size as a connector.
    int index =
        argc >= 2 ? ResolveViewInput(component, argc, argv) : ResolveViewInput(component, 0, argv);
    CConnectorIn* input = InputAt(component, index);
    platform::RectF area;
    bool positionGiven = false;
    // [10, 20, 300, 200] gives position and size, with elements after the fourth ignored. [300,
    // 200] gives only width and height, and positionGiven stays false so that the event can tell
    // the two apart.
    if (IsNumberArray(size, 4))
    {
        ScriptToArea(FromValue(size), 1.0f, area);
        positionGiven = true;
    }
    else if (IsNumberArray(size, 2) && RARRAY_LEN(size) == 2)
    {
        area.Width = static_cast<float>(NUM2DBL(rb_ary_entry(size, 0)));
        area.Height = static_cast<float>(NUM2DBL(rb_ary_entry(size, 1)));
    }
    else
        return Qnil;
    // The input is only tested for existence; the event below gets the index.
    if (!input)
        return Qnil;
    // Its component's: a script's own thread sends it between calls to that engine, and it goes
    // with the component's other events. It names the input by its index, looked up when it
    // runs: the editor may remove the input before.
    auto* event = new CTimedEventSetViewSize(engine->GetTime(), component, index,
                                             component->NewPassId(), area, positionGiven);
    CRubyInterpreter::Instance().QueueGuiEvent(event);
    return Qnil;
}

VALUE ShowInParent(int argc, VALUE* argv, VALUE self)
{
    CSynth* engine = nullptr;
    CInstRubyEdit* component = ComponentWithEngine(self, engine);
    if (!component || argc < 1)
        return Qnil;
    VALUE flag = argc >= 2 ? argv[1] : argv[0];
    // Only true and false count. Truthy values such as 1, and nil, leave the setting as it is.
    if (flag != Qtrue && flag != Qfalse)
        return Qnil;
    int index =
        argc >= 2 ? ResolveViewInput(component, argc, argv) : ResolveViewInput(component, 0, argv);
    CConnectorIn* input = InputAt(component, index);
    if (!input)
        return Qnil;
    auto* event = new CTimedEventSetShowInParent(engine->GetTime(), component, index,
                                                 component->NewPassId(), flag == Qtrue ? 1 : 0);
    CRubyInterpreter::Instance().QueueGuiEvent(event);
    return Qnil;
}

VALUE Watch(int argc, VALUE* argv, VALUE self)
{
    // Needs no engine, unlike the methods that queue events at an engine time.
    CInstRubyEdit* component = ComponentOf(self);
    if (!component)
        return Qnil;
    VALUE name = argc >= 2 ? argv[0] : Qnil;
    // One argument is the value without a name; with two the name comes first.
    VALUE value = argc == 1 ? argv[0] : argc >= 2 ? argv[1] : Qnil;
    std::string text = NIL_P(value)      ? std::string("nil")
                       : value == Qfalse ? std::string("false")
                                         : ScriptToString(FromValue(value));
    // The text is stored before the refresh, so the redrawn message area can include it. A name of
    // nil or false becomes empty.
    component->SetWatch(RTEST(name) ? ScriptToString(FromValue(name)) : std::string(), text);
    component->RefreshMessageArea();
    return Qnil;
}

// The input of createEdit and createDropList: nil or false mean 0; -1 for none.
int PopupInput(CInstRubyEdit* component, VALUE argument)
{
    // Here nil or false select the default input, but the argument itself is always present,
    // because the callers have checked argc.
    if (!RTEST(argument))
        return ConnectorCount(component, true) > 0 ? 0 : -1;
    return ResolveConnector(component, argument, true);
}

VALUE CreateEdit(int argc, VALUE* argv, VALUE self)
{
    CSynth* engine = nullptr;
    CInstRubyEdit* component = ComponentWithEngine(self, engine);
    // Input, id and a rectangle of four numbers are required; the remaining arguments have
    // defaults.
    if (!component || argc < 3 || !IsNumberArray(argv[2], 4))
        return Qfalse;
    int index = PopupInput(component, argv[0]);
    if (index < 0)
        return Qfalse;
    // The conversions that may raise come before anything is made.
    uint32_t textColour = argc > 5 ? ScriptToColor(FromValue(argv[5])) : 0xFF000000;
    uint32_t backgroundColour = argc > 6 ? ScriptToColor(FromValue(argv[6])) : 0xFFFFFFFF;
    int32_t id = ScriptToInt(FromValue(argv[1]));
    platform::RectF area;
    ScriptToArea(FromValue(argv[2]), 1.0f, area);
    auto* event = new CTimedEventCreateEdit(component, engine->GetTime());
    event->m_viewInputIndex = index;
    event->m_id = id;
    event->m_rect[0] = area.X;
    event->m_rect[1] = area.Y;
    event->m_rect[2] = area.Width;
    event->m_rect[3] = area.Height;
    if (argc > 3)
        event->m_text = ScriptToString(FromValue(argv[3]));
    // The edit takes the Font object's family, size and style; the object stays the script's.
    if (argc > 4 && ScriptHasClassName(FromValue(argv[4]), "Font"))
        if (const platform::Font* font = GetScriptFont(FromValue(argv[4])))
            event->m_font = std::make_unique<ScriptEditFont>(ScriptEditFont{
                font->GetFamily().GetFamilyName(), font->GetSize(), font->GetStyle()});
    event->m_textColour = textColour;
    event->m_backgroundColour = backgroundColour;
    event->m_multiLine = argc > 7 && argv[7] == Qtrue;
    event->m_password = argc > 8 && argv[8] == Qtrue;
    event->m_scriptComponent = component;
    CRubyInterpreter::Instance().QueueGuiEvent(event);
    // True says that the request was queued; the edit itself is made when the GUI thread handles
    // the event.
    return Qtrue;
}

VALUE CreateDropList(int argc, VALUE* argv, VALUE self)
{
    CSynth* engine = nullptr;
    CInstRubyEdit* component = ComponentWithEngine(self, engine);
    // The position needs only two numbers, but the items in the fourth argument are required.
    if (!component || argc < 4 || !IsNumberArray(argv[2], 2))
        return Qfalse;
    int index = PopupInput(component, argv[0]);
    if (index < 0)
        return Qfalse;
    int32_t id = ScriptToInt(FromValue(argv[1]));
    // Anything but an Integer, such as nil, counts as no selection and gives -1.
    int32_t checked = argc > 4 && RB_INTEGER_TYPE_P(argv[4]) ? ScriptToInt(FromValue(argv[4])) : -1;
    platform::PointF point;
    ScriptToPoint(FromValue(argv[2]), 1.0f, point);
    auto* event = new CTimedEventCreateDropList(component, engine->GetTime());
    event->m_viewInputIndex = index;
    event->m_id = id;
    event->m_x = point.X;
    event->m_y = point.Y;
    event->m_items = ScriptToString(FromValue(argv[3]));
    event->m_selectedIndex = checked;
    if (argc > 5)
        event->m_styleText = ScriptToString(FromValue(argv[5]));
    // Accepts a list or a single index. In a list, entries that are not Integers are skipped, so
    // [0, "x", 2] greys 0 and 2; a single negative number greys nothing.
    if (argc > 6 && RB_TYPE_P(argv[6], T_ARRAY))
    {
        for (long i = 0; i < RARRAY_LEN(argv[6]); ++i)
            if (RB_INTEGER_TYPE_P(rb_ary_entry(argv[6], i)))
                event->m_greyedItems.push_back(ScriptToInt(FromValue(rb_ary_entry(argv[6], i))));
    }
    else if (argc > 6 && RB_INTEGER_TYPE_P(argv[6]) && ScriptToInt(FromValue(argv[6])) >= 0)
        event->m_greyedItems.push_back(ScriptToInt(FromValue(argv[6])));
    event->m_scriptComponent = component;
    CRubyInterpreter::Instance().QueueGuiEvent(event);
    return Qtrue;
}

VALUE SetupInputVariables(int, VALUE*, VALUE self)
{
    // This method and the next two ignore their arguments and act on the component at once,
    // without queueing an event. They need a reachable component but no engine.
    if (CInstRubyEdit* component = ComponentOf(self))
        component->UpdateScriptVariables();
    return Qnil;
}

VALUE ClearErrors(int, VALUE*, VALUE self)
{
    if (CInstRubyEdit* component = ComponentOf(self))
        component->ClearTexts();
    return Qnil;
}

VALUE ClearEvents(int, VALUE*, VALUE self)
{
    if (CInstRubyEdit* component = ComponentOf(self))
        component->DiscardQueuedWork();
    return Qnil;
}

VALUE IsKeyPressed(VALUE, VALUE key)
{
    int32_t code = 0;
    if (RB_INTEGER_TYPE_P(key))
        code = ScriptToInt(FromValue(key));
    else
    {
        // Converts through to_s, so a Symbol works like a String: :shift becomes "shift" and gives
        // 16.
        VALUE text = rb_obj_as_string(key);
        code = KeyCodeOfScriptText(std::string(RSTRING_PTR(text), size_t(RSTRING_LEN(text))));
    }
    // Key codes run from 1 to 255; others (a Ctrl character's scan, say) name no key.
    return code > 0 && code < 256 && platform::IsKeyDown(uint32_t(code)) ? Qtrue : Qfalse;
}

VALUE Caption(VALUE self)
{
    CInstRubyEdit* component = ComponentOf(self);
    // Without a component this is an empty string, not nil, so scripts can use the result as text
    // in either case.
    return ToValue(ToScriptString(component ? component->GetLabel() : std::string()));
}

VALUE Parent(VALUE self)
{
    CInstRubyEdit* component = ComponentOf(self);
    return component ? ToValue(MakeScriptModuleObject(component)) : Qnil;
}

VALUE SetTimeout(VALUE self, VALUE milliseconds)
{
    // A String is taken as -1 without being converted, even if it holds digits.
    int32_t value = RB_TYPE_P(milliseconds, T_STRING) ? -1 : ScriptToInt(FromValue(milliseconds));
    CInstRubyEdit* component = ComponentOf(self);
    if (!component)
        return INT2FIX(0);
    // Negative values are folded into the single value -1000: -5 passes -1000, while 200 passes
    // 200.
    component->SetTimeout(value < 0 ? -1000 : value);
    // Returns what the component reports as in force, which need not be the number just given.
    return INT2NUM(component->GetTimeoutInForce());
}

VALUE Timeout(VALUE self)
{
    CInstRubyEdit* component = ComponentOf(self);
    return INT2NUM(component ? component->GetTimeoutInForce() : 0);
}

VALUE SorvRunMethod(VALUE, VALUE key)
{
    // Self plays no part: the key alone selects the registered call. The script method
    // sorvRunMethodTimeout reaches this through send, because the class body makes it private.
    return ToValue(RunRegisteredScriptCall(FromValue(key)));
}

VALUE DefaultSaveState(VALUE)
{
    // Lets doSave work for a script without a saveState of its own; nil then becomes the third
    // entry of the dumped array.
    return Qnil;
}

VALUE DefaultLoadState(VALUE, VALUE)
{
    return Qnil;
}

struct MethodRow
{
    const char* name;
    // The form Ruby calls for arity -1: argument count, argument array, then self.
    VALUE (*function)(int, VALUE*, VALUE);
};

// The methods with a variable argument list, also global functions.
constexpr MethodRow kVariableMethods[] = {
    {"input", Input},
    {"output", Output},
    {"redraw", Redraw},
    {"captureMouse", CaptureMouse},
    {"releaseMouse", ReleaseMouse},
    {"getViewPos", GetViewPos},
    {"getViewSize", GetViewSize},
    {"setViewSize", SetViewSize},
    {"showInParent", ShowInParent},
    {"setShowInParent", ShowInParent},
    {"setupInputVariables", SetupInputVariables},
    {"clearErrors", ClearErrors},
    {"clearEvents", ClearEvents},
    {"scheduleMethod", ScheduleMethod},
    {"watch", Watch},
    {"createEdit", CreateEdit},
    {"createDropList", CreateDropList},
};

// The script half of the class. doLoad's rescue only swallows the error: a state that Marshal
// read still reaches loadState when init or the restoring of @ins and @outs raised, and what
// Marshal gives that is not an Array is no saved state.
constexpr const char* kClassBody = R"(
class RubyEdit
  def doSave
    Marshal.dump([@ins,@outs,saveState])
  end
  def doLoad(data)
    return unless data.is_a?(String)
    arrays = []
    begin
      arrays = Marshal.load(data)
      @ins.replace(arrays[0])
      @outs.replace(arrays[1])
      setupInputVariables
      init if respond_to?(:init)
    rescue Exception
    end
    loadState(arrays[2]) if arrays.is_a?(Array) && arrays.size > 2
  end
  def parse(t,f)
  end
  def methodArgCount(m)
    respond_to?(m) ? public_method(m).arity : -999
  end
  def marshal_dump
  end
  def marshal_load(v)
  end
  def sorvRunMethodTimeout(data,timeout)
    ret = nil
    watched = Thread.new do
      Thread.current.report_on_exception = false
      ret = send("sorvRunMethod",data)
    end
    watched.priority = 100
    if watched.join(timeout)
      [ret]
    else
      watched.kill
      nil
    end
  end
  def sorvEvalProc
    instance_eval(&@intern_sorvEvalProc) unless @intern_sorvEvalProc.nil?
  end
  private :doLoad, :doSave, :setupInputVariables, :clearErrors, :sorvEvalProc,
          :sorvRunMethodTimeout, :sorvRunMethod
end
)";

} // namespace

void DefineScriptRubyEditClass()
{
    g_rubyEditClass = rb_define_class("RubyEdit", rb_cObject);
    // Pinned, so that a compaction leaves it where this handle points.
    rb_gc_register_address(&g_rubyEditClass);
    // Scripts cannot create a RubyEdit with new; objects come from MakeRubyEditObject, which
    // supplies the component.
    rb_undef_alloc_func(g_rubyEditClass);
    VALUE klass = g_rubyEditClass;
    for (const MethodRow& row : kVariableMethods)
    {
        rb_define_method(klass, row.name, row.function, -1);
        // The global form lets code call the function without a receiver; self is then whatever
        // object is current at the call.
        rb_define_global_function(row.name, row.function, -1);
    }
    rb_define_method(klass, "time", Time, 0);
    rb_define_global_function("time", Time, 0);
    rb_define_method(klass, "isKeyPressed", IsKeyPressed, 1);
    rb_define_global_function("isKeyPressed", IsKeyPressed, 1);
    rb_define_method(klass, "caption", Caption, 0);
    rb_define_global_function("caption", Caption, 0);
    rb_define_method(klass, "parent", Parent, 0);
    rb_define_global_function("parent", Parent, 0);
    rb_define_method(klass, "setTimeout", SetTimeout, 1);
    rb_define_global_function("setTimeout", SetTimeout, 1);
    rb_define_method(klass, "timeout", Timeout, 0);
    rb_define_global_function("timeout", Timeout, 0);
    // Defined on the class only, not globally, like the two state methods below.
    rb_define_method(klass, "sorvRunMethod", SorvRunMethod, 1);
    rb_define_method(klass, "saveState", DefaultSaveState, 0);
    rb_define_method(klass, "loadState", DefaultLoadState, 1);
    int state = 0;
    // Has to follow the native definitions: the text's private line names setupInputVariables,
    // clearErrors and sorvRunMethod, and Ruby raises a NameError for a method that does not exist
    // yet.
    EvalScriptText(kClassBody, &state);
    if (state != 0)
    {
        // Clears the error so that it does not surface in later script code. The native methods
        // defined above stay usable.
        rb_set_errinfo(Qnil);
        platform::LogF("The script class RubyEdit has no script body: its text failed");
    }
    // The collector calls the mark function only for an object with data.
    VALUE roots = rb_data_typed_object_wrap(0, &Live(), &kRootsType);
    // Keeps the object for the life of the interpreter; if it were collected, attached components'
    // values would lose their root.
    rb_gc_register_mark_object(roots);
}

ScriptValue MakeRubyEditObject(CInstRubyEdit* component)
{
    // The component should already be listed by AddLiveScriptComponent, since the mark and free
    // functions pass over one that is not in the existing set.
    return FromValue(rb_data_typed_object_wrap(g_rubyEditClass, component, &kRubyEditType));
}

void ForgetRubyEditComponent(ScriptValue object)
{
    VALUE value = ToValue(object);
    // The type is compared before the pointer is cleared, so objects wrapping other data stay
    // untouched. With a null pointer Ruby calls neither mark nor free, so a later collection of
    // the object cannot queue the component for deletion.
    if (RB_TYPE_P(value, T_DATA) && RTYPEDDATA_P(value) && RTYPEDDATA_TYPE(value) == &kRubyEditType)
        DATA_PTR(value) = nullptr;
}

void DefineDefaultStateHooks(ScriptValue object)
{
    // Defines the methods on this one object, where they take precedence over those of its class
    // and replace earlier ones of its own.
    InstanceEvalScriptText(object, "def saveState\n nil\nend\ndef loadState(v)\n nil\nend");
    rb_set_errinfo(Qnil);
}

void AddLiveScriptComponent(CInstRubyEdit* component)
{
    LiveComponents& live = Live();
    std::lock_guard lock(live.lock);
    // A new component is in both sets, so its values are marked as roots from here on. Adding it
    // twice changes nothing.
    live.existing.insert(component);
    live.attached.insert(component);
}

void DetachLiveScriptComponent(CInstRubyEdit* component)
{
    LiveComponents& live = Live();
    std::lock_guard lock(live.lock);
    // It remains in existing, so its RubyEdit object still marks its values, but nothing here
    // marks them as roots any more. That is what allows an unused object to be collected.
    live.attached.erase(component);
}

void RemoveLiveScriptComponent(CInstRubyEdit* component)
{
    LiveComponents& live = Live();
    std::lock_guard lock(live.lock);
    // Must happen before the memory is released, because the mark functions follow pointers found
    // in these sets.
    live.existing.erase(component);
    live.attached.erase(component);
    // A later component allocated at the same address would otherwise start out unreachable for
    // scripts.
    live.closed.erase(component);
}

void CloseScriptAccess(CInstRubyEdit* component)
{
    LiveComponents& live = Live();
    std::lock_guard lock(live.lock);
    // Closing an unknown component is ignored, so no entry is left that RemoveLiveScriptComponent
    // would not clear up.
    if (live.existing.count(component))
        live.closed.insert(component);
}

bool IsScriptReachableComponent(const CInstRubyEdit* component)
{
    if (!component)
        return false;
    LiveComponents& live = Live();
    std::lock_guard lock(live.lock);
    // The pointer is only compared, not followed, so it may belong to a component that is already
    // gone. The answer holds for the moment of the call.
    return live.existing.count(component) != 0 && live.closed.count(component) == 0;
}

bool IsLiveScriptComponent(const CInstRubyEdit* component)
{
    if (!component)
        return false;
    LiveComponents& live = Live();
    std::lock_guard lock(live.lock);
    // Still true for a component that is closing, unlike IsScriptReachableComponent.
    return live.existing.count(component) != 0;
}

int32_t KeyCodeOfScriptText(const std::string& text)
{
    if (text.empty())
        return 0;
    // Leading digits are taken as a key code: "65" gives 65 and "12abc" gives 12. "0" cannot be
    // told from text without a number and goes on as a character.
    const long number = std::strtol(text.c_str(), nullptr, 10);
    if (number != 0)
        return static_cast<int32_t>(number);
    // Serves the name tests and the final character lookup alike: "a" becomes "A", whose scan on a
    // US layout is 0x141, or 321, and 321 - 256 gives 65.
    std::string upper = UpperAscii(text);
    auto contains = [&upper](const char* name) { return upper.find(name) != std::string::npos; };
    auto is = [&upper](const char* name, const char* arrow)
    { return upper == name || upper == arrow; };
    // Modifier and key names may stand anywhere in the text and the first test that fits wins, so
    // "Ctrl+Shift" gives 17, not 16.
    if (contains("CTRL") || contains("CONTROL"))
        return 17;
    if (contains("SHIFT"))
        return 16;
    if (contains("ALT"))
        return 18;
    if (contains("SPACE"))
        return 32;
    if (contains("RETURN") || contains("ENTER"))
        return 13;
    // Arrow names must match the whole text, because short words such as "UP" also occur inside
    // others.
    if (is("UP", "ARROW UP"))
        return 38;
    if (is("DOWN", "ARROW DOWN"))
        return 40;
    if (is("LEFT", "ARROW LEFT"))
        return 37;
    if (is("RIGHT", "ARROW RIGHT"))
        return 39;
    // The key that types the text's first character upper-cased, with Shift in the high byte:
    // only a character typed with Shift (a letter, in either case) gives a key code above 0.
    return static_cast<int16_t>(platform::VkKeyScanUs(upper[0])) - 256;
}

// The script component's code: application, the adapting method calls, error reports, input
// arrivals and the delivery of outputs that a script sent while a trigger ran it.

#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorListLock.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "registry/ConnectorTypes.h"
#include "script/RubyInternal.h"
#include "script/ScriptConversion.h"
#include "script/classes/ScriptFrameBlock.h"
#include "script/classes/ScriptLineFormat.h"
#include "script/classes/ScriptRubyEdit.h"
#include "script/component/InstRubyEdit.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The name and type of a script component's connector.
struct CScriptConnector
{
    std::string name;
    int type = 0;
};

// The names and types of a side's connectors, read under their lock: the editor may change the
// lists on the GUI thread while a script's thread runs. Script code runs only after.
template <typename Connector>
std::vector<CScriptConnector> ReadConnectors(const std::vector<Connector*>& side)
{
    // Names and types are copied out, not the connector pointers, so the result stays usable if a
    // connector is deleted once the lock is gone.
    std::lock_guard lock(ConnectorListLock());
    std::vector<CScriptConnector> connectors;
    connectors.reserve(side.size());
    for (Connector* connector : side)
        connectors.push_back({connector->GetName(), connector->GetType()});
    return connectors;
}

// The callbacks' names, in the order of ScriptCallback.
constexpr const char* kCallbackNames[] = {
    "init",
    "ready",
    "event",
    "draw",
    "viewSize",
    "isInMousePoint",
    "mouseCursor",
    "mouseTooltip",
    "mouseMove",
    "mouseMoveCaptured",
    "mouseLDown",
    "mouseLUp",
    "mouseLDouble",
    "mouseRDown",
    "mouseRUp",
    "mouseRDouble",
    "mouseLUpCaptured",
    "mouseWheel",
    "mouseWheelCaptured",
    "mouseEnter",
    "mouseLeave",
    "keyDown",
    "keyUp",
    "mouseDrop",
    "mouseDragLeave",
    "mouseDragOver",
    "editChanged",
    "editFinished",
    "messageBoxFinished",
    "dropListFinished",
    "dropListCanceled",
};
// This catches a missing or surplus name but not a wrong order, which would make ScanCallbacks set
// the flag of another callback.
static_assert(std::size(kCallbackNames) == static_cast<size_t>(ScriptCallback::Count));

// The answer of methodArgCount for a method that the script does not define.
constexpr long kNoSuchMethod = -999;
// The user's first line is the third of the evaluated text (encoding line, "Proc.new do").
constexpr int kCodeLineOffset = 3;
// Names that connectors may have without becoming script variables.
constexpr const char* kReservedNames[] = {"in", "ins", "outs"};

// Carries a call through the single VALUE that a protected function receives. It lives on
// CallProtected's stack, which outlasts the call.
struct ProtectedCall
{
    const CScriptCall* call;
    bool withTimeout;
};

VALUE CallBody(VALUE argument)
{
    const auto* request = reinterpret_cast<const ProtectedCall*>(argument);
    return ToValue(request->withTimeout ? CallScriptMethodWithTimeout(*request->call)
                                        : CallScriptMethod(*request->call));
}

// Calls under protection; state is non-zero when the call raised (the error stays pending).
VALUE CallProtected(const CScriptCall& call, bool withTimeout, int& state)
{
    // A Ruby error jumps out of the C++ frames without running destructors. Protection stops the
    // jump here and turns it into a state that callers must handle, either by reporting the
    // pending error or by clearing it.
    ProtectedCall request{&call, withTimeout};
    return ProtectScript(CallBody, reinterpret_cast<VALUE>(&request), &state);
}

// These names are kept back because UpdateScriptVariables sets @in, @ins and @outs itself; a
// connector called "ins" would otherwise replace the whole array with one value.
bool IsVariableName(const std::string& name)
{
    if (name.empty())
        return false;
    for (const char* reserved : kReservedNames)
        if (name == reserved)
            return false;
    return true;
}

// Sets @name on the object; names that are no valid variable name are skipped.
VALUE SetVariableBody(VALUE argument)
{
    auto* pair = reinterpret_cast<VALUE*>(argument);
    rb_ivar_set(pair[0], rb_intern_str(pair[1]), pair[2]);
    return Qnil;
}

void SetNamedVariable(VALUE self, const std::string& name, VALUE value)
{
    if (!IsVariableName(name))
        return;
    VALUE pair[3] = {self, ToValue(ToScriptString("@" + name)), value};
    int state = 0;
    ProtectScript(SetVariableBody, reinterpret_cast<VALUE>(pair), &state);
    // A failure here, such as a script that froze its own object, costs this one variable. The
    // error is cleared so that a later ReportScriptError does not take it for its own.
    if (state != 0)
        rb_set_errinfo(Qnil);
}

// The initial element of @ins for an input of the type.
VALUE InitialInputValue(int type)
{
    // Strings and arrays are made anew for each input, so a script that changes one in place does
    // not change another input's value.
    switch (type)
    {
    case kCtString:
        return rb_utf8_str_new("", 0);
    case kCtFloat:
        return DBL2NUM(0.0);
    case kCtInt:
        return INT2NUM(0);
    case kCtBoolean:
        return Qfalse;
    case kCtFloatArray:
    case kCtIntArray:
    case kCtStringArray:
        return rb_ary_new();
    default:
        return Qnil;
    }
}

VALUE BacktraceBody(VALUE error)
{
    return rb_funcall(error, rb_intern("backtrace"), 0);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Removes the evaluated text's file name ("eval:" in front) and answers the line it gave,
// or -1.
int TakeEvalLine(std::string& text)
{
    for (const char* prefix : {"eval:", "(eval):"})
        if (StartsWith(text, prefix))
        {
            // Cutting the prefix off is also the signal that a position was found:
            // ReportScriptError compares the lengths. "eval:5:in ..." becomes "5:in ..." and gives
            // 5 - 3 = 2, the user's third line counted from zero. Callers test for a negative
            // line, not just for -1.
            text.erase(0, std::strlen(prefix));
            return std::atoi(text.c_str()) - kCodeLineOffset;
        }
    return -1;
}

} // namespace

const char* GetScriptCallbackName(ScriptCallback which)
{
    return kCallbackNames[static_cast<size_t>(which)];
}

// Code -------------------------------------------------------------------------------------------

void CInstRubyEdit::SetCode(const std::string& code)
{
    std::lock_guard lock(m_codeLock);
    m_code = code;
    m_codeLoaded = true;
    // Raised even for the same text, so setting code again makes the next ApplyCode evaluate it
    // afresh. Nothing runs here; that is left to RunInitCode or an arriving input.
    ++m_codeVersion;
}

std::string CInstRubyEdit::GetCode() const
{
    std::lock_guard lock(m_codeLock);
    return m_code;
}

// The flags can be read without a lock from any thread. The relaxed order promises nothing about
// other data, and while ApplyCode is at work a callback may briefly seem to be missing.
bool CInstRubyEdit::HasCallback(ScriptCallback which) const
{
    return m_has[static_cast<int>(which)].load(std::memory_order_relaxed);
}

bool CInstRubyEdit::IsSystemScript()
{
    return GetSynth() && m_parent && m_parent->GetLabel() == "___SYSTEM___";
}

bool CInstRubyEdit::RunInitCode(bool runInit)
{
    // Found out before the event is made, so the event itself does not have to look at the parent.
    bool system = IsSystemScript();
    return RunThreadEvent(new CRubyThreadEventCustom(
        "InitCode", [this, runInit, system] { ApplyCode(runInit, system); }, this));
}

void CInstRubyEdit::Restart()
{
    ClearTexts();
    RunInitCode(true);
    // Asked after RunInitCode, because the flags describe the new code only once ApplyCode has
    // scanned it. "ready" thus follows "init" and is not called by ApplyCode itself.
    if (HasCallback(ScriptCallback::Ready))
        RunMethod("ready", {});
    for (CConnectorIn* input : m_inputs)
        if (input->GetType() == kCtView)
            input->R2L_InvalidateView(NewPassId());
}

// Brings the script object in line with the current code: object, arrays and variables first, then
// old methods out, the text evaluated if its version is new, the stored block run, the callbacks
// scanned, and "init" called if wanted. It uses the Ruby API directly and so has to run inside a
// thread event. An input arrival without an "event" method comes through here too, with runInit
// false.
void CInstRubyEdit::ApplyCode(bool runInit, bool system)
{
    ClearTexts();
    if (m_rbSelf == kScriptNil)
    {
        m_rbSelf = MakeRubyEditObject(this);
        // The event began before the object, and so without the component's thread group.
        if (CRubyInterpreter::Instance().GetCurrentComponent() == this)
            EnterThreadGroup();
    }
    // The arrays must exist first, since UpdateScriptVariables returns at once without them.
    MakeScriptArrays();
    UpdateScriptVariables();
    if (!system)
    {
        // Flags and methods of the previous run go together, so a callback deleted from the code
        // does not live on. The method that runs the stored block is kept. A system script keeps
        // its methods and flags up to the scan.
        for (auto& flag : m_has)
            flag.store(false, std::memory_order_relaxed);
        RemoveSingletonMethodsExcept(m_rbSelf, {"sorvEvalProc"});
        DefineDefaultStateHooks(m_rbSelf);
    }
    int32_t codeVersion = 0;
    std::string code;
    {
        // Text and version are copied as a pair under the lock, which is released before any
        // script code runs; SetCode can then be called meanwhile, and its new version is picked up
        // by the next run.
        std::lock_guard lock(m_codeLock);
        codeVersion = m_codeVersion;
        code = m_code;
    }
    if (code.empty())
        return;
    int state = 0;
    VALUE result = Qnil;
    // An unchanged version reuses the stored block, so an input arrival runs the code without
    // parsing it again. New code first drops what the old code had queued.
    if (m_appliedVersion != codeVersion)
    {
        DiscardQueuedWork();
        // The opening stands on a line of its own, so the user's lines keep their numbering apart
        // from the fixed offset that TakeEvalLine subtracts.
        VALUE block = ToValue(EvalScriptText("Proc.new do \n" + code + "\n end", &state));
        if (state == 0)
            rb_ivar_set(ToValue(m_rbSelf), rb_intern("@intern_sorvEvalProc"), block);
        m_appliedVersion = codeVersion;
    }
    if (state == 0)
    {
        CScriptCall call{m_rbSelf, rb_intern("sorvEvalProc"), {}};
        result = CallProtected(call, !system, state);
    }
    // The component can have been switched off while the code ran; then neither a result nor an
    // error is written.
    if (IsInErrorState())
        return;
    if (state != 0)
    {
        ReportScriptError("");
        return;
    }
    // Running the block is what defines the methods, so the scan has to wait until here, and the
    // test for "init" has to follow it.
    ScanCallbacks();
    if (runInit && HasCallback(ScriptCallback::Init))
    {
        CScriptCall call{m_rbSelf, rb_intern("init"), {}};
        int initState = 0;
        CallProtected(call, true, initState);
        if (initState != 0)
        {
            // The first error stays on show; a later one is dropped but must still be cleared from
            // Ruby.
            if (!HasError())
            {
                ReportScriptError("init");
                RefreshMessageArea();
            }
            else
                rb_set_errinfo(Qnil);
            return;
        }
    }
    // The text shown is the value of the code itself; what "init" returned is not used.
    SetOutputText(ScriptToString(FromValue(result)));
    SetErrorText("", -1);
}

// The position in the name table is the index of the flag. Methods with other names are the
// script's own and are passed over.
void CInstRubyEdit::ScanCallbacks()
{
    for (auto& flag : m_has)
        flag.store(false, std::memory_order_relaxed);
    std::vector<std::string> names;
    GetSingletonMethodNames(m_rbSelf, names);
    for (const std::string& name : names)
        for (size_t i = 0; i < std::size(kCallbackNames); ++i)
            if (name == kCallbackNames[i])
                m_has[i].store(true, std::memory_order_relaxed);
}

void CInstRubyEdit::MakeScriptArrays()
{
    // The arrays are made once and keep their values across later runs. An input added afterwards
    // has no element until a value arrives for it.
    if (m_arraysMade)
        return;
    m_rbOuts = FromValue(rb_ary_new());
    m_rbIns = FromValue(rb_ary_new());
    m_rbPendingValues = FromValue(rb_hash_new());
    VALUE ins = ToValue(m_rbIns);
    const std::vector<CScriptConnector> inputs = ReadConnectors(m_inputs);
    for (size_t i = 0; i < inputs.size(); ++i)
        rb_ary_store(ins, static_cast<long>(i), InitialInputValue(inputs[i].type));
    m_rbIn = FromValue(rb_ary_entry(ins, 0));
    m_arraysMade = true;
}

// Publishes the stored values as @ins, @outs, @this, @in and one variable for each named
// connector. It runs before each method call through QueryParameterCount, so a method sees the
// newest values. With no inputs nothing is set.
void CInstRubyEdit::UpdateScriptVariables()
{
    const std::vector<CScriptConnector> inputs = ReadConnectors(m_inputs);
    const std::vector<CScriptConnector> outputs = ReadConnectors(m_outputs);
    if (inputs.empty() || m_rbIns == kScriptNil)
        return;
    VALUE self = ToValue(m_rbSelf);
    VALUE ins = ToValue(m_rbIns);
    VALUE outs = ToValue(m_rbOuts);
    rb_ivar_set(self, rb_intern("@ins"), ins);
    rb_ivar_set(self, rb_intern("@outs"), outs);
    rb_ivar_set(self, rb_intern("@this"), self);
    // Connectors and array can differ in length: with three inputs and an array of two, the third
    // gets no variable yet. @outs starts empty, so output variables appear once StoreOutput has
    // filled it.
    long inCount = std::min(static_cast<long>(inputs.size()), RARRAY_LEN(ins));
    for (long i = 0; i < inCount; ++i)
        SetNamedVariable(self, inputs[size_t(i)].name, rb_ary_entry(ins, i));
    m_rbIn = FromValue(rb_ary_entry(ins, 0));
    rb_ivar_set(self, rb_intern("@in"), ToValue(m_rbIn));
    long outCount = std::min(static_cast<long>(outputs.size()), RARRAY_LEN(outs));
    for (long i = 0; i < outCount; ++i)
        SetNamedVariable(self, outputs[size_t(i)].name, rb_ary_entry(outs, i));
}

void CInstRubyEdit::StoreOutput(int32_t index, ScriptValue value)
{
    if (m_rbOuts == kScriptNil || index < 0)
        return;
    // Storing past the end makes Ruby fill the gap with nil: index 2 in an empty array gives a
    // length of 3.
    rb_ary_store(ToValue(m_rbOuts), index, ToValue(value));
    std::string name;
    {
        // The lock covers just the look at the list. Setting the variable enters Ruby and
        // therefore waits until the name is copied and the lock released.
        std::lock_guard lock(ConnectorListLock());
        if (size_t(index) >= m_outputs.size())
            return;
        name = m_outputs[size_t(index)]->GetName();
    }
    SetNamedVariable(ToValue(m_rbSelf), name, ToValue(value));
    RaiseRunCount();
}

void CInstRubyEdit::DiscardQueuedWork()
{
    if (CSynth* engine = GetSynth())
        engine->CancelTimedEvents(this, true, {kTimedEventRefreshEditor});
    CRubyInterpreter::Instance().DiscardPendingOutputs();
}

// Calls ------------------------------------------------------------------------------------------

long CInstRubyEdit::QueryParameterCount(const std::string& name)
{
    // Done here so that both ways of calling a method start with current variables.
    UpdateScriptVariables();
    int state = 0;
    // Asks the script object how many parameters the method takes. A negative count means optional
    // ones, kNoSuchMethod that there is no such method; an error or an answer that is no integer
    // counts as 0, and the method is then called without arguments.
    CScriptCall countCall{m_rbSelf, rb_intern("methodArgCount"), {ToScriptString(name)}};
    VALUE count = CallProtected(countCall, false, state);
    if (state != 0)
    {
        rb_set_errinfo(Qnil);
        return 0;
    }
    return RB_INTEGER_TYPE_P(count) ? NUM2LONG(count) : 0;
}

ScriptValue CInstRubyEdit::CallAndReport(const std::string& name, const CScriptCall& call,
                                         bool inErrorState)
{
    int state = 0;
    VALUE result = CallProtected(call, true, state);
    // If the component went off during the call, its result and error are both dropped, unless the
    // caller asked for a call in that state.
    if (IsInErrorState() && !inErrorState)
    {
        rb_set_errinfo(Qnil);
        return kScriptNil;
    }
    if (state != 0)
    {
        if (!HasError())
        {
            ReportScriptError(name);
            // A report without a line of the user's code queues no editor refresh of its own.
            RefreshMessageArea();
        }
        else
            rb_set_errinfo(Qnil);
        return kScriptNil;
    }
    return FromValue(result);
}

// Fits the arguments to what the method declares. One that takes them all, or has optional
// parameters, gets them all. With fewer, "event" and the key methods get the leading ones, so
// event with two of three receives connector and value; other methods lose the first, so two of
// three are the second and third.
ScriptValue CInstRubyEdit::CallMethod(const std::string& name,
                                      const std::vector<CScriptArg>& arguments)
{
    long parameters = QueryParameterCount(name);
    if (parameters == kNoSuchMethod)
        return kScriptNil;
    size_t first = 0;
    size_t passed = 0;
    long given = static_cast<long>(arguments.size());
    if (parameters < 0 || parameters >= given)
        passed = arguments.size();
    else if (parameters > 0)
    {
        if (name == "event" || StartsWith(name, "key"))
            passed = static_cast<size_t>(parameters);
        else
        {
            first = 1;
            passed = arguments.size() - 1;
        }
    }
    // The array keeps the converted values alive while the next ones are made.
    VALUE keep = rb_ary_new();
    CScriptCall call{m_rbSelf, rb_intern(name.c_str()), {}};
    for (size_t i = first; i < first + passed; ++i)
    {
        ScriptValue value = arguments[i].ToScriptValue();
        // The call's arguments lie in a C++ vector on the heap, where Ruby's collector does not
        // look for references; the guard after the call keeps the array itself from being dropped
        // early.
        rb_ary_push(keep, ToValue(value));
        call.arguments.push_back(value);
    }
    ScriptValue result = CallAndReport(name, call);
    RB_GC_GUARD(keep);
    return result;
}

ScriptValue CInstRubyEdit::CallMethodWithArray(const std::string& name, ScriptValue array)
{
    long parameters = QueryParameterCount(name);
    if (parameters == kNoSuchMethod)
        return kScriptNil;
    VALUE values = ToValue(array);
    long length = RB_TYPE_P(values, T_ARRAY) ? RARRAY_LEN(values) : 0;
    // The leading elements are passed, as many as the method takes: two parameters and five
    // elements give the first two. A value that is no array counts as empty.
    long passed = parameters < 0 ? length : std::min(parameters, length);
    CScriptCall call{m_rbSelf, rb_intern(name.c_str()), {}};
    for (long i = 0; i < passed; ++i)
        call.arguments.push_back(FromValue(rb_ary_entry(values, i)));
    ScriptValue result = CallAndReport(name, call);
    RB_GC_GUARD(values);
    return result;
}

void CInstRubyEdit::ReportScriptError(const std::string& methodName)
{
    VALUE error = rb_errinfo();
    rb_set_errinfo(Qnil);
    if (!RTEST(error))
        return;
    std::string message = ScriptToString(FromValue(error));
    int state = 0;
    // A script can define its own error class with a backtrace that raises, so this call is
    // protected as well.
    VALUE backtrace = ProtectScript(BacktraceBody, error, &state);
    if (state != 0)
    {
        rb_set_errinfo(Qnil);
        backtrace = Qnil;
    }
    std::string position;
    if (RB_TYPE_P(backtrace, T_ARRAY) && RARRAY_LEN(backtrace) > 0)
        position = ScriptToString(FromValue(rb_ary_entry(backtrace, 0)));
    else if (!NIL_P(backtrace))
        position = ScriptToString(FromValue(backtrace));

    // The first backtrace entry is where the error was raised, and its line is preferred. The line
    // in the message serves when that entry names none, as with syntax errors, whose message
    // begins with the position.
    int line = TakeEvalLine(position);
    std::string rest = message;
    int messageLine = TakeEvalLine(rest);
    if (rest.size() != message.size())
    {
        if (line < 0)
            line = messageLine;
        size_t colon = rest.find(':');
        // After the prefix is gone the text starts with the line number: in "5: syntax error" the
        // colon is at 1, so three characters go and "syntax error" remains.
        rest.erase(0, colon == std::string::npos ? 1 : std::min(rest.size(), colon + 2));
        message = rest;
    }
    // Only the first line: syntax messages go on with the code and a marker.
    size_t lineEnd = message.find_first_of("\r\n");
    if (lineEnd != std::string::npos)
        message.erase(lineEnd);
    // The object's description may hold others ("#<Proc:...>") before its own end.
    size_t object = message.find("for #<RubyEdit");
    if (object != std::string::npos)
    {
        int depth = 0;
        // The scan starts behind the four characters of "for " and counts openings against
        // closings. A description holding one nested object reaches depth 2, the first closing
        // sign brings it to 1, and the second ends the piece to remove.
        for (size_t i = object + 4; i < message.size(); ++i)
        {
            if (message.compare(i, 2, "#<") == 0)
                ++depth;
            else if (message[i] == '>' && --depth == 0)
            {
                message.erase(object, i - object + 1);
                break;
            }
        }
    }
    while (!message.empty() && (message.back() == '>' || message.back() == '^'))
        message.pop_back();
    size_t begin = message.find_first_not_of(" \t\r\n");
    size_t end = message.find_last_not_of(" \t\r\n");
    message = begin == std::string::npos ? std::string() : message.substr(begin, end - begin + 1);
    if (line >= 0)
        message = "Line " + std::to_string(line + 1) + ": " + message;
    if (!methodName.empty())
        message += " (in method '" + methodName + "')";
    SetErrorText(message, line);
}

void CInstRubyEdit::ParseCode(const std::string& text, std::vector<CSpanList>& lines)
{
    // The object is made by the first ApplyCode; until then the caller's lines stay as they are.
    if (m_rbSelf == kScriptNil)
        return;
    VALUE format = ToValue(MakeScriptLineFormat(lines));
    if (NIL_P(format))
        return;
    int state = 0;
    CallProtected({FromValue(format), rb_intern("clear"), {}}, false, state);
    if (state != 0)
        rb_set_errinfo(Qnil);
    VALUE code = ToValue(ToScriptString(text));
    CallProtected({m_rbSelf, rb_intern("parse"), {FromValue(code), FromValue(format)}}, false,
                  state);
    if (state != 0)
    {
        // A parse error is shown only if no error is on show already. Neither way returns, because
        // the release below has to happen after a failure too.
        if (!HasError())
            ReportScriptError("parse");
        else
            rb_set_errinfo(Qnil);
    }
    // The script may keep the object; the lines belong to the parser's caller.
    ReleaseScriptLineFormat(FromValue(format));
    RB_GC_GUARD(format);
    RB_GC_GUARD(code);
}

// Inputs -----------------------------------------------------------------------------------------

bool CInstRubyEdit::PostInputEvent(int32_t index, const CScriptArg& value, double time,
                                   std::shared_ptr<DeferredOutputs> deferred)
{
    // The value is converted once (a block becomes one Frame): @ins and the argument share it.
    auto storeInput = [this, index, value]
    {
        // This runs inside the event, where Ruby may be called, not at the time of posting. A
        // negative index or an empty value leaves @ins alone and is handed on unchanged.
        if (index < 0 || value.GetType() == CScriptArg::kNone)
            return value;
        CScriptArg converted;
        converted.SetValue(value.ToScriptValue());
        // An input can arrive before the code has been applied for the first time.
        MakeScriptArrays();
        rb_ary_store(ToValue(m_rbIns), index, ToValue(converted.ToScriptValue()));
        return converted;
    };
    // A script with an "event" method gets the arrival as a call; any other has its whole code run
    // again and finds the value in @ins.
    if (HasCallback(ScriptCallback::Event))
    {
        CConnectorIn* input = GetInput(index);
        std::string name = input ? input->GetName() : std::string();
        return RunThreadEvent(new CRubyThreadEventCustom(
            "Event",
            [this, storeInput, index, name, time, deferred]
            {
                // The outputs this event defers are its own caller's.
                std::shared_ptr<DeferredOutputs> outer = std::move(m_deferredOutputs);
                // Events can nest, as when a script's output leads back to this component. The
                // outer event's list is set aside and put back afterwards, so outputs are not
                // delivered by the wrong caller.
                m_deferredOutputs = deferred;
                std::vector<CScriptArg> arguments(3);
                // Stored before the call, so @in and the named variable already hold the new value
                // when "event" starts.
                arguments[1] = storeInput();
                arguments[0].SetConnector(index, name);
                // The time travels as a 32-bit float, as scripts have always received it.
                arguments[2].SetValue(FromValue(DBL2NUM(static_cast<float>(time))));
                CallMethod("event", arguments);
                m_deferredOutputs = std::move(outer);
            },
            this));
    }
    bool ran = RunThreadEvent(new CRubyThreadEventCustom(
        "InitCode",
        [this, storeInput, deferred]
        {
            std::shared_ptr<DeferredOutputs> outer = std::move(m_deferredOutputs);
            m_deferredOutputs = deferred;
            storeInput();
            // "init" is not called again, and with the version unchanged the code is not parsed
            // again.
            ApplyCode(false, false);
            m_deferredOutputs = std::move(outer);
        },
        this));
    // The run's result (or error) is the status pane's new text.
    RefreshMessageArea();
    return ran;
}

// Runs the script for a triggered input, then delivers the outputs it sent, one after another.
// Delivery waits until the event has ended, so the components behind an output are not triggered
// from inside the running script.
void CInstRubyEdit::L2R_TriggerId(int32_t passId, int index)
{
    CConnectorIn* input = GetInput(index);
    if (!input || input->GetType() == kCtValue || IsInErrorState())
        return;
    CScriptArg value(input, passId);
    CSynth* engine = GetSynth();
    // Filled by this call's event alone; read once it has run to its end.
    auto deferred = std::make_shared<DeferredOutputs>();
    // If the event did not run, nothing is delivered.
    if (!PostInputEvent(index, value, engine ? engine->GetTime() : 0.0, deferred))
        return;
    for (auto [output, key] : *deferred)
    {
        if (output < 0)
            continue;
        RunThreadEvent(new CRubyThreadEventCustom(
            "SetOutValue",
            [this, output, key]
            {
                // The value is stored before its key is released, so it is held by @outs when the
                // pending entry goes.
                StoreOutput(output, LookupPendingValue(key));
                ReleasePendingValue(key);
            },
            this));
        // Storing and triggering go in pairs: a script that sent 1 and then 2 on output 0 causes
        // two triggers, each with its own pass, and the first still finds the 1.
        if (CConnectorOut* connector = GetOutput(output))
            connector->L2R_TriggerId(NewPassId());
    }
}

void CInstRubyEdit::L2R_MidiEvent(int32_t, const CMidiMessage& message, int index)
{
    if (IsInErrorState())
        return;
    CScriptArg value;
    value.SetMidi(message);
    CSynth* engine = GetSynth();
    // No list of deferred outputs is passed, as this call does not deliver any afterwards.
    PostInputEvent(index, value, engine ? engine->GetTime() : 0.0);
}

void CInstRubyEdit::T_Event(CTimedEventBase* event, int index)
{
    // A switched-off component ignores timed events; so are kinds other than frame, value and MIDI
    // below.
    if (index < 0 || IsInErrorState() || !event)
        return;
    CScriptArg value;
    // A block from the audio thread becomes a new Frame; a script's own send keeps its value.
    if (const auto* frameEvent = TimedEventCast<CTimedEventFrame>(event);
        frameEvent && frameEvent->m_block && frameEvent->m_value == kScriptNil)
        value.SetFrameBlock(frameEvent->m_block, frameEvent->m_tail);
    else if (const auto* valueEvent = TimedEventCast<CTimedEventValue>(event))
        value.SetValue(valueEvent->m_value);
    else if (const auto* midi = TimedEventCast<CTimedEventMIDI>(event))
        value.SetMidi(midi->GetMessage());
    else
        return;
    // The event's own time is passed on, not the engine's time at arrival as for triggers.
    PostInputEvent(index, value, event->GetTime());
}

void CInstRubyEdit::SetInputType(int index, int type)
{
    // The base class changes the type first, because the trigger below reads the input by its new
    // type.
    CInst::SetInputType(index, type);
    if (!GetInput(index))
        return;
    // Types whose input can be read are triggered, so the script gets the present value.
    // L2R_TriggerId turns kCtValue away, and MIDI comes as messages, so for these two a nil is
    // posted instead.
    if (type != kCtValue && type != kCtMidi)
    {
        L2R_TriggerId(NewPassId(), index);
        return;
    }
    CScriptArg nothing;
    nothing.SetValue(kScriptNil);
    CSynth* engine = GetSynth();
    PostInputEvent(index, nothing, engine ? engine->GetTime() : 0.0);
}

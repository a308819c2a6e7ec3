#pragma once
// Ruby's headers and the bridge between ScriptValue and Ruby's VALUE, for the script host's
// source files only (never include this from a header).

#include "script/RubyInterpreter.h"

#include <ruby.h>
#include <ruby/encoding.h>
#include <ruby/thread.h>

static_assert(sizeof(VALUE) == sizeof(ScriptValue));
static_assert(Qnil == kScriptNil && Qfalse == kScriptFalse && Qtrue == kScriptTrue);

inline VALUE ToValue(ScriptValue value)
{
    return static_cast<VALUE>(value);
}

inline ScriptValue FromValue(VALUE value)
{
    return static_cast<ScriptValue>(value);
}

// The kept class handle, Qnil when the class is not defined.
inline VALUE ScriptClassHandle(ScriptClass which)
{
    return ToValue(CRubyInterpreter::Instance().GetClassHandle(which));
}

// rb_protect for script code: a thread being killed stays killed. Ruby sends a thread one kill
// only, so a kill that the protected call caught goes on at the thread's next step of Ruby code.
VALUE ProtectScript(VALUE (*body)(VALUE), VALUE argument, int* state);
// The same for a protect state that a call of Ruby's own left.
void KeepKillGoing(int state);

// Runs body(argument) under rb_protect; on a raise the error is cleared and logged with where.
// Answers the protect state (0 when nothing was raised).
int RunProtectedAndLog(VALUE (*body)(VALUE), VALUE argument, const char* where);

// The free function of data objects that own a T made with new.
template <typename T> void DeleteScriptData(void* data)
{
    delete static_cast<T*>(data);
}

// The type of data objects that own a native record: free deletes it and calls no Ruby.
constexpr rb_data_type_t MakeScriptDataType(const char* name, void (*free)(void*),
                                            size_t (*size)(const void*) = nullptr)
{
    return {
        name, {nullptr, free, size, nullptr, {}}, nullptr, nullptr, RUBY_TYPED_FREE_IMMEDIATELY};
}

// The data of an object of exactly the data type; null for any other value.
template <typename T> T* ScriptDataOfType(VALUE object, const rb_data_type_t& type)
{
    if (RB_SPECIAL_CONST_P(object) || !RB_TYPE_P(object, T_DATA) || !RTYPEDDATA_P(object) ||
        RTYPEDDATA_TYPE(object) != &type)
        return nullptr;
    return static_cast<T*>(DATA_PTR(object));
}

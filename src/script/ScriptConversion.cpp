/*
 * Converts between interpreter values and native numbers, texts, colours and geometry, and
 * evaluates script text. The scalar conversions test the value's type case by case and fall back
 * to a default; the array, point and colour conversions are built on them. Code that may raise
 * while a native result is still wanted runs through ProtectScript, and a discarded error is
 * cleared from $!. Other raises, such as an Integer out of range, pass straight through to the
 * caller's protection. Text crosses the border in one place each way: ScriptToString going out,
 * AnsiToUtf8 coming in.
 */
#include "script/ScriptConversion.h"

#include "engine/Helpers.h"
#include "platform/Format.h"
#include "platform/draw/Color.h"
#include "script/RubyInternal.h"
#include "script/ScriptClasses.h"
#include "script/ScriptColorNames.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// Serves both as the fallback colour and as the base to which grey levels are added.
constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr float kPointLimit = 100000000.0f;

rb_encoding* Windows1252()
{
    // Looked up on first use and then kept, so the first call needs a running interpreter. A null
    // result is kept too, and ScriptToString then skips the conversion.
    static rb_encoding* encoding = rb_enc_find("windows-1252");
    return encoding;
}

rb_encoding* Utf8()
{
    static rb_encoding* encoding = rb_utf8_encoding();
    return encoding;
}

// A String's bytes up to its first NUL, as the C string functions read it.
std::string TextUpToNul(VALUE text)
{
    const char* bytes = RSTRING_PTR(text);
    // The String's length bounds the scan, so it ends even if no NUL is found; "ab\0c" gives "ab".
    return std::string(bytes, strnlen(bytes, static_cast<size_t>(RSTRING_LEN(text))));
}

// Gives rb_obj_as_string the plain one-argument form that ProtectScript is called with.
VALUE ObjectAsString(VALUE value)
{
    return rb_obj_as_string(value);
}

// The value as a Ruby String without raising: nil when to_s raised or gave no String.
VALUE AsStringValue(VALUE value)
{
    // Symbols and Strings need no to_s call, so no script code runs for them.
    if (SYMBOL_P(value))
        return rb_sym2str(value);
    if (RB_TYPE_P(value, T_STRING))
        return value;
    int state = 0;
    VALUE text = ProtectScript(ObjectAsString, value, &state);
    if (state != 0)
    {
        // The error is dropped here; left in $!, it could be taken for the failure of a later
        // call.
        rb_set_errinfo(Qnil);
        return Qnil;
    }
    return RB_TYPE_P(text, T_STRING) ? text : Qnil;
}

// A Float truncated toward zero as the processor's conversion does it: a value outside the
// target's range (or NaN) gives the lowest value.
template <typename Integer> Integer TruncateFloat(double value)
{
    constexpr double kLimit = -static_cast<double>(std::numeric_limits<Integer>::min());
    // Written as a negated range test so that NaN, which fails both comparisons, lands here too.
    // For 32 bits the limit is 2147483648: -2147483648.5 still truncates to -2147483648, while 3e9
    // gives the lowest value. Without the test the cast would be undefined for such values.
    if (!(value > -kLimit - 1.0 && value < kLimit))
        return std::numeric_limits<Integer>::min();
    return static_cast<Integer>(value);
}

uint32_t ColorFromNumber(VALUE value)
{
    // Taken as an unsigned 32-bit number: negative values are ARGB words too.
    uint32_t number = RB_FLOAT_TYPE_P(value)
                          ? static_cast<uint32_t>(TruncateFloat<int64_t>(RFLOAT_VALUE(value)))
                          : static_cast<uint32_t>(NUM2LL(value));
    // Small numbers are grey levels: 128 becomes 0xFF808080. From 256 on the number is the ARGB
    // word itself, so 256 is 0x00000100 with alpha 0, and -1 is 0xFFFFFFFF, opaque white.
    if (number <= 255)
        return kOpaqueBlack + number * 0x010101u;
    return number;
}

uint32_t ColorFromArray(VALUE array)
{
    long count = RARRAY_LEN(array);
    if (count == 0)
        return kOpaqueBlack;
    // The interpreter's integer conversion: a Float truncated; nil or a String raises.
    uint32_t parts[4] = {};
    // Elements after the fourth are ignored. Each part keeps only its low byte, so 256 wraps to 0
    // and -1 to 255 instead of being clamped.
    long used = std::min<long>(count, 4);
    for (long i = 0; i < used; ++i)
        parts[i] = static_cast<uint32_t>(NUM2LL(rb_ary_entry(array, i))) & 0xFF;
    auto argb = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    { return (a << 24) | (r << 16) | (g << 8) | b; };
    // The count decides whether the first element is alpha: [128, 255] gives 0x80FFFFFF, but [128,
    // 255, 0] is an opaque colour with red 128.
    switch (used)
    {
    case 1:
        return argb(255, parts[0], parts[0], parts[0]);
    case 2:
        return argb(parts[0], parts[1], parts[1], parts[1]);
    case 3:
        return argb(255, parts[0], parts[1], parts[2]);
    default:
        return argb(parts[0], parts[1], parts[2], parts[3]);
    }
}

uint32_t ColorFromName(VALUE value)
{
    // The name table holds upper-case names, so " red " and :red are both looked up as "RED".
    std::string name = UpperAscii(Trimmed(ScriptToString(FromValue(value))));
    uint32_t argb = kOpaqueBlack;
    FindScriptColorName(name, argb);
    return argb;
}

float ClampCoordinate(float value)
{
    // std::clamp would let NaN through, since its comparisons with NaN are false.
    if (std::isnan(value))
        return -kPointLimit;
    return std::clamp(value, -kPointLimit, kPointLimit);
}

// Shared loop of the array conversions. Results are added after what the vector already holds, and
// an empty Array counts as a failure.
template <typename Element, typename Convert>
bool AppendArray(VALUE value, std::vector<Element>& values, Convert convert)
{
    if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) == 0)
        return false;
    long count = RARRAY_LEN(value);
    values.reserve(values.size() + count);
    // The count was read before the loop; should an element's to_s shorten the Array, rb_ary_entry
    // gives nil for the missing places and convert receives that.
    for (long i = 0; i < count; ++i)
        values.push_back(convert(FromValue(rb_ary_entry(value, i))));
    return true;
}

std::string Utf8CodeText(const std::string& text)
{
    return "#encoding:utf-8\n" + AnsiToUtf8(text);
}

VALUE MakeUtf8Code(const std::string& text)
{
    const std::string code = Utf8CodeText(text);
    return rb_enc_str_new(code.data(), static_cast<long>(code.size()), Utf8());
}

// Carries two arguments through the single VALUE that a protected body receives. It lives on the
// caller's stack, which is enough because the call finishes before the caller returns.
struct EvalRequest
{
    VALUE receiver;
    const std::string* text;
};

VALUE InstanceEvalBody(VALUE argument)
{
    auto* request = reinterpret_cast<EvalRequest*>(argument);
    // The code string is made last, so that nothing allocates between its making and the call
    // that hands it to the interpreter's own stack.
    const ID method = rb_intern("instance_eval");
    return rb_funcall(request->receiver, method, 1, MakeUtf8Code(*request->text));
}

VALUE SingletonMethods(VALUE object)
{
    return rb_obj_singleton_methods(0, nullptr, object);
}

struct UndefineRequest
{
    VALUE singleton;
    ID name;
};

VALUE UndefineBody(VALUE argument)
{
    auto* request = reinterpret_cast<UndefineRequest*>(argument);
    rb_undef(request->singleton, request->name);
    return Qnil;
}

} // namespace

bool ScriptToBool(ScriptValue scriptValue)
{
    VALUE value = ToValue(scriptValue);
    if (value == Qtrue)
        return true;
    // FIX2LONG is valid only for a Fixnum; a larger Integer is never 0, so it is true without
    // being read.
    if (RB_INTEGER_TYPE_P(value))
        return FIXNUM_P(value) ? FIX2LONG(value) != 0 : true;
    if (RB_FLOAT_TYPE_P(value))
        return RFLOAT_VALUE(value) != 0.0;
    return false;
}

int32_t ScriptToInt(ScriptValue scriptValue)
{
    VALUE value = ToValue(scriptValue);
    if (value == Qtrue)
        return 1;
    if (NIL_P(value) || value == Qfalse || value == Qundef)
        return 0;
    // Floats and Integers differ out of range: 3000000000.0 gives -2147483648, while the Integer
    // 3000000000 raises in NUM2INT below. In range, -2.9 gives -2.
    if (RB_FLOAT_TYPE_P(value))
        return TruncateFloat<int32_t>(RFLOAT_VALUE(value));
    if (RB_INTEGER_TYPE_P(value))
        return NUM2INT(value);
    if (RB_TYPE_P(value, T_STRING))
        return platform::ToInt(TextUpToNul(value));
    return 0;
}

double ScriptToDouble(ScriptValue scriptValue)
{
    VALUE value = ToValue(scriptValue);
    if (value == Qtrue)
        return 1.0;
    if (NIL_P(value) || value == Qfalse || value == Qundef)
        return 0.0;
    if (RB_FLOAT_TYPE_P(value))
        return RFLOAT_VALUE(value);
    // Integers keep the 32-bit limit here as well: 3000000000 raises, while the Float 3000000000.0
    // passes unchanged.
    if (RB_INTEGER_TYPE_P(value))
        return NUM2INT(value);
    if (RB_TYPE_P(value, T_STRING))
        return platform::ParseDouble(TextUpToNul(value).c_str());
    return 0.0;
}

float ScriptToFloat(ScriptValue value)
{
    return static_cast<float>(ScriptToDouble(value));
}

std::string ScriptToString(ScriptValue scriptValue)
{
    VALUE value = ToValue(scriptValue);
    if (value == Qtrue)
        return "True";
    if (NIL_P(value) || value == Qfalse || value == Qundef)
        return std::string();
    VALUE text = AsStringValue(value);
    if (NIL_P(text))
        return std::string();
    rb_encoding* target = Windows1252();
    // rb_str_conv_enc returns the String unchanged when it can't convert it, so the bytes then
    // come out in their source encoding.
    if (target && rb_enc_get(text) != target)
        text = rb_str_conv_enc(text, rb_enc_get(text), target);
    return TextUpToNul(text);
}

uint32_t ScriptToColor(ScriptValue scriptValue)
{
    VALUE value = ToValue(scriptValue);
    if (ScriptHasClassName(scriptValue, "Color"))
    {
        // The class name alone doesn't prove that there is native data to read: the value must
        // also be a data object with a non-null pointer before it is cast.
        VALUE handle = ScriptClassHandle(ScriptClass::Color);
        if (!NIL_P(handle) && RB_TYPE_P(value, T_DATA) && DATA_PTR(value))
            return static_cast<const platform::Color*>(DATA_PTR(value))->GetValue();
        return kOpaqueBlack;
    }
    if (RB_INTEGER_TYPE_P(value) || RB_FLOAT_TYPE_P(value))
        return ColorFromNumber(value);
    // A String of digits such as "255" is looked up as a name, not read as a number.
    if (RB_TYPE_P(value, T_STRING) || SYMBOL_P(value))
        return ColorFromName(value);
    if (RB_TYPE_P(value, T_ARRAY))
        return ColorFromArray(value);
    return kOpaqueBlack;
}

bool ScriptToBytes(ScriptValue scriptValue, std::vector<uint8_t>& bytes)
{
    VALUE value = ToValue(scriptValue);
    if (!RB_TYPE_P(value, T_STRING))
        return false;
    const auto* data = reinterpret_cast<const uint8_t*>(RSTRING_PTR(value));
    // Replaces what the vector held. The length comes from the String, so NUL bytes are kept, and
    // no encoding conversion takes place.
    bytes.assign(data, data + RSTRING_LEN(value));
    return true;
}

bool ScriptToPoint(ScriptValue scriptValue, float scale, platform::PointF& point)
{
    VALUE value = ToValue(scriptValue);
    if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) < 2)
        return false;
    float x = ScriptToFloat(FromValue(rb_ary_entry(value, 0))) * scale;
    float y = ScriptToFloat(FromValue(rb_ary_entry(value, 1))) * scale;
    // Clamping follows scaling, so the limit holds for the final coordinate: 60000000 at scale 2
    // ends as 100000000.
    point.X = ClampCoordinate(x);
    point.Y = ClampCoordinate(y);
    return true;
}

bool ScriptToArea(ScriptValue scriptValue, float scale, platform::RectF& area)
{
    VALUE value = ToValue(scriptValue);
    if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) < 4)
        return false;
    float parts[4];
    for (long i = 0; i < 4; ++i)
        parts[i] = ScriptToFloat(FromValue(rb_ary_entry(value, i))) * scale;
    // Assigned only after all four parts are converted; unlike a point, an area isn't clamped.
    area = platform::RectF(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

bool ScriptToFloatArray(ScriptValue value, std::vector<float>& values)
{
    return AppendArray(ToValue(value), values, ScriptToFloat);
}

bool ScriptToIntArray(ScriptValue value, std::vector<int32_t>& values)
{
    return AppendArray(ToValue(value), values, ScriptToInt);
}

bool ScriptToStringArray(ScriptValue value, std::vector<std::string>& values)
{
    return AppendArray(ToValue(value), values, ScriptToString);
}

bool ScriptToPointArray(ScriptValue scriptValue, float scale, std::vector<platform::PointF>& points)
{
    VALUE value = ToValue(scriptValue);
    if (!RB_TYPE_P(value, T_ARRAY) || RARRAY_LEN(value) == 0)
        return false;
    // Only the first element decides whether this is a point list. With scale 2, [[1, 2], 5] gives
    // (2, 4) and (0, 0), while [5, [1, 2]] is refused.
    VALUE first = rb_ary_entry(value, 0);
    if (!RB_TYPE_P(first, T_ARRAY) || RARRAY_LEN(first) < 2)
        return false;
    return AppendArray(value, points,
                       [scale](ScriptValue element)
                       {
                           // ScriptToPoint leaves its output alone when it fails, so this start
                           // value is what a non-point yields.
                           platform::PointF point(0.0f, 0.0f);
                           ScriptToPoint(element, scale, point);
                           return point;
                       });
}

bool ScriptHasClassName(ScriptValue value, const char* name)
{
    // An object of a subclass doesn't match, since it reports its own class's name.
    return std::strcmp(rb_obj_classname(ToValue(value)), name) == 0;
}

ScriptValue ToScriptString(const std::string& text)
{
    std::string utf8 = AnsiToUtf8(text);
    return FromValue(rb_enc_str_new(utf8.data(), static_cast<long>(utf8.size()), Utf8()));
}

ScriptValue MakeScriptBytes(const void* bytes, size_t length)
{
    // rb_str_new copies the bytes and marks the String as binary, so the caller's buffer may go
    // away afterwards.
    return FromValue(rb_str_new(static_cast<const char*>(bytes), static_cast<long>(length)));
}

ScriptValue EvalScriptText(const std::string& text, int* state)
{
    // The text stays in memory of our own while the evaluation reads it: a script string
    // held only by this frame could be collected by an allocation of the evaluation.
    const std::string code = Utf8CodeText(text);
    int localState = 0;
    // rb_eval_string_protect takes a C string and would silently run only the part before a NUL.
    // Raising through the same call gives the caller the usual non-zero state and an error in $!.
    VALUE result = code.find('\0') == std::string::npos
                       ? rb_eval_string_protect(code.c_str(), &localState)
                       : rb_eval_string_protect("raise ArgumentError, 'string contains null byte'",
                                                &localState);
    KeepKillGoing(localState);
    if (state)
        *state = localState;
    return FromValue(result);
}

ScriptValue InstanceEvalScriptText(ScriptValue receiver, const std::string& text, int* state)
{
    EvalRequest request{ToValue(receiver), &text};
    int localState = 0;
    VALUE result = ProtectScript(InstanceEvalBody, reinterpret_cast<VALUE>(&request), &localState);
    if (state)
        *state = localState;
    return FromValue(result);
}

void GetSingletonMethodNames(ScriptValue object, std::vector<std::string>& names)
{
    int state = 0;
    // Called without arguments, singleton_methods also lists methods from modules that extend the
    // object.
    VALUE list = ProtectScript(SingletonMethods, ToValue(object), &state);
    if (state != 0)
    {
        // A failed listing leaves names as it was and no error behind.
        rb_set_errinfo(Qnil);
        return;
    }
    for (long i = 0; i < RARRAY_LEN(list); ++i)
        names.push_back(rb_id2name(SYM2ID(rb_ary_entry(list, i))));
}

bool RemoveSingletonMethodsExcept(ScriptValue object, const std::vector<std::string>& keep)
{
    std::vector<std::string> names;
    // The names are copied out first, so the loop below doesn't depend on a list that changes as
    // methods go.
    GetSingletonMethodNames(object, names);
    VALUE singleton = rb_singleton_class(ToValue(object));
    for (const std::string& name : names)
    {
        if (std::find(keep.begin(), keep.end(), name) != keep.end())
            continue;
        UndefineRequest request{singleton, rb_intern(name.c_str())};
        int state = 0;
        // Undefining blocks the name on this object, even where a module or its class still has
        // such a method. Each name has its own protection, so one that raises, as on a frozen
        // object, doesn't keep the rest from being undefined.
        ProtectScript(UndefineBody, reinterpret_cast<VALUE>(&request), &state);
        if (state != 0)
            rb_set_errinfo(Qnil);
    }
    return true;
}

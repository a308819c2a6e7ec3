#include "script/classes/ScriptLineFormat.h"

#include "script/RubyInternal.h"
#include "script/ScriptConversion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace
{

// The section kinds, by category number.
constexpr const char* kCategoryNames[] = {
    "ident",           "delimeter",      "operator",
    "keyword",         "class",          "method",
    "comment",         "class_variable", "instance_variable",
    "global_variable", "symbol",         "constant",
    "integer",         "float",          "char",
    "content",         "string",         "regexp",
    "shell",           "schematic",
};

std::array<ID, std::size(kCategoryNames)> g_categories{};

// Columns stay below the largest int, so that the span after the last one can be counted.
constexpr int32_t kMaximumColumn = INT32_MAX - 1;

// The parser owns the lines: the object frees nothing.
const rb_data_type_t kLineFormatType = {
    "LineFormat", {nullptr, nullptr, nullptr, nullptr, {}}, nullptr, nullptr, 0};

// What a format holds once its parse call is over: no lines of its own.
std::vector<CSpanList> g_released;

// A format kept by the script past its parse call has let go of the lines and raises; one the
// script made with new never had any.
std::vector<CSpanList>& LinesOf(VALUE self)
{
    auto* lines = static_cast<std::vector<CSpanList>*>(rb_check_typeddata(self, &kLineFormatType));
    if (lines == nullptr)
        rb_raise(rb_eTypeError, "LineFormat has no lines");
    if (lines == &g_released)
        rb_raise(rb_eRuntimeError, "LineFormat used outside parse");
    return *lines;
}

VALUE LineFormatAllocate(VALUE klass)
{
    return TypedData_Wrap_Struct(klass, &kLineFormatType, nullptr);
}

int32_t CategoryOf(VALUE kind)
{
    if (!SYMBOL_P(kind))
        return 0;
    const ID id = SYM2ID(kind);
    for (size_t i = 0; i < g_categories.size(); ++i)
        if (g_categories[i] == id)
            return static_cast<int32_t>(i);
    return 0;
}

VALUE NewLine(VALUE self)
{
    LinesOf(self).emplace_back();
    return Qnil;
}

VALUE AddSection(VALUE self, VALUE first, VALUE last, VALUE kind)
{
    std::vector<CSpanList>& lines = LinesOf(self);
    const int32_t from = std::clamp(ScriptToInt(FromValue(first)), 0, kMaximumColumn);
    const int32_t to = std::clamp(ScriptToInt(FromValue(last)), 0, kMaximumColumn);
    if (!lines.empty() && to >= from)
        lines.back().AddSpan({from, to, CategoryOf(kind)});
    return Qnil;
}

VALUE EndLine(VALUE self, VALUE length)
{
    std::vector<CSpanList>& lines = LinesOf(self);
    const int32_t characters = std::max(ScriptToInt(FromValue(length)), 0);
    if (!lines.empty())
        lines.back().CompleteSpanList(characters);
    return Qnil;
}

VALUE Clear(VALUE self)
{
    LinesOf(self).clear();
    return Qnil;
}

} // namespace

void DefineScriptLineFormatClass()
{
    for (size_t i = 0; i < g_categories.size(); ++i)
        g_categories[i] = rb_intern(kCategoryNames[i]);
    VALUE klass = rb_define_class("LineFormat", rb_cObject);
    rb_define_alloc_func(klass, LineFormatAllocate);
    rb_define_method(klass, "newLine", NewLine, 0);
    rb_define_method(klass, "addSection", AddSection, 3);
    rb_define_method(klass, "endLine", EndLine, 1);
    rb_define_method(klass, "clear", Clear, 0);
}

ScriptValue MakeScriptLineFormat(std::vector<CSpanList>& lines)
{
    VALUE klass = ScriptClassHandle(ScriptClass::LineFormat);
    if (NIL_P(klass))
        return kScriptNil;
    return FromValue(TypedData_Wrap_Struct(klass, &kLineFormatType, &lines));
}

void ReleaseScriptLineFormat(ScriptValue format)
{
    VALUE value = ToValue(format);
    if (!NIL_P(value))
        RTYPEDDATA_DATA(value) = &g_released;
}

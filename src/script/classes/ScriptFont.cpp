// The script classes Font (a font of a family in pixel sizes) and StringFormat (the layout of
// drawn text).

#include "engine/Helpers.h"
#include "platform/Format.h"
#include "platform/draw/Font.h"
#include "platform/draw/StringFormat.h"
#include "script/RubyInternal.h"
#include "script/ScriptClasses.h"
#include "script/ScriptConversion.h"
#include "script/classes/ScriptDrawing.h"

#include <string_view>

namespace
{

// Wraps two native platform classes for Ruby, each script object owning one heap object through
// typed data. The two descriptors here identify the wrapped pointer when a method unwraps self,
// and carry the function that releases it. Scripts create objects with new or _load and native
// code through the registered makers; all these paths end in WrapFont or WrapFormat. Arguments
// given as words are lower-cased and matched against tables to get the numbers the platform calls
// take. A Font has no setters, while a StringFormat starts with defaults and is changed by its
// setters.
const rb_data_type_t kFontType = MakeScriptDataType("Font", DeleteScriptData<platform::Font>);
const rb_data_type_t kFormatType =
    MakeScriptDataType("StringFormat", DeleteScriptData<platform::StringFormat>);

// Used by FontNew when the name converts to an empty text; FontLoad takes the stored family as it
// is.
constexpr const char* kDefaultFamily = "Arial Black";

// One table row. The words must be in lower case, because the text is lower-cased before it is
// compared; several rows may share a value as synonyms.
struct StyleWord
{
    std::string_view word;
    int32_t value;
};

// Finds the word anywhere, also inside a longer one: "nowrap" contains "wrap".
bool Contains(const std::string& text, std::string_view word)
{
    return text.find(word) != std::string::npos;
}

// The sum of the values of the words that occur in the text, each counted once.
template <size_t Count> int32_t SumOfWords(const std::string& text, const StyleWord (&words)[Count])
{
    // The counted mask works because each value in the tables summed here is a single bit. "rtol
    // r2l" matches two rows of value 1 but adds 1 once; "wrap clip" gives 4096 + 16384 = 20480.
    int32_t sum = 0, counted = 0;
    for (const StyleWord& entry : words)
        if ((counted & entry.value) == 0 && Contains(text, entry.word))
        {
            sum += entry.value;
            counted |= entry.value;
        }
    return sum;
}

// The row of the first word equal to the text; the fallback for any other text.
template <size_t Count>
int32_t ValueOfWord(const std::string& text, const StyleWord (&words)[Count], int32_t fallback)
{
    // The whole text must be equal, so "center " with a trailing blank gets the fallback.
    for (const StyleWord& entry : words)
        if (text == entry.word)
            return entry.value;
    return fallback;
}

// Font ---------------------------------------------------------------------------------------

constexpr StyleWord kFontStyleWords[] = {
    {"bold", 1}, {"italic", 2}, {"underline", 4}, {"strikeout", 8}};

// An Integer passes unchanged. Other values are read as a number in text first, and by words only
// when that gives 0: "3" gives 3, and "Bold Italic" gives 1 + 2 = 3.
int32_t FontStyleOf(VALUE style)
{
    if (RB_INTEGER_TYPE_P(style))
        return NUM2INT(style);
    const std::string text = LowerAscii(ScriptToString(FromValue(style)));
    const int32_t number = int32_t(platform::ParseInteger(text.c_str()));
    return number != 0 ? number : SumOfWords(text, kFontStyleWords);
}

// release() hands the font to the Ruby object, which frees it when collected. The class comes from
// the class handle and not from a receiver.
VALUE WrapFont(std::unique_ptr<platform::Font> font)
{
    return TypedData_Wrap_Struct(ScriptClassHandle(ScriptClass::Font), &kFontType, font.release());
}

VALUE FontNew(VALUE, VALUE name, VALUE size, VALUE style)
{
    // NUM2DBL and the NUM2INT in FontStyleOf raise for unsuitable values. They run before the
    // family string exists, because a Ruby exception leaves by longjmp and skips C++ destructors.
    const double pixels = NUM2DBL(size);
    const int32_t styleBits = FontStyleOf(style);
    std::string family = ScriptToString(FromValue(name));
    if (family.empty())
        family = kDefaultFamily;
    return WrapFont(std::make_unique<platform::Font>(family, float(pixels), styleBits));
}

// Raises TypeError unless self wraps this very type, so the cast holds. The reference is good only
// while the script object lives.
platform::Font& FontOf(VALUE self)
{
    return *static_cast<platform::Font*>(rb_check_typeddata(self, &kFontType));
}

// Marshal's hook; the second argument is its depth limit and is ignored. Family Arial, size 12 and
// style 1 give "Arial:12.000000:1", the order FontLoad reads.
VALUE FontDump(VALUE self, VALUE)
{
    const platform::Font& font = FontOf(self);
    return ToValue(ToScriptString(font.GetFamily().GetFamilyName() +
                                  platform::Format(":%f:%d", font.GetSize(), font.GetStyle())));
}

VALUE FontLoad(VALUE, VALUE text)
{
    std::string rest = ScriptToString(FromValue(text));
    // Each cut takes its part off rest, so the order must match FontDump: family, size, and what
    // remains is the style.
    const std::string family = CutFirstToken(rest, ":");
    const float size = float(platform::ParseDouble(CutFirstToken(rest, ":").c_str()));
    const int32_t style = int32_t(platform::ParseInteger(rest.c_str()));
    return WrapFont(std::make_unique<platform::Font>(family, size, style));
}

// Registered as the maker for native code. The script object gets a clone, so the caller keeps its
// own font. native must point to a platform::Font, as the cast checks nothing.
ScriptValue MakeFont(const void* native)
{
    return FromValue(WrapFont(static_cast<const platform::Font*>(native)->Clone()));
}

// StringFormat -------------------------------------------------------------------------------

constexpr StyleWord kAlignmentWords[] = {{"center", 1}, {"centre", 1}, {"middle", 1}, {"1", 1},
                                         {"far", 2},    {"right", 2},  {"2", 2}};
// Same as the table above, with "bottom" in place of "right". Words not listed, such as "top", get
// the setter's fallback 0.
constexpr StyleWord kLineAlignmentWords[] = {{"center", 1}, {"centre", 1}, {"middle", 1}, {"1", 1},
                                             {"far", 2},    {"bottom", 2}, {"2", 2}};

// Fragments searched for anywhere in the text, so spellings can vary: "nofontfallback" matches
// three rows, all 1024, and yields 1024.
constexpr StyleWord kFlagWords[] = {
    {"righttoleft", 1}, {"right2left", 1},  {"rtol", 1},        {"r2l", 1},      {"vert", 2},
    {"blackbox", 4},    {"nofit", 4},       {"control", 32},    {"format", 32},  {"unicode", 32},
    {"nofont", 1024},   {"fallback", 1024}, {"fontfall", 1024}, {"meas", 2048},  {"trail", 2048},
    {"wrap", 4096},     {"line", 8192},     {"lim", 8192},      {"clip", 16384},
};

// Raises TypeError for a foreign self. The setters write through this reference into the wrapped
// object itself.
platform::StringFormat& FormatOf(VALUE self)
{
    return *static_cast<platform::StringFormat*>(rb_check_typeddata(self, &kFormatType));
}

VALUE WrapFormat(std::unique_ptr<platform::StringFormat> format)
{
    return TypedData_Wrap_Struct(ScriptClassHandle(ScriptClass::StringFormat), &kFormatType,
                                 format.release());
}

VALUE FormatNew(VALUE)
{
    return WrapFormat(std::make_unique<platform::StringFormat>());
}

// Flags, alignment and line alignment, in the order FormatLoad reads: flags 4096 with both centred
// give "4096:1:1".
VALUE FormatDump(VALUE self, VALUE)
{
    const platform::StringFormat& format = FormatOf(self);
    return ToValue(ToScriptString(platform::Format("%d:%d:%d", format.GetFormatFlags(),
                                                   int(format.GetAlignment()),
                                                   int(format.GetLineAlignment()))));
}

VALUE FormatLoad(VALUE, VALUE text)
{
    std::string rest = ScriptToString(FromValue(text));
    const int32_t flags = int32_t(platform::ParseInteger(CutFirstToken(rest, ":").c_str()));
    const int32_t alignment = int32_t(platform::ParseInteger(CutFirstToken(rest, ":").c_str()));
    const int32_t lineAlignment = int32_t(platform::ParseInteger(rest.c_str()));
    // Starts from a default format, so whatever the text does not carry keeps its default.
    auto format = std::make_unique<platform::StringFormat>();
    format->SetFormatFlags(flags);
    format->SetAlignment(platform::StringAlignment(alignment));
    format->SetLineAlignment(platform::StringAlignment(lineAlignment));
    return WrapFormat(std::move(format));
}

// An Integer as given; otherwise the value's lower-cased text read by the words.
int32_t NumberOrWords(VALUE value, int32_t (*words)(const std::string&))
{
    // Only an Integer object goes this way. The String "1" goes to the words function, which is
    // why the alignment tables list "1" and "2".
    if (RB_INTEGER_TYPE_P(value))
        return NUM2INT(value);
    return words(LowerAscii(ScriptToString(FromValue(value))));
}

// An unknown word sets 0; it neither raises nor leaves the previous alignment in place.
VALUE FormatSetAlignment(VALUE self, VALUE value)
{
    FormatOf(self).SetAlignment(platform::StringAlignment(NumberOrWords(
        value, [](const std::string& text) { return ValueOfWord(text, kAlignmentWords, 0); })));
    return Qnil;
}

VALUE FormatSetLineAlignment(VALUE self, VALUE value)
{
    FormatOf(self).SetLineAlignment(platform::StringAlignment(NumberOrWords(
        value, [](const std::string& text) { return ValueOfWord(text, kLineAlignmentWords, 0); })));
    return Qnil;
}

// One text may name several flags, so the values are summed: "vert clip" gives 2 + 16384 = 16386.
VALUE FormatSetFlags(VALUE self, VALUE value)
{
    FormatOf(self).SetFormatFlags(
        NumberOrWords(value, [](const std::string& text) { return SumOfWords(text, kFlagWords); }));
    return Qnil;
}

// The tests build on each other, so their order matters. "char" wins over "word", and a text that
// matches nothing gives 0.
int32_t TrimmingOfWords(const std::string& text)
{
    int32_t trimming = Contains(text, "char") ? 1 : Contains(text, "word") ? 2 : 0;
    // Refines the result above: "word ellipsis" goes from 2 to 4, while "char ellipsis" and a bare
    // "ellipsis" give 3.
    if (Contains(text, "ell") || Contains(text, "dot"))
        trimming = trimming == 2 ? 4 : 3;
    // Comes last because it overrides the rest: "ellipsis path" is 3 after the step above and ends
    // as 5.
    if (Contains(text, "path") || Contains(text, "mid") || Contains(text, "cent"))
        trimming = 5;
    return trimming;
}

VALUE FormatSetTrimming(VALUE self, VALUE value)
{
    FormatOf(self).SetTrimming(platform::StringTrimming(NumberOrWords(value, TrimmingOfWords)));
    return Qnil;
}

VALUE FormatSetTabStops(VALUE self, VALUE value)
{
    platform::StringFormat& format = FormatOf(self);
    std::vector<float> stops;
    if (RB_TYPE_P(value, T_ARRAY))
        ScriptToFloatArray(FromValue(value), stops);
    else
        stops.push_back(ScriptToFloat(FromValue(value)));
    // An empty Array sets nothing, so the format keeps the tab stops it has.
    if (!stops.empty())
        format.SetTabStops(0, int32_t(stops.size()), stops.data());
    return Qnil;
}

// Clones for the same reason as MakeFont: the script object must own what it frees.
ScriptValue MakeFormat(const void* native)
{
    return FromValue(WrapFormat(static_cast<const platform::StringFormat*>(native)->Clone()));
}

} // namespace

// The script object still owns the font: the caller must not delete it and must keep the object
// alive while using the pointer.
platform::Font* GetScriptFont(ScriptValue value)
{
    return ScriptDataOfType<platform::Font>(ToValue(value), kFontType);
}

platform::StringFormat* GetScriptStringFormat(ScriptValue value)
{
    return ScriptDataOfType<platform::StringFormat>(ToValue(value), kFormatType);
}

void DefineScriptFontClass()
{
    VALUE klass = rb_define_class("Font", rb_cObject);
    // Without an allocator, a Font cannot come into being without a wrapped native font; only the
    // singleton methods and the maker create one.
    rb_undef_alloc_func(klass);
    rb_define_singleton_method(klass, "new", FontNew, 3);
    rb_define_method(klass, "_dump", FontDump, 1);
    rb_define_singleton_method(klass, "_load", FontLoad, 1);
    SetScriptObjectMaker(ScriptClass::Font, MakeFont);
}

// Follows the same pattern as Font. _dump and _load together let Marshal store a format, and the
// setters return nil, so calls cannot be chained.
void DefineScriptStringFormatClass()
{
    VALUE klass = rb_define_class("StringFormat", rb_cObject);
    rb_undef_alloc_func(klass);
    rb_define_singleton_method(klass, "new", FormatNew, 0);
    rb_define_method(klass, "_dump", FormatDump, 1);
    rb_define_singleton_method(klass, "_load", FormatLoad, 1);
    rb_define_method(klass, "setAlignment", FormatSetAlignment, 1);
    rb_define_method(klass, "setLineAlignment", FormatSetLineAlignment, 1);
    rb_define_method(klass, "setFlags", FormatSetFlags, 1);
    rb_define_method(klass, "setTrimming", FormatSetTrimming, 1);
    rb_define_method(klass, "setTabStops", FormatSetTabStops, 1);
    SetScriptObjectMaker(ScriptClass::StringFormat, MakeFormat);
}

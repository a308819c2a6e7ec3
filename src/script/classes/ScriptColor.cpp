// The script class Color: one 32-bit ARGB value, held as the native colour that a Colour
// output answers, so changes the script makes after sending it are seen downstream.

#include "engine/Helpers.h"
#include "platform/Format.h"
#include "platform/draw/Color.h"
#include "script/RubyInternal.h"
#include "script/ScriptClasses.h"
#include "script/ScriptConversion.h"
#include "script/classes/ScriptDrawing.h"

namespace
{

const rb_data_type_t kColorType = MakeScriptDataType("Color", DeleteScriptData<platform::Color>);

// Each method reaches its native colour through here. rb_check_typeddata raises a TypeError for an
// object of another data type, so the cast is only reached with a pointer that this class wrapped.
platform::Color& ColorOf(VALUE self)
{
    return *static_cast<platform::Color*>(rb_check_typeddata(self, &kColorType));
}

uint32_t ArgbOf(VALUE self)
{
    return ColorOf(self).GetValue();
}

void SetArgbOf(VALUE self, uint32_t argb)
{
    ColorOf(self).SetValue(argb);
}

// A new object is opaque black until something sets it. ColorLoad and MakeColor call this directly
// and so skip initialize.
VALUE ColorAllocate(VALUE klass)
{
    return TypedData_Wrap_Struct(klass, &kColorType, new platform::Color(0xFF000000u));
}

// The low 8 bits of a number taken as an Integer by the interpreter.
uint32_t Component(VALUE value)
{
    // Wraps instead of clamping: 256 gives 0, 300 gives 44 and -1 gives 255. A value that isn't
    // numeric raises in NUM2LONG.
    return static_cast<uint32_t>(NUM2LONG(value)) & 0xFF;
}

// Serves both initialize and setARGB, with the argument count choosing the form. Without arguments
// the colour stays as it is, so a new object remains opaque black. The result is stored only after
// every argument has converted, so one that raises leaves the old colour in place.
VALUE ColorSetArgb(int argc, VALUE* argv, VALUE self)
{
    uint32_t argb = ArgbOf(self);
    switch (argc)
    {
    case 0:
        break;
    case 1:
        argb = ScriptToColor(FromValue(argv[0]));
        break;
    case 2:
    {
        // Alpha, then one grey level for all three channels: (128, 255) gives 0x80FFFFFF.
        const uint32_t alpha = Component(argv[0]), grey = Component(argv[1]);
        argb = alpha << 24 | grey << 16 | grey << 8 | grey;
        break;
    }
    case 3:
        // Red, green and blue with full alpha: (255, 128, 0) gives 0xFFFF8000.
        argb =
            0xFF000000u | Component(argv[0]) << 16 | Component(argv[1]) << 8 | Component(argv[2]);
        break;
    default:
        // Four or more arguments: the first four are alpha, red, green and blue, and further ones
        // are ignored.
        argb = Component(argv[0]) << 24 | Component(argv[1]) << 16 | Component(argv[2]) << 8 |
               Component(argv[3]);
        break;
    }
    SetArgbOf(self, argb);
    return self;
}

VALUE ColorGetArgb(VALUE self)
{
    // Answers alpha first, the order that the four-argument setARGB takes, so passing the array's
    // elements back restores the same colour.
    const uint32_t argb = ArgbOf(self);
    return rb_ary_new_from_args(4, INT2FIX(argb >> 24), INT2FIX((argb >> 16) & 0xFF),
                                INT2FIX((argb >> 8) & 0xFF), INT2FIX(argb & 0xFF));
}

VALUE ColorInitializeCopy(VALUE self, VALUE source)
{
    SetArgbOf(self, ArgbOf(source));
    return self;
}

// Marshal passes a depth limit, which a flat value doesn't need. 0xFF800010 becomes
// "255:128:0:16", which ArgbOfText reads back.
VALUE ColorDump(VALUE self, VALUE)
{
    const uint32_t argb = ArgbOf(self);
    return ToValue(ToScriptString(platform::Format("%u:%u:%u:%u", argb >> 24, (argb >> 16) & 0xFF,
                                                   (argb >> 8) & 0xFF, argb & 0xFF)));
}

// "a:r:g:b", each piece's low 8 bits; a text without ":" gives only blue.
uint32_t ArgbOfText(std::string text)
{
    // Pieces fill alpha, red, green and blue in turn. Without a colon the other three stay 0, so
    // "300" gives 0x0000002C, with zero alpha.
    uint32_t parts[4] = {0, 0, 0, 0};
    if (text.find(':') == std::string::npos)
        parts[3] = uint32_t(platform::ParseInteger(text.c_str())) & 0xFF;
    else
        for (uint32_t& part : parts)
            part = uint32_t(platform::ParseInteger(CutFirstToken(text, ":").c_str())) & 0xFF;
    return parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
}

VALUE ColorLoad(VALUE klass, VALUE text)
{
    VALUE object = ColorAllocate(klass);
    SetArgbOf(object, ArgbOfText(ScriptToString(FromValue(text))));
    return object;
}

ScriptValue MakeColor(const void* native)
{
    VALUE object = ColorAllocate(ScriptClassHandle(ScriptClass::Color));
    // The pointer must lead to a plain 32-bit ARGB value, not to a platform::Color. The value is
    // copied, so later script changes don't reach the source.
    SetArgbOf(object, *static_cast<const uint32_t*>(native));
    return FromValue(object);
}

} // namespace

void DefineScriptColorClass()
{
    VALUE klass = rb_define_class("Color", rb_cObject);
    rb_define_alloc_func(klass, ColorAllocate);
    rb_define_method(klass, "initialize", ColorSetArgb, -1);
    rb_define_method(klass, "setARGB", ColorSetArgb, -1);
    rb_define_method(klass, "getARGB", ColorGetArgb, 0);
    rb_define_method(klass, "initialize_copy", ColorInitializeCopy, 1);
    rb_define_method(klass, "_dump", ColorDump, 1);
    rb_define_singleton_method(klass, "_load", ColorLoad, 1);
    SetScriptObjectMaker(ScriptClass::Color, MakeColor);
}

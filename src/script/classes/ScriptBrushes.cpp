// The script brush classes beyond the solid Brush: HatchBrush, LinearGradientBrush,
// PathGradientBrush and TextureBrush, made only by their class methods new.

#include "engine/Helpers.h"
#include "platform/draw/TextureBrush.h"
#include "primitives/gui/draw/PtGradientBrushes.h"
#include "primitives/gui/draw/StyleParsers.h"
#include "script/ScriptClasses.h"
#include "script/ScriptConversion.h"
#include "script/classes/ScriptBrushData.h"
#include "script/classes/ScriptDrawing.h"

#include <string_view>
#include <vector>

namespace
{

// Lets scripts build and adjust the drawing layer's brushes. Each class method new turns script
// values into a native brush, and WrapScriptBrush gives it to a Ruby object that frees it when
// collected; for input that names no usable area, shape or picture, new returns nil instead of an
// object. The brush classes share this one data descriptor, so it proves just that an object holds
// some brush. The instance methods therefore go through BrushAs, which checks the kind of brush
// before they change it. The define functions at the end bind these functions to their Ruby
// classes.
const rb_data_type_t kBrushType = MakeScriptDataType("Brush", DeleteScriptData<platform::Brush>);

// Two checks in a row: ScriptBrushOf raises for an object that is no brush, and the cast finds a
// brush of another kind. rb_raise does not return, so the reference is never made from null.
template <typename T> T& BrushAs(VALUE self)
{
    auto* brush = dynamic_cast<T*>(ScriptBrushOf(self));
    if (brush == nullptr)
        rb_raise(rb_eTypeError, "wrong kind of brush");
    return *brush;
}

platform::Color ColorArgument(VALUE value)
{
    return platform::Color(ScriptToColor(FromValue(value)));
}

// Ruby lets any number of arguments through here. With fewer than two, the style text is empty and
// both colours are 0; with (style, fore) the back colour is 0, which as ARGB has an alpha of 0.
VALUE HatchNew(int argc, VALUE* argv, VALUE klass)
{
    const uint32_t fore = argc >= 2 ? ScriptToColor(FromValue(argv[1])) : 0;
    const uint32_t back = argc == 3 ? ScriptToColor(FromValue(argv[2])) : 0;
    const std::string style = argc >= 2 ? ScriptToString(FromValue(argv[0])) : std::string();
    return WrapScriptBrush(klass, std::make_unique<platform::HatchBrush>(
                                      ParseHatchStyle(LowerAscii(style)), platform::Color(fore),
                                      platform::Color(back)));
}

VALUE LinearGradientNew(VALUE klass, VALUE area, VALUE colour1, VALUE colour2, VALUE angle,
                        VALUE scalable)
{
    platform::RectF rect;
    // An area that cannot be read ends new with nil, before a brush is made.
    if (!ScriptToArea(FromValue(area), 1.0f, rect))
        return Qnil;
    const platform::Color from = ColorArgument(colour1), to = ColorArgument(colour2);
    const float degrees = ScriptToFloat(FromValue(angle));
    // Just Ruby's true itself switches this on: 1 or a text, though true in a Ruby condition,
    // counts as false.
    return WrapScriptBrush(klass, std::make_unique<CPtLinearGradientBrush>(rect, from, to, degrees,
                                                                           scalable == Qtrue));
}

VALUE PathGradientNew(VALUE klass, VALUE shape)
{
    // A path object is tried first; anything else must be an array of points.
    if (const platform::GraphicsPath* path = GetScriptPath(FromValue(shape)))
        return WrapScriptBrush(klass, std::make_unique<CPtPathGradientBrush>(path));
    if (!RB_TYPE_P(shape, T_ARRAY))
        return Qnil;
    std::vector<platform::PointF> points;
    for (long i = 0; i < RARRAY_LEN(shape); ++i)
    {
        platform::PointF point;
        // Entries that do not read as points are left out, so three entries with one unreadable
        // make a shape of two points.
        if (ScriptToPoint(FromValue(rb_ary_entry(shape, i)), 1.0f, point))
            points.push_back(point);
    }
    if (points.empty())
        return Qnil;
    // Brushes made from a point list start with Clamp, which setWrapMode can change later.
    return WrapScriptBrush(klass,
                           std::make_unique<CPtPathGradientBrush>(points.data(), int(points.size()),
                                                                  platform::WrapMode::Clamp));
}

VALUE TextureNew(VALUE klass, VALUE bitmap)
{
    const platform::Bitmap* image = GetScriptBitmap(FromValue(bitmap));
    // Covers a Bitmap object whose picture could not be made, too: there is nothing to paint with,
    // so new returns nil.
    if (image == nullptr)
        return Qnil;
    return WrapScriptBrush(klass, std::make_unique<platform::TextureBrush>(image));
}

// Blends and colours of the gradients --------------------------------------------------------

template <typename T> VALUE GradientSetBlend(VALUE self, VALUE pairs)
{
    if (!RB_TYPE_P(pairs, T_ARRAY) || RARRAY_LEN(pairs) == 0)
        return Qnil;
    // Each pair is [factor, position]: [[0, 0], [1, 0.5], [0, 1]] gives the factors 0, 1, 0 at the
    // positions 0, 0.5, 1.
    std::vector<float> factors, positions;
    for (long i = 0; i < RARRAY_LEN(pairs); ++i)
    {
        platform::PointF pair;
        // A pair that cannot be read is skipped in both lists at once, so they keep the same
        // length and stay matched by index.
        if (!ScriptToPoint(FromValue(rb_ary_entry(pairs, i)), 1.0f, pair))
            continue;
        factors.push_back(pair.X);
        positions.push_back(pair.Y);
    }
    // With no readable pair the brush keeps the blend it has.
    if (!factors.empty())
        BrushAs<T>(self).SetBlend(factors.data(), positions.data(), int(factors.size()));
    return Qnil;
}

template <typename T> VALUE GradientSetTriangular(VALUE self, VALUE focus, VALUE scale)
{
    // Both numbers go to the brush as they are read; no range is checked here.
    BrushAs<T>(self).SetBlendTriangularShape(ScriptToFloat(FromValue(focus)),
                                             ScriptToFloat(FromValue(scale)));
    return Qnil;
}

template <typename T> VALUE GradientSetBell(VALUE self, VALUE focus, VALUE scale)
{
    BrushAs<T>(self).SetBlendBellShape(ScriptToFloat(FromValue(focus)),
                                       ScriptToFloat(FromValue(scale)));
    return Qnil;
}

template <typename T> VALUE GradientSetInterpolation(VALUE self, VALUE pairs)
{
    if (!RB_TYPE_P(pairs, T_ARRAY) || RARRAY_LEN(pairs) == 0)
        return Qnil;
    // Each pair is [colour, position], with the colour first. The entries are taken apart by hand,
    // since a colour is not a coordinate that ScriptToPoint could read.
    std::vector<platform::Color> colors;
    std::vector<float> positions;
    for (long i = 0; i < RARRAY_LEN(pairs); ++i)
    {
        VALUE pair = rb_ary_entry(pairs, i);
        // Entries that are no array or have fewer than two elements are skipped in both lists;
        // elements after the second are ignored.
        if (!RB_TYPE_P(pair, T_ARRAY) || RARRAY_LEN(pair) < 2)
            continue;
        colors.push_back(ColorArgument(rb_ary_entry(pair, 0)));
        positions.push_back(ScriptToFloat(FromValue(rb_ary_entry(pair, 1))));
    }
    if (!colors.empty())
        BrushAs<T>(self).SetInterpolationColors(colors.data(), positions.data(),
                                                int(colors.size()));
    return Qnil;
}

// Wrap modes: each class reads its own words; any other text is tile.
struct WrapWord
{
    // Must be lower case, because the script's text is lowered before the comparison.
    std::string_view word;
    platform::WrapMode mode;
};

constexpr WrapWord kLinearWrapWords[] = {{"flipx", platform::WrapMode::TileFlipX},
                                         {"1", platform::WrapMode::TileFlipX},
                                         {"flip", platform::WrapMode::TileFlipX},
                                         {"flipxy", platform::WrapMode::TileFlipX}};
// These words differ from the linear ones: "clamp" gives Clamp here but Tile for a linear
// gradient, which has no such entry. A text such as "0" is in neither table and gives Tile.
constexpr WrapWord kPathWrapWords[] = {
    {"flipx", platform::WrapMode::TileFlipX},   {"1", platform::WrapMode::TileFlipX},
    {"flipy", platform::WrapMode::TileFlipY},   {"2", platform::WrapMode::TileFlipY},
    {"flipxy", platform::WrapMode::TileFlipXY}, {"3", platform::WrapMode::TileFlipXY},
    {"clamp", platform::WrapMode::Clamp},       {"4", platform::WrapMode::Clamp},
    {"notile", platform::WrapMode::Clamp},      {"", platform::WrapMode::Clamp}};

// The table is a template argument because a Ruby method callback has no room for extra data: each
// brush class gets its own function with its words built in. The table must therefore have static
// storage.
template <typename T, const auto& Words> VALUE GradientSetWrapMode(VALUE self, VALUE text)
{
    const std::string word = LowerAscii(ScriptToString(FromValue(text)));
    platform::WrapMode mode = platform::WrapMode::Tile;
    // The first match wins, so "FlipX" is lowered to "flipx" and takes that entry's mode.
    for (const WrapWord& entry : Words)
        if (word == entry.word)
        {
            mode = entry.mode;
            break;
        }
    BrushAs<T>(self).SetWrapMode(mode);
    return Qnil;
}

VALUE TextureSetWrapMode(VALUE self, VALUE text)
{
    // Texture brushes take their words from the shared ParseWrapMode instead of a table in this
    // file.
    BrushAs<platform::TextureBrush>(self).SetWrapMode(
        ParseWrapMode(LowerAscii(ScriptToString(FromValue(text)))));
    return Qnil;
}

// Transforms, prepended to the brush's own.
VALUE BrushRotateTransform(VALUE self, VALUE angle)
{
    // The cast goes to the common base of the brushes that can be transformed, so one function
    // serves several Ruby classes.
    BrushAs<platform::TransformedBrush>(self).RotateTransform(ScriptToFloat(FromValue(angle)));
    return Qnil;
}

VALUE BrushScaleTransform(VALUE self, VALUE sx, VALUE sy)
{
    BrushAs<platform::TransformedBrush>(self).ScaleTransform(ScriptToFloat(FromValue(sx)),
                                                             ScriptToFloat(FromValue(sy)));
    return Qnil;
}

VALUE BrushTranslateTransform(VALUE self, VALUE dx, VALUE dy)
{
    BrushAs<platform::TransformedBrush>(self).TranslateTransform(ScriptToFloat(FromValue(dx)),
                                                                 ScriptToFloat(FromValue(dy)));
    return Qnil;
}

VALUE BrushResetTransform(VALUE self)
{
    // Drops whatever the rotate, scale and translate calls have built up on this brush.
    BrushAs<platform::TransformedBrush>(self).ResetTransform();
    return Qnil;
}

VALUE PathSetSurroundColors(VALUE self, VALUE colours)
{
    if (!RB_TYPE_P(colours, T_ARRAY) || RARRAY_LEN(colours) == 0)
        return Qnil;
    std::vector<platform::Color> colors;
    // Unlike the blend pairs, no entry is skipped, so each colour keeps its index in the script's
    // array.
    for (long i = 0; i < RARRAY_LEN(colours); ++i)
        colors.push_back(ColorArgument(rb_ary_entry(colours, i)));
    int count = int(colors.size());
    // The count goes in by address, so the call can change it; the changed value is not used here.
    BrushAs<platform::PathGradientBrush>(self).SetSurroundColors(colors.data(), &count);
    return Qnil;
}

VALUE PathSetCenterColor(VALUE self, VALUE colour)
{
    BrushAs<platform::PathGradientBrush>(self).SetCenterColor(ColorArgument(colour));
    return Qnil;
}

VALUE PathSetCenterPoint(VALUE self, VALUE x, VALUE y)
{
    // The point comes as two separate numbers, and they are passed on without scaling.
    const platform::PointF point{ScriptToFloat(FromValue(x)), ScriptToFloat(FromValue(y))};
    BrushAs<platform::PathGradientBrush>(self).SetCenterPoint(point);
    return Qnil;
}

VALUE PathSetFocusScales(VALUE self, VALUE xScale, VALUE yScale)
{
    BrushAs<platform::PathGradientBrush>(self).SetFocusScales(ScriptToFloat(FromValue(xScale)),
                                                              ScriptToFloat(FromValue(yScale)));
    return Qnil;
}

VALUE DefineBrushClass(const char* name)
{
    VALUE klass = rb_define_class(name, rb_cObject);
    // Without an allocator Ruby cannot make an object of the class that holds no brush; the method
    // new that each class defines is the way in.
    rb_undef_alloc_func(klass);
    return klass;
}

// Used for the linear, path and texture classes; hatch brushes get no transforms.
void DefineTransforms(VALUE klass)
{
    rb_define_method(klass, "rotateTransform", BrushRotateTransform, 1);
    rb_define_method(klass, "scaleTransform", BrushScaleTransform, 2);
    rb_define_method(klass, "translateTransform", BrushTranslateTransform, 2);
    rb_define_method(klass, "resetTransform", BrushResetTransform, 0);
}

// T is the type that the methods cast to, so it must be a base of the brush that the class's new
// makes, or each call would raise a type error.
template <typename T> void DefineGradientMethods(VALUE klass)
{
    rb_define_method(klass, "setBlend", (GradientSetBlend<T>), 1);
    rb_define_method(klass, "setBlendTriangularShape", (GradientSetTriangular<T>), 2);
    rb_define_method(klass, "setBlendBellShape", (GradientSetBell<T>), 2);
    rb_define_method(klass, "setInterpolationColors", (GradientSetInterpolation<T>), 1);
    DefineTransforms(klass);
}

} // namespace

platform::Brush* ScriptBrushOf(VALUE self)
{
    // The Ruby object keeps the ownership, so the pointer is good just as long as that object
    // lives.
    return static_cast<platform::Brush*>(rb_check_typeddata(self, &kBrushType));
}

VALUE WrapScriptBrush(VALUE klass, std::unique_ptr<platform::Brush> brush)
{
    // The class decides which methods the object answers to, while the descriptor is the same for
    // all brushes. After release, Ruby's collector is what deletes the brush.
    return TypedData_Wrap_Struct(klass, &kBrushType, brush.release());
}

// Accepts an object of any brush class, since they share the descriptor, and does not look at the
// kind of brush.
platform::Brush* GetScriptBrush(ScriptValue value)
{
    return ScriptDataOfType<platform::Brush>(ToValue(value), kBrushType);
}

void DefineScriptLinearGradientBrushClass()
{
    VALUE klass = DefineBrushClass("LinearGradientBrush");
    rb_define_singleton_method(klass, "new", LinearGradientNew, 5);
    DefineGradientMethods<platform::LinearGradientBrush>(klass);
    // The outer parentheses keep the comma between the template arguments from splitting them
    // where rb_define_method is a macro.
    rb_define_method(klass, "setWrapMode",
                     (GradientSetWrapMode<platform::LinearGradientBrush, kLinearWrapWords>), 1);
}

void DefineScriptPathGradientBrushClass()
{
    VALUE klass = DefineBrushClass("PathGradientBrush");
    rb_define_singleton_method(klass, "new", PathGradientNew, 1);
    DefineGradientMethods<platform::PathGradientBrush>(klass);
    rb_define_method(klass, "setWrapMode",
                     (GradientSetWrapMode<platform::PathGradientBrush, kPathWrapWords>), 1);
    rb_define_method(klass, "setSurroundColors", PathSetSurroundColors, 1);
    rb_define_method(klass, "setCenterColor", PathSetCenterColor, 1);
    rb_define_method(klass, "setCenterPoint", PathSetCenterPoint, 2);
    rb_define_method(klass, "setFocusScales", PathSetFocusScales, 2);
}

void DefineScriptTextureBrushClass()
{
    VALUE klass = DefineBrushClass("TextureBrush");
    rb_define_singleton_method(klass, "new", TextureNew, 1);
    rb_define_method(klass, "setWrapMode", TextureSetWrapMode, 1);
    DefineTransforms(klass);
}

void DefineScriptHatchBrushClass()
{
    VALUE klass = DefineBrushClass("HatchBrush");
    // A hatch brush has no setters here: its style and colours are fixed when it is made.
    rb_define_singleton_method(klass, "new", HatchNew, -1);
}

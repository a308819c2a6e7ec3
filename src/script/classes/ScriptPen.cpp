// The script classes Pen and Brush (a solid brush), and the crossing of pens and brushes
// between scripts and Paint Tool connectors.

#include "engine/Helpers.h"
#include "platform/Format.h"
#include "platform/draw/Brush.h"
#include "platform/draw/CustomLineCap.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/PaintToolScript.h"
#include "primitives/gui/draw/StyleParsers.h"
#include "script/RubyInternal.h"
#include "script/ScriptClasses.h"
#include "script/ScriptConversion.h"
#include "script/classes/ScriptBrushData.h"
#include "script/classes/ScriptDrawing.h"

#include <cstring>

namespace
{

// Identifies objects that hold a native pen. Brushes are kept under a separate data type, reached
// through ScriptBrushOf and GetScriptBrush.
const rb_data_type_t kPenType = MakeScriptDataType("Pen", DeleteScriptData<platform::Pen>);

// Alpha is the top byte, so this is black at full opacity, the starting colour of both pens and
// solid brushes.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

platform::Pen& PenOf(VALUE self)
{
    return *static_cast<platform::Pen*>(rb_check_typeddata(self, &kPenType));
}

// Ownership passes to the script object here; the pen is deleted through kPenType when that object
// is collected.
VALUE WrapPen(VALUE klass, std::unique_ptr<platform::Pen> pen)
{
    return TypedData_Wrap_Struct(klass, &kPenType, pen.release());
}

// Gives the object a usable pen before initialize or initialize_copy runs, since both change an
// existing pen and do not create one.
VALUE PenAllocate(VALUE klass)
{
    return WrapPen(klass, std::make_unique<platform::Pen>(platform::Color(kOpaqueBlack), 1.0f));
}

VALUE PenInitialize(int argc, VALUE* argv, VALUE self)
{
    // Colour and width are both converted before the pen is touched, so a conversion that raises
    // leaves it unchanged. Missing arguments mean opaque black and width 1.
    const uint32_t argb = argc > 0 ? ScriptToColor(FromValue(argv[0])) : kOpaqueBlack;
    const float width = argc > 1 ? ScriptToFloat(FromValue(argv[1])) : 1.0f;
    platform::Pen& pen = PenOf(self);
    pen.SetColor(platform::Color(argb));
    pen.SetWidth(width);
    return self;
}

// Carries over colour and width. The copy's other settings, such as dash style, caps and join, are
// those of the new pen from PenAllocate.
VALUE PenInitializeCopy(VALUE self, VALUE source)
{
    const platform::Pen& from = PenOf(source);
    platform::Pen& pen = PenOf(self);
    pen.SetColor(from.GetColor());
    pen.SetWidth(from.GetWidth());
    return self;
}

// The Marshal texts: the colour's four channels, then a pen's width.
std::string ChannelsText(uint32_t argb)
{
    // Writes alpha, red, green and blue in decimal: 0xFF102030 gives "255:16:32:48".
    // ChannelsOfText reads them in the same order.
    return platform::Format("%u:%u:%u:%u", argb >> 24, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF,
                            argb & 0xFF);
}

// Takes four fields off the front of rest and leaves what follows, which PenLoad needs for the
// width. Each field is shifted in from the right and cut to 8 bits, so "255:16:32:48" builds
// 0xFF102030 and a field of 256 counts as 0.
uint32_t ChannelsOfText(std::string& rest)
{
    uint32_t argb = 0;
    for (int i = 0; i < 4; ++i)
        argb =
            argb << 8 | (uint32_t(platform::ParseInteger(CutFirstToken(rest, ":").c_str())) & 0xFF);
    return argb;
}

// The width follows the channels with six decimals: an opaque black pen of width 1.5 gives
// "255:0:0:0:1.500000". Other pen settings are not stored.
VALUE PenDump(VALUE self, VALUE)
{
    const platform::Pen& pen = PenOf(self);
    return ToValue(ToScriptString(ChannelsText(pen.GetColor().GetValue()) +
                                  platform::Format(":%f", pen.GetWidth())));
}

VALUE PenLoad(VALUE klass, VALUE text)
{
    std::string rest = ScriptToString(FromValue(text));
    // Must run before the width is parsed, because it removes the colour fields from the text.
    const uint32_t argb = ChannelsOfText(rest);
    const float width = float(platform::ParseDouble(rest.c_str()));
    return WrapPen(klass, std::make_unique<platform::Pen>(platform::Color(argb), width));
}

VALUE PenSetWidth(VALUE self, VALUE width)
{
    // NUM2DBL raises a TypeError for a value that is no number, and does so before the pen is
    // touched.
    const double value = NUM2DBL(width);
    PenOf(self).SetWidth(float(value));
    return Qnil;
}

VALUE PenGetWidth(VALUE self)
{
    return DBL2NUM(PenOf(self).GetWidth());
}

VALUE PenSetColor(VALUE self, VALUE colour)
{
    PenOf(self).SetColor(platform::Color(ScriptToColor(FromValue(colour))));
    return Qnil;
}

// The paint goes through a temporary paint tool, so it may be a brush object or a colour. If the
// tool ends up with no brush, as with nil, the pen keeps its present one.
VALUE PenSetBrush(VALUE self, VALUE paint)
{
    CPaintTool tool;
    tool.FromScriptObject(FromValue(paint));
    if (const platform::Brush* brush = tool.GetBrush())
        PenOf(self).SetBrush(brush);
    return Qnil;
}

// Setters of one style word each, read by the drawing layer's style parsers.
template <typename Enum, Enum (*Parse)(const std::string&),
          platform::Status (platform::Pen::*Set)(Enum)>
VALUE PenSetStyle(VALUE self, VALUE text)
{
    (PenOf(self).*Set)(Parse(LowerAscii(ScriptToString(FromValue(text)))));
    return Qnil;
}

// An argument that is no CustomLineCap leaves the present start cap in place.
VALUE PenSetCustomStartCap(VALUE self, VALUE cap)
{
    if (const platform::CustomLineCap* lineCap = GetScriptLineCap(FromValue(cap)))
        PenOf(self).SetCustomStartCap(lineCap);
    return Qnil;
}

VALUE PenSetCustomEndCap(VALUE self, VALUE cap)
{
    if (const platform::CustomLineCap* lineCap = GetScriptLineCap(FromValue(cap)))
        PenOf(self).SetCustomEndCap(lineCap);
    return Qnil;
}

VALUE PenSetMiterLimit(VALUE self, VALUE limit)
{
    PenOf(self).SetMiterLimit(ScriptToFloat(FromValue(limit)));
    return Qnil;
}

VALUE PenScaleTransform(VALUE self, VALUE sx, VALUE sy)
{
    PenOf(self).ScaleTransform(ScriptToFloat(FromValue(sx)), ScriptToFloat(FromValue(sy)));
    return Qnil;
}

VALUE PenResetTransform(VALUE self)
{
    PenOf(self).ResetTransform();
    return Qnil;
}

// Brush --------------------------------------------------------------------------------------

platform::SolidBrush& SolidOf(VALUE self)
{
    // Solid, gradient, hatch and texture brushes share one script storage, so the native type must
    // be checked at run time. The cast also gives null for a null brush, and both cases raise.
    auto* brush = dynamic_cast<platform::SolidBrush*>(ScriptBrushOf(self));
    if (brush == nullptr)
        rb_raise(rb_eTypeError, "not a solid brush");
    return *brush;
}

// Stores the brush through the shared wrapper, so that SolidOf and the paint tool code find it in
// the same way as the other brush kinds.
VALUE BrushAllocate(VALUE klass)
{
    return WrapScriptBrush(klass,
                           std::make_unique<platform::SolidBrush>(platform::Color(kOpaqueBlack)));
}

VALUE BrushInitialize(int argc, VALUE* argv, VALUE self)
{
    const uint32_t argb = argc > 0 ? ScriptToColor(FromValue(argv[0])) : kOpaqueBlack;
    SolidOf(self).SetColor(platform::Color(argb));
    return self;
}

VALUE BrushInitializeCopy(VALUE self, VALUE source)
{
    // Both objects must hold solid brushes; if either does not, SolidOf raises before the colour
    // changes.
    SolidOf(self).SetColor(SolidOf(source).GetColor());
    return self;
}

// The same four fields as a pen's text, without a width: opaque black gives "255:0:0:0".
VALUE BrushDump(VALUE self, VALUE)
{
    return ToValue(ToScriptString(ChannelsText(SolidOf(self).GetColor().GetValue())));
}

VALUE BrushLoad(VALUE klass, VALUE text)
{
    std::string rest = ScriptToString(FromValue(text));
    const uint32_t argb = ChannelsOfText(rest);
    return WrapScriptBrush(klass, std::make_unique<platform::SolidBrush>(platform::Color(argb)));
}

VALUE BrushSetColor(VALUE self, VALUE colour)
{
    SolidOf(self).SetColor(platform::Color(ScriptToColor(FromValue(colour))));
    return Qnil;
}

// Paint tools --------------------------------------------------------------------------------

struct ToolClass
{
    // Used on the way to scripts, to find the class for a tool's brush.
    ScriptClass scriptClass;
    // Used on the way from scripts, compared with the object's class name.
    const char* name;
    CPaintTool::Kind kind;
};

// The pen and brush classes and the paint tool kinds they give, the pen's first.
constexpr ToolClass kToolClasses[] = {
    {ScriptClass::Pen, "Pen", CPaintTool::kPen},
    {ScriptClass::Brush, "Brush", CPaintTool::kSolidBrush},
    {ScriptClass::LinearGradientBrush, "LinearGradientBrush", CPaintTool::kLinearGradientBrush},
    {ScriptClass::PathGradientBrush, "PathGradientBrush", CPaintTool::kPathGradientBrush},
    {ScriptClass::HatchBrush, "HatchBrush", CPaintTool::kHatchBrush},
    {ScriptClass::TextureBrush, "TextureBrush", CPaintTool::kTextureBrush},
};

// The pen and brush classes an object belongs to by its class name (exactly); null for others.
const ToolClass* ToolClassOf(VALUE object)
{
    // The comparison is exact, so an instance of a script's own subclass of Pen gives null and is
    // then treated as a colour by FromScriptObject.
    const char* name = rb_obj_classname(object);
    for (const ToolClass& entry : kToolClasses)
        if (std::strcmp(name, entry.name) == 0)
            return &entry;
    return nullptr;
}

// The native pen or brush of an object of a pen or brush class; null without one.
const void* NativeToolOf(VALUE object, const ToolClass& entry)
{
    // Pens and brushes live under different data types, so the table entry decides which lookup
    // applies.
    if (entry.kind == CPaintTool::kPen)
        return ScriptDataOfType<platform::Pen>(object, kPenType);
    return GetScriptBrush(FromValue(object));
}

// Converts in both directions by cloning. A tool and a script object thus never share a native pen
// or brush, and changing or freeing one leaves the other alone.
class CScriptPaintToolObjects : public IPaintToolScriptObjects
{
public:
    bool FromScriptObject(ScriptValue value, CPaintTool& tool) override
    {
        VALUE object = ToValue(value);
        // A nil leaves the tool as it was and still counts as handled.
        if (NIL_P(object))
            return true;
        // Raises for a pen or brush object with no native one, so the Clone calls below are not
        // made on null.
        CheckScriptPaint(value);
        if (const ToolClass* entry = ToolClassOf(object))
        {
            if (entry->kind == CPaintTool::kPen)
                tool.TakePen(
                    static_cast<const platform::Pen*>(NativeToolOf(object, *entry))->Clone());
            else
                tool.TakeBrush(
                    entry->kind,
                    static_cast<const platform::Brush*>(NativeToolOf(object, *entry))->Clone());
            return true;
        }
        // Whatever is not a pen or brush object is read as a colour.
        tool.FromColor(ScriptToColor(value));
        return true;
    }

    bool ToScriptObject(const CPaintTool& tool, ScriptValue& value) override
    {
        // Stays nil when the tool holds neither pen nor brush, or a brush whose kind is not in the
        // table.
        value = kScriptNil;
        if (const platform::Pen* pen = tool.GetPen())
            value = FromValue(WrapPen(ScriptClassHandle(ScriptClass::Pen), pen->Clone()));
        else if (const platform::Brush* brush = tool.GetBrush())
            for (const ToolClass& entry : kToolClasses)
                if (entry.kind != CPaintTool::kPen && entry.kind == tool.GetKind())
                    value = FromValue(
                        WrapScriptBrush(ScriptClassHandle(entry.scriptClass), brush->Clone()));
        return true;
    }
};

} // namespace

// Lets callers raise early, before they hold C++ objects whose destructors a Ruby exception would
// jump over; isOutlineVisible calls it before copying its path. Immediate values and objects of
// other classes pass without an error.
void CheckScriptPaint(ScriptValue paint)
{
    VALUE object = ToValue(paint);
    if (RB_SPECIAL_CONST_P(object))
        return;
    const ToolClass* entry = ToolClassOf(object);
    if (entry != nullptr && NativeToolOf(object, *entry) == nullptr)
        rb_raise(rb_eTypeError, "%s without its native object", entry->name);
}

void DefineScriptPenClass()
{
    using platform::Pen;
    VALUE klass = rb_define_class("Pen", rb_cObject);
    rb_define_alloc_func(klass, PenAllocate);
    rb_define_method(klass, "initialize", PenInitialize, -1);
    rb_define_method(klass, "initialize_copy", PenInitializeCopy, 1);
    rb_define_method(klass, "_dump", PenDump, 1);
    rb_define_singleton_method(klass, "_load", PenLoad, 1);
    rb_define_method(klass, "setWidth", PenSetWidth, 1);
    rb_define_method(klass, "getWidth", PenGetWidth, 0);
    rb_define_method(klass, "setColor", PenSetColor, 1);
    rb_define_method(klass, "setBrush", PenSetBrush, 1);
    // Parser and setter are template arguments, so each style method is a plain function that Ruby
    // can call; the script's word is lowered before it is parsed. The outer parentheses keep the
    // template's commas from splitting the arguments where rb_define_method is a macro.
    rb_define_method(klass, "setDashStyle",
                     (PenSetStyle<platform::DashStyle, ParseDashStyle, &Pen::SetDashStyle>), 1);
    rb_define_method(klass, "setDashCap",
                     (PenSetStyle<platform::DashCap, ParseDashCap, &Pen::SetDashCap>), 1);
    rb_define_method(klass, "setStartCap",
                     (PenSetStyle<platform::LineCap, ParseLineCap, &Pen::SetStartCap>), 1);
    rb_define_method(klass, "setEndCap",
                     (PenSetStyle<platform::LineCap, ParseLineCap, &Pen::SetEndCap>), 1);
    rb_define_method(klass, "setCustomStartCap", PenSetCustomStartCap, 1);
    rb_define_method(klass, "setCustomEndCap", PenSetCustomEndCap, 1);
    rb_define_method(klass, "setLineJoin",
                     (PenSetStyle<platform::LineJoin, ParseLineJoin, &Pen::SetLineJoin>), 1);
    rb_define_method(klass, "setMiterLimit", PenSetMiterLimit, 1);
    rb_define_method(klass, "setAlignment",
                     (PenSetStyle<platform::PenAlignment, ParsePenAlignment, &Pen::SetAlignment>),
                     1);
    rb_define_method(klass, "scaleTransform", PenScaleTransform, 2);
    rb_define_method(klass, "resetTransform", PenResetTransform, 0);
    // Created once and never deleted, so the pointer registered below stays valid until the
    // process ends. It serves the brush classes as well as Pen.
    static CScriptPaintToolObjects& objects = *new CScriptPaintToolObjects;
    SetPaintToolScriptObjects(&objects);
}

// Defines only the solid brush. Its _dump and _load must keep the same field order, or stored
// colours would change on loading.
void DefineScriptBrushClass()
{
    VALUE klass = rb_define_class("Brush", rb_cObject);
    rb_define_alloc_func(klass, BrushAllocate);
    rb_define_method(klass, "initialize", BrushInitialize, -1);
    rb_define_method(klass, "initialize_copy", BrushInitializeCopy, 1);
    rb_define_method(klass, "_dump", BrushDump, 1);
    rb_define_singleton_method(klass, "_load", BrushLoad, 1);
    rb_define_method(klass, "setColor", BrushSetColor, 1);
}

// The View methods that draw and measure text with script fonts and string formats, and draw
// script bitmaps.

#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/ImageAttributes.h"
#include "platform/draw/StringFormat.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "script/RubyInternal.h"
#include "script/ScriptConversion.h"
#include "script/classes/ScriptDrawing.h"
#include "script/classes/ScriptView.h"

#include <memory>
#include <vector>

namespace
{

// Alpha above this draws the bitmap plainly.
constexpr float kOpaqueAlpha = 254.5f;
// A bitmap placed at a point is drawn pixel for pixel at the default zoom.
constexpr float kPixelsPerDefaultZoom = 0.125f;

// The font at the view's zoom.
std::unique_ptr<platform::Font> ScaledFont(const platform::Font& font, float zoom)
{
    // The family, style and unit are kept and only the size is multiplied: size 1.5 at zoom 8
    // becomes 12. Text laid out with this font therefore comes out in surface pixels, which is why
    // measuring has to divide by the zoom again.
    return std::make_unique<platform::Font>(&font.GetFamily(), font.GetSize() * zoom,
                                            font.GetStyle(), font.GetUnit());
}

// A copy of the format with its tab stops at the zoom.
std::unique_ptr<platform::StringFormat> ScaledFormat(const platform::StringFormat& format,
                                                     float zoom)
{
    // Working on a clone leaves the script's own format unchanged. Scaling it in place would
    // multiply its tab stops again on each draw.
    std::unique_ptr<platform::StringFormat> copy = format.Clone();
    std::vector<float> stops = format.GetTabStops();
    if (!stops.empty())
    {
        // A stop of 4 at zoom 8 becomes 32, in step with the scaled font.
        for (float& stop : stops)
            stop *= zoom;
        copy->SetTabStops(format.GetFirstTabOffset(), int32_t(stops.size()), stops.data());
    }
    return copy;
}

// A layout area or an origin point, at the view's zoom.
struct TextPlace
{
    // At most one of the two flags is set. With neither set the value was no usable place, and the
    // callers answer nil.
    bool isArea = false;
    bool isPoint = false;
    platform::RectF area;
    platform::PointF point;
};

// Tries the value as an area first and as a point only when that fails, so a value that could be
// read both ways counts as an area.
TextPlace PlaceOf(VALUE value, float zoom)
{
    TextPlace place;
    place.isArea = ScriptToArea(FromValue(value), zoom, place.area);
    if (!place.isArea)
        place.isPoint = ScriptToPoint(FromValue(value), zoom, place.point);
    return place;
}

// Converts every argument before DrawOnView, because the drawing work runs under the surface lock,
// where no script code may be called. Answers nil whether or not anything was painted.
VALUE ViewDrawString(VALUE self, VALUE text, VALUE font, VALUE format, VALUE place, VALUE brush)
{
    CScriptViewData* view = GetActiveScriptView(FromValue(self));
    const platform::Font* scriptFont = GetScriptFont(FromValue(font));
    if (view == nullptr || scriptFont == nullptr)
        return Qnil;
    // The brush argument is either a brush object or a colour value. The colour conversion runs
    // only when it is no brush; for a brush the black set here goes unused.
    const uint32_t argb =
        GetScriptBrush(FromValue(brush)) != nullptr ? 0xFF000000u : ScriptToColor(FromValue(brush));
    const std::string words = ScriptToString(FromValue(text));
    const TextPlace at = PlaceOf(place, view->zoom);
    if (!at.isArea && !at.isPoint)
        return Qnil;

    const std::unique_ptr<platform::Font> scaled = ScaledFont(*scriptFont, view->zoom);
    std::unique_ptr<platform::StringFormat> layout;
    if (const platform::StringFormat* scriptFormat = GetScriptStringFormat(FromValue(format)))
        layout = ScaledFormat(*scriptFormat, view->zoom);
    else
    {
        // Without a script format the tab stops are derived from the font that is already scaled,
        // so they must not be multiplied by the zoom again.
        layout = std::make_unique<platform::StringFormat>();
        SetTabStopWidth(*layout, scaled.get(), 4);
    }
    // Declared outside the branch because paint may point at it until the drawing is done.
    const platform::SolidBrush solid{platform::Color(argb)};
    const platform::Brush* paint = GetScriptBrush(FromValue(brush));
    if (paint == nullptr)
        paint = &solid;
    DrawOnView(*view,
               [&](platform::Graphics& graphics)
               {
                   if (at.isArea)
                       graphics.DrawString(words, scaled.get(), at.area, layout.get(), paint);
                   else
                       graphics.DrawString(words, scaled.get(), at.point, layout.get(), paint);
               });
    return Qnil;
}

// Unlike drawString this needs a real format object: nil for the format gives nil as the answer.
// The result is a hash with string keys, its lengths in grid units.
VALUE ViewMeasureString(VALUE self, VALUE text, VALUE font, VALUE format, VALUE place)
{
    CScriptViewData* view = GetActiveScriptView(FromValue(self));
    const platform::Font* scriptFont = GetScriptFont(FromValue(font));
    const platform::StringFormat* scriptFormat = GetScriptStringFormat(FromValue(format));
    if (view == nullptr || scriptFont == nullptr || scriptFormat == nullptr)
        return Qnil;
    const std::string words = ScriptToString(FromValue(text));
    const TextPlace at = PlaceOf(place, view->zoom);
    if (!at.isArea && !at.isPoint)
        return Qnil;
    const std::unique_ptr<platform::Font> scaled = ScaledFont(*scriptFont, view->zoom);
    // Measured with the format as the script made it: only drawing scales its tab stops.
    platform::RectF box;
    // Only the area form fills these two. For text measured at a point, or when the surface was
    // withdrawn, the script reads 0 for chars and lines.
    int chars = 0, lines = 0;
    DrawOnView(*view,
               [&](platform::Graphics& graphics)
               {
                   if (at.isArea)
                       graphics.MeasureString(words, scaled.get(), at.area, scriptFormat, &box,
                                              &chars, &lines);
                   else
                       graphics.MeasureString(words, scaled.get(), at.point, scriptFormat, &box);
               });
    // The box was measured with the scaled font and is in pixels, so each length is divided back
    // to grid units: 96 pixels at zoom 8 are 12 units.
    const double zoom = view->zoom;
    VALUE measures = rb_hash_new();
    rb_hash_aset(measures, rb_str_new_cstr("width"), DBL2NUM(box.Width / zoom));
    rb_hash_aset(measures, rb_str_new_cstr("height"), DBL2NUM(box.Height / zoom));
    rb_hash_aset(measures, rb_str_new_cstr("bounds"),
                 rb_ary_new_from_args(4, DBL2NUM(box.X / zoom), DBL2NUM(box.Y / zoom),
                                      DBL2NUM(box.Width / zoom), DBL2NUM(box.Height / zoom)));
    rb_hash_aset(measures, rb_str_new_cstr("chars"), INT2NUM(chars));
    rb_hash_aset(measures, rb_str_new_cstr("lines"), INT2NUM(lines));
    return measures;
}

// What drawBitmap and drawBitmapSection read from their arguments.
struct BitmapCall
{
    // Must be set before ReadBitmapCall, which reads the bitmap's size when the place is a point.
    const platform::Bitmap* bitmap = nullptr;
    // In bitmap pixels, whereas dest and centre are at the view's zoom.
    platform::RectF source;
    platform::RectF dest;
    float alpha = 255;
    float angle = 0;
    bool hasCentre = false;
    platform::PointF centre;
};

// Reads the arguments from the place on: place, alpha, angle, centre.
bool ReadBitmapCall(const CScriptViewData& view, int argc, const VALUE* argv, int placeIndex,
                    BitmapCall& call)
{
    const float zoom = view.zoom;
    // A missing trailing argument reads as nil, so leaving one out and passing nil both keep the
    // default.
    const auto argument = [&](int index) { return index < argc ? argv[index] : Qnil; };
    // The optional arguments follow the place: with placeIndex 1 alpha is argv[2], angle argv[3]
    // and centre argv[4]; with placeIndex 2 each sits one further on.
    if (!NIL_P(argument(placeIndex + 1)))
        call.alpha = ScriptToFloat(FromValue(argument(placeIndex + 1)));
    if (!NIL_P(argument(placeIndex + 2)))
        call.angle = ScriptToFloat(FromValue(argument(placeIndex + 2)));
    call.hasCentre = ScriptToPoint(FromValue(argument(placeIndex + 3)), zoom, call.centre);
    platform::PointF at;
    // An area gives the target size itself, so the bitmap is stretched to it.
    if (ScriptToArea(FromValue(argument(placeIndex)), zoom, call.dest))
        return true;
    if (!ScriptToPoint(FromValue(argument(placeIndex)), zoom, at))
        return false;
    // A bitmap 32 pixels wide gets 32 * 0.125 * 8 = 32 pixels at zoom 8 and 64 at zoom 16, which
    // is 4 grid units either way.
    call.dest =
        platform::RectF(at.X, at.Y, float(call.bitmap->GetWidth()) * kPixelsPerDefaultZoom * zoom,
                        float(call.bitmap->GetHeight()) * kPixelsPerDefaultZoom * zoom);
    return true;
}

// Runs inside DrawOnView with the surface lock held, so it works only on values already read into
// the call.
void DrawBitmapCall(platform::Graphics& graphics, const BitmapCall& call)
{
    platform::Matrix kept;
    graphics.GetTransform(&kept);
    if (call.angle != 0)
    {
        // Turned about the centre, taken to the device through the current transform.
        platform::PointF centre = call.hasCentre
                                      ? call.centre
                                      : platform::PointF{call.dest.X + call.dest.Width / 2,
                                                         call.dest.Y + call.dest.Height / 2};
        // The appended steps below act after the current transform, in device coordinates, so the
        // centre must be taken there too. With the view moved by (100, 50), a centre of (10, 10)
        // becomes (110, 60).
        centre = kept.Transform(centre);
        // The order matters: move the centre to the origin, turn, move back. Any other order would
        // also shift the bitmap.
        graphics.TranslateTransform(-centre.X, -centre.Y, platform::MatrixOrder::Append);
        graphics.RotateTransform(call.angle, platform::MatrixOrder::Append);
        graphics.TranslateTransform(centre.X, centre.Y, platform::MatrixOrder::Append);
    }
    // The default alpha of 255 takes this path; 254 already goes through the colour matrix.
    if (call.alpha > kOpaqueAlpha)
        graphics.DrawImage(call.bitmap, call.dest, call.source.X, call.source.Y, call.source.Width,
                           call.source.Height, platform::Unit::Pixel);
    else
    {
        // An identity matrix leaves the colours as they are; only the alpha entry is lowered, so
        // an alpha of 51 multiplies the bitmap's own alpha by 0.2.
        platform::ColorMatrix matrix{};
        for (int i = 0; i < 5; ++i)
            matrix.m[i][i] = 1;
        matrix.m[3][3] = call.alpha / 255;
        platform::ImageAttributes attributes;
        attributes.SetColorMatrix(&matrix, platform::ColorMatrixFlags::Default,
                                  platform::ColorAdjustType::Bitmap);
        graphics.DrawImage(call.bitmap, call.dest, call.source.X, call.source.Y, call.source.Width,
                           call.source.Height, platform::Unit::Pixel, &attributes);
    }
    // Puts the transform back so that later draws in the same call are not turned as well.
    if (call.angle != 0)
        graphics.SetTransform(&kept);
}

platform::RectF WholeBitmap(const platform::Bitmap& bitmap)
{
    return platform::RectF(0, 0, float(bitmap.GetWidth()), float(bitmap.GetHeight()));
}

VALUE ViewDrawBitmap(int argc, VALUE* argv, VALUE self)
{
    CScriptViewData* view = GetActiveScriptView(FromValue(self));
    BitmapCall call;
    call.bitmap = argc > 0 ? GetScriptBitmap(FromValue(argv[0])) : nullptr;
    // The order of the tests counts: ReadBitmapCall dereferences both the view and the bitmap, so
    // they are checked for null first.
    if (view == nullptr || call.bitmap == nullptr || !ReadBitmapCall(*view, argc, argv, 1, call))
        return Qnil;
    call.source = WholeBitmap(*call.bitmap);
    DrawOnView(*view, [&call](platform::Graphics& graphics) { DrawBitmapCall(graphics, call); });
    return Qnil;
}

VALUE ViewDrawBitmapSection(int argc, VALUE* argv, VALUE self)
{
    CScriptViewData* view = GetActiveScriptView(FromValue(self));
    BitmapCall call;
    call.bitmap = argc > 0 ? GetScriptBitmap(FromValue(argv[0])) : nullptr;
    if (view == nullptr || call.bitmap == nullptr || !ReadBitmapCall(*view, argc, argv, 2, call))
        return Qnil;
    // Read with a factor of 1 because the section is given in bitmap pixels, not grid units. A
    // value that is no area selects the whole bitmap.
    if (argc < 2 || !ScriptToArea(FromValue(argv[1]), 1.0f, call.source))
        call.source = WholeBitmap(*call.bitmap);
    DrawOnView(*view, [&call](platform::Graphics& graphics) { DrawBitmapCall(graphics, call); });
    return Qnil;
}

} // namespace

void DefineScriptViewTextMethods(ScriptValue viewClass)
{
    VALUE klass = ToValue(viewClass);
    // The counts leave out self and must match the C signatures. With -1 the function receives
    // argc and argv, which lets the bitmap methods take optional arguments and check the count
    // themselves.
    rb_define_method(klass, "drawString", ViewDrawString, 5);
    rb_define_method(klass, "measureString", ViewMeasureString, 4);
    rb_define_method(klass, "drawBitmap", ViewDrawBitmap, -1);
    rb_define_method(klass, "drawBitmapSection", ViewDrawBitmapSection, -1);
}

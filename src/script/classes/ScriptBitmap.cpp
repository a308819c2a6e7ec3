// The script classes Bitmap (a picture that scripts load, read and write pixel by pixel, and
// save with Marshal) and BitmapData (the pixels of a locked Bitmap). Scripts always see
// straight-alpha ARGB, whatever the picture's storage.

#include "engine/ImagePool.h"
#include "engine/OutsidePass.h"
#include "engine/Paths.h"
#include "engine/Synth.h"
#include "platform/Format.h"
#include "platform/ProcessState.h"
#include "platform/Text.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodec.h"
#include "platform/draw/ImageFile.h"
#include "script/RubyInternal.h"
#include "script/ScriptClasses.h"
#include "script/ScriptComponent.h"
#include "script/ScriptConversion.h"
#include "script/classes/ScriptDrawing.h"
#include "script/component/InstRubyEdit.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace
{

// Gives Ruby scripts a picture whose native object belongs to the Ruby object and is freed with
// it. The picture comes from a file, from Marshal text or as a copy of a native one, and
// WrapBitmap hands it to Ruby; it may be null, which the methods treat as an empty picture.
// Locking copies the pixels into a buffer that the map in Locks owns, while the BitmapData record
// refers to it weakly, so unlocking or freeing the Bitmap ends the record's access. Pixel reads
// and writes convert between premultiplied storage and straight alpha on the way.
constexpr float kBitmapDefaultZoom = 8.0f;
// The colour that getPixel answers for a place outside the picture or for a Bitmap without one.
constexpr uint32_t kOpaqueBlackPixel = 0xFF000000u;

// The pixels that lock hands out: a straight-alpha copy in the system's byte order (blue,
// green, red, alpha). Locks are read locks: changes to the copy are not written back.
using LockedPixels = std::vector<uint8_t>;

// The lock in force on each Bitmap's picture. Interpreter thread (free functions of collected
// objects run there too).
std::map<const platform::Bitmap*, std::shared_ptr<LockedPixels>>& Locks()
{
    // The map is on the heap and is never destroyed, so a Bitmap that is freed while the process
    // exits still finds it.
    static auto& locks = *new std::map<const platform::Bitmap*, std::shared_ptr<LockedPixels>>;
    return locks;
}

void FreeBitmap(void* data)
{
    auto* bitmap = static_cast<platform::Bitmap*>(data);
    // The map is keyed by address: an entry left behind would make a later Bitmap at the same
    // address look locked. Erasing it also drops the owning reference, so the records of this lock
    // expire.
    Locks().erase(bitmap);
    delete bitmap;
}

// Ruby compares wrapped types by the address of their descriptor, so wrapping and checking must
// both use this one object.
const rb_data_type_t kBitmapType = MakeScriptDataType("Bitmap", FreeBitmap);

// The record of a lock. Its pixels answer nothing once the lock ended or the Bitmap was freed.
struct CScriptBitmapData
{
    // An unfilled record keeps these zeros, so a script can tell a lock that was not granted by
    // its width of 0.
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t stride = 0;
    int32_t pixelFormat = 0;
    // Weak, because the map in Locks is the owner: a record that a script keeps after unlock holds
    // no pixels alive.
    std::weak_ptr<LockedPixels> pixels;
};

const rb_data_type_t kBitmapDataType =
    MakeScriptDataType("BitmapData", DeleteScriptData<CScriptBitmapData>);

// Null for a Bitmap whose picture could not be made.
platform::Bitmap* BitmapOf(VALUE self)
{
    // Raises Ruby's type error for an object that is no Bitmap, so null can mean just the missing
    // picture.
    return static_cast<platform::Bitmap*>(rb_check_typeddata(self, &kBitmapType));
}

// Takes over the picture: from here FreeBitmap deletes it when Ruby collects the object. A null
// picture gives a valid object without one.
VALUE WrapBitmap(std::unique_ptr<platform::Bitmap> bitmap)
{
    return TypedData_Wrap_Struct(ScriptClassHandle(ScriptClass::Bitmap), &kBitmapType,
                                 bitmap.release());
}

uint32_t StraightPixel(const platform::Bitmap& bitmap, int32_t x, int32_t y)
{
    const uint32_t pixel = bitmap.GetPixel(x, y);
    return bitmap.GetPixelFormat() == platform::kPixelFormat32bppPArgb
               ? platform::UnpremultiplyArgb(pixel)
               : pixel;
}

// Null for no bytes, without asking the decoder.
std::unique_ptr<platform::Bitmap> DecodeBytes(const std::vector<uint8_t>& bytes)
{
    return bytes.empty() ? nullptr : platform::DecodeImage(bytes.data(), bytes.size());
}

// Carries the arguments in and the result out of the call made without Ruby's lock. It lives on
// the stack of LoadPicture, which waits for the call to end.
struct PictureLoad
{
    std::string path;
    bool holdsUpAudioMutex = false;
    platform::Bitmap* picture = nullptr;
};

// Runs without Ruby's lock (no Ruby here): the interpreter's other threads, and the calls that
// come meanwhile, go on while the file is read and decoded.
void* LoadPictureOutsideRuby(void* data)
{
    auto& load = *static_cast<PictureLoad*>(data);
    // A C++ exception must not pass through Ruby's C frames, so a failed read or decoding ends
    // here as a null picture.
    try
    {
        const CSlowStep slow("script picture", load.holdsUpAudioMutex);
        load.picture = DecodeBytes(platform::ReadImageFile(load.path)).release();
    }
    catch (...)
    {
        load.picture = nullptr;
    }
    return nullptr;
}

// Null when the file holds no picture.
platform::Bitmap* LoadPicture(const std::string& name)
{
    PictureLoad load;
    // The path is a C++ string by now, so the work without the lock touches no Ruby object.
    load.path = NativePath(name);
    // Asked while Ruby's lock is still held; the loading function gets just the answer.
    load.holdsUpAudioMutex = CRubyInterpreter::Instance().IsRunningCallOfAudioMutexHolder();
    rb_thread_call_without_gvl(LoadPictureOutsideRuby, &load, nullptr, nullptr);
    return load.picture;
}

VALUE BitmapNew(VALUE, VALUE path)
{
    platform::Bitmap* picture = LoadPicture(ScriptToString(FromValue(path)));
    return WrapBitmap(std::unique_ptr<platform::Bitmap>(picture));
}

// The size in grid units: at the default zoom, at a grid step above 0, or in pixels.
VALUE GridSize(int argc, VALUE* argv, int32_t pixels)
{
    // A picture 160 pixels wide is 20.0 wide with no argument, 10.0 at a step of 16 and 160.0 at a
    // step of 0 or less.
    const float step = argc > 0 ? ScriptToFloat(FromValue(argv[0])) : kBitmapDefaultZoom;
    return DBL2NUM(step > 0 ? double(pixels) / step : double(pixels));
}

VALUE BitmapWidth(int argc, VALUE* argv, VALUE self)
{
    const platform::Bitmap* bitmap = BitmapOf(self);
    return GridSize(argc, argv, bitmap ? bitmap->GetWidth() : 0);
}

VALUE BitmapHeight(int argc, VALUE* argv, VALUE self)
{
    const platform::Bitmap* bitmap = BitmapOf(self);
    return GridSize(argc, argv, bitmap ? bitmap->GetHeight() : 0);
}

VALUE BitmapWidthPixels(VALUE self)
{
    const platform::Bitmap* bitmap = BitmapOf(self);
    return INT2NUM(bitmap ? bitmap->GetWidth() : 0);
}

VALUE BitmapHeightPixels(VALUE self)
{
    const platform::Bitmap* bitmap = BitmapOf(self);
    return INT2NUM(bitmap ? bitmap->GetHeight() : 0);
}

// Copies the picture into a new buffer and returns the record of it. A second lock before the
// unlock gets a record of width 0 whose pixels are nil; the first record stays valid.
VALUE BitmapLock(VALUE self)
{
    const platform::Bitmap* bitmap = BitmapOf(self);
    VALUE object = TypedData_Wrap_Struct(rb_const_get(rb_cObject, rb_intern("BitmapData")),
                                         &kBitmapDataType, new CScriptBitmapData);
    // A picture that could not be made or is locked already leaves the record unfilled.
    if (bitmap == nullptr || Locks().count(bitmap) != 0)
        return object;
    auto* record = static_cast<CScriptBitmapData*>(DATA_PTR(object));
    const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
    // The sizes are widened before they are multiplied, so the byte count is not computed in 32
    // bits.
    auto pixels = std::make_shared<LockedPixels>(size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t argb = StraightPixel(*bitmap, x, y);
            // Rows follow each other without padding: in a picture 10 wide, the pixel at x 3, y 2
            // starts at byte (2 * 10 + 3) * 4 = 92.
            uint8_t* bytes = pixels->data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            // The pixel 0xFF112233 is stored as the bytes 33, 22, 11, FF.
            bytes[0] = uint8_t(argb);
            bytes[1] = uint8_t(argb >> 8);
            bytes[2] = uint8_t(argb >> 16);
            bytes[3] = uint8_t(argb >> 24);
        }
    record->width = uint32_t(width);
    record->height = uint32_t(height);
    record->stride = width * 4;
    record->pixelFormat = platform::kPixelFormat32bppArgb;
    record->pixels = pixels;
    // The map becomes the owner before the local pointer goes; without this entry the record would
    // expire on return.
    Locks()[bitmap] = std::move(pixels);
    return object;
}

CScriptBitmapData& LockRecordOf(VALUE data)
{
    return *static_cast<CScriptBitmapData*>(rb_check_typeddata(data, &kBitmapDataType));
}

VALUE BitmapUnlock(VALUE self, VALUE data)
{
    const CScriptBitmapData& record = LockRecordOf(data);
    const platform::Bitmap* bitmap = BitmapOf(self);
    auto lock = Locks().find(bitmap);
    // The lock ends just for the record that belongs to it. A record of another Bitmap, or one
    // from an earlier lock whose reference has expired to null, leaves the present lock in force.
    if (lock != Locks().end() && lock->second == record.pixels.lock())
        Locks().erase(lock);
    return Qnil;
}

// x and y from (x, y) or ([x, y]); false for any other form.
bool PixelPlace(int argc, const VALUE* argv, int32_t& x, int32_t& y)
{
    if (argc == 1)
    {
        // The array must hold exactly two entries; the caller then answers nil without touching
        // the picture.
        if (!RB_TYPE_P(argv[0], T_ARRAY) || RARRAY_LEN(argv[0]) != 2)
            return false;
        x = ScriptToInt(FromValue(rb_ary_entry(argv[0], 0)));
        y = ScriptToInt(FromValue(rb_ary_entry(argv[0], 1)));
        return true;
    }
    if (argc != 2)
        return false;
    x = ScriptToInt(FromValue(argv[0]));
    y = ScriptToInt(FromValue(argv[1]));
    return true;
}

bool Inside(const platform::Bitmap* bitmap, int32_t x, int32_t y)
{
    return bitmap != nullptr && x >= 0 && y >= 0 && x < bitmap->GetWidth() &&
           y < bitmap->GetHeight();
}

VALUE BitmapGetPixel(int argc, VALUE* argv, VALUE self)
{
    int32_t x = 0, y = 0;
    if (!PixelPlace(argc, argv, x, y))
        return Qnil;
    const platform::Bitmap* bitmap = BitmapOf(self);
    // A place outside the picture is no error: the script gets opaque black, while arguments of
    // the wrong form give nil.
    const uint32_t argb = Inside(bitmap, x, y) ? StraightPixel(*bitmap, x, y) : kOpaqueBlackPixel;
    return ToValue(MakeScriptObject(ScriptClass::Color, &argb));
}

VALUE BitmapSetPixel(int argc, VALUE* argv, VALUE self)
{
    if (argc < 2 || argc > 3)
        return Qnil;
    int32_t x = 0, y = 0;
    // The colour is the last argument, so what precedes it is the place: setPixel([3, 4], c)
    // passes one argument on and setPixel(3, 4, c) two.
    if (!PixelPlace(argc - 1, argv, x, y))
        return Qnil;
    const uint32_t argb = ScriptToColor(FromValue(argv[argc - 1]));
    platform::Bitmap* bitmap = BitmapOf(self);
    // Writes outside the picture are dropped. Inside, the colour takes the storage's form, the
    // reverse of what StraightPixel does on reading.
    if (Inside(bitmap, x, y))
        bitmap->SetPixel(x, y,
                         bitmap->GetPixelFormat() == platform::kPixelFormat32bppPArgb
                             ? platform::PremultiplyArgb(argb)
                             : argb);
    return Qnil;
}

// Marshal texts: "00" and the image pool position (odd length), or the PNG bytes in hexadecimal.
std::string PoolReferenceText(int32_t index)
{
    std::string digits = platform::Format("%d", index);
    // The padding makes the whole text odd in length, which is how BitmapOfText tells a reference
    // from hexadecimal: 7 becomes "007", and 12 becomes "0012 " with a trailing space.
    if (digits.size() % 2 == 0)
        digits += ' ';
    return "00" + digits;
}

std::string HexText(const std::vector<uint8_t>& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes)
    {
        // Two digits a byte, high half first, so the length is always even: the byte 0xAB gives
        // "ab".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// Characters that are no hexadecimal digit count as 0.
int DigitValue(char c)
{
    return std::max(platform::HexDigitValue(c), 0);
}

// A reference is written just when there is a current component with an engine, the process asks
// for references and the picture is found in the pool. Otherwise the text holds the whole picture
// as PNG. A Bitmap without a picture gives an empty text, which loads as nil.
std::string BitmapDumpText(const platform::Bitmap* bitmap)
{
    if (bitmap == nullptr)
        return std::string();
    CInstRubyEdit* component = CRubyInterpreter::Instance().GetCurrentComponent();
    CSynth* engine = component != nullptr ? component->GetSynth() : nullptr;
    if (engine != nullptr && platform::GetProcessState().imagesByReference.load())
    {
        // The script's thread reads the pool as it was published: the audio thread changes it.
        const int32_t index = IndexOfPicture(engine->m_imagePool.ReadPictures(), bitmap);
        if (index >= 0)
            return PoolReferenceText(index);
    }
    return HexText(platform::EncodePng(*bitmap));
}

// Marshal passes its depth limit as the second argument, which has no use here.
VALUE BitmapDump(VALUE self, VALUE)
{
    return ToValue(ToScriptString(BitmapDumpText(BitmapOf(self))));
}

std::unique_ptr<platform::Bitmap> BitmapOfText(const std::string& text)
{
    if (text.empty())
        return nullptr;
    // An odd length marks a pool reference. The first two characters are skipped, so "0012 " reads
    // position 12 of the current pool.
    if (text.size() % 2 == 1)
    {
        const long long index = platform::ParseInteger(text.c_str() + 2);
        if (index < 0 || index > INT32_MAX)
            return nullptr;
        const PooledPictures& pictures =
            CRubyInterpreter::Instance().GetCurrentImagePool().ReadPictures();
        const platform::Bitmap* pooled =
            size_t(index) < pictures.size() ? pictures[size_t(index)].get() : nullptr;
        // A copy, because the Ruby object will delete its picture and scripts may write to it,
        // while the pool keeps its own.
        return pooled != nullptr ? pooled->Clone(pooled->GetPixelFormat()) : nullptr;
    }
    std::vector<uint8_t> bytes(text.size() / 2);
    // Each pair of digits makes one byte: "4f" gives 0x4F, and "4x" gives 0x40.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(DigitValue(text[2 * i]) << 4 | DigitValue(text[2 * i + 1]));
    return DecodeBytes(bytes);
}

VALUE BitmapLoad(VALUE, VALUE text)
{
    const std::string form = ScriptToString(FromValue(text));
    if (form.empty() || (form.size() % 2 == 1 && platform::ParseInteger(form.c_str() + 2) < 0))
        return Qnil;
    std::unique_ptr<platform::Bitmap> bitmap = BitmapOfText(form);
    // An unresolved reference gives nil, but hexadecimal text that does not decode still gives a
    // Bitmap, one without a picture, as new does for an unreadable file.
    if (bitmap == nullptr && form.size() % 2 == 1)
        return Qnil;
    return WrapBitmap(std::move(bitmap));
}

// Copies the native picture, so the caller keeps its own and the script's object can be freed or
// changed apart from it.
ScriptValue MakeBitmap(const void* native)
{
    const auto* bitmap = static_cast<const platform::Bitmap*>(native);
    return FromValue(WrapBitmap(bitmap->Clone(bitmap->GetPixelFormat())));
}

// BitmapData ---------------------------------------------------------------------------------

VALUE DataWidth(VALUE self)
{
    return UINT2NUM(LockRecordOf(self).width);
}

VALUE DataHeight(VALUE self)
{
    return UINT2NUM(LockRecordOf(self).height);
}

VALUE DataBpp(VALUE self)
{
    const CScriptBitmapData& record = LockRecordOf(self);
    // Bytes per pixel, not bits: a locked picture 10 wide has a stride of 40, which gives 4. The
    // test keeps an unfilled record from dividing by 0.
    return UINT2NUM(record.width != 0 ? uint32_t(record.stride) / record.width : 0);
}

// The locked pixels, or null once the lock ended.
LockedPixels* PixelsOf(VALUE self)
{
    // The temporary strong reference is gone on return; the pointer stays valid because the map in
    // Locks owns the buffer, so it must not be kept past the unlock.
    return LockRecordOf(self).pixels.lock().get();
}

VALUE DataPixels(VALUE self)
{
    LockedPixels* pixels = PixelsOf(self);
    // The script gets the buffer's address as an integer, which is good just as long as the lock.
    return pixels != nullptr ? ULL2NUM(reinterpret_cast<uintptr_t>(pixels->data())) : Qnil;
}

VALUE DataToArray(VALUE self)
{
    LockedPixels* pixels = PixelsOf(self);
    if (pixels == nullptr)
        return Qnil;
    // One entry for each byte, four to a pixel, in the buffer's order and row by row.
    VALUE list = rb_ary_new_capa(long(pixels->size()));
    for (uint8_t byte : *pixels)
        rb_ary_push(list, INT2FIX(byte));
    return list;
}

VALUE DataFromArray(VALUE self, VALUE values)
{
    LockedPixels* pixels = PixelsOf(self);
    if (pixels == nullptr || !RB_TYPE_P(values, T_ARRAY))
        return Qnil;
    // The shorter length counts: surplus values are ignored, and bytes beyond a short array keep
    // what they had.
    const long count = std::min(RARRAY_LEN(values), long(pixels->size()));
    // The cast keeps the low eight bits, so 256 is stored as 0 and -1 as 255.
    for (long i = 0; i < count; ++i)
        (*pixels)[size_t(i)] = uint8_t(NUM2LONG(rb_ary_entry(values, i)));
    return Qnil;
}

} // namespace

// The pointer is borrowed: the Ruby object goes on owning the picture, and the caller must keep
// that object alive while using it.
platform::Bitmap* GetScriptBitmap(ScriptValue value)
{
    return ScriptDataOfType<platform::Bitmap>(ToValue(value), kBitmapType);
}

void DefineScriptBitmapDataClass()
{
    VALUE klass = rb_define_class("BitmapData", rb_cObject);
    // Without an allocator or new, a script cannot make a record that has no native data behind
    // it; lock is the source of these objects.
    rb_undef_alloc_func(klass);
    rb_undef_method(CLASS_OF(klass), "new");
    rb_define_method(klass, "width", DataWidth, 0);
    rb_define_method(klass, "height", DataHeight, 0);
    rb_define_method(klass, "bpp", DataBpp, 0);
    rb_define_method(klass, "pixels", DataPixels, 0);
    rb_define_method(klass, "toArray", DataToArray, 0);
    rb_define_method(klass, "fromArray", DataFromArray, 1);
}

void DefineScriptBitmapClass()
{
    VALUE klass = rb_define_class("Bitmap", rb_cObject);
    rb_undef_alloc_func(klass);
    rb_define_singleton_method(klass, "new", BitmapNew, 1);
    // An argument count of -1 makes Ruby pass argc and argv, so the grid step can be left out.
    rb_define_method(klass, "width", BitmapWidth, -1);
    rb_define_method(klass, "height", BitmapHeight, -1);
    rb_define_method(klass, "widthPixels", BitmapWidthPixels, 0);
    rb_define_method(klass, "heightPixels", BitmapHeightPixels, 0);
    rb_define_method(klass, "lock", BitmapLock, 0);
    rb_define_method(klass, "unlock", BitmapUnlock, 1);
    rb_define_method(klass, "getPixel", BitmapGetPixel, -1);
    rb_define_method(klass, "setPixel", BitmapSetPixel, -1);
    rb_define_method(klass, "_dump", BitmapDump, 1);
    rb_define_singleton_method(klass, "_load", BitmapLoad, 1);
    // Lets native code make Bitmap objects from its own pictures through MakeBitmap.
    SetScriptObjectMaker(ScriptClass::Bitmap, MakeBitmap);
}

/*
 * Implements a Ruby class over a CScriptFrameData, a count with an owned float array. Ruby
 * allocates an empty frame first; initialize, initialize_copy or _load then fills it. Size changes
 * here all go through Resize, which keeps count and samples in step, and indexed access is checked
 * against count. Native code reaches the same struct through GetScriptFrame, so both sides see
 * each other's writes, and a sample address taken earlier is dead once the frame is reallocated.
 */
#include "script/classes/ScriptFrame.h"

#include "platform/Format.h"
#include "script/RubyInternal.h"
#include "script/ScriptClasses.h"
#include "script/ScriptConversion.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

namespace
{

// The collector calls this once the object is unreachable. An empty frame has null samples, which
// delete[] accepts.
void FreeFrame(void* data)
{
    auto* frame = static_cast<CScriptFrameData*>(data);
    delete[] frame->samples;
    delete frame;
}

// Lets Ruby's memory statistics include the sample block: 4096 samples add 16384 bytes to the
// struct.
size_t FrameMemorySize(const void* data)
{
    const auto* frame = static_cast<const CScriptFrameData*>(data);
    return sizeof(CScriptFrameData) + sizeof(float) * static_cast<size_t>(frame->count);
}

const rb_data_type_t kFrameType = MakeScriptDataType("Frame", FreeFrame, FrameMemorySize);

CScriptFrameData& FrameOf(VALUE self)
{
    return *static_cast<CScriptFrameData*>(rb_check_typeddata(self, &kFrameType));
}

// The most samples a frame holds: as many elements as an array holds (kMaxArrayElements), so
// that a count from a script or a stored text never asks for gigabytes.
constexpr long kMaxFrameSamples = 1L << 24;

// Gives the frame count samples of 0.0, keeping the first ones it had. A count below 1 leaves
// no samples; a count past kMaxFrameSamples, or a block that cannot be had, leaves an empty
// frame.
void Resize(CScriptFrameData& frame, long count)
{
    // Too large a count becomes 0 and is not cut to the limit: 16777216 is granted, 16777217 gives
    // an empty frame.
    count = count > kMaxFrameSamples ? 0 : std::max(count, 0L);
    float* samples = nullptr;
    if (count > 0)
    {
        // The trailing () zeroes the block before the old samples are copied in. Growing from 3 to
        // 5 keeps three values and leaves two at 0.0.
        samples = new (std::nothrow) float[static_cast<size_t>(count)]();
        if (!samples)
            count = 0;
        else
            std::copy_n(frame.samples, std::min<long>(frame.count, count), samples);
    }
    // The old block goes only now, since the copy above reads from it. It is freed as well when
    // the new block could not be had.
    delete[] frame.samples;
    frame.samples = samples;
    frame.count = static_cast<int32_t>(count);
}

// A negative index is out of range; it does not count from the end as in a Ruby Array.
bool InRange(const CScriptFrameData& frame, int index)
{
    return index >= 0 && index < frame.count;
}

// The struct starts with count 0 and null samples, so a Frame is valid even before initialize has
// run.
VALUE FrameAllocate(VALUE klass)
{
    return TypedData_Wrap_Struct(klass, &kFrameType, new CScriptFrameData());
}

VALUE FrameInitialize(int argc, VALUE* argv, VALUE self)
{
    // No argument leaves the frame as allocated; arguments after the first are ignored.
    if (argc < 1)
        return self;
    CScriptFrameData& frame = FrameOf(self);
    VALUE argument = argv[0];
    if (RB_TYPE_P(argument, T_ARRAY))
    {
        long count = RARRAY_LEN(argument);
        // Emptying first drops the old samples, so a second initialize starts from zeros and
        // Resize has nothing to copy over.
        Resize(frame, 0);
        Resize(frame, count);
        // Bounded by frame.count and not by the Array's length, as Resize may have left the frame
        // empty.
        for (long i = 0; i < frame.count; ++i)
            frame.samples[i] = ScriptToFloat(FromValue(rb_ary_entry(argument, i)));
        return self;
    }
    int count = NUM2INT(argument);
    // A negative count does not raise; the frame stays as it was.
    if (count < 0)
        return self;
    Resize(frame, 0);
    Resize(frame, count);
    return self;
}

VALUE FrameInitializeCopy(VALUE self, VALUE other)
{
    // Without this test, emptying the frame below would free the very samples to be copied.
    if (self == other)
        return self;
    const CScriptFrameData& source = FrameOf(other);
    CScriptFrameData& frame = FrameOf(self);
    Resize(frame, 0);
    Resize(frame, source.count);
    // Uses the count actually obtained, so nothing is written when the block could not be had.
    std::copy_n(source.samples, frame.count, frame.samples);
    return self;
}

VALUE FrameGet(VALUE self, VALUE index)
{
    int position = NUM2INT(index);
    const CScriptFrameData& frame = FrameOf(self);
    return InRange(frame, position) ? DBL2NUM(frame.samples[position]) : Qnil;
}

VALUE FrameSet(VALUE self, VALUE index, VALUE value)
{
    int position = NUM2INT(index);
    float sample = ScriptToFloat(FromValue(value));
    CScriptFrameData& frame = FrameOf(self);
    // Writing out of range is ignored and never grows the frame.
    if (InRange(frame, position))
        frame.samples[position] = sample;
    return Qnil;
}

VALUE FrameSize(VALUE self)
{
    return INT2NUM(FrameOf(self).count);
}

// The address as an Integer, 0 for an empty frame. It holds only until the frame is reallocated or
// collected.
VALUE FrameData(VALUE self)
{
    return ULL2NUM(reinterpret_cast<uintptr_t>(FrameOf(self).samples));
}

VALUE FrameToArray(VALUE self)
{
    const CScriptFrameData& frame = FrameOf(self);
    VALUE array = rb_ary_new_capa(frame.count);
    for (int32_t i = 0; i < frame.count; ++i)
        rb_ary_push(array, DBL2NUM(frame.samples[i]));
    return array;
}

VALUE FrameResize(VALUE self, VALUE count)
{
    int size = NUM2INT(count);
    CScriptFrameData& frame = FrameOf(self);
    // An equal size skips the reallocation, so an address handed out by data stays valid. A
    // negative size empties the frame.
    if (size != frame.count)
        Resize(frame, size);
    return self;
}

VALUE FrameFillSine(VALUE self)
{
    CScriptFrameData& frame = FrameOf(self);
    // Also keeps the division below from dividing by zero.
    if (frame.count <= 0)
        return self;
    // Increment and running phase are single-precision, the sine double.
    float step = 6.2831855f / static_cast<float>(frame.count);
    float phase = 0.0f;
    // Fills exactly one period without repeating its start: 4 samples come out as about 0, 1, 0
    // and -1.
    for (int32_t i = 0; i < frame.count; ++i)
    {
        frame.samples[i] = static_cast<float>(std::sin(static_cast<double>(phase)));
        phase += step;
    }
    return self;
}

// "%d" of the count, then ":%f" per sample, whatever the locale.
std::string DumpText(const CScriptFrameData& frame)
{
    // Samples 0.5 and -1 give "2:0.500000:-1.000000"; finer digits than %f prints are not kept.
    std::string text = platform::Format("%d", frame.count);
    for (int32_t i = 0; i < frame.count; ++i)
        text += platform::Format(":%f", static_cast<double>(frame.samples[i]));
    return text;
}

VALUE FrameDump(VALUE self, VALUE)
{
    std::string text = DumpText(FrameOf(self));
    return rb_str_new(text.data(), static_cast<long>(text.size()));
}

// The text's parts between colons: the count, then one sample per part (0.0 when missing).
void LoadText(CScriptFrameData& frame, const std::string& text)
{
    size_t position = 0;
    auto nextPart = [&text, &position]
    {
        if (position > text.size())
            return std::string();
        size_t colon = text.find(':', position);
        size_t end = colon == std::string::npos ? text.size() : colon;
        std::string part = text.substr(position, end - position);
        // One past the end marks the text as used up, whereas a position equal to the size still
        // yields an empty last part after a trailing colon.
        position = colon == std::string::npos ? text.size() + 1 : colon + 1;
        return part;
    };
    // The stored count passes the limits of Resize, and the loop follows the resulting count, so
    // surplus parts are ignored.
    Resize(frame, platform::ToInt(nextPart()));
    for (int32_t i = 0; i < frame.count; ++i)
        frame.samples[i] = static_cast<float>(platform::ToDouble(nextPart()));
}

// Goes through the allocator without calling initialize. klass is the receiver, so a subclass
// loads as itself.
VALUE FrameLoad(VALUE klass, VALUE text)
{
    VALUE object = FrameAllocate(klass);
    LoadText(FrameOf(object), ScriptToString(FromValue(text)));
    return object;
}

} // namespace

void ResizeScriptFrame(CScriptFrameData& frame, int32_t count)
{
    Resize(frame, count);
}

void DefineScriptFrameClass()
{
    VALUE klass = rb_define_class("Frame", rb_cObject);
    // new, dup and clone use this allocator before they call initialize or initialize_copy.
    rb_define_alloc_func(klass, FrameAllocate);
    rb_define_method(klass, "initialize", FrameInitialize, -1);
    rb_define_method(klass, "initialize_copy", FrameInitializeCopy, 1);
    rb_define_method(klass, "[]", FrameGet, 1);
    rb_define_method(klass, "[]=", FrameSet, 2);
    rb_define_method(klass, "size", FrameSize, 0);
    rb_define_method(klass, "data", FrameData, 0);
    rb_define_method(klass, "to_array", FrameToArray, 0);
    rb_define_method(klass, "resize", FrameResize, 1);
    rb_define_method(klass, "fill_sine", FrameFillSine, 0);
    rb_define_method(klass, "_dump", FrameDump, 1);
    rb_define_singleton_method(klass, "_load", FrameLoad, 1);
}

CScriptFrameData* GetScriptFrame(ScriptValue value)
{
    VALUE object = ToValue(value);
    // The order matters: immediates such as nil and small integers have no object header to read,
    // and only typed data has a type to compare. Unlike FrameOf, this never raises.
    if (RB_SPECIAL_CONST_P(object) || !RB_TYPE_P(object, T_DATA) || !RTYPEDDATA_P(object) ||
        RTYPEDDATA_TYPE(object) != &kFrameType)
        return nullptr;
    return static_cast<CScriptFrameData*>(DATA_PTR(object));
}

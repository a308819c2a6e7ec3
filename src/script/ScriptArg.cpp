/*
 * Carries one typed value between the graph's connectors and the script interpreter. An argument
 * is filled from an input connector, by a setter or from a script's result, and ToScriptValue
 * later turns it into a Ruby value according to m_type. Clear runs before a new value is stored,
 * so that nothing of an earlier type stays behind. Numbers, points, texts and MIDI messages are
 * copied in, while areas, colours, tools, bitmaps, fonts, formats and arrays are held by pointer
 * only. Code that reads or makes Ruby values here belongs on the interpreter thread.
 */
#include "script/ScriptArg.h"

#include "graph/ConnectorIn.h"
#include "platform/draw/Color.h"
#include "primitives/gui/draw/PaintTool.h"
#include "script/RubyInternal.h"
#include "script/ScriptClasses.h"
#include "script/ScriptConversion.h"

namespace
{

// Passes the elements through convert in their order. A null vector gives an empty array, not nil.
// The conversions may allocate or raise, so the borrowed vector must stay alive and unchanged
// until the loop ends.
template <typename Element, typename Convert> VALUE ArrayOf(const void* borrowed, Convert convert)
{
    const auto* elements = static_cast<const std::vector<Element>*>(borrowed);
    if (!elements)
        return rb_ary_new();
    VALUE array = rb_ary_new_capa(static_cast<long>(elements->size()));
    for (const Element& element : *elements)
        rb_ary_push(array, convert(element));
    return array;
}

VALUE PointArray(const platform::PointF& point)
{
    return rb_ary_new_from_args(2, DBL2NUM(point.X), DBL2NUM(point.Y));
}

} // namespace

// A null input sets nothing. Otherwise the connector's type picks both getter and setter. Pointers
// are kept as they come, null included; ToScriptValue later makes an empty array of a null area or
// list and nil of a null colour.
CScriptArg::CScriptArg(CConnectorIn* input, int32_t passId)
{
    if (!input)
        return;
    int type = input->GetType();
    switch (type)
    {
    case kString:
        SetString(input->GetString(passId));
        break;
    case kFloat:
        SetFloat(input->GetFloat(passId));
        break;
    case kInt:
        SetInt(input->GetInt(passId));
        break;
    case kBoolean:
        SetBool(input->GetBoolean(passId));
        break;
    case kPoint:
        SetPoint(input->GetPoint(passId));
        break;
    case kArea:
        SetBorrowed(kArea, input->GetArea(passId));
        break;
    case kColour:
        SetBorrowed(kColour, input->GetColor(passId));
        break;
    case kPaintTool:
        SetBorrowed(kPaintTool, input->R2L_GetPaintTool(passId));
        break;
    case kBitmap:
        SetBorrowed(kBitmap, input->GetBitmap(passId));
        break;
    case kFont:
        SetBorrowed(kFont, input->R2L_GetFont(passId, 1.0f));
        break;
    case kStringFormat:
        SetBorrowed(kStringFormat, input->R2L_GetStringFormat(passId));
        break;
    case kFloatArray:
        SetBorrowed(kFloatArray, input->GetFloatArray(passId));
        break;
    case kIntArray:
        SetBorrowed(kIntArray, input->GetIntArray(passId));
        break;
    case kPointArray:
        SetBorrowed(kPointArray, input->GetPointArray(passId));
        break;
    case kStringArray:
        SetBorrowed(kStringArray, input->GetStringArray(passId));
        break;
    case kTrigger:
        // A trigger carries no value, but is an argument all the same: the script sees nil.
        Clear(kTrigger);
        break;
    // Types without a case above, kMidi among them, end as kNone and reach the script as nil.
    default:
        Clear(kNone);
        break;
    }
}

CScriptArg& CScriptArg::operator=(const CScriptArg& other)
{
    // Assign clears the target first, which on self-assignment would wipe the source before it is
    // copied.
    if (this != &other)
        Assign(other);
    return *this;
}

// Copies just the members that the source's type uses. A MIDI message is duplicated, so each
// argument owns its own; a borrowed pointer is copied as a pointer, so both arguments refer to one
// object and neither keeps it alive.
void CScriptArg::Assign(const CScriptArg& other)
{
    Clear(other.m_type);
    switch (other.m_type)
    {
    case kMidi:
        if (other.m_midi)
            m_midi = std::make_unique<CMidiMessage>(*other.m_midi);
        break;
    case kPoint:
        m_point = other.m_point;
        break;
    case kConnector:
        m_int = other.m_int;
        m_text = other.m_text;
        break;
    case kString:
        m_text = other.m_text;
        break;
    case kBoolean:
        m_bool = other.m_bool;
        break;
    case kValue:
        m_value = other.m_value;
        m_frameBlock = other.m_frameBlock;
        m_frameTail = other.m_frameTail;
        break;
    // Copying m_value alone relies on m_float, m_int and m_borrowed sharing its storage. A type
    // that keeps its value elsewhere needs a case of its own, as kString and kPoint have.
    case kFloat:
    case kInt:
    case kArea:
    case kColour:
    case kPaintTool:
    case kBitmap:
    case kFont:
    case kStringFormat:
    case kFloatArray:
    case kIntArray:
    case kPointArray:
    case kStringArray:
        m_value = other.m_value;
        break;
    default:
        break;
    }
}

// Setters store the new value after this call, since it would wipe one stored before.
void CScriptArg::Clear(Type type)
{
    m_type = type;
    m_value = 0;
    m_text.clear();
    m_midi.reset();
    m_point.reset();
    m_frameBlock.Reset();
    m_frameTail.Reset();
}

void CScriptArg::SetBool(bool value)
{
    Clear(kBoolean);
    m_bool = value;
}

void CScriptArg::SetInt(int32_t value)
{
    Clear(kInt);
    m_int = value;
}

void CScriptArg::SetFloat(float value)
{
    Clear(kFloat);
    m_float = value;
}

void CScriptArg::SetString(const std::string& text)
{
    Clear(kString);
    m_text = text;
}

CScriptArg CScriptArg::OfInt(int32_t value)
{
    CScriptArg argument;
    argument.SetInt(value);
    return argument;
}

CScriptArg CScriptArg::OfFloat(float value)
{
    CScriptArg argument;
    argument.SetFloat(value);
    return argument;
}

CScriptArg CScriptArg::OfString(const std::string& text)
{
    CScriptArg argument;
    argument.SetString(text);
    return argument;
}

void CScriptArg::SetConnector(int32_t index, const std::string& name)
{
    Clear(kConnector);
    m_int = index;
    m_text = name;
}

void CScriptArg::SetMidi(const CMidiMessage& message)
{
    Clear(kMidi);
    m_midi = std::make_unique<CMidiMessage>(message);
}

void CScriptArg::SetPoint(const platform::PointF& point)
{
    Clear(kPoint);
    m_point = point;
}

// Stores the bare word without registering a GC root, so something else must keep a referenced
// object reachable while the argument is in use.
void CScriptArg::SetValue(ScriptValue value)
{
    Clear(kValue);
    m_value = value;
}

// Needs no Ruby call: the frame object is made only in ToScriptValue, where a set block takes
// precedence over m_value. Without a block the nil stored here is the answer.
void CScriptArg::SetFrameBlock(const CFrameBlockRef& block, const CFrameBlockRef& tail)
{
    Clear(kValue);
    m_value = kScriptNil;
    m_frameBlock = block;
    m_frameTail = tail;
}

// ToScriptValue casts the pointer by type alone, so value must point to exactly what the type
// implies, for example a std::vector<float> for kFloatArray, and must outlive the argument and its
// copies.
void CScriptArg::SetBorrowed(Type type, const void* value)
{
    Clear(type);
    m_borrowed = value;
}

// A result of another kind, such as nil or an array, leaves the argument as it was, type included.
// So does an integer outside 32 bits: 3000000000 exceeds INT32_MAX (2147483647) and is not stored.
// Floats are narrowed to single precision.
void CScriptArg::SetFromScriptResult(ScriptValue result)
{
    VALUE value = ToValue(result);
    if (value == Qtrue || value == Qfalse)
        SetBool(value == Qtrue);
    else if (RB_FLOAT_TYPE_P(value))
        SetFloat(static_cast<float>(RFLOAT_VALUE(value)));
    else if (RB_TYPE_P(value, T_STRING))
        SetString(ScriptToString(result));
    else if (FIXNUM_P(value) && FIX2LONG(value) >= INT32_MIN && FIX2LONG(value) <= INT32_MAX)
        SetInt(static_cast<int32_t>(FIX2LONG(value)));
}

// A connector answers its index. Floats are not converted: an argument holding 2.5 answers 0.
int32_t CScriptArg::GetInt() const
{
    return m_type == kInt || m_type == kConnector ? m_int : 0;
}

std::string CScriptArg::GetString() const
{
    return m_type == kString ? m_text : std::string();
}

// Borrowed objects are read now, not as they were when set.
ScriptValue CScriptArg::ToScriptValue() const
{
    switch (m_type)
    {
    case kString:
        return ToScriptString(m_text);
    case kFloat:
        // Ruby floats are doubles, so the single-precision rounding shows: 0.1f reaches the script
        // as about 0.100000001.
        return FromValue(DBL2NUM(m_float));
    case kInt:
        return FromValue(INT2NUM(m_int));
    case kBoolean:
        return m_bool ? kScriptTrue : kScriptFalse;
    case kValue:
        return m_frameBlock ? MakeScriptFrameOfBlock(*m_frameBlock.Get(), m_frameTail.Get())
                            : m_value;
    case kMidi:
        return MakeScriptObject(ScriptClass::Midi, m_midi.get());
    case kArea:
    {
        const auto* area = static_cast<const platform::RectF*>(m_borrowed);
        if (!area)
            return FromValue(rb_ary_new());
        return FromValue(rb_ary_new_from_args(4, DBL2NUM(area->X), DBL2NUM(area->Y),
                                              DBL2NUM(area->Width), DBL2NUM(area->Height)));
    }
    case kColour:
    {
        const auto* colour = static_cast<const platform::Color*>(m_borrowed);
        if (!colour)
            return kScriptNil;
        uint32_t argb = colour->GetValue();
        return MakeScriptObject(ScriptClass::Color, &argb);
    }
    case kPaintTool:
    {
        ScriptValue value = kScriptNil;
        if (const auto* tool = static_cast<const CPaintTool*>(m_borrowed))
            tool->ToScriptObject(value);
        return value;
    }
    case kBitmap:
        return MakeScriptObject(ScriptClass::Bitmap, m_borrowed);
    case kFont:
        return MakeScriptObject(ScriptClass::Font, m_borrowed);
    case kStringFormat:
        return MakeScriptObject(ScriptClass::StringFormat, m_borrowed);
    case kFloatArray:
        return FromValue(ArrayOf<float>(m_borrowed, [](float v) { return DBL2NUM(v); }));
    case kIntArray:
        return FromValue(ArrayOf<int32_t>(m_borrowed, [](int32_t v) { return INT2NUM(v); }));
    case kPointArray:
        return FromValue(ArrayOf<platform::PointF>(m_borrowed, PointArray));
    case kStringArray:
        return FromValue(ArrayOf<std::string>(m_borrowed, [](const std::string& text)
                                              { return ToValue(ToScriptString(text)); }));
    case kPoint:
        return FromValue(PointArray(m_point.value_or(platform::PointF(0.0f, 0.0f))));
    case kConnector:
    {
        // The handle is nil when the class is not defined, and making an instance of nil would
        // fail, so the script gets nil instead.
        VALUE handle = ScriptClassHandle(ScriptClass::RubyEditConnector);
        if (NIL_P(handle))
            return kScriptNil;
        VALUE arguments[2] = {INT2NUM(m_int), ToValue(ToScriptString(m_text))};
        return FromValue(rb_class_new_instance(2, arguments, handle));
    }
    default:
        return kScriptNil;
    }
}

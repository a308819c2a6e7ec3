/*
 * Builds a single component from its type id inside a test graph, feeds it known inputs and reads
 * back what it answers. A Value carries one typed datum through the whole round: a ValueSource
 * serves it from a connector of its type, and Pull returns the answer in the same form, so
 * SameValue and the stream operator can compare and print it. Links have to be made with
 * LinkNotified before a Pull, because the output's type follows from them and decides which getter
 * Pull calls. The last helpers work without a bench: they add a component, save its data and round
 * expected results.
 */
#pragma once
// A polymorphic maths component made through the factory, its inputs linked to sources that
// answer one value each, and the value it answers at its output, whatever its type.

#include "graph/GraphFixture.h"

#include "graph/InstAllBase.h"
#include "platform/Archive.h"
#include "platform/draw/Font.h"
#include "platform/draw/StringFormat.h"
#include "primitives/flow/FontInfo.h"
#include "primitives/gui/draw/PaintTool.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "registry/FactoryTable.h"

#include <array>
#include <memory>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

// A value of one connector type; an array may be missing (the source answers null).
struct Value
{
    // Selects the one field below that counts; the others keep their defaults. The initial
    // kCtTemplate has no case in SameValue, the printer or Pull, so such a Value carries a type
    // and nothing else.
    int type = kCtTemplate;
    float f = 0;
    int32_t i = 0;
    bool b = false;
    std::string s;
    platform::PointF p;
    platform::RectF a;
    CInst::FloatArray fa;
    CInst::IntArray ia;
    CInst::PointArray pa;
    CInst::StringArray sa;
    uint32_t c = 0;
    CPaintTool tool;
    CFontInfo font;
    // A string format's flags, alignment and line alignment.
    std::array<int32_t, 3> format{};
    // Makes a source answer null for an array, colour, paint tool, font or string format; its
    // scalar and area getters don't look at it. Pull sets it when the component itself answers
    // null.
    bool missing = false;
};

// A value of the type with one field set.
template <typename Field, typename V> Value Typed(int type, Field Value::*field, V value)
{
    // Nothing checks that type and field belong together, so each maker below has to pair them: a
    // kCtInt tag with the float field would compile, and SameValue would then compare an i that
    // was never set.
    Value result;
    result.type = type;
    result.*field = std::move(value);
    return result;
}

inline Value F(float v)
{
    return Typed(kCtFloat, &Value::f, v);
}
inline Value I(int32_t v)
{
    return Typed(kCtInt, &Value::i, v);
}
inline Value B(bool v)
{
    return Typed(kCtBoolean, &Value::b, v);
}
inline Value S(std::string v)
{
    return Typed(kCtString, &Value::s, std::move(v));
}
inline Value P(float x, float y)
{
    return Typed(kCtPoint, &Value::p, platform::PointF{x, y});
}
inline Value A(float x, float y, float w, float h)
{
    return Typed(kCtArea, &Value::a, platform::RectF{x, y, w, h});
}
inline Value FA(CInst::FloatArray v)
{
    return Typed(kCtFloatArray, &Value::fa, std::move(v));
}
inline Value IA(CInst::IntArray v)
{
    return Typed(kCtIntArray, &Value::ia, std::move(v));
}
inline Value PA(CInst::PointArray v)
{
    return Typed(kCtPointArray, &Value::pa, std::move(v));
}
inline Value SA(CInst::StringArray v)
{
    return Typed(kCtStringArray, &Value::sa, std::move(v));
}
inline Value ColourValue(uint32_t argb)
{
    return Typed(kCtColour, &Value::c, argb);
}
// A solid brush of the colour.
inline Value BrushValue(uint32_t argb)
{
    CPaintTool tool;
    tool.FromColor(argb);
    return Typed(kCtPaintTool, &Value::tool, tool);
}
inline Value FontValue(std::string family, float size, int32_t style)
{
    return Typed(kCtFont, &Value::font, CFontInfo(std::move(family), size, style));
}
inline Value FormatValue(int32_t flags, int32_t alignment, int32_t lineAlignment)
{
    return Typed(kCtStringFormat, &Value::format,
                 std::array<int32_t, 3>{flags, alignment, lineAlignment});
}
// The three fields of a string format.
inline std::array<int32_t, 3> FormatFields(const platform::StringFormat& format)
{
    // The order is that of FormatValue's arguments, and the enums become plain integers, so a
    // format read from an output compares with an expected one by ==.
    return {format.GetFormatFlags(), static_cast<int32_t>(format.GetAlignment()),
            static_cast<int32_t>(format.GetLineAlignment())};
}
// A paint tool's saved record.
inline std::vector<uint8_t> ToolRecord(const CPaintTool& tool)
{
    // Comparing two of these records compares exactly what Save writes, so SameValue needs no
    // equality operator on the tool.
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    tool.Save(archive);
    return file.GetBytes();
}

// An array input whose source answers null.
inline Value Missing(int type)
{
    return Typed(type, &Value::missing, true);
}

// Floats are equal when their bits are, or when both are NaN; -0 differs from +0.
inline bool SameFloat(float x, float y)
{
    // The bits tell -0 (0x80000000) from +0 (0), which == would call equal. The second test is
    // needed because NaNs can differ in their bits. There is no tolerance: a result off by the
    // last bit is a different value.
    return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y) ||
           (std::isnan(x) && std::isnan(y));
}

// Types are compared first, so I(1) and F(1) differ although the numbers agree. After that only
// the field of that type is read; the missing flag takes no part, so an output answering null
// matches an expected empty array.
inline bool SameValue(const Value& x, const Value& y)
{
    auto samePoint = [](platform::PointF u, platform::PointF v)
    { return SameFloat(u.X, v.X) && SameFloat(u.Y, v.Y); };
    if (x.type != y.type)
        return false;
    switch (x.type)
    {
    case kCtFloat:
        return SameFloat(x.f, y.f);
    case kCtInt:
        return x.i == y.i;
    case kCtBoolean:
        return x.b == y.b;
    case kCtString:
        return x.s == y.s;
    case kCtPoint:
        return samePoint(x.p, y.p);
    case kCtArea:
        return SameFloat(x.a.X, y.a.X) && SameFloat(x.a.Y, y.a.Y) &&
               SameFloat(x.a.Width, y.a.Width) && SameFloat(x.a.Height, y.a.Height);
    case kCtFloatArray:
        // With both ends given for both ranges, std::equal also compares the lengths: {1, 2} and
        // {1} differ instead of matching on their common part.
        return std::equal(x.fa.begin(), x.fa.end(), y.fa.begin(), y.fa.end(), SameFloat);
    case kCtIntArray:
        return x.ia == y.ia;
    case kCtPointArray:
        return std::equal(x.pa.begin(), x.pa.end(), y.pa.begin(), y.pa.end(), samePoint);
    case kCtStringArray:
        return x.sa == y.sa;
    case kCtColour:
        return x.c == y.c;
    case kCtPaintTool:
        return ToolRecord(x.tool) == ToolRecord(y.tool);
    case kCtFont:
        return x.font == y.font;
    case kCtStringFormat:
        return x.format == y.format;
    default:
        return true;
    }
}

// Floats print with the stream's own precision, six digits by default, so a failure message can
// show the same digits for two values whose low bits differ.
inline std::ostream& operator<<(std::ostream& out, const Value& v)
{
    auto point = [&](platform::PointF p) { out << "(" << p.X << ", " << p.Y << ")"; };
    out << "type " << v.type << ": ";
    switch (v.type)
    {
    case kCtFloat:
        return out << v.f;
    case kCtInt:
        return out << v.i;
    case kCtBoolean:
        return out << (v.b ? "true" : "false");
    case kCtString:
        return out << '"' << v.s << '"';
    case kCtPoint:
        point(v.p);
        return out;
    case kCtArea:
        return out << v.a.X << ", " << v.a.Y << ", " << v.a.Width << ", " << v.a.Height;
    case kCtFloatArray:
        for (float x : v.fa)
            out << x << " ";
        return out;
    case kCtIntArray:
        for (int32_t x : v.ia)
            out << x << " ";
        return out;
    case kCtPointArray:
        for (platform::PointF p : v.pa)
            point(p);
        return out;
    case kCtStringArray:
        for (const std::string& x : v.sa)
            out << '"' << x << "\" ";
        return out;
    case kCtColour:
        // The stream keeps its base between calls, so it is put back to decimal; otherwise
        // integers printed later in the same message would come out in hexadecimal.
        return out << std::hex << v.c << std::dec;
    case kCtPaintTool:
        return out << "paint tool of kind " << v.tool.GetKind();
    case kCtFont:
        return out << v.font.m_familyName << " " << v.font.m_size << " " << v.font.m_style;
    case kCtStringFormat:
        return out << v.format[0] << " " << v.format[1] << " " << v.format[2];
    default:
        return out;
    }
}

// One output answering its value; counts the array requests.
class ValueSource : public CInst
{
public:
    ValueSource(CInstCustom* parent, Value value)
        : CInst(0, parent, {0, 0}), value(std::move(value))
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
        // The bare name value means the constructor's parameter here, already moved from, so the
        // type is read from the member. It is set before any link exists, ready for the component
        // that settles its types on linking.
        m_outputs.back()->SetType(this->value.type);
    }
    // The scalar getters answer their field whatever the type, so a source asked for a type it
    // doesn't hold gives that field's default, such as 0 or an empty string.
    float R2L_GetFloat(int32_t, int) override { return value.f; }
    int32_t R2L_GetInt(int32_t, int) override { return value.i; }
    bool R2L_GetBoolean(int32_t, int) override { return value.b; }
    std::string R2L_GetString(int32_t, int) override { return value.s; }
    platform::PointF R2L_GetPoint(int32_t, int) override { return value.p; }
    // Points into the source's own Value and is never null, unlike the pointers of the getters
    // below. A caller writing through it would change what the next pull sees.
    platform::RectF* R2L_GetArea(int32_t, int) override { return &value.a; }
    FloatArray* R2L_GetFloatArray(int32_t, int) override { return Array(value.fa, kCtFloatArray); }
    IntArray* R2L_GetIntArray(int32_t, int) override { return Array(value.ia, kCtIntArray); }
    PointArray* R2L_GetPointArray(int32_t, int) override { return Array(value.pa, kCtPointArray); }
    StringArray* R2L_GetStringArray(int32_t, int) override
    {
        return Array(value.sa, kCtStringArray);
    }
    platform::Color* R2L_GetColor(int32_t, int) override
    {
        colour = platform::Color(value.c);
        return value.type == kCtColour && !value.missing ? &colour : nullptr;
    }
    CPaintTool* R2L_GetPaintTool(int32_t, int) override
    {
        return value.type == kCtPaintTool && !value.missing ? &value.tool : nullptr;
    }
    platform::Font* R2L_GetFont(int32_t, float zoom, int) override
    {
        if (value.type != kCtFont || value.missing)
            return nullptr;
        // Each request builds a new font and frees the previous one, so an earlier pointer is dead
        // after the next request. Zoom scales the size: 12 at zoom 2 gives 24.
        font =
            CreateGdipFont(value.font.m_familyName, value.font.m_size * zoom, value.font.m_style);
        return font.get();
    }
    platform::StringFormat* R2L_GetStringFormat(int32_t, int) override
    {
        if (value.type != kCtStringFormat || value.missing)
            return nullptr;
        // All three fields are written again at each request, so changes a caller made to them
        // through the earlier pointer don't last.
        format.SetFormatFlags(value.format[0]);
        format.SetAlignment(static_cast<platform::StringAlignment>(value.format[1]));
        format.SetLineAlignment(static_cast<platform::StringAlignment>(value.format[2]));
        return &format;
    }

    Value value;
    platform::Color colour;
    std::unique_ptr<platform::Font> font;
    platform::StringFormat format;
    int arrayRequests = 0;
    // Runs at each array request.
    std::function<void()> onArrayRequest;

private:
    // Only an array source answers an array request, the way components answer for the type
    // of their output.
    template <typename T> T* Array(T& array, int type)
    {
        // Counted before the type check, so requests answered with null count too. The hook runs
        // before the answer is worked out, so a hook that changes value.type or value.missing
        // already affects this request.
        ++arrayRequests;
        if (onArrayRequest)
            onArrayRequest();
        return value.type == type && !value.missing ? &array : nullptr;
    }
};

// A link made as the editor makes one: both ends hear of it, so a maths component settles
// its types.
inline CLink* LinkNotified(CInstCustom* module, CConnectorOut* output, CConnectorIn* input)
{
    CLink* link = module->AddLink(output, input);
    link->Disconnect(false);
    link->Connect(true);
    return link;
}

// Takes a link out as the editor does: both ends hear of it.
inline void UnlinkNotified(CLink* link)
{
    // Disconnect comes before Delete, so that the ends are told while the link still exists.
    link->Disconnect(true);
    link->Delete();
}

// The component of the type id in an engine's root module, with a source linked to each input
// given. Linking lets the component settle its types on its table.
struct MathsBench
{
    MathsBench(int typeId, const std::vector<Value>& inputs)
    {
        // The cast is unchecked: the type id has to name a component derived from CInstAllBase.
        maths = static_cast<CInstAllBase*>(CreateInstById(typeId, schematic.root, {0, 0}));
        schematic.root->m_content->AddComponent(maths);
        // Inputs are linked one by one in connector order, so the component settles its types
        // after each link, with later inputs still open. There must be no more values than input
        // connectors.
        for (size_t index = 0; index < inputs.size(); ++index)
        {
            auto* source = new ValueSource(schematic.root, inputs[index]);
            schematic.root->m_content->AddComponent(source);
            LinkNotified(schematic.root, source->GetOutput(0),
                         maths->GetInput(static_cast<int>(index)));
            sources.push_back(source);
        }
    }

    // Inputs come first, then outputs, each in connector order: with two inputs and one output,
    // index 2 is the output's type.
    std::vector<int> Types()
    {
        std::vector<int> types;
        for (CConnectorIn* input : maths->m_inputs)
            types.push_back(input->GetType());
        for (CConnectorOut* output : maths->m_outputs)
            types.push_back(output->GetType());
        return types;
    }

    // The output's value for its current type, asked with the pass id.
    Value Pull(int32_t passId)
    {
        Value result;
        result.type = maths->m_outputs[0]->GetType();
        // Names and access are looked up in CInst, while the virtual calls still reach the
        // component's overrides.
        CInst* m = maths;
        switch (result.type)
        {
        case kCtFloat:
            result.f = m->R2L_GetFloat(passId, 0);
            break;
        case kCtInt:
            result.i = m->R2L_GetInt(passId, 0);
            break;
        case kCtBoolean:
            result.b = m->R2L_GetBoolean(passId, 0);
            break;
        case kCtString:
            result.s = m->R2L_GetString(passId, 0);
            break;
        case kCtPoint:
            result.p = m->R2L_GetPoint(passId, 0);
            break;
        case kCtArea:
            // The object pointed to is the component's, so its content is assigned to the result
            // instead of keeping the pointer. A null answer is recorded as missing.
            if (platform::RectF* area = m->R2L_GetArea(passId, 0))
                result.a = *area;
            else
                result.missing = true;
            break;
        case kCtFloatArray:
            if (CInst::FloatArray* array = m->R2L_GetFloatArray(passId, 0))
                result.fa = *array;
            else
                result.missing = true;
            break;
        case kCtIntArray:
            if (CInst::IntArray* array = m->R2L_GetIntArray(passId, 0))
                result.ia = *array;
            else
                result.missing = true;
            break;
        case kCtPointArray:
            if (CInst::PointArray* array = m->R2L_GetPointArray(passId, 0))
                result.pa = *array;
            else
                result.missing = true;
            break;
        case kCtStringArray:
            if (CInst::StringArray* array = m->R2L_GetStringArray(passId, 0))
                result.sa = *array;
            else
                result.missing = true;
            break;
        case kCtColour:
            if (platform::Color* colour = m->R2L_GetColor(passId, 0))
                result.c = colour->GetValue();
            else
                result.missing = true;
            break;
        case kCtPaintTool:
            if (CPaintTool* tool = m->R2L_GetPaintTool(passId, 0))
                result.tool = *tool;
            else
                result.missing = true;
            break;
        case kCtFont:
            // Zoom 1 is used both to ask for the font and to read it back, so the size in the
            // result is the unscaled one.
            if (platform::Font* font = m->R2L_GetFont(passId, 1.0f, 0))
                result.font = CFontInfo(font, 1.0f);
            else
                result.missing = true;
            break;
        case kCtStringFormat:
            if (platform::StringFormat* format = m->R2L_GetStringFormat(passId, 0))
                result.format = FormatFields(*format);
            else
                result.missing = true;
            break;
        default:
            break;
        }
        return result;
    }

    TestSchematic schematic;
    CInstAllBase* maths = nullptr;
    std::vector<ValueSource*> sources;
};

// A component of a class that knows its own type id, made through the factory in the root
// module.
template <typename T> T* AddComponent(TestSchematic& schematic)
{
    // The cast is unchecked, so the factory has to make a T for T::kTypeId.
    auto* component = static_cast<T*>(CreateInstById(T::kTypeId, schematic.root, {0, 0}));
    schematic.root->m_content->AddComponent(component);
    return component;
}

// The component's own data as it saves it.
inline std::vector<uint8_t> SaveOwnData(CInst* component)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    component->Save(archive);
    return file.GetBytes();
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A double result as the float the components store.
inline float Rounded(double value)
{
    // Narrowing once, after the whole calculation in double, gives the same bits as a component
    // that works in double and stores a float. The float overload of a function could differ in
    // the last bit, which SameFloat rejects.
    return static_cast<float>(value);
}

/*
 * Keeps one value of any of the supported data types in a variant cell and answers typed pulls
 * from it. TakeInput makes a cell of the input's type, reads the input into it and lets Hold swap
 * it in under the audio lock. The R2L getters go through Kept, which checks the output type and
 * decides whether the caller sees the cell itself or a copy. WriteCell and ReadCell store and
 * restore the cell and must agree on the layout of each type. The alternative's index in the
 * variant ties EmptyCellFor to ReadInput.
 */
#include "primitives/flow/InstAllHeldValue.h"

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "graph/RequestLock.h"
#include "platform/Archive.h"
#include "primitives/flow/ArrayValue.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "registry/ConnectorTypes.h"

#include <type_traits>

namespace
{

using Cell = CInstAllHeldValue::Cell;

// Full alpha with red, green and blue at zero; stands in wherever an input has no colour to give.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// The array types share one stored form, a count and then the elements. An array type missing from
// this list would fall through to the plain branch of WriteCell and ReadCell.
template <typename T>
constexpr bool IsArray =
    std::is_same_v<T, CInst::FloatArray> || std::is_same_v<T, CInst::IntArray> ||
    std::is_same_v<T, CInst::StringArray> || std::is_same_v<T, CInst::PointArray>;

} // namespace

// Copies the flags and both alignments into the existing format object, which must already be
// there. A null source resets those same three settings, so nothing of an earlier layout is left.
void HeldStringFormat::CopyLayout(const platform::StringFormat* source)
{
    if (source == nullptr)
    {
        format->SetFormatFlags(0);
        format->SetAlignment(platform::StringAlignment::Near);
        format->SetLineAlignment(platform::StringAlignment::Near);
        return;
    }
    format->SetFormatFlags(source->GetFormatFlags());
    format->SetAlignment(source->GetAlignment());
    format->SetLineAlignment(source->GetLineAlignment());
}

CInstAllHeldValue::CInstAllHeldValue(int16_t typeCode, CInstCustom* parent,
                                     platform::PointF position)
    : CInstAllBase(typeCode, parent, position)
{
}

// Sets the kind of a cell as well as its starting value: ReadInput goes by the index of the
// result, and ReadCell fills whatever alternative it finds. A type not listed gives the empty
// alternative, index 0.
Cell CInstAllHeldValue::EmptyCellFor(int type)
{
    switch (type)
    {
    case kCtFloat:
        return 0.0f;
    case kCtInt:
        // The explicit type selects the integer alternative; the colour below is a uint32_t and so
        // lands in a different one.
        return int32_t(0);
    case kCtString:
        return std::string();
    case kCtBoolean:
        return false;
    case kCtPoint:
        return platform::PointF();
    case kCtColour:
        return kOpaqueBlack;
    case kCtArea:
        return platform::RectF();
    case kCtFloatArray:
        return CInst::FloatArray();
    case kCtIntArray:
        return CInst::IntArray();
    case kCtStringArray:
        return CInst::StringArray();
    case kCtPointArray:
        return CInst::PointArray();
    case kCtPaintTool:
        return CPaintTool();
    case kCtFont:
        return CFontInfo();
    case kCtStringFormat:
        return HeldStringFormat();
    default:
        return std::monostate();
    }
}

// The case numbers are positions in the Cell variant, not connector types, so reordering the
// variant means renumbering them. Objects that the input hands out by pointer are copied, because
// the cell must outlast the pull; a null pointer becomes the type's empty value.
Cell CInstAllHeldValue::ReadInput(CConnectorIn& input, int32_t passId, size_t kind)
{
    switch (kind)
    {
    case 1:
        return input.GetFloat(passId);
    case 2:
        return input.GetInt(passId);
    case 3:
        return input.GetString(passId);
    case 4:
        return input.GetBoolean(passId);
    case 5:
        return input.GetPoint(passId);
    case 6:
    {
        platform::Color* colour = input.GetColor(passId);
        return colour != nullptr ? colour->GetValue() : kOpaqueBlack;
    }
    case 7:
    {
        platform::RectF* area = input.GetArea(passId);
        return area != nullptr ? *area : platform::RectF();
    }
    case 8:
    {
        CInst::FloatArray* array = input.GetFloatArray(passId);
        return array != nullptr ? *array : CInst::FloatArray();
    }
    case 9:
    {
        CInst::IntArray* array = input.GetIntArray(passId);
        return array != nullptr ? *array : CInst::IntArray();
    }
    case 10:
    {
        CInst::StringArray* array = input.GetStringArray(passId);
        return array != nullptr ? *array : CInst::StringArray();
    }
    case 11:
    {
        CInst::PointArray* array = input.GetPointArray(passId);
        return array != nullptr ? *array : CInst::PointArray();
    }
    case 12:
    {
        CPaintTool* tool = input.R2L_GetPaintTool(passId);
        return tool != nullptr ? *tool : CPaintTool();
    }
    case 13:
        // Asked for at zoom 1, so that the kept size is unscaled; R2L_GetFont applies the zoom of
        // each request later.
        return CFontInfo(input.R2L_GetFont(passId, 1.0f), 1.0f);
    case 14:
    {
        platform::StringFormat* format = input.R2L_GetStringFormat(passId);
        // The clone belongs to the new HeldStringFormat, so the kept format does not depend on the
        // input's object.
        return format != nullptr ? HeldStringFormat(format->Clone()) : HeldStringFormat();
    }
    default:
        return std::monostate();
    }
}

void CInstAllHeldValue::WriteCell(platform::Archive& archive, const Cell& cell, int type)
{
    const Cell empty = EmptyCellFor(type);
    // If the cell holds another kind than the type calls for, the type's empty value is written.
    // The stored data then still has the layout that a reader expecting this type will consume.
    const Cell& value = cell.index() == empty.index() ? cell : empty;
    std::visit(
        [&archive](const auto& held)
        {
            using T = std::decay_t<decltype(held)>;
            // Each branch compiles only for its own type, which lets one lambda serve alternatives
            // with quite different interfaces. The empty alternative writes nothing.
            if constexpr (std::is_same_v<T, std::monostate>)
                return;
            else if constexpr (std::is_same_v<T, std::string>)
                archive.WriteString(held);
            else if constexpr (std::is_same_v<T, bool>)
                archive << uint8_t(held ? 1 : 0);
            else if constexpr (std::is_same_v<T, platform::PointF>)
                archive << held.X << held.Y;
            else if constexpr (std::is_same_v<T, platform::RectF>)
                archive << held.X << held.Y << held.Width << held.Height;
            else if constexpr (IsArray<T>)
            {
                // The count goes first because ReadCell needs it to know how many elements follow.
                archive << uint32_t(held.size());
                WriteArrayElements(archive, held);
            }
            else if constexpr (std::is_same_v<T, CPaintTool> || std::is_same_v<T, CFontInfo>)
                held.Save(archive);
            else if constexpr (std::is_same_v<T, HeldStringFormat>)
                archive << held.format->GetFormatFlags()
                        << static_cast<int32_t>(held.format->GetAlignment())
                        << static_cast<int32_t>(held.format->GetLineAlignment());
            else
                archive << held;
        },
        value);
}

// The cell must already hold the right alternative, for instance from EmptyCellFor, since nothing
// in the stored data tells the kind. The reads mirror WriteCell field by field; a mismatch would
// shift all that follows in the archive.
void CInstAllHeldValue::ReadCell(platform::Archive& archive, Cell& cell, int version)
{
    std::visit(
        [&archive, version](auto& held)
        {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return;
            else if constexpr (std::is_same_v<T, std::string>)
                held = archive.ReadString();
            else if constexpr (std::is_same_v<T, bool>)
                held = archive.Get<uint8_t>() != 0;
            else if constexpr (std::is_same_v<T, platform::PointF>)
            {
                // Separate statements fix the order of the reads: X, then Y, as written.
                held.X = archive.Get<float>();
                held.Y = archive.Get<float>();
            }
            else if constexpr (std::is_same_v<T, platform::RectF>)
            {
                held.X = archive.Get<float>();
                held.Y = archive.Get<float>();
                held.Width = archive.Get<float>();
                held.Height = archive.Get<float>();
            }
            else if constexpr (IsArray<T>)
            {
                // Drops earlier elements before the stored ones are read in.
                held.clear();
                ReadArrayElements(archive, archive.Get<uint32_t>(), held);
            }
            else if constexpr (std::is_same_v<T, CPaintTool>)
                held.Load(archive, static_cast<uint16_t>(version));
            else if constexpr (std::is_same_v<T, CFontInfo>)
                held.Load(archive);
            else if constexpr (std::is_same_v<T, HeldStringFormat>)
            {
                // Values the format does not know leave its defaults.
                held.format->SetFormatFlags(archive.Get<int32_t>());
                // Stored as 32-bit integers and cast back, line alignment after alignment as in
                // WriteCell.
                held.format->SetAlignment(
                    static_cast<platform::StringAlignment>(archive.Get<int32_t>()));
                held.format->SetLineAlignment(
                    static_cast<platform::StringAlignment>(archive.Get<int32_t>()));
            }
            else
                held = archive.Get<T>();
        },
        cell);
}

// A missing input, or one of a type that EmptyCellFor does not list, leaves the component holding
// nothing.
void CInstAllHeldValue::TakeInput(int index, int32_t passId)
{
    CConnectorIn* input = GetInput(index);
    Cell cell = input != nullptr ? EmptyCellFor(input->GetType()) : Cell();
    // A non-zero index also proves that the input exists, so it can be dereferenced. Reading
    // happens before Hold, so this function does not hold the audio lock while the input is
    // pulled.
    if (cell.index() != 0)
        cell = ReadInput(*input, passId, cell.index());
    Hold(cell);
}

// The caller's cell receives the old value. In TakeInput it is thus destroyed after the lock is
// released, and the lock covers little more than the swap. Without a synth no lock is taken.
void CInstAllHeldValue::Hold(Cell& cell)
{
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    m_cell.swap(cell);
}

// Does nothing here. Kept calls it before m_cell is read, so work done at this point shows in the
// answer.
void CInstAllHeldValue::PrepareAnswer(int32_t) {}

// Returns a pointer to the value, or null when the output does not serve this type or the cell
// holds another alternative. T has to be the alternative that EmptyCellFor makes for the type.
template <typename T> T* CInstAllHeldValue::Kept(int32_t passId, int index, int type)
{
    if (!Serves(index, type))
        return nullptr;
    CSynth* engine = GetSynth();
    const auto copy = [this](Cell& mine)
    {
        // A kind that does not match empties the thread's copy, so that an earlier answer cannot
        // be returned in its place.
        if (std::holds_alternative<T>(m_cell))
            mine = m_cell;
        else
            mine = Cell();
    };
    // A paint's refresh runs while it has the audio mutex, which the refresh takes again.
    if (IsPaintingFor(engine))
        return std::get_if<T>(m_answers.Copy(engine,
                                             [&](Cell& mine)
                                             {
                                                 // Refreshing inside the callback means the copy is
                                                 // taken straight after the refresh, with the new
                                                 // value.
                                                 PrepareAnswer(passId);
                                                 copy(mine);
                                             }));
    // Outside a paint the lock is held through both the refresh and the copy, so no trigger can
    // change the value in between.
    CRequestLock lock(engine);
    PrepareAnswer(passId);
    // The audio thread, or a component without an engine, gets a pointer into m_cell itself and no
    // copy is made. It is valid until the next Hold.
    if (engine == nullptr || platform::IsAudioThread())
        return std::get_if<T>(&m_cell);
    // Other threads get a copy of their own, because m_cell may be swapped as soon as the lock is
    // released.
    return std::get_if<T>(m_answers.Copy(engine, copy));
}

// False when nothing suitable is kept; the getters that return by value below fall back to their
// type's zero or empty value in the same way.
bool CInstAllHeldValue::R2L_GetBoolean(int32_t passId, int index)
{
    bool* value = Kept<bool>(passId, index, kCtBoolean);
    return value != nullptr && *value;
}

int32_t CInstAllHeldValue::R2L_GetInt(int32_t passId, int index)
{
    int32_t* value = Kept<int32_t>(passId, index, kCtInt);
    return value != nullptr ? *value : 0;
}

float CInstAllHeldValue::R2L_GetFloat(int32_t passId, int index)
{
    float* value = Kept<float>(passId, index, kCtFloat);
    return value != nullptr ? *value : 0.0f;
}

std::string CInstAllHeldValue::R2L_GetString(int32_t passId, int index)
{
    std::string* value = Kept<std::string>(passId, index, kCtString);
    return value != nullptr ? *value : std::string();
}

// Returned by pointer, so a caller can tell a missing area (null) from an empty one.
platform::RectF* CInstAllHeldValue::R2L_GetArea(int32_t passId, int index)
{
    return Kept<platform::RectF>(passId, index, kCtArea);
}

platform::PointF CInstAllHeldValue::R2L_GetPoint(int32_t passId, int index)
{
    platform::PointF* value = Kept<platform::PointF>(passId, index, kCtPoint);
    return value != nullptr ? *value : platform::PointF();
}

CInst::PointArray* CInstAllHeldValue::R2L_GetPointArray(int32_t passId, int index)
{
    return Kept<PointArray>(passId, index, kCtPointArray);
}

platform::Color* CInstAllHeldValue::R2L_GetColor(int32_t passId, int index)
{
    // The value is read under the lock that its triggers change it under.
    CRequestLock lock(GetSynth());
    uint32_t* value = Kept<uint32_t>(passId, index, kCtColour);
    if (value == nullptr)
        return nullptr;
    // The cell keeps the colour as a plain number, so a colour object is made for each answer.
    // m_colours keeps it alive after this function returns.
    platform::Color colour(*value);
    return m_colours.Keep(GetSynth(), colour);
}

CInst::IntArray* CInstAllHeldValue::R2L_GetIntArray(int32_t passId, int index)
{
    return Kept<IntArray>(passId, index, kCtIntArray);
}

CInst::FloatArray* CInstAllHeldValue::R2L_GetFloatArray(int32_t passId, int index)
{
    return Kept<FloatArray>(passId, index, kCtFloatArray);
}

CInst::StringArray* CInstAllHeldValue::R2L_GetStringArray(int32_t passId, int index)
{
    return Kept<StringArray>(passId, index, kCtStringArray);
}

CPaintTool* CInstAllHeldValue::R2L_GetPaintTool(int32_t passId, int index)
{
    return Kept<CPaintTool>(passId, index, kCtPaintTool);
}

// Passes out the inner format, which stays owned by the held value; the caller must not delete it.
platform::StringFormat* CInstAllHeldValue::R2L_GetStringFormat(int32_t passId, int index)
{
    HeldStringFormat* held = Kept<HeldStringFormat>(passId, index, kCtStringFormat);
    return held != nullptr ? held->format.get() : nullptr;
}

platform::Font* CInstAllHeldValue::R2L_GetFont(int32_t passId, float zoom, int index)
{
    // The description is copied inside the inner scope, so the lock taken there is released before
    // the font is made.
    CFontInfo font;
    {
        // The value is read under the lock that its triggers change it under.
        CRequestLock lock(GetSynth());
        const CFontInfo* kept = Kept<CFontInfo>(passId, index, kCtFont);
        if (kept == nullptr)
            return nullptr;
        font = *kept;
    }
    // A kept size of 12 at zoom 1.5 gives a font of 18.
    std::unique_ptr<platform::Font> made =
        CreateGdipFont(font.m_familyName, font.m_size * zoom, font.m_style);
    // m_fonts takes over the new font, and the caller gets a pointer it does not own.
    return m_fonts.Keep(GetSynth(), made)->get();
}

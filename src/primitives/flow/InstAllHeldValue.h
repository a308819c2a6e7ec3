#pragma once
// The base of the polymorphic components that keep a copy of one value of the common data
// types and answer value requests from it: the cell, its empty values, reading it from an
// input, its saved layout, and the requests, each answered while the output has the
// request's type and the cell holds that kind (the type's empty value otherwise).

#include "graph/InstAllBase.h"
#include "graph/RequestLock.h"
#include "platform/draw/Color.h"
#include "platform/draw/Font.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/StringFormat.h"
#include "primitives/flow/FontInfo.h"
#include "primitives/gui/draw/PaintTool.h"
#include "registry/ConnectorTypes.h"

#include <memory>
#include <string>
#include <variant>

class CConnectorIn;

// A string format owned by the cell that holds it; copies clone it.
struct HeldStringFormat
{
    // Flags 0, near alignments.
    HeldStringFormat() : format(std::make_unique<platform::StringFormat>(0)) {}
    explicit HeldStringFormat(std::unique_ptr<platform::StringFormat> taken)
        : format(std::move(taken))
    {
    }
    HeldStringFormat(const HeldStringFormat& other) : format(other.format->Clone()) {}
    // Keeps its own format object, so that a reader's pointer to it stays valid.
    HeldStringFormat& operator=(const HeldStringFormat& other)
    {
        if (format != nullptr)
            *format = *other.format;
        else
            format = other.format->Clone();
        return *this;
    }
    HeldStringFormat(HeldStringFormat&&) = default;
    HeldStringFormat& operator=(HeldStringFormat&&) = default;

    // Takes the source's flags, alignment and line alignment; all 0 without a source.
    void CopyLayout(const platform::StringFormat* source);

    std::unique_ptr<platform::StringFormat> format;
};

class CInstAllHeldValue : public CInstAllBase
{
public:
    // The value, by kind: none, Float, Int, String, Boolean, Point, Colour (an ARGB word),
    // Area, FloatArray, IntArray, StringArray, PointArray, Paint Tool, Font, StringFormat;
    // the index is the kind code.
    using Cell = std::variant<std::monostate, float, int32_t, std::string, bool, platform::PointF,
                              uint32_t, platform::RectF, FloatArray, IntArray, StringArray,
                              PointArray, CPaintTool, CFontInfo, HeldStringFormat>;

    // Every type a switch passes, in the order of the switches' type tables.
    static constexpr int32_t kSwitchedTypes[] = {
        kCtTemplate, kCtFloat,      kCtInt,       kCtString,      kCtBoolean,
        kCtPoint,    kCtColour,     kCtPaintTool, kCtFont,        kCtStringFormat,
        kCtArea,     kCtFloatArray, kCtIntArray,  kCtStringArray, kCtPointArray};

    CInstAllHeldValue(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    // The empty cell that holds a value of the connector type: zeros, empty texts and
    // arrays, opaque black, an empty paint tool, Arial of size 1, a string format with no
    // flags; none for other types.
    static Cell EmptyCellFor(int type);
    // The input's value in the cell's kind; null arrays read as empty, a missing colour as
    // opaque black, a missing area as zeros and a missing paint tool as an empty one. A font
    // is read at zoom 1; a string format is a clone of the input's (a new one without it).
    static Cell ReadInput(CConnectorIn& input, int32_t passId, size_t kind);
    // The cell in the layout of the type's kind (the type's empty value when the cell holds
    // another kind): texts in the archive's string form, Booleans as a byte, arrays as a
    // count and their elements, a paint tool as its record, a font as its name, size and
    // style, a string format as its flags, alignment and line alignment.
    static void WriteCell(platform::Archive& archive, const Cell& cell, int type);
    // Reads the layout of the cell's kind (a paint tool's record in the stream's version);
    // an array count beyond what the stream holds fails through the archive's end-of-file
    // error before it is allocated.
    static void ReadCell(platform::Archive& archive, Cell& cell, int version);

    // Holds the value of the input, read with the pass id in the kind of the input's type;
    // nothing for a type without a kind or a missing input.
    void TakeInput(int index, int32_t passId);
    // Puts the cell in place of the held one, under the audio mutex: the audio thread reads the
    // held value (its requests take that mutex) while a trigger of another thread changes it.
    // The cell leaves with the value held before.
    void Hold(Cell& cell);

    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    // The held tool or format (the requesting thread's copy of it), valid until it asks again.
    CPaintTool* R2L_GetPaintTool(int32_t passId, int index) override;
    platform::StringFormat* R2L_GetStringFormat(int32_t passId, int index) override;
    // A font made from the held value at the zoom, owned by the component until the next
    // font request.
    platform::Font* R2L_GetFont(int32_t passId, float zoom, int index) override;

    Cell m_cell;

protected:
    // Runs before a request that the output serves is answered; nothing by default.
    virtual void PrepareAnswer(int32_t passId);

private:
    // The held value of kind T, as the calling thread may keep it (RequestLock.h): the audio
    // thread reads the cell, any other thread a copy of its own, kept until it asks again (a
    // paint's is taken while the audio mutex is free, else it is the earlier paint's).
    template <typename T> T* Kept(int32_t passId, int index, int type);

    CThreadAnswers<Cell> m_answers;
    // What colour and font requests make of the value, one for each requesting thread.
    CThreadAnswers<platform::Color> m_colours;
    CThreadAnswers<std::unique_ptr<platform::Font>> m_fonts;
};

#pragma once
// The base of the polymorphic components that keep a copy of one value of the common data
// types and answer value requests from it: the cell, its empty values, reading it from an
// input, its saved layout, and the requests, each answered while the output has the
// request's type and the cell holds that kind (the type's empty value otherwise).

#include "graph/InstAllBase.h"
#include "platform/draw/Color.h"
#include "platform/draw/Geometry.h"

#include <string>
#include <variant>

class CConnectorIn;

class CInstAllHeldValue : public CInstAllBase
{
public:
    // The value, by kind: none, Float, Int, String, Boolean, Point, Colour (an ARGB word),
    // Area, FloatArray, IntArray, StringArray, PointArray; the index is the kind code.
    using Cell =
        std::variant<std::monostate, float, int32_t, std::string, bool, platform::PointF, uint32_t,
                     platform::RectF, FloatArray, IntArray, StringArray, PointArray>;

    CInstAllHeldValue(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    // The empty cell that holds a value of the connector type: zeros, empty texts and
    // arrays, opaque black; none for other types.
    static Cell EmptyCellFor(int type);
    // The input's value in the cell's kind; null arrays read as empty, a missing colour as
    // opaque black and a missing area as zeros.
    static Cell ReadInput(CConnectorIn& input, int32_t passId, size_t kind);
    // The cell in the layout of the type's kind (the type's empty value when the cell holds
    // another kind): texts in the archive's string form, Booleans as a byte, arrays as a
    // count and their elements.
    static void WriteCell(platform::Archive& archive, const Cell& cell, int type);
    // Reads the layout of the cell's kind; an array count beyond what the stream holds fails
    // through the archive's end-of-file error before it is allocated.
    static void ReadCell(platform::Archive& archive, Cell& cell);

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

    Cell m_cell;

protected:
    // Runs before a request that the output serves is answered; nothing by default.
    virtual void PrepareAnswer(int32_t passId);

private:
    template <typename T> T* Kept(int32_t passId, int index, int type);

    platform::Color m_colour;
};

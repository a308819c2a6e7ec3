/*
 * Builds points, takes them apart, tests them against areas and polygons, and picks a pixel's
 * colour. The single-point converters and the two tests store nothing: a trigger is only passed
 * on, and the value is worked out from the inputs when a reader asks. The array converters and the
 * pixel reader do their work at the trigger, store the result and then fire, so readers get what
 * the last run left. The array converters also register for an update after loading, which fills
 * their arrays without a trigger.
 */
#include "primitives/gui/InstPoint.h"

#include "engine/AudioEngineLock.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"
#include "platform/draw/Bitmap.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/draw/DrawGeometry.h"

#include <algorithm>

// CInstPointFromFloat ----------------------------------------------------------------------------

CInstPointFromFloat::CInstPointFromFloat(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstPointFromFloat::GetName()
{
    return ComponentText(22157, "Point");
}

std::string CInstPointFromFloat::GetHelpText()
{
    return ComponentText(22158, "A point from x and y.");
}

platform::PointF CInstPointFromFloat::R2L_GetPoint(int32_t passId, int)
{
    return {InputFloat(*this, 0, passId), InputFloat(*this, 1, passId)};
}

void CInstPointFromFloat::L2R_TriggerId(int32_t passId, int)
{
    TriggerOutput(*this, 0, passId);
}

// CInstPointToFloat ------------------------------------------------------------------------------

CInstPointToFloat::CInstPointToFloat(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstPointToFloat::GetName()
{
    return ComponentText(22165, "Point to Float");
}

std::string CInstPointToFloat::GetHelpText()
{
    return ComponentText(22166, "The x and y of a point.");
}

float CInstPointToFloat::R2L_GetFloat(int32_t passId, int index)
{
    // Another index gets 0 without the input being asked.
    if (index != 0 && index != 1)
        return 0;
    const platform::PointF point = InputPoint(*this, 0, passId);
    return index == 0 ? point.X : point.Y;
}

void CInstPointToFloat::L2R_TriggerId(int32_t passId, int)
{
    // Both coordinates come from one input, so both outputs fire, x first, in the same pass.
    TriggerOutput(*this, 0, passId);
    TriggerOutput(*this, 1, passId);
}

// CInstPointInArea -------------------------------------------------------------------------------

CInstPointInArea::CInstPointInArea(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

bool CInstPointInArea::R2L_GetBoolean(int32_t passId, int)
{
    platform::RectF* input = InputArea(*this, 0, passId);
    if (input == nullptr)
        return false;
    // A copy, because the area belongs to whoever answered the input and must not change under its
    // other readers.
    platform::RectF area = *input;
    // Needed for areas with a negative size: with X 10 and Width -4 the test below would want x to
    // be at least 10 and at most 6, which no point meets.
    NormalizeRectF(area);
    const platform::PointF point = InputPoint(*this, 1, passId);
    // All four edges count as inside: an area with X 2 and Width 3 holds both x = 2 and x = 5.
    return point.X >= area.X && point.X <= area.X + area.Width && point.Y >= area.Y &&
           point.Y <= area.Y + area.Height;
}

void CInstPointInArea::L2R_TriggerId(int32_t passId, int)
{
    TriggerOutput(*this, 0, passId);
}

// CInstPointInPolygon ----------------------------------------------------------------------------

CInstPointInPolygon::CInstPointInPolygon(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

bool CInstPointInPolygon::R2L_GetBoolean(int32_t passId, int)
{
    PointArray* polygon = InputPointArray(*this, 0, passId);
    // Without a polygon the answer is false and the point input is not asked.
    return polygon != nullptr && PointInPolygon(InputPoint(*this, 1, passId), *polygon);
}

void CInstPointInPolygon::L2R_TriggerId(int32_t passId, int)
{
    TriggerOutput(*this, 0, passId);
}

// CInstPointArrayFromFloatArray ------------------------------------------------------------------

CInstPointArrayFromFloatArray::CInstPointArrayFromFloatArray(CInstCustom* parent,
                                                             platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    // The array is filled only by Rebuild, so without this it would stay empty after loading until
    // the first trigger.
    RegisterForUpdateAfterLoad();
}

std::string CInstPointArrayFromFloatArray::GetName()
{
    return ComponentText(22141, "Float Array to Point Array");
}

std::string CInstPointArrayFromFloatArray::GetHelpText()
{
    return ComponentText(22142, "Points from an array of x and an array of y.");
}

CInst::PointArray* CInstPointArrayFromFloatArray::R2L_GetPointArray(int32_t, int)
{
    return m_answers.Answer(GetSynth(), m_points);
}

// Pairs the two inputs by position. If either is missing the new array is empty and still replaces
// the old one, so no earlier points linger.
void CInstPointArrayFromFloatArray::Rebuild(int32_t passId)
{
    PointArray points;
    FloatArray* x = InputFloatArray(*this, 0, passId);
    FloatArray* y = InputFloatArray(*this, 1, passId);
    if (x != nullptr && y != nullptr)
    {
        // The shorter array decides: three x and five y values give three points, and the last two
        // y values are ignored.
        const size_t count = std::min(x->size(), y->size());
        points.reserve(count);
        for (size_t i = 0; i < count; ++i)
            points.push_back({(*x)[i], (*y)[i]});
    }
    // The inputs are read and the points built before the lock, so the audio mutex covers only the
    // swap. The lock is declared after the local array and is therefore released first; the old
    // points are freed outside it.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    m_points.swap(points);
}

void CInstPointArrayFromFloatArray::UpdateOutputs()
{
    // No trigger brought a pass id here, so a new one is made for reading the inputs.
    Rebuild(NewPassId());
}

void CInstPointArrayFromFloatArray::L2R_TriggerId(int32_t passId, int)
{
    // Must come before the trigger, since readers answer it by pulling the stored points.
    Rebuild(passId);
    TriggerOutput(*this, 0, passId);
}

// CInstPointArrayToFloatArray --------------------------------------------------------------------

CInstPointArrayToFloatArray::CInstPointArrayToFloatArray(CInstCustom* parent,
                                                         platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

std::string CInstPointArrayToFloatArray::GetName()
{
    return ComponentText(22149, "Point Array to Float Array");
}

std::string CInstPointArrayToFloatArray::GetHelpText()
{
    return ComponentText(22150, "The x and the y of every point of an array.");
}

CInst::FloatArray* CInstPointArrayToFloatArray::R2L_GetFloatArray(int32_t, int index)
{
    switch (index)
    {
    case 0:
        // Each output has its own keeper, so a thread that asks for y does not lose the x array it
        // was given.
        return m_xAnswers.Answer(GetSynth(), m_x);
    case 1:
        return m_yAnswers.Answer(GetSynth(), m_y);
    default:
        return nullptr;
    }
}

void CInstPointArrayToFloatArray::Rebuild(int32_t passId)
{
    FloatArray x;
    FloatArray y;
    // With no input both arrays stay empty and replace the old ones.
    if (PointArray* points = InputPointArray(*this, 0, passId))
    {
        x.reserve(points->size());
        y.reserve(points->size());
        for (const platform::PointF& point : *points)
        {
            x.push_back(point.X);
            y.push_back(point.Y);
        }
    }
    // One lock covers both swaps, so a holder of the mutex cannot meet new x values beside old y
    // values.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    m_x.swap(x);
    m_y.swap(y);
}

void CInstPointArrayToFloatArray::UpdateOutputs()
{
    Rebuild(NewPassId());
}

void CInstPointArrayToFloatArray::L2R_TriggerId(int32_t passId, int)
{
    Rebuild(passId);
    TriggerOutput(*this, 0, passId);
    TriggerOutput(*this, 1, passId);
}

// CInstGetPixel ----------------------------------------------------------------------------------

CInstGetPixel::CInstGetPixel(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstGetPixel::GetName()
{
    return ComponentText(22576, "Get Pixel");
}

std::string CInstGetPixel::GetHelpText()
{
    return ComponentText(22575, "The colour of one pixel of a bitmap.");
}

platform::Color* CInstGetPixel::R2L_GetColor(int32_t, int)
{
    return &m_colour;
}

// Reads the pixel only for input 3; a trigger on the bitmap or on a coordinate changes nothing
// until then.
void CInstGetPixel::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 3)
        return;
    platform::Bitmap* bitmap = InputBitmap(*this, 0, passId);
    // Without a bitmap the last colour stays and the output does not fire.
    if (bitmap == nullptr)
        return;
    const int32_t x = InputInt(*this, 1, passId);
    const int32_t y = InputInt(*this, 2, passId);
    // A position outside the bitmap gives opaque black and still fires. In a bitmap 4 pixels wide,
    // x = 3 is the last one inside.
    uint32_t argb = 0xFF000000;
    if (x >= 0 && x < bitmap->GetWidth() && y >= 0 && y < bitmap->GetHeight())
    {
        // A premultiplied bitmap keeps its colour parts scaled by alpha: half-transparent red is
        // held as 0x80800000 and comes out as 0x80FF0000.
        argb = bitmap->GetPixel(x, y);
        // The colour as it would be painted, whatever the picture keeps.
        if (bitmap->GetPixelFormat() == platform::kPixelFormat32bppPArgb)
            argb = platform::UnpremultiplyArgb(argb);
    }
    m_colour = platform::Color(argb);
    TriggerOutput(*this, 0, RenewPassId(passId));
}

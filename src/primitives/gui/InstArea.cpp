/*
 * Builds areas from numbers or points, takes them apart again and joins two into one. A trigger
 * computes nothing: it is only passed on to the outputs, and the result is worked out when an
 * output is asked for its value, with the asker's pass id handed on to the inputs. Numbers and
 * points are returned by value. Areas are returned by pointer, so each is first put into the
 * component's m_areas, because the local it was computed in ends with the call.
 */
#include "primitives/gui/InstArea.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/InstColorConvert.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>

namespace
{

// The area of the input, normalised; false without one.
bool ReadNormalisedArea(CInst& component, int32_t passId, platform::RectF& area)
{
    // An input without an area gives null, and the caller's rectangle is then left untouched.
    platform::RectF* input = InputArea(component, 0, passId);
    if (input == nullptr)
        return false;
    // Copied before it is normalised, because the pointer leads to the input's area, which must
    // not change for others that read it.
    area = *input;
    NormalizeRectF(area);
    return true;
}

} // namespace

// CInstAreaFromFloat ---------------------------------------------------------------------------

CInstAreaFromFloat::CInstAreaFromFloat(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstAreaFromFloat::GetName()
{
    return ComponentText(21662, "Area");
}

std::string CInstAreaFromFloat::GetHelpText()
{
    return ComponentText(21663, "An area from x, y, width and height.");
}

platform::RectF* CInstAreaFromFloat::R2L_GetArea(int32_t passId, int)
{
    // A braced list is evaluated left to right, so the inputs are pulled in the order 0 to 3. The
    // numbers are used as given: a negative width or height stays negative in the area.
    platform::RectF area{InputFloat(*this, 0, passId), InputFloat(*this, 1, passId),
                         InputFloat(*this, 2, passId), InputFloat(*this, 3, passId)};
    return m_areas.Keep(GetSynth(), area);
}

void CInstAreaFromFloat::L2R_TriggerId(int32_t passId, int)
{
    TriggerOutput(*this, 0, passId);
}

// CInstAreaToFloat -----------------------------------------------------------------------------

CInstAreaToFloat::CInstAreaToFloat(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstAreaToFloat::GetName()
{
    return ComponentText(20059, "Area to Float");
}

std::string CInstAreaToFloat::GetHelpText()
{
    return ComponentText(20060, "The x, y, width and height of an area.");
}

float CInstAreaToFloat::R2L_GetFloat(int32_t passId, int index)
{
    // Each output pulls the area for itself and picks one field, so nothing is stored between
    // requests. Without an area all of them read 0.
    platform::RectF* area = InputArea(*this, 0, passId);
    if (area == nullptr)
        return 0;
    switch (index)
    {
    case 0:
        return area->X;
    case 1:
        return area->Y;
    case 2:
        return area->Width;
    case 3:
        return area->Height;
    default:
        return 0;
    }
}

void CInstAreaToFloat::L2R_TriggerId(int32_t passId, int)
{
    // All the outputs come from the one area, so a change of it may concern any of them.
    TriggerAllOutputs(*this, passId);
}

// CInstAreaFromPoints --------------------------------------------------------------------------

CInstAreaFromPoints::CInstAreaFromPoints(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstAreaFromPoints::GetName()
{
    return ComponentText(20227, "Area from Points");
}

std::string CInstAreaFromPoints::GetHelpText()
{
    return ComponentText(20228, "The area between two corner points.");
}

platform::RectF* CInstAreaFromPoints::R2L_GetArea(int32_t passId, int)
{
    const platform::PointF first = InputPoint(*this, 0, passId);
    const platform::PointF second = InputPoint(*this, 1, passId);
    // The points may be any two opposite corners, so the differences can be negative. Corners (10,
    // 20) and (4, 5) give {10, 20, -6, -15}, which normalising turns into {4, 5, 6, 15}.
    platform::RectF area{first.X, first.Y, second.X - first.X, second.Y - first.Y};
    NormalizeRectF(area);
    return m_areas.Keep(GetSynth(), area);
}

void CInstAreaFromPoints::L2R_TriggerId(int32_t passId, int)
{
    TriggerOutput(*this, 0, passId);
}

// CInstAreaToPoints ----------------------------------------------------------------------------

CInstAreaToPoints::CInstAreaToPoints(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstAreaToPoints::GetName()
{
    return ComponentText(20219, "Area to Points");
}

std::string CInstAreaToPoints::GetHelpText()
{
    return ComponentText(20220, "The top-left and bottom-right corners of an area.");
}

platform::PointF CInstAreaToPoints::R2L_GetPoint(int32_t passId, int index)
{
    platform::RectF area;
    // Normalising first is what makes output 0 the top-left corner even for an area with a
    // negative size. The area {2, 3, 10, 4} gives (2, 3) at output 0 and (12, 7) at the other.
    if (!ReadNormalisedArea(*this, passId, area))
        return {};
    if (index == 0)
        return {area.X, area.Y};
    return {area.X + area.Width, area.Y + area.Height};
}

void CInstAreaToPoints::L2R_TriggerId(int32_t passId, int)
{
    TriggerAllOutputs(*this, passId);
}

// CInstAreaAroundPoint -------------------------------------------------------------------------

CInstAreaAroundPoint::CInstAreaAroundPoint(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstAreaAroundPoint::GetName()
{
    return ComponentText(20418, "Area around Point");
}

std::string CInstAreaAroundPoint::GetHelpText()
{
    return ComponentText(20419, "An area of a width and height centred on a point.");
}

platform::RectF* CInstAreaAroundPoint::R2L_GetArea(int32_t passId, int)
{
    const platform::PointF centre = InputPoint(*this, 0, passId);
    // With only one of the two size inputs connected, both width and height read it, which makes a
    // square: 10 around the point (20, 30) gives {15, 25, 10, 10}. With both connected each reads
    // its own.
    const float width = InputFloat(*this, IsInputConnected(*this, 1) ? 1 : 2, passId);
    const float height = InputFloat(*this, IsInputConnected(*this, 2) ? 2 : 1, passId);
    platform::RectF area{centre.X - width / 2, centre.Y - height / 2, width, height};
    return m_areas.Keep(GetSynth(), area);
}

void CInstAreaAroundPoint::L2R_TriggerId(int32_t passId, int)
{
    TriggerOutput(*this, 0, passId);
}

// CInstAreaCenterPoint -------------------------------------------------------------------------

CInstAreaCenterPoint::CInstAreaCenterPoint(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstAreaCenterPoint::GetName()
{
    return ComponentText(20235, "Centre Point");
}

std::string CInstAreaCenterPoint::GetHelpText()
{
    return ComponentText(20236, "The centre of an area.");
}

platform::PointF CInstAreaCenterPoint::R2L_GetPoint(int32_t passId, int)
{
    platform::RectF* area = InputArea(*this, 0, passId);
    if (area == nullptr)
        return {};
    // No normalising is needed here, as half of a negative size leads to the same centre: X 10
    // with width -4 and X 6 with width 4 both give 8.
    return {area->X + area->Width * 0.5f, area->Y + area->Height * 0.5f};
}

void CInstAreaCenterPoint::L2R_TriggerId(int32_t passId, int)
{
    TriggerOutput(*this, 0, passId);
}

// CInstAreaUnion -------------------------------------------------------------------------------

CInstAreaUnion::CInstAreaUnion(CInstCustom* parent, platform::PointF position)
    : CInstAllBase(kTypeId, parent, position)
{
    m_firstOwnDataVersion = kFirstTypesVersion;
}

std::string CInstAreaUnion::GetName()
{
    return ComponentText(21171, "Union");
}

std::string CInstAreaUnion::GetHelpText()
{
    return ComponentText(21170, "The smallest area holding two areas, points or point arrays.");
}

const CInstAllBase::TypeTable& CInstAreaUnion::BuildTypeTable()
{
    // Each row holds the types of input 0, input 1 and the output, which is an area throughout.
    // After the template row come the nine pairings of area, point and point array. A further
    // input type needs its rows here and a case in ReadContribution, which otherwise counts that
    // input as absent. The table is built at the first call and lives on, so the reference stays
    // valid.
    static const TypeTable table = {
        {kCtTemplate, kCtTemplate, kCtArea}, {kCtArea, kCtArea, kCtArea},
        {kCtArea, kCtPoint, kCtArea},        {kCtArea, kCtPointArray, kCtArea},
        {kCtPoint, kCtArea, kCtArea},        {kCtPoint, kCtPoint, kCtArea},
        {kCtPoint, kCtPointArray, kCtArea},  {kCtPointArray, kCtArea, kCtArea},
        {kCtPointArray, kCtPoint, kCtArea},  {kCtPointArray, kCtPointArray, kCtArea},
    };
    return table;
}

// Nothing to update: ReadContribution looks at the input's current type at every request.
void CInstAreaUnion::OnTypesChanged(int32_t) {}

// Reduces one input, whatever its type, to a rectangle, so that the union only has to deal with
// rectangles. False means the input adds nothing, and rect is then not written.
bool CInstAreaUnion::ReadContribution(int index, int32_t passId, platform::RectF& rect)
{
    CConnectorIn* input = GetInput(index);
    if (input == nullptr)
        return false;
    switch (input->GetType())
    {
    case kCtArea:
        if (platform::RectF* area = input->GetArea(passId))
        {
            rect = *area;
            return true;
        }
        return false;
    case kCtPoint:
        // A point comes by value and cannot report that it is missing as a null area or array
        // does, so the links are asked instead. Without this an unlinked input would stretch the
        // union to a point nobody supplied.
        if (!input->HasLinks())
            return false;
        {
            const platform::PointF point = input->GetPoint(passId);
            // A rectangle of no size has its left and right edges, and its top and bottom, at the
            // point, so the union reaches exactly to it.
            rect = {point.X, point.Y, 0, 0};
        }
        return true;
    case kCtPointArray:
    {
        CInst::PointArray* points = input->GetPointArray(passId);
        // An empty array has no bounds, so it counts as absent, like a missing one.
        if (points == nullptr || points->empty())
            return false;
        rect = BoundingRectOfPoints(*points);
        return true;
    }
    default:
        return false;
    }
}

platform::RectF* CInstAreaUnion::R2L_GetArea(int32_t passId, int)
{
    platform::RectF first;
    platform::RectF second;
    const bool hasFirst = ReadContribution(0, passId, first);
    const bool hasSecond = ReadContribution(1, passId, second);
    if (!hasFirst && !hasSecond)
        return nullptr;
    // Exactly one input contributed, and its rectangle is the whole answer, passed on as it came.
    // The other was never filled in and must not take part in the minimum and maximum below.
    if (hasFirst != hasSecond)
        return m_areas.Keep(GetSynth(), hasFirst ? first : second);
    // The union is found from edges, since widths cannot be compared directly, and turned back
    // into a position and size at the end. The area {0, 0, 10, 10} with the point (20, 5) has the
    // edges 0, 0, 20 and 10, giving {0, 0, 20, 10}.
    const float left = std::min(first.X, second.X);
    const float top = std::min(first.Y, second.Y);
    const float right = std::max(first.X + first.Width, second.X + second.Width);
    const float bottom = std::max(first.Y + first.Height, second.Y + second.Height);
    platform::RectF area{left, top, right - left, bottom - top};
    return m_areas.Keep(GetSynth(), area);
}

void CInstAreaUnion::L2R_TriggerId(int32_t passId, int)
{
    TriggerOutput(*this, 0, passId);
}

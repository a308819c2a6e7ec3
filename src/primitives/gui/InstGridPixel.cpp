/*
 * Converts values between grid units and pixels by one shared factor. Each class supplies its
 * float conversion and a member record that names the shared type table and the older ids with
 * their fixed types; the base classes do the rest.
 */
#include "primitives/gui/InstGridPixel.h"

#include "primitives/flow/MathsTypeTables.h"
#include "registry/ConnectorTypes.h"

namespace
{

constexpr float kPixelsPerGridUnit = 8.0f;

constexpr CInstAllBase::LegacyTypeId kGridToPixelIds[] = {{422, {kCtFloat}}, {423, {kCtArea}}};
constexpr CInstAllBase::LegacyTypeId kPixelToGridIds[] = {{424, {kCtFloat}}, {425, {kCtArea}}};

const CInstAllBase::TypeTable& GridTypeTable()
{
    // Built on the first call and never destroyed, so the reference stays valid even during static
    // destruction. The member records below store the function's address, so they don't need the
    // table to exist when they are initialised.
    static const CInstAllBase::TypeTable& table = *new CInstAllBase::TypeTable(UniformTypeRows(
        {kCtTemplate, kCtFloat, kCtFloatArray, kCtPoint, kCtPointArray, kCtArea}, 2));
    return table;
}

} // namespace

const MathsMember CInstGridToPixel::kMember = {430,
                                               22425,
                                               "ToPixel",
                                               22424,
                                               "Grid units to pixels.",
                                               kGridToPixelIds,
                                               kFirstTypesVersion,
                                               &GridTypeTable};

const MathsMember CInstPixelToGrid::kMember = {464,
                                               23647,
                                               "ToGrid",
                                               23648,
                                               "Pixels to grid units.",
                                               kPixelToGridIds,
                                               kFirstTypesVersion,
                                               &GridTypeTable};

float CInstGridToPixel::ComputeFloat(float value)
{
    return value * kPixelsPerGridUnit;
}

float CInstPixelToGrid::ComputeFloat(float value)
{
    // The factor is a power of two, so its reciprocal 0.125 is exact: 2.5 grid units give 20
    // pixels, and 20 * 0.125 gives 2.5 again.
    return value * (1.0f / kPixelsPerGridUnit);
}

#pragma once
// Precision conversion of streams: ToDouble widens each float lane to a double exactly;
// DoubleToStream rounds each double lane to the nearest float (a double beyond the float range
// becomes an infinity).

#include "streams/primitives/InstStreamPrimitive.h"

// The code of a conversion: to double, or back to float.
const StreamPrimitiveCode& GetPrecisionConversionCode(bool toDouble);

template <int16_t TypeId, bool ToDouble> class CInstStreamPrecision : public CInstStreamPrimitive
{
public:
    static constexpr int16_t kTypeId = TypeId;
    CInstStreamPrecision(int16_t typeCode, CInstCustom* parent, platform::PointF position)
        : CInstStreamPrimitive(typeCode, parent, position, GetPrecisionConversionCode(ToDouble))
    {
    }
};

using CInstStreamToDouble = CInstStreamPrecision<520, true>;
using CInstStreamDoubleToStream = CInstStreamPrecision<521, false>;

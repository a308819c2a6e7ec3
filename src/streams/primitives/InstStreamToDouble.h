#pragma once
// Precision conversion of streams: ToDouble widens each float lane to a double exactly;
// DoubleToStream rounds each double lane to the nearest float (a double beyond the float range
// becomes an infinity).

#include "streams/primitives/InstStreamPrimitive.h"

// The code of a conversion: to double, or back to float.
const StreamPrimitiveCode& GetPrecisionConversionCode(bool toDouble);

using CInstStreamToDouble = CInstStreamFixedCode<520, &GetPrecisionConversionCode, true>;
using CInstStreamDoubleToStream = CInstStreamFixedCode<521, &GetPrecisionConversionCode, false>;

#pragma once
// Stateless table functions of a phase in cycles: sine, cosine and tangent of 2 pi times the
// input, read from the sine table at the nearest of 65536 entries per cycle (whole cycles drop
// out through the index mask), and their Double twins. The tangent divides the sine entry by
// the cosine entry.

#include "streams/primitives/InstStreamPrimitive.h"

enum class TableFunction
{
    kSine,
    kCosine,
    kTangent,
};

// The code of a table function in float or double precision.
const StreamPrimitiveCode& GetTableFunctionCode(TableFunction function, bool isDouble);

using CInstStreamSin1 =
    CInstStreamFixedCode<42, &GetTableFunctionCode, TableFunction::kSine, false>;
using CInstStreamCos1 =
    CInstStreamFixedCode<43, &GetTableFunctionCode, TableFunction::kCosine, false>;
using CInstStreamTan1 =
    CInstStreamFixedCode<44, &GetTableFunctionCode, TableFunction::kTangent, false>;
using CInstStreamSin1Double =
    CInstStreamFixedCode<1145, &GetTableFunctionCode, TableFunction::kSine, true>;
using CInstStreamCos1Double =
    CInstStreamFixedCode<1146, &GetTableFunctionCode, TableFunction::kCosine, true>;
using CInstStreamTan1Double =
    CInstStreamFixedCode<1147, &GetTableFunctionCode, TableFunction::kTangent, true>;

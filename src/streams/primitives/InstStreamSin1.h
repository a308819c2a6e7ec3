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

template <int16_t TypeId, TableFunction Function, bool IsDouble>
class CInstStreamTableFunction : public CInstStreamPrimitive
{
public:
    static constexpr int16_t kTypeId = TypeId;
    CInstStreamTableFunction(int16_t typeCode, CInstCustom* parent, platform::PointF position)
        : CInstStreamPrimitive(typeCode, parent, position, GetTableFunctionCode(Function, IsDouble))
    {
    }
};

using CInstStreamSin1 = CInstStreamTableFunction<42, TableFunction::kSine, false>;
using CInstStreamCos1 = CInstStreamTableFunction<43, TableFunction::kCosine, false>;
using CInstStreamTan1 = CInstStreamTableFunction<44, TableFunction::kTangent, false>;
using CInstStreamSin1Double = CInstStreamTableFunction<1145, TableFunction::kSine, true>;
using CInstStreamCos1Double = CInstStreamTableFunction<1146, TableFunction::kCosine, true>;
using CInstStreamTan1Double = CInstStreamTableFunction<1147, TableFunction::kTangent, true>;

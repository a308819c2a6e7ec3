#pragma once
// Lane packing: Pack puts lane 0 of each of its four Mono inputs into lanes 0 to 3 of its Mono4
// output; Unpack puts lane k of its Mono4 input into lane 0 of output k + 1 and leaves the
// outputs' other lanes alone. The Double twins move double lanes the same way.

#include "streams/primitives/InstStreamPrimitive.h"

// The code of a lane move: Pack or Unpack, float or double.
const StreamPrimitiveCode& GetLaneMoveCode(bool unpack, bool isDouble);

template <int16_t TypeId, bool Unpack, bool IsDouble>
class CInstStreamLaneMove : public CInstStreamPrimitive
{
public:
    static constexpr int16_t kTypeId = TypeId;
    CInstStreamLaneMove(int16_t typeCode, CInstCustom* parent, platform::PointF position)
        : CInstStreamPrimitive(typeCode, parent, position, GetLaneMoveCode(Unpack, IsDouble))
    {
    }
};

using CInstStreamPack = CInstStreamLaneMove<205, false, false>;
using CInstStreamUnpack = CInstStreamLaneMove<206, true, false>;
using CInstStreamPackDouble = CInstStreamLaneMove<1130, false, true>;
using CInstStreamUnpackDouble = CInstStreamLaneMove<1131, true, true>;

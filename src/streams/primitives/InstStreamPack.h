#pragma once
// Lane packing: Pack puts lane 0 of each of its four Mono inputs into lanes 0 to 3 of its Mono4
// output; Unpack puts lane k of its Mono4 input into lane 0 of output k + 1 and leaves the
// outputs' other lanes alone. The Double twins move double lanes the same way.

#include "streams/primitives/InstStreamPrimitive.h"

// The code of a lane move: Pack or Unpack, float or double.
const StreamPrimitiveCode& GetLaneMoveCode(bool unpack, bool isDouble);

using CInstStreamPack = CInstStreamFixedCode<205, &GetLaneMoveCode, false, false>;
using CInstStreamUnpack = CInstStreamFixedCode<206, &GetLaneMoveCode, true, false>;
using CInstStreamPackDouble = CInstStreamFixedCode<1130, &GetLaneMoveCode, false, true>;
using CInstStreamUnpackDouble = CInstStreamFixedCode<1131, &GetLaneMoveCode, true, true>;

/*
 * Each text copies one lane at a time with an x87 load and store pair, so a lane moves without
 * touching its neighbours. The codes are registered when the table is built, and GetLaneMoveCode
 * picks from it.
 */
#include "streams/primitives/InstStreamPack.h"

#include <array>

namespace
{

// The order is part of the lookup: the float pair comes first, then the double pair, with Pack
// before Unpack in both.
const std::array<StreamPrimitiveCode, 4> kLaneMoveCodes = {
    RegisterStreamCode(MakeStreamCode("CInstStreamPack",
                                      "fld in0[0];fstp out0[0];fld in1[0];fstp out0[1];"
                                      "fld in2[0];fstp out0[2];fld in3[0];fstp out0[3];",
                                      25821, 25820)),
    RegisterStreamCode(MakeStreamCode("CInstStreamUnpack",
                                      "fld in0[0];fstp out0[0];fld in0[1];fstp out1[0];"
                                      "fld in0[2];fstp out2[0];fld in0[3];fstp out3[0];",
                                      25837, 25836)),
    RegisterStreamCode(MakeStreamCode(
        "CInstStreamPackDouble",
        "streamdoublein in0;streamdoublein in1;streamdoublein in2;streamdoublein in3;"
        "streamdoubleout out0;dfld in0[0];dfstp out0[0];dfld in1[0];dfstp out0[1];dfld in2[0];"
        "dfstp out0[2];dfld in3[0];dfstp out0[3];",
        25829, 25828)),
    RegisterStreamCode(MakeStreamCode(
        "CInstStreamUnpackDouble",
        "streamdoublein in0;streamdoubleout out0;streamdoubleout out1;streamdoubleout out2;"
        "streamdoubleout out3;dfld in0[0];dfstp out0[0];dfld in0[1];dfstp out1[0];dfld in0[2];"
        "dfstp out2[0];dfld in0[3];dfstp out3[0];",
        25845, 25844)),
};

} // namespace

const StreamPrimitiveCode& GetLaneMoveCode(bool unpack, bool isDouble)
{
    // Unpack adds 1 and double adds 2, so the double Unpack is entry 1 + 2 = 3.
    return kLaneMoveCodes[(unpack ? 1 : 0) + (isDouble ? 2 : 0)];
}

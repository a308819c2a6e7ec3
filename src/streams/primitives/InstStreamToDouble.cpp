/*
 * Converts between float and double lanes through the x87 stack, which holds either precision
 * exactly, so a value is rounded only when it is stored.
 */
#include "streams/primitives/InstStreamToDouble.h"

namespace
{

const StreamPrimitiveCode kToDoubleCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamToDouble",
    "streamin in0;streamdoubleout out0;fld in0[0];dfstp out0[0];fld in0[1];dfstp out0[1];"
    "fld in0[2];dfstp out0[2];fld in0[3];dfstp out0[3];",
    25138, 25137));

// Each store pops what its load pushed, so one stack register is enough for the four lanes.
const StreamPrimitiveCode kDoubleToStreamCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamDoubleToStream",
    "streamdoublein in0;streamout out0;dfld in0[0];fstp out0[0];dfld in0[1];fstp out0[1];"
    "dfld in0[2];fstp out0[2];dfld in0[3];fstp out0[3];",
    21207, 21206));

} // namespace

const StreamPrimitiveCode& GetPrecisionConversionCode(bool toDouble)
{
    return toDouble ? kToDoubleCode : kDoubleToStreamCode;
}

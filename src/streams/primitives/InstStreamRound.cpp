/*
 * Builds the code texts of the roundings at program start and groups them by precision for
 * GetRoundings. The two builders differ in lane layout; the table rows supply type id, conversion
 * instruction and text ids.
 */
#include "streams/primitives/InstStreamRound.h"

#include "platform/Format.h"

#include <array>

namespace
{

// Going back to float loses nothing: integers below 2^24 have exact floats, and a larger input was
// whole already.
StreamOperation FloatRounding(int16_t typeId, const char* suffix, const char* conversion,
                              unsigned helpTextId, unsigned nameTextId)
{
    return {typeId,
            RegisterStreamCode(MakeStreamCode(
                std::string("CInstStreamRound") + suffix,
                platform::Format("%s xmm0,in0;cvtdq2ps xmm0,xmm0;movaps out0,xmm0;", conversion),
                nameTextId, helpTextId))};
}

// A conversion takes two doubles and leaves its integers in the low half of the register, where
// cvtdq2pd reads them, so each pair of lanes goes separately.
StreamOperation DoubleRounding(int16_t typeId, const char* suffix, const char* conversion,
                               unsigned helpTextId, unsigned nameTextId)
{
    return {typeId, RegisterStreamCode(MakeStreamCode(
                        std::string("CInstStreamRoundDouble") + suffix,
                        platform::Format("streamdoublein in0;streamdoubleout out0;%s xmm0,in0[0];"
                                         "%s xmm1,in0[2];cvtdq2pd xmm0,xmm0;cvtdq2pd xmm1,xmm1;"
                                         "movapd out0[0],xmm0;movapd out0[2],xmm1;",
                                         conversion, conversion),
                        nameTextId, helpTextId))};
}

// The first row follows the processor's rounding mode, the second truncates whatever the mode:
// -1.7 gives -2 and -1.
const std::array<StreamOperation, 2> kRoundOperations = {
    FloatRounding(1121, ":nearest", "cvtps2dq", 21192, 21193),
    FloatRounding(1122, ":floor", "cvttps2dq", 21194, 21195),
};

const std::array<StreamOperation, 2> kRoundDoubleOperations = {
    DoubleRounding(523, ":nearest", "cvtpd2dq", 21188, 21189),
    DoubleRounding(1120, ":floor", "cvttpd2dq", 21190, 21191),
};

const StreamOperationFamily kRoundFamily = {kRoundOperations, {}};
const StreamOperationFamily kRoundDoubleFamily = {kRoundDoubleOperations, {}};

} // namespace

const StreamOperationFamily& GetRoundings(bool isDouble)
{
    return isDouble ? kRoundDoubleFamily : kRoundFamily;
}

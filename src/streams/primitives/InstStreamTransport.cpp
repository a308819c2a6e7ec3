#include "streams/primitives/InstStreamTransport.h"

#include "asm/CompiledCode.h"
#include "engine/PlaybackInfo.h"
#include "platform/Format.h"

#include <array>
#include <cstdint>

namespace
{

// One transport stream class: its type id, its code and the playback value of each output.
struct TransportStream
{
    int16_t typeId;
    const char* key;
    bool isDouble;
    int32_t kinds[2]; // a second kind of -1: one output
    unsigned nameTextId;
    unsigned helpTextId;
};

// The playing flag copies its 32-bit mask through the float text: loading and storing a NaN
// keeps its bits.
// clang-format off
constexpr TransportStream kTransportStreams[] = {
    {468, "CInstStreamBarStartPos", false, {kPlaybackBarStart, -1}, 20865, 20866},
    {1154, "CInstStreamBarStartPosDouble", true, {kPlaybackBarStart, -1}, 20870, 20871},
    {467, "CInstStreamPPQPos", false, {kPlaybackPosition, -1}, 24830, 24725},
    {1153, "CInstStreamPPQPosDouble", true, {kPlaybackPosition, -1}, 24835, 24834},
    {470, "CInstStreamTempo", false, {kPlaybackTempo, -1}, 25660, 25661},
    {1156, "CInstStreamTempoDouble", true, {kPlaybackTempo, -1}, 25666, 25667},
    {469, "CInstStreamTimeSignature", false, {kPlaybackNumerator, kPlaybackDenominator}, 25628, 25629},
    {1155, "CInstStreamTimeSignatureDouble", true, {kPlaybackNumerator, kPlaybackDenominator}, 25635, 25636},
    {1142, "CInstStreamIsPlaying", false, {kPlaybackPlaying, -1}, 22620, 22621},
};
// clang-format on
constexpr size_t kTransportCount = std::size(kTransportStreams);

bool HasTwoOutputs(const TransportStream& row)
{
    return row.kinds[1] >= 0;
}

// The symbol that output index reads: "p_address", or "p_addressNum" and "p_addressDen".
const char* SymbolOf(const TransportStream& row, int output)
{
    if (!HasTwoOutputs(row))
        return "p_address";
    return output == 0 ? "p_addressNum" : "p_addressDen";
}

// One output's copy of the value at address into the four lanes; the 64-bit form reads the
// address through rax.
std::string CopyToLanes(const TransportStream& row, int output, const std::string& address)
{
    const char* prefix = row.isDouble ? "d" : "";
    return platform::Format("%sfld [%s];%sfst out%d[0];%sfst out%d[1];%sfst out%d[2];"
                            "%sfstp out%d[3];",
                            prefix, address.c_str(), prefix, output, prefix, output, prefix, output,
                            prefix, output);
}

StreamPrimitiveCode MakeTransportCode(const TransportStream& row)
{
    const int outputs = HasTwoOutputs(row) ? 2 : 1;
    std::string text;
    for (int output = 0; output < outputs && row.isDouble; ++output)
        text += platform::Format("streamdoubleout out%d;", output);
    for (int output = 0; output < outputs; ++output)
        text += platform::Format("__const %s;", SymbolOf(row, output));
    std::string code64;
    for (int output = 0; output < outputs; ++output)
    {
        text += CopyToLanes(row, output, SymbolOf(row, output));
        code64 += platform::Format("mov rax,%s;", SymbolOf(row, output)) +
                  CopyToLanes(row, output, "rax");
    }
    return RegisterStreamCode(
        MakeStreamCode(row.key, text, code64, row.nameTextId, row.helpTextId));
}

const std::array<StreamPrimitiveCode, kTransportCount> kTransportCodes = []
{
    std::array<StreamPrimitiveCode, kTransportCount> codes;
    for (size_t i = 0; i < kTransportCount; ++i)
        codes[i] = MakeTransportCode(kTransportStreams[i]);
    return codes;
}();

size_t RowOfType(int16_t typeId)
{
    for (size_t i = 0; i < kTransportCount; ++i)
        if (kTransportStreams[i].typeId == typeId)
            return i;
    return 0;
}

} // namespace

const StreamPrimitiveCode& GetTransportCode(int16_t typeId)
{
    return kTransportCodes[RowOfType(typeId)];
}

CInstStreamTransport::CInstStreamTransport(int16_t typeCode, CInstCustom* parent,
                                           platform::PointF position)
    : CInstStreamPrimitive(typeCode, parent, position, GetTransportCode(typeCode))
{
    if (!m_code)
        return;
    // The playback values never move: a binding made once stays right.
    const TransportStream& row = kTransportStreams[RowOfType(typeCode)];
    for (int output = 0; output < (HasTwoOutputs(row) ? 2 : 1); ++output)
    {
        const void* address =
            row.isDouble ? static_cast<const void*>(GetPlaybackValueAddress(row.kinds[output]))
                         : static_cast<const void*>(GetPlaybackFloatAddress(row.kinds[output]));
        m_code->BindSymbol(SymbolOf(row, output), uint64_t(reinterpret_cast<uintptr_t>(address)));
    }
}

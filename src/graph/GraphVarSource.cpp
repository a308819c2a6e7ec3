/*
 * Reads the values of code variables from the graph by asking each variable's connector, and turns
 * memory blocks into size-limited records. Memory requests go through the connector as an input,
 * while type and array requests go to the connector as it is. A missing connector or value becomes
 * 0, null or an empty optional.
 */
#include "graph/GraphVarSource.h"

#include "graph/ConnectorIn.h"
#include "graph/MemBlock.h"

#include <limits>

namespace
{

// Variables are bound to the inputs of their code component only.
CConnectorIn* AsInput(CConnectorBase* connector)
{
    // IsInput is tested before the static_cast, which checks nothing itself; an output or a null
    // connector becomes null.
    return connector != nullptr && connector->IsInput() ? static_cast<CConnectorIn*>(connector)
                                                        : nullptr;
}

VarMemValue ToVarMem(const CMemBlock& block)
{
    // The record holds a 32-bit size; a larger block is seen as its first 2 GB.
    const uint32_t size = std::min<uint32_t>(block.GetSize(), std::numeric_limits<int32_t>::max());
    // A block of 3,000,000,000 bytes is reported as 2,147,483,647; without the limit the cast to a
    // signed size would turn negative.
    return {block.GetData(), static_cast<int32_t>(size), block.GetChannelLayout()};
}

} // namespace

int32_t GraphVarSourceReader::GetType(CConnectorBase* connector)
{
    return connector != nullptr ? connector->GetType() : 0;
}

std::optional<VarMemValue> GraphVarSourceReader::GetMem(CConnectorBase* connector, int32_t passId)
{
    CConnectorIn* input = AsInput(connector);
    CMemBlock* block = input != nullptr ? input->R2L_GetMem(passId) : nullptr;
    // Covers both a connector that is not an input and an input that delivers no block.
    if (block == nullptr)
        return std::nullopt;
    return ToVarMem(*block);
}

const std::vector<float>* GraphVarSourceReader::GetFloatArray(CConnectorBase* connector,
                                                              int32_t passId)
{
    return connector != nullptr ? connector->GetFloatArray(passId) : nullptr;
}

const std::vector<int32_t>* GraphVarSourceReader::GetIntArray(CConnectorBase* connector,
                                                              int32_t passId)
{
    return connector != nullptr ? connector->GetIntArray(passId) : nullptr;
}

std::optional<std::vector<std::optional<VarMemValue>>>
GraphVarSourceReader::GetMemArray(CConnectorBase* connector, int32_t passId)
{
    CConnectorIn* input = AsInput(connector);
    CInst::MemArray* blocks = input != nullptr ? input->R2L_GetMemArray(passId) : nullptr;
    // No array gives an empty optional, whereas an array without blocks gives a vector of size 0.
    if (blocks == nullptr)
        return std::nullopt;
    std::vector<std::optional<VarMemValue>> values;
    values.reserve(blocks->size());
    // A null block keeps its place as an empty entry, so indexes still match: A, null, B gives
    // three entries with the second empty.
    for (CMemBlock* block : *blocks)
        values.push_back(block != nullptr ? std::optional(ToVarMem(*block)) : std::nullopt);
    return values;
}

IVarSourceReader& GetComponentGraphVarSourceReader()
{
    // Never destroyed: the audio thread asks it until the process ends.
    static GraphVarSourceReader& reader = *new GraphVarSourceReader;
    return reader;
}

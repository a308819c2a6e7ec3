#pragma once
// How code variables read the connector that feeds them. A variable keeps the connector
// (a CConnectorBase of the component graph) and asks it for its value through the reader
// installed here: the component graph's own (graph/GraphVarSource.h) unless a test installs
// another.

#include <cstdint>
#include <optional>
#include <vector>

class CConnectorBase;

// The part of a Mem value (CMemBlock) that variables write into a data block.
struct VarMemValue
{
    const void* data = nullptr;
    int32_t size = 0;         // bytes
    int32_t channelCount = 0; // 1 mono, 2 stereo interleaved, 0 not stated
};

class IVarSourceReader
{
public:
    virtual ~IVarSourceReader() = default;
    // The connector's data type code; 0 when it has none.
    virtual int32_t GetType(CConnectorBase* connector) = 0;
    // The Mem value of the connector's first link; nothing when there is none.
    virtual std::optional<VarMemValue> GetMem(CConnectorBase* connector, int32_t passId) = 0;
    // The input's array value; null when there is none.
    virtual const std::vector<float>* GetFloatArray(CConnectorBase* connector, int32_t passId) = 0;
    virtual const std::vector<int32_t>* GetIntArray(CConnectorBase* connector, int32_t passId) = 0;
    // The list of Mem values of the first link (an entry without a block is empty); nothing
    // when there is no list.
    virtual std::optional<std::vector<std::optional<VarMemValue>>>
    GetMemArray(CConnectorBase* connector, int32_t passId) = 0;
};

// Installs the process-wide reader (null restores the component graph's) and returns the one
// before.
IVarSourceReader* SetVarSourceReader(IVarSourceReader* reader);
IVarSourceReader* GetVarSourceReader();
// The component graph's reader, defined by the graph.
IVarSourceReader& GetComponentGraphVarSourceReader();

#pragma once
// The component graph's side of the code variables' reader: a variable's connector is an
// input of a code component, asked for its value through its links.

#include "asm/VarSource.h"

class GraphVarSourceReader : public IVarSourceReader
{
public:
    int32_t GetType(CConnectorBase* connector) override;
    std::optional<VarMemValue> GetMem(CConnectorBase* connector, int32_t passId) override;
    const std::vector<float>* GetFloatArray(CConnectorBase* connector, int32_t passId) override;
    const std::vector<int32_t>* GetIntArray(CConnectorBase* connector, int32_t passId) override;
    std::optional<std::vector<std::optional<VarMemValue>>> GetMemArray(CConnectorBase* connector,
                                                                       int32_t passId) override;
};

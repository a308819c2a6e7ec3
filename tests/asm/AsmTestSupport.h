#pragma once
// Shared helpers of the assembler tests: a temporary application-data folder for the
// wave-table cache files, and a reader that feeds code variables from fake connectors.

#include "asm/VarSource.h"

#include <map>
#include <string>

// The application-data folder of this test process (a fresh temporary folder).
std::string TestDataFolder();

// What a fake connector holds; passed to variables as a CConnectorBase pointer, which only
// the reader below looks into.
struct FakeConnector
{
    int32_t type = 0;
    std::optional<VarMemValue> mem;
    std::optional<std::vector<float>> floats;
    std::optional<std::vector<int32_t>> ints;
    std::optional<std::vector<std::optional<VarMemValue>>> memArray;

    CConnectorBase* AsConnector() { return reinterpret_cast<CConnectorBase*>(this); }
};

class FakeSourceReader : public IVarSourceReader
{
public:
    FakeSourceReader() { m_previous = SetVarSourceReader(this); }
    ~FakeSourceReader() override { SetVarSourceReader(m_previous); }

    int32_t GetType(CConnectorBase* connector) override { return Fake(connector)->type; }
    std::optional<VarMemValue> GetMem(CConnectorBase* connector, int32_t) override
    {
        return Fake(connector)->mem;
    }
    const std::vector<float>* GetFloatArray(CConnectorBase* connector, int32_t) override
    {
        auto& values = Fake(connector)->floats;
        return values ? &*values : nullptr;
    }
    const std::vector<int32_t>* GetIntArray(CConnectorBase* connector, int32_t) override
    {
        auto& values = Fake(connector)->ints;
        return values ? &*values : nullptr;
    }
    std::optional<std::vector<std::optional<VarMemValue>>> GetMemArray(CConnectorBase* connector,
                                                                       int32_t) override
    {
        return Fake(connector)->memArray;
    }

private:
    static FakeConnector* Fake(CConnectorBase* connector)
    {
        return reinterpret_cast<FakeConnector*>(connector);
    }
    IVarSourceReader* m_previous;
};

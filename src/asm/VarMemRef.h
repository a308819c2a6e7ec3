#pragma once
// Code variables that hand a Mem value (CVarMemRef) or a list of Mem values
// (CVarMemArrayRef) to generated code. They write one record per data block (lane 0 only):
// addresses are full 64-bit pointers.
//
// CVarMemRef, 48 bytes: data address, size in bytes, size / 4, channel count (64 bits each),
// then four float lanes of the last frame index.
// CVarMemArrayRef, 64 bytes: four lanes of the entry count n, four float lanes of n - 1, then
// the addresses of the channel-count, data-address, size and last-index tables.

#include "asm/Var.h"
#include "asm/VarSource.h"

class CVarMemRef : public CVar
{
public:
    CVarMemRef(CCompiledCode* code, const std::string& name);

    void WriteLane(int32_t passId, uint8_t* block, int lane) override;
    void WriteValue(int32_t passId, uint8_t* block) override;
    void Save(platform::Archive& archive) override;
    void Load(platform::Archive& archive, int version) override;
    CVar* Clone(CCompiledCode* code) override;
    int32_t GetElementSize() const override { return 8; }
    int64_t GetSize() const override { return int64_t(GetElementSize()) * 6; }
    std::string DumpText() const override;

    int32_t m_sourceInput = -1;

protected:
    CVarMemRef(CCompiledCode* code, const std::string& name, int32_t type);
};

class CVarMemArrayRef : public CVarMemRef
{
public:
    static constexpr int kTableEntries = 256;

    CVarMemArrayRef(CCompiledCode* code, const std::string& name);
    ~CVarMemArrayRef() override;

    void WriteLane(int32_t passId, uint8_t* block, int lane) override;
    CVar* Clone(CCompiledCode* code) override;
    int64_t GetSize() const override { return int64_t(GetElementSize()) * 8; }

    // The side tables, made on the first write of a list; null before.
    const uint64_t* GetDataTable() const { return m_dataTable; }
    const int32_t* GetFormatTable() const { return m_formatTable; }
    const int32_t* GetSizeTable() const { return m_sizeTable; }
    const float* GetLastIndexTable() const { return m_lastIndexTable; }

private:
    void MakeTables();

    uint64_t* m_dataTable = nullptr;
    int32_t* m_formatTable = nullptr;
    int32_t* m_sizeTable = nullptr;
    float* m_lastIndexTable = nullptr;
};

// The last frame index of a Mem value: its size in frames (8-byte frames for two channels or
// more, else 4-byte) minus 1.
float MemLastFrameIndex(int32_t size, int32_t channelCount);
// The value, or no memory (null, size 0, no channels) when it holds no whole frame.
VarMemValue AsWholeFrames(const VarMemValue& value);

#pragma once
// A named variable of a compiled code object: where it lies in a sound process's data block,
// the places in the machine code that refer to it, and how it writes its initial value into
// a data block (all four lanes, or the one lane of a voice that starts).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
class Archive;
}
class CCompiledCode;
class CConnectorBase;

// Variable type codes, stored as the first byte of each variable record.
enum VarType : int32_t
{
    kVarFloat = 1,
    kVarFloatArray = 2,
    kVarInt = 3,
    kVarDouble = 4,
    kVarDoubleArray = 5,
    kVarIntArray = 6,
    kVarMemRef = 7,
    kVarMemArrayRef = 8
};

// A 32-bit field in a stage buffer that receives the variable's offset plus the addend.
struct VarRef
{
    int32_t offset;
    uint8_t stage;
    int32_t addend;
};

class CVar
{
public:
    CVar(CCompiledCode* code, const std::string& name, int32_t type);
    virtual ~CVar();
    CVar(const CVar&) = delete;
    CVar& operator=(const CVar&) = delete;

    virtual void SetConnector(CConnectorBase* connector);
    // Writes lane 0 to 3 of the initial value into the data block at the variable's offset.
    virtual void WriteLane(int32_t passId, uint8_t* block, int lane);
    virtual void WriteValue(int32_t passId, uint8_t* block);
    virtual void Save(platform::Archive& archive);
    virtual void Load(platform::Archive& archive, int version);
    // A copy that belongs to code: same name, offset and references, no connector.
    virtual CVar* Clone(CCompiledCode* code);
    virtual void AddReference(int32_t offset, int32_t addend, int stage);
    virtual const VarRef* GetReference(int index) const;
    virtual int GetReferenceCount() const;
    virtual int32_t GetElementSize() const;
    // Bytes the variable takes in a data block; always a multiple of 16. In 64 bits: an array
    // of a 32-bit count may need more than a 32-bit size holds.
    virtual int64_t GetSize() const;
    virtual std::string DumpText() const;
    virtual void SaveReferences(platform::Archive& archive) const;
    virtual void LoadReferences(platform::Archive& archive, int version);
    virtual void CopyReferencesTo(CVar* other) const;
    virtual std::string DumpReferences() const;

    CCompiledCode* GetCode() const { return m_code; }
    int32_t GetOffset() const { return m_offset; }
    void SetOffset(int32_t offset) { m_offset = offset; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int32_t GetType() const { return m_type; }
    CConnectorBase* GetConnector() const { return m_connector; }

    // Removes the references whose 32-bit field does not lie inside the stage buffer it
    // names (sizes of slots 0 to 3); returns how many were removed.
    int RemoveReferencesOutside(const std::array<size_t, 4>& stageSizes);

protected:
    // Lane-sized stores into a data block; each lane is written whole, so generated code
    // running on another thread never reads half of a new value.
    static void StoreBits32(uint8_t* block, int64_t position, uint32_t bits);
    static void StoreBits64(uint8_t* block, int64_t position, uint64_t bits);

    CCompiledCode* m_code;
    int32_t m_offset = 0;
    std::string m_name;
    int32_t m_type;
    std::vector<VarRef> m_refs;
    CConnectorBase* m_connector = nullptr;
};

#pragma once
// The result of assembling one piece of assembly text: machine code in four stage slots, the
// variables that the code keeps in a sound process's data block, the connectors the text
// declared and the places in the code that wait for an address. The object itself never
// runs: audio outputs copy its stage code into their executable buffers (CopyStage).
//
// Stage slots and stage numbers: slot 0 holds initialisation code; the per-sample code runs
// slot 2, then slot 1, then slot 3. Texts speak of stage numbers 0 to 3, which map to slots
// 0, 2, 1, 3 (StageNumberToSlot).

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace platform
{
class Archive;
}
class CVar;
class CMonoSoundProcess;
class CPolyProcessList;

// The current format version of the schematic stream.
inline constexpr int kCurrentFormatVersion = 170;

// Processor modes that code is assembled for.
inline constexpr int32_t kTargetX86 = 1;
inline constexpr int32_t kTargetX64 = 2;

inline constexpr int kStageSlotCount = 4;

// The slot of a stage number of the assembly text: 0 -> 0, 1 -> 2, 2 -> 1, 3 -> 3.
int StageNumberToSlot(int stageNumber);

// An input or output that the text declared.
struct CodeConnector
{
    std::string name;
    int32_t type; // connector data type code
};

// The address of a component's field as the value a symbol is bound to (BindSymbol).
inline uint64_t AddressOf(const void* field)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(field));
}

// A field in a stage buffer that waits for the address of a named symbol.
struct SymbolRef
{
    std::string name; // compared exactly
    bool is64;        // a 64-bit field (the full address); otherwise 32 bits
    int32_t stage;    // slot
    int32_t offset;   // byte position in the slot
    int32_t addend;
};

class CCompiledCode
{
public:
    CCompiledCode();
    ~CCompiledCode();
    CCompiledCode(const CCompiledCode&) = delete;
    CCompiledCode& operator=(const CCompiledCode&) = delete;

    void Reset();
    // Detaches the object from every sound process and poly process list that runs it.
    void ForgetUsers();

    // Emission, always at the end of the slot selected by SelectStage.
    void SelectStage(int32_t slot); // clamped to 0..3
    void EmitByte(uint8_t value);
    void EmitDword(uint32_t value);
    void EmitQword(uint64_t value);
    // A 32-bit field for a symbol; it holds a built-in wave table's address (low 32 bits) plus
    // the addend at once, and only the addend for other symbols until BindSymbol.
    void EmitReference(const std::string& name, int32_t addend);
    // The same with a 64-bit field, which receives the full address plus the sign-extended
    // addend.
    void EmitReference64(const std::string& name, int32_t addend);
    // A 32-bit field for a variable of the code, a built-in offset or a built-in constant (the
    // constant becomes a variable of the code on first use).
    void EmitConstReference(const std::string& name, int32_t addend);

    // Stage code; null or 0 for a slot outside 0..3.
    const uint8_t* GetStageCode(int32_t slot) const;
    // The same, writable: for the assembler, which patches the fields of jumps to labels.
    uint8_t* GetStageCode(int32_t slot);
    uint32_t GetStageSize(int32_t slot) const;
    // Copies the slot's bytes to destination, which must have room; returns their count.
    uint32_t CopyStage(uint8_t* destination, int32_t slot) const;

    CVar* FindVar(const std::string& name) const;
    // The bytes all variables take in a data block, summed in 64 bits.
    int64_t GetDataSize() const;
    // Gives the variable its offset in the data block and patches every field that refers
    // to it with offset + addend.
    void BindVar(const std::string& name, int32_t offset);
    // Patches every field that waits for the symbol.
    void BindSymbol(const std::string& name, uint64_t address);

    bool AddMonoProcess(CMonoSoundProcess* process);
    void RemoveMonoProcess(CMonoSoundProcess* process);
    bool AddPolyProcessList(CPolyProcessList* list);
    void RemovePolyProcessList(CPolyProcessList* list);
    // Rewrites the variable's value in the data block of every process that runs the code
    // (blocks too short for it are skipped), under the audio mutex, which owns the process
    // sets: callable from any thread.
    void SetVarInProcesses(const std::string& name, int32_t passId);

    // A copy with its own variables and references and no users.
    CCompiledCode* Clone() const;
    void Save(platform::Archive& archive) const;
    void Load(platform::Archive& archive, int version);
    std::string DumpText() const;

    int32_t GetStage() const { return m_stage; }
    const std::vector<SymbolRef>& GetSymbolRefs() const { return m_symbolRefs; }
    const std::set<CMonoSoundProcess*>& GetMonoProcesses() const { return m_monoProcesses; }
    const std::set<CPolyProcessList*>& GetPolyProcessLists() const { return m_polyProcessLists; }
    // Stored references that named no slot or a field outside their slot were dropped on
    // load: the stored machine code cannot be bound completely, and its owner should
    // assemble its text anew.
    int GetDroppedReferenceCount() const { return m_droppedReferences; }
    bool HasDroppedReferences() const { return m_droppedReferences != 0; }

    // Filled directly by the assembler's declarations and by Load; the object owns the
    // variables.
    std::vector<CVar*> m_vars;
    std::vector<CodeConnector> m_inputs;
    std::vector<CodeConnector> m_outputs;
    int32_t m_target = kTargetX86;
    bool m_hasError = false;

private:
    std::vector<uint8_t>& CurrentStage() { return m_stageCode[m_stage]; }
    void DeleteVars();
    // Writes a field, unless it lies outside the slot's buffer.
    void Patch32(int32_t slot, int32_t offset, uint32_t value);
    void Patch64(int32_t slot, int32_t offset, uint64_t value);
    void LoadSymbolRefs(platform::Archive& archive, int version);
    void DropReferencesOutsideCode();

    std::vector<SymbolRef> m_symbolRefs;
    int32_t m_stage = 1;
    std::array<std::vector<uint8_t>, kStageSlotCount> m_stageCode;
    std::set<CMonoSoundProcess*> m_monoProcesses;
    std::set<CPolyProcessList*> m_polyProcessLists;
    int m_droppedReferences = 0;
};

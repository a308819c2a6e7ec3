/*
 * Builds machine code byte by byte in four stage buffers and notes which fields depend on an
 * address, so that they can be patched later. Emission appends to the selected slot; a symbol
 * field is recorded in the symbol list, a variable's field in the variable itself, and BindSymbol
 * and BindVar overwrite those fields through bounds-checked patching. Load rebuilds this state
 * from a versioned stream: it resets, reads the code, then the references, drops the references
 * that do not fit, and binds the built-in tables last. The object also keeps the sets of processes
 * and lists that run it, which SetVarInProcesses uses to push a changed value and ForgetUsers to
 * detach.
 */
#include "asm/CompiledCode.h"

#include "asm/BuiltinNames.h"
#include "asm/Var.h"
#include "asm/VarArray.h"
#include "asm/VarMemRef.h"
#include "asm/VarScalar.h"
#include "asm/WaveTables.h"
#include "engine/AudioEngineLock.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "streams/MonoSoundProcess.h"
#include "streams/PolyProcessList.h"

#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace
{

constexpr size_t kStageReserve = 1024;
constexpr int32_t kObsoletePolyType = 26; // stored by old versions for what is now Poly (5)
constexpr int32_t kPolyType = 5;

// Makes an empty variable of a stored type code, to be filled by its Load.
std::unique_ptr<CVar> MakeVarOfType(int type, CCompiledCode* code)
{
    const std::string name = "load";
    switch (type)
    {
    case kVarFloat:
        return std::make_unique<CVarFloat>(code, name, 0.0f, 0.0f, 0.0f, 0.0f);
    case kVarFloatArray:
        return std::make_unique<CVarFloatArray>(code, name, 0);
    case kVarInt:
        return std::make_unique<CVarInt>(code, name, 0, 0, 0, 0);
    case kVarDouble:
        return std::make_unique<CVarDouble>(code, name, 0.0, 0.0, 0.0, 0.0);
    case kVarDoubleArray:
        return std::make_unique<CVarDoubleArray>(code, name, 0);
    case kVarIntArray:
        return std::make_unique<CVarIntArray>(code, name, 0);
    case kVarMemRef:
        return std::make_unique<CVarMemRef>(code, name);
    case kVarMemArrayRef:
        return std::make_unique<CVarMemArrayRef>(code, name);
    default:
        // The type decides how the rest of the record is read, so loading cannot skip an unknown
        // one and go on.
        throw std::runtime_error("Missing Loader for VarType");
    }
}

// A variable holding a built-in constant in all four lanes; four zero floats for a name that
// is not a built-in constant.
CVar* MakeConstantVar(CCompiledCode* code, const std::string& name)
{
    // The table keeps raw bits, not a number: a float sits in the low 32 bits, so 0x3F800000
    // becomes 1.0f. The caller has to put the returned object into m_vars, which then owns it.
    const BuiltinName* builtin = FindBuiltinName(name);
    if (builtin && builtin->kind == kBuiltinDouble)
    {
        const double value = std::bit_cast<double>(builtin->value);
        return new CVarDouble(code, name, value, value, value, value);
    }
    float value = 0.0f;
    if (builtin && builtin->kind == kBuiltinFloat)
        value = std::bit_cast<float>(static_cast<uint32_t>(builtin->value));
    return new CVarFloat(code, name, value, value, value, value);
}

// Appends to connectors, so Load relies on its Reset to start from an empty list. The obsolete
// type is translated here, once, and the rest of the class sees only the current code.
void ReadConnectors(platform::Archive& archive, std::vector<CodeConnector>& connectors)
{
    const uint8_t count = archive.Get<uint8_t>();
    archive.CheckCount(count, 2);
    for (int i = 0; i < count; ++i)
    {
        int32_t type = archive.Get<uint8_t>();
        if (type == kObsoletePolyType)
            type = kPolyType;
        connectors.push_back({archive.ReadString(), type});
    }
}

// Mirrors ReadConnectors: the count, then type before name for each entry. Of 300 connectors the
// first 255 are written, and the count byte agrees with what follows, so the stream stays
// readable. The type takes one byte as well.
void WriteConnectors(platform::Archive& archive, const std::vector<CodeConnector>& connectors)
{
    // The stored form counts connectors in one byte.
    const size_t count = std::min<size_t>(connectors.size(), 255);
    archive << static_cast<uint8_t>(count);
    for (size_t i = 0; i < count; ++i)
        archive << static_cast<uint8_t>(connectors[i].type) << connectors[i].name;
}

void ReadStageCode(platform::Archive& archive, std::vector<uint8_t>& code)
{
    const uint32_t size = archive.Get<uint32_t>();
    // The size comes from the stream, so it is checked before resize allocates that much memory.
    archive.CheckCount(size);
    code.resize(size);
    if (size != 0)
        archive.Read(code.data(), size);
}

// True when all width bytes of a field lie in the slot. With a slot of 10 bytes, a 4-byte field at
// offset 6 fits (6 + 4 = 10) and one at 7 does not. The slot is tested before it indexes sizes,
// and the offset is known to be non-negative before the cast to size_t.
bool FieldInside(int32_t slot, int32_t offset, size_t width, const std::array<size_t, 4>& sizes)
{
    return slot >= 0 && slot < kStageSlotCount && offset >= 0 &&
           static_cast<size_t>(offset) + width <= sizes[slot];
}

} // namespace

int StageNumberToSlot(int stageNumber)
{
    // The table swaps 1 and 2, so it is its own inverse and also turns a slot back into its stage
    // number. A number outside 0..3 passes through unchanged and is left to the slot checks of the
    // other methods.
    static constexpr int kSlots[kStageSlotCount] = {0, 2, 1, 3};
    return stageNumber >= 0 && stageNumber < kStageSlotCount ? kSlots[stageNumber] : stageNumber;
}

CCompiledCode::CCompiledCode()
{
    Reset();
}

CCompiledCode::~CCompiledCode()
{
    Reset();
}

void CCompiledCode::DeleteVars()
{
    for (CVar* var : m_vars)
        delete var;
    m_vars.clear();
}

// Serves the constructor, the destructor and Load. Variables and users are released here, so
// pointers from FindVar are invalid afterwards, and the code has to be added to its processes
// again.
void CCompiledCode::Reset()
{
    m_target = kTargetX86;
    m_hasError = false;
    // Emptied only: a stored object loads at its own size, and emission makes its room on the
    // first byte.
    for (std::vector<uint8_t>& code : m_stageCode)
        code.clear();
    // Slot 1 is the default for emission without SelectStage; in the numbering of the texts that
    // is stage 2.
    m_stage = 1;
    DeleteVars();
    ForgetUsers();
    m_inputs.clear();
    m_outputs.clear();
    m_symbolRefs.clear();
    m_droppedReferences = 0;
}

void CCompiledCode::ForgetUsers()
{
    // Each set is swapped into a local one first, so a RemoveCode that calls back into
    // RemoveMonoProcess or RemovePolyProcessList finds an empty member set and cannot invalidate
    // the iterator of the loop.
    std::set<CMonoSoundProcess*> processes;
    processes.swap(m_monoProcesses);
    for (CMonoSoundProcess* process : processes)
        process->RemoveCode(this);
    std::set<CPolyProcessList*> lists;
    lists.swap(m_polyProcessLists);
    for (CPolyProcessList* list : lists)
        list->RemoveCode(this);
}

void CCompiledCode::SelectStage(int32_t slot)
{
    // Clamping keeps m_stage a valid index for CurrentStage, which does not check it: -1 selects
    // slot 0 and 7 selects slot 3.
    m_stage = slot < 0 ? 0 : slot > 3 ? 3 : slot;
}

void CCompiledCode::EmitByte(uint8_t value)
{
    std::vector<uint8_t>& stage = CurrentStage();
    // Emission appends byte by byte: room for a stage's usual size at once.
    if (stage.capacity() == 0)
        stage.reserve(kStageReserve);
    stage.push_back(value);
}

// Low byte first, as x86 expects: 0x12345678 is emitted as 78 56 34 12.
void CCompiledCode::EmitDword(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        EmitByte(static_cast<uint8_t>(value >> (8 * i)));
}

void CCompiledCode::EmitQword(uint64_t value)
{
    EmitDword(static_cast<uint32_t>(value));
    EmitDword(static_cast<uint32_t>(value >> 32));
}

void CCompiledCode::EmitReference(const std::string& name, int32_t addend)
{
    // The position is taken before the field is emitted, so it names the field's first byte;
    // recording it after EmitDword would shift every later patch by four bytes.
    m_symbolRefs.push_back(
        {name, false, m_stage, static_cast<int32_t>(CurrentStage().size()), addend});
    const auto address = reinterpret_cast<uintptr_t>(GetWaveTable(name));
    // The sum is unsigned and wraps, so a negative addend works: -4 subtracts 4. With no table of
    // that name the address is 0 and the field starts as the bare addend.
    EmitDword(static_cast<uint32_t>(address) + static_cast<uint32_t>(addend));
}

void CCompiledCode::EmitReference64(const std::string& name, int32_t addend)
{
    m_symbolRefs.push_back(
        {name, true, m_stage, static_cast<int32_t>(CurrentStage().size()), addend});
    const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(GetWaveTable(name)));
    // The addend is widened with its sign first; without that, -8 would add 4294967288 to a 64-bit
    // address.
    EmitQword(address + static_cast<uint64_t>(static_cast<int64_t>(addend)));
}

// Looks the name up in a fixed order: a variable of this code hides a built-in offset, which hides
// a built-in constant. An unknown name is not reported here; it ends as a variable of zeros.
void CCompiledCode::EmitConstReference(const std::string& name, int32_t addend)
{
    const auto position = static_cast<int32_t>(CurrentStage().size());
    if (CVar* var = FindVar(name))
    {
        var->AddReference(position, addend, m_stage);
        // A placeholder that BindVar overwrites; the addend is kept in the variable's reference,
        // not in the field.
        EmitDword(0);
        return;
    }
    // A negative result means that the name is no built-in offset. A found offset is final, so it
    // is written at once and no reference is recorded.
    if (const int32_t offset = GetPolyOffset(name); offset >= 0)
    {
        EmitDword(static_cast<uint32_t>(offset) + static_cast<uint32_t>(addend));
        return;
    }
    CVar* constant = MakeConstantVar(this, name);
    constant->AddReference(position, addend, m_stage);
    // From now on FindVar can find the constant, so later uses of the name share one variable and
    // its space in the data block.
    m_vars.push_back(constant);
    EmitDword(0);
}

const uint8_t* CCompiledCode::GetStageCode(int32_t slot) const
{
    return const_cast<CCompiledCode*>(this)->GetStageCode(slot);
}

uint8_t* CCompiledCode::GetStageCode(int32_t slot)
{
    // The cast makes one comparison cover both ends: -1 becomes 4294967295 and is rejected like 4.
    if (static_cast<uint32_t>(slot) > 3)
        return nullptr;
    // An empty stage has no room of its own: it answers an address all the same, at which no
    // byte may be read or written.
    static uint8_t s_empty = 0;
    std::vector<uint8_t>& stage = m_stageCode[slot];
    return stage.empty() ? &s_empty : stage.data();
}

uint32_t CCompiledCode::GetStageSize(int32_t slot) const
{
    if (static_cast<uint32_t>(slot) > 3)
        return 0;
    return static_cast<uint32_t>(m_stageCode[slot].size());
}

uint32_t CCompiledCode::CopyStage(uint8_t* destination, int32_t slot) const
{
    const uint32_t size = GetStageSize(slot);
    // An empty vector may have a null data pointer, which memcpy must not get even for zero bytes.
    if (size != 0)
        std::memcpy(destination, m_stageCode[slot].data(), size);
    return size;
}

// Compares names exactly and returns the first match in declaration order, so a second variable of
// the same name is out of reach here and in BindVar.
CVar* CCompiledCode::FindVar(const std::string& name) const
{
    for (CVar* var : m_vars)
        if (var->GetName() == name)
            return var;
    return nullptr;
}

int64_t CCompiledCode::GetDataSize() const
{
    int64_t size = 0;
    for (const CVar* var : m_vars)
        size += var->GetSize();
    return size;
}

void CCompiledCode::Patch32(int32_t slot, int32_t offset, uint32_t value)
{
    std::array<size_t, 4> sizes = {m_stageCode[0].size(), m_stageCode[1].size(),
                                   m_stageCode[2].size(), m_stageCode[3].size()};
    // A field that does not fit completely is left alone without any report; nothing is written
    // partially.
    if (!FieldInside(slot, offset, 4, sizes))
        return;
    uint8_t* field = m_stageCode[slot].data() + offset;
    for (int i = 0; i < 4; ++i)
        field[i] = static_cast<uint8_t>(value >> (8 * i));
}

void CCompiledCode::Patch64(int32_t slot, int32_t offset, uint64_t value)
{
    std::array<size_t, 4> sizes = {m_stageCode[0].size(), m_stageCode[1].size(),
                                   m_stageCode[2].size(), m_stageCode[3].size()};
    if (!FieldInside(slot, offset, 8, sizes))
        return;
    uint8_t* field = m_stageCode[slot].data() + offset;
    for (int i = 0; i < 8; ++i)
        field[i] = static_cast<uint8_t>(value >> (8 * i));
}

// An unknown name is ignored. The offset is also stored in the variable, because SetVarInProcesses
// uses it to find the value in each data block, so binding has to come first. Fields are
// overwritten, not added to, so binding again is fine: offset 64 with addend 16 gives 80, and a
// later offset 128 gives 144.
void CCompiledCode::BindVar(const std::string& name, int32_t offset)
{
    CVar* var = FindVar(name);
    if (!var)
        return;
    var->SetOffset(offset);
    for (int i = 0; i < var->GetReferenceCount(); ++i)
    {
        const VarRef* ref = var->GetReference(i);
        Patch32(ref->stage, ref->offset,
                static_cast<uint32_t>(offset) + static_cast<uint32_t>(ref->addend));
    }
}

void CCompiledCode::BindSymbol(const std::string& name, uint64_t address)
{
    // The loop does not stop at the first match, since one symbol may be used in several places
    // and in both field widths. A 32-bit field receives only the low half of the address.
    for (const SymbolRef& ref : m_symbolRefs)
    {
        if (ref.name != name)
            continue;
        if (ref.is64)
            Patch64(ref.stage, ref.offset,
                    address + static_cast<uint64_t>(static_cast<int64_t>(ref.addend)));
        else
            Patch32(ref.stage, ref.offset,
                    static_cast<uint32_t>(address) + static_cast<uint32_t>(ref.addend));
    }
}

bool CCompiledCode::AddMonoProcess(CMonoSoundProcess* process)
{
    // A process that is in the set already is not told again, so AddCode runs once per
    // registration. The poly list counterpart below only records the list; its caller handles the
    // other direction.
    if (!m_monoProcesses.insert(process).second)
        return false;
    process->AddCode(this);
    return true;
}

// Only drops the entry and does not call the process, unlike ForgetUsers, which tells each process
// itself.
void CCompiledCode::RemoveMonoProcess(CMonoSoundProcess* process)
{
    m_monoProcesses.erase(process);
}

bool CCompiledCode::AddPolyProcessList(CPolyProcessList* list)
{
    return m_polyProcessLists.insert(list).second;
}

void CCompiledCode::RemovePolyProcessList(CPolyProcessList* list)
{
    m_polyProcessLists.erase(list);
}

void CCompiledCode::SetVarInProcesses(const std::string& name, int32_t passId)
{
    CVar* var = FindVar(name);
    if (!var)
        return;
    // The process sets, and the processes in them, belong to the holder of the audio mutex:
    // the audio thread starts and ends voices, and a rebuild replaces the main process. A
    // trigger from any other thread writes under it too (the audio thread holds it already).
    AudioEngineGuard lock;
    for (CMonoSoundProcess* process : m_monoProcesses)
    {
        CSoundDataBlock& block = process->GetData();
        if (block.Contains(var->GetOffset(), var->GetSize()))
            var->WriteValue(passId, block.GetBytes());
    }
    for (CPolyProcessList* list : m_polyProcessLists)
        list->ForEachProcessBlock(var, passId);
}

// The caller owns the result. The stage bytes are copied with whatever was patched into them, and
// the references come along, so the copy can be bound again without touching this object. The
// selected stage is not copied: emission into the clone starts at slot 1.
CCompiledCode* CCompiledCode::Clone() const
{
    auto* copy = new CCompiledCode;
    copy->m_stageCode = m_stageCode;
    copy->m_inputs = m_inputs;
    copy->m_outputs = m_outputs;
    for (CVar* var : m_vars)
        copy->m_vars.push_back(var->Clone(copy));
    copy->m_symbolRefs = m_symbolRefs;
    // The copy's bytes were assembled for the same processor mode.
    copy->m_target = m_target;
    copy->m_hasError = m_hasError;
    copy->m_droppedReferences = m_droppedReferences;
    return copy;
}

// Writes the newest layout only, in exactly the order in which Load reads it; a change here needs
// a new format version and a matching branch there. The error flag and the count of dropped
// references are not stored.
void CCompiledCode::Save(platform::Archive& archive) const
{
    archive << static_cast<uint8_t>(m_target);
    WriteConnectors(archive, m_inputs);
    WriteConnectors(archive, m_outputs);
    // The stored form counts variables in a signed 16-bit number.
    const size_t varCount = std::min<size_t>(m_vars.size(), INT16_MAX);
    archive << static_cast<int16_t>(varCount);
    for (size_t i = 0; i < varCount; ++i)
        m_vars[i]->Save(archive);
    for (const std::vector<uint8_t>& code : m_stageCode)
    {
        archive << static_cast<uint32_t>(code.size());
        if (!code.empty())
            archive.Write(code.data(), code.size());
    }
    archive << static_cast<uint32_t>(m_symbolRefs.size());
    for (const SymbolRef& ref : m_symbolRefs)
        archive << ref.name << static_cast<uint8_t>(ref.is64 ? 1 : 0)
                << static_cast<uint8_t>(ref.stage) << ref.offset << ref.addend;
}

void CCompiledCode::LoadSymbolRefs(platform::Archive& archive, int version)
{
    if (version >= 143)
    {
        const uint32_t count = archive.Get<uint32_t>();
        // The second argument matches the smallest entry: 1 + 1 + 4 + 4 bytes after a name that
        // takes at least one.
        archive.CheckCount(count, 11);
        for (uint32_t i = 0; i < count; ++i)
        {
            SymbolRef ref;
            ref.name = archive.ReadString();
            ref.is64 = archive.Get<uint8_t>() != 0;
            // Not checked here: a byte above 3 names no slot, and DropReferencesOutsideCode
            // removes the entry later.
            ref.stage = archive.Get<uint8_t>();
            ref.offset = archive.Get<int32_t>();
            ref.addend = archive.Get<int32_t>();
            m_symbolRefs.push_back(ref);
        }
    }
    else if (version >= 141)
    {
        const uint32_t count = archive.Get<uint32_t>();
        archive.CheckCount(count, 10);
        for (uint32_t i = 0; i < count; ++i)
        {
            SymbolRef ref;
            // This layout stored a table number where the newer one stores a name, and it had
            // 32-bit fields only.
            ref.name = WaveTableNameByNumber(archive.Get<uint8_t>());
            ref.is64 = false;
            ref.stage = archive.Get<uint8_t>();
            ref.offset = archive.Get<int32_t>();
            ref.addend = archive.Get<int32_t>();
            m_symbolRefs.push_back(ref);
        }
    }
    else
    {
        // One byte holds the wave-table number plus 50 times (slot - 1).
        const uint8_t count = archive.Get<uint8_t>();
        archive.CheckCount(count, 3);
        for (int i = 0; i < count; ++i)
        {
            // For example, 107 is table 7 in slot 3 (107 % 50 = 7, 107 / 50 + 1 = 3). Slot 0
            // cannot be expressed this way, which is why a separate list for it follows from
            // version 92 on.
            const uint8_t code = archive.Get<uint8_t>();
            const int16_t offset = archive.Get<int16_t>();
            m_symbolRefs.push_back(
                {WaveTableNameByNumber(code % 50), false, code / 50 + 1, offset, 0});
        }
        if (version >= 92)
        {
            const uint8_t initCount = archive.Get<uint8_t>();
            archive.CheckCount(initCount, 3);
            for (int i = 0; i < initCount; ++i)
            {
                const uint8_t number = archive.Get<uint8_t>();
                const int16_t offset = archive.Get<int16_t>();
                m_symbolRefs.push_back({WaveTableNameByNumber(number), false, 0, offset, 0});
            }
        }
    }
}

// Needs the final stage sizes, so it runs after both the code and the references are loaded.
// Symbol fields are 8 or 4 bytes wide; the variables check their own references against the same
// sizes.
void CCompiledCode::DropReferencesOutsideCode()
{
    const std::array<size_t, 4> sizes = {m_stageCode[0].size(), m_stageCode[1].size(),
                                         m_stageCode[2].size(), m_stageCode[3].size()};
    m_droppedReferences += static_cast<int>(
        std::erase_if(m_symbolRefs, [&sizes](const SymbolRef& ref)
                      { return !FieldInside(ref.stage, ref.offset, ref.is64 ? 8 : 4, sizes); }));
    for (CVar* var : m_vars)
        m_droppedReferences += var->RemoveReferencesOutside(sizes);
}

// Every version test guards a field that older streams do not contain, and what is absent keeps
// its value from Reset: before version 154 the target stays x86, before 37 slot 0 stays empty. An
// exception on the way leaves the object partly filled.
void CCompiledCode::Load(platform::Archive& archive, int version)
{
    Reset();
    if (version >= 154)
        m_target = archive.Get<uint8_t>();
    ReadConnectors(archive, m_inputs);
    ReadConnectors(archive, m_outputs);
    const int16_t varCount = archive.Get<int16_t>();
    // A negative count would turn into a huge unsigned number in the check; it is treated as no
    // variables, since the loop below does not run for it either.
    if (varCount > 0)
        archive.CheckCount(static_cast<uint64_t>(varCount));
    for (int i = 0; i < varCount; ++i)
    {
        // The unique_ptr owns the variable while its Load may throw; ownership passes to m_vars
        // only after it has been read.
        std::unique_ptr<CVar> var = MakeVarOfType(archive.Get<uint8_t>(), this);
        var->Load(archive, version);
        m_vars.push_back(var.release());
    }
    if (version >= 37)
        ReadStageCode(archive, m_stageCode[0]);
    for (int slot = 1; slot < kStageSlotCount; ++slot)
        ReadStageCode(archive, m_stageCode[slot]);
    LoadSymbolRefs(archive, version);
    // A reference outside the code (a damaged stream, or a slot that the oldest layout
    // cannot name) is never patched.
    DropReferencesOutsideCode();
    // References to built-in wave tables point at this process's tables.
    for (size_t i = 0; i < m_symbolRefs.size(); ++i)
    {
        // The stored bytes hold addresses from the process that saved them. A name used several
        // times is bound several times, with the same result. Symbols that are not built-in tables
        // keep their stored bytes until the owner calls BindSymbol.
        const std::string name = m_symbolRefs[i].name;
        if (void* table = GetWaveTable(name))
            BindSymbol(name, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(table)));
    }
}

std::string CCompiledCode::DumpText() const
{
    std::string text = "----- inputs -----\r\n";
    for (const CodeConnector& input : m_inputs)
        text += platform::Format("type=%d name=%s\r\n", input.type, input.name.c_str());
    text += "----- outputs -----\r\n";
    for (const CodeConnector& output : m_outputs)
        text += platform::Format("type=%d name=%s\r\n", output.type, output.name.c_str());
    text += "----- vars -----\r\n";
    for (const CVar* var : m_vars)
        text += var->DumpText();
    for (int stageNumber = 0; stageNumber < kStageSlotCount; ++stageNumber)
    {
        // Listed by stage number, so the slots appear as 0, 2, 1, 3, the order in which they run.
        const std::vector<uint8_t>& code = m_stageCode[StageNumberToSlot(stageNumber)];
        text += platform::Format("\r\n----- stage%d -----", stageNumber);
        text += platform::Format("\r\nsize=%d", static_cast<int>(code.size()));
        for (size_t i = 0; i < code.size(); ++i)
        {
            // Starts a row every ten bytes, headed by the decimal position of its first byte: 000,
            // 010, 020.
            if (i % 10 == 0)
                text += platform::Format("\r\n%.3d--", static_cast<int>(i));
            text += platform::Format("%.2X ", code[i]);
        }
    }
    return text;
}

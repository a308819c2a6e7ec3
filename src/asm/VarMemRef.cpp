/*
 * Writes records that let generated code reach memory blocks by address: CVarMemRef one block,
 * CVarMemArrayRef a list through four side tables. Both take the engine lock, ask the installed
 * reader for the connector's value, turn values without a whole frame into no memory, and store
 * the record on the call for lane 0; calls for other lanes do nothing. When the reader has nothing
 * to give, the whole record becomes zero. The list variable owns its tables and the record holds
 * only their addresses, so the variable must outlive any code that still reads the record.
 */
#include "asm/VarMemRef.h"

#include "asm/VarSource.h"
#include "engine/AudioEngineLock.h"
#include "platform/Archive.h"
#include "platform/Format.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

template <typename T> T* AllocateTable(size_t entries)
{
    // aligned_alloc wants a size that is a multiple of the alignment; 256 entries of 4 or 8 bytes
    // give 1024 or 2048, both multiples of 16. The owner releases the table with std::free.
    void* data = std::aligned_alloc(16, sizeof(T) * entries);
    if (!data)
        throw std::bad_alloc();
    std::memset(data, 0, sizeof(T) * entries);
    return static_cast<T*>(data);
}

uint64_t AddressBits(const void* address)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
}

// Table entries are rewritten while generated code may read them: every entry is stored whole.
void StoreEntry(void* entry, uint32_t bits)
{
    __atomic_store_n(static_cast<uint32_t*>(entry), bits, __ATOMIC_RELAXED);
}
void StoreEntry(void* entry, uint64_t bits)
{
    __atomic_store_n(static_cast<uint64_t*>(entry), bits, __ATOMIC_RELAXED);
}

} // namespace

float MemLastFrameIndex(int32_t size, int32_t channelCount)
{
    // Readers take every count above 1 as frames of two floats: a memory of more channels is
    // limited with that stride too, so that no read passes its end.
    const int32_t frames = channelCount >= 2 ? size >> 3 : size >> 2;
    // 4096 bytes with two channels are 512 frames and give 511; with one channel they are 1024
    // frames and give 1023. A size of 0, or one short of a frame, gives -1, which AsWholeFrames
    // looks for.
    return static_cast<float>(frames - 1);
}

VarMemValue AsWholeFrames(const VarMemValue& value)
{
    // A memory without one whole frame is no memory to the code: its clamped index would be -1.
    if (value.size <= 0 || MemLastFrameIndex(value.size, value.channelCount) < 0.0f)
        return VarMemValue{};
    return value;
}

CVarMemRef::CVarMemRef(CCompiledCode* code, const std::string& name) : CVar(code, name, kVarMemRef)
{
}

CVarMemRef::CVarMemRef(CCompiledCode* code, const std::string& name, int32_t type)
    : CVar(code, name, type)
{
}

void CVarMemRef::WriteLane(int32_t passId, uint8_t* block, int lane)
{
    if (lane != 0)
        return;
    // The audio thread must never see a new address with an old size: the record changes
    // only between block pieces.
    AudioEngineGuard lock;
    std::optional<VarMemValue> mem;
    IVarSourceReader* reader = GetVarSourceReader();
    if (m_connector && reader)
        mem = reader->GetMem(m_connector, passId);
    const int64_t base = m_offset;
    if (mem)
        mem = AsWholeFrames(*mem);
    if (!mem || mem->data == nullptr)
    {
        for (int i = 0; i < 12; ++i)
            StoreBits32(block, base + 4 * i, 0);
        return;
    }
    // For 4096 bytes of stereo the record holds the address, 4096, 1024 and 2, then 511 in four
    // float lanes.
    StoreBits64(block, base, AddressBits(mem->data));
    StoreBits64(block, base + 8, static_cast<uint64_t>(static_cast<int64_t>(mem->size)));
    StoreBits64(block, base + 16, static_cast<uint64_t>(static_cast<int64_t>(mem->size / 4)));
    StoreBits64(block, base + 24, static_cast<uint64_t>(static_cast<int64_t>(mem->channelCount)));
    const uint32_t lastIndex =
        std::bit_cast<uint32_t>(MemLastFrameIndex(mem->size, mem->channelCount));
    for (int j = 0; j < 4; ++j)
        StoreBits32(block, base + 32 + 4 * j, lastIndex);
}

void CVarMemRef::WriteValue(int32_t passId, uint8_t* block)
{
    // The call is virtual, so a CVarMemArrayRef gets its own 64-byte record written through this
    // inherited method.
    WriteLane(passId, block, 0);
}

// m_type goes first and Load does not read it back. CVarMemArrayRef inherits both methods, and its
// tables are not stored.
void CVarMemRef::Save(platform::Archive& archive)
{
    archive << static_cast<uint8_t>(m_type) << m_name << m_offset;
    SaveReferences(archive);
    archive << m_sourceInput;
}

void CVarMemRef::Load(platform::Archive& archive, int version)
{
    m_name = archive.ReadString();
    archive >> m_offset;
    LoadReferences(archive, version);
    archive >> m_sourceInput;
}

CVar* CVarMemRef::Clone(CCompiledCode* code)
{
    auto* copy = new CVarMemRef(code, m_name);
    copy->m_offset = m_offset;
    CopyReferencesTo(copy);
    return copy;
}

std::string CVarMemRef::DumpText() const
{
    return platform::Format("%s\r\n", m_name.c_str()) + DumpReferences();
}

CVarMemArrayRef::CVarMemArrayRef(CCompiledCode* code, const std::string& name)
    : CVarMemRef(code, name, kVarMemArrayRef)
{
}

CVarMemArrayRef::~CVarMemArrayRef()
{
    // A variable that never wrote a list still has null pointers here, which std::free accepts.
    std::free(m_dataTable);
    std::free(m_formatTable);
    std::free(m_sizeTable);
    std::free(m_lastIndexTable);
}

void CVarMemArrayRef::MakeTables()
{
    // The tables are made once at a fixed size, so the addresses in a record already written stay
    // valid when the list changes.
    if (m_dataTable)
        return;
    m_dataTable = AllocateTable<uint64_t>(kTableEntries);
    m_formatTable = AllocateTable<int32_t>(kTableEntries);
    m_sizeTable = AllocateTable<int32_t>(kTableEntries);
    m_lastIndexTable = AllocateTable<float>(kTableEntries);
}

void CVarMemArrayRef::WriteLane(int32_t passId, uint8_t* block, int lane)
{
    if (lane != 0)
        return;
    // The audio thread must never see a new address with an old size: the record changes
    // only between block pieces.
    AudioEngineGuard lock;
    std::optional<std::vector<std::optional<VarMemValue>>> list;
    IVarSourceReader* reader = GetVarSourceReader();
    if (m_connector && reader)
        list = reader->GetMemArray(m_connector, passId);
    const int64_t base = m_offset;
    if (!list)
    {
        for (int i = 0; i < 16; ++i)
            StoreBits32(block, base + 4 * i, 0);
        return;
    }
    MakeTables();
    // A list of 300 entries is cut to 256. An empty list gives a count of 0 and a last entry of
    // -1, yet still gets table addresses, unlike the zero record for no list.
    const int32_t count = static_cast<int32_t>(std::min<size_t>(list->size(), kTableEntries));
    for (int32_t i = 0; i < count; ++i)
    {
        const std::optional<VarMemValue>& entry = (*list)[i];
        const VarMemValue value = AsWholeFrames(entry.value_or(VarMemValue{}));
        StoreEntry(&m_dataTable[i], AddressBits(value.data));
        StoreEntry(&m_formatTable[i], static_cast<uint32_t>(value.channelCount));
        StoreEntry(&m_sizeTable[i], static_cast<uint32_t>(value.size));
        // For a missing memory MemLastFrameIndex would give -1; 0 is stored in its place so that
        // the table holds no negative index.
        const float lastIndex =
            value.data != nullptr ? MemLastFrameIndex(value.size, value.channelCount) : 0.0f;
        StoreEntry(&m_lastIndexTable[i], std::bit_cast<uint32_t>(lastIndex));
    }
    const uint32_t lastEntry = std::bit_cast<uint32_t>(static_cast<float>(count - 1));
    for (int j = 0; j < 4; ++j)
    {
        StoreBits32(block, base + 4 * j, static_cast<uint32_t>(count));
        StoreBits32(block, base + 16 + 4 * j, lastEntry);
    }
    StoreBits64(block, base + 32, AddressBits(m_formatTable));
    StoreBits64(block, base + 40, AddressBits(m_dataTable));
    StoreBits64(block, base + 48, AddressBits(m_sizeTable));
    StoreBits64(block, base + 56, AddressBits(m_lastIndexTable));
}

// The copy starts with null tables and makes its own on its first write of a list, so two
// variables do not free the same memory.
CVar* CVarMemArrayRef::Clone(CCompiledCode* code)
{
    auto* copy = new CVarMemArrayRef(code, m_name);
    copy->m_offset = m_offset;
    CopyReferencesTo(copy);
    return copy;
}

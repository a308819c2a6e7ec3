/*
 * Supplies the base behaviour of a variable: the list of places in machine code that refer to it,
 * the archive form of that list, and the stores that put lane values into a data block. WriteValue
 * calls the virtual WriteLane for lanes 0 to 3, so a derived class that overrides WriteLane alone
 * gets whole-value writes. Here WriteLane, Save and Load do nothing, and Clone returns null.
 */
#include "asm/Var.h"

#include "platform/Archive.h"
#include "platform/Format.h"

#include <algorithm>
#include <cstring>

CVar::CVar(CCompiledCode* code, const std::string& name, int32_t type)
    : m_code(code), m_name(name), m_type(type)
{
}

CVar::~CVar() = default;

void CVar::SetConnector(CConnectorBase* connector)
{
    m_connector = connector;
}

void CVar::WriteLane(int32_t, uint8_t*, int) {}

void CVar::WriteValue(int32_t passId, uint8_t* block)
{
    for (int lane = 0; lane < 4; ++lane)
        WriteLane(passId, block, lane);
}

void CVar::Save(platform::Archive&) {}

void CVar::Load(platform::Archive&, int) {}

CVar* CVar::Clone(CCompiledCode*)
{
    return nullptr;
}

void CVar::AddReference(int32_t offset, int32_t addend, int stage)
{
    m_refs.push_back({offset, static_cast<uint8_t>(stage), addend});
}

const VarRef* CVar::GetReference(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_refs.size()))
        return nullptr;
    // Points into the vector, so adding, loading or removing references can leave the pointer
    // dangling.
    return &m_refs[index];
}

int CVar::GetReferenceCount() const
{
    return static_cast<int>(m_refs.size());
}

int32_t CVar::GetElementSize() const
{
    return 0;
}

int64_t CVar::GetSize() const
{
    return int64_t(GetElementSize()) * 4;
}

std::string CVar::DumpText() const
{
    return "CVar\r\n" + DumpReferences();
}

void CVar::SaveReferences(platform::Archive& archive) const
{
    const size_t count = std::min<size_t>(m_refs.size(), INT16_MAX);
    archive << static_cast<int16_t>(count);
    for (size_t i = 0; i < count; ++i)
        archive << m_refs[i].offset << m_refs[i].stage << m_refs[i].addend;
}

void CVar::LoadReferences(platform::Archive& archive, int version)
{
    m_refs.clear();
    const int16_t count = archive.Get<int16_t>();
    if (count <= 0)
        return;
    // The second argument is the size of one stored record: 2+1+1 = 4 bytes before version 39,
    // 4+1+1 = 6 before 140, and 4+1+4 = 9 since. It must change along with the reads below.
    archive.CheckCount(static_cast<uint64_t>(count), version < 39 ? 4 : version < 140 ? 6 : 9);
    m_refs.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        VarRef ref;
        ref.offset = version < 39 ? archive.Get<int16_t>() : archive.Get<int32_t>();
        ref.stage = archive.Get<uint8_t>();
        // Older streams keep the addend in units of 4 bytes in a single byte.
        ref.addend = version >= 140 ? archive.Get<int32_t>() : archive.Get<uint8_t>() * 4;
        m_refs.push_back(ref);
    }
}

void CVar::CopyReferencesTo(CVar* other) const
{
    other->m_refs = m_refs;
}

std::string CVar::DumpReferences() const
{
    if (m_refs.empty())
        return "";
    std::string text = "  ";
    for (const VarRef& ref : m_refs)
        text += platform::Format("%d.%d,", ref.stage, ref.offset);
    return text + "\r\n";
}

int CVar::RemoveReferencesOutside(const std::array<size_t, 4>& stageSizes)
{
    const size_t before = m_refs.size();
    std::erase_if(m_refs,
                  [&stageSizes](const VarRef& ref)
                  {
                      // The order matters: the stage test guards the array index, and the sign
                      // test guards the cast to an unsigned size. With a stage of 100 bytes,
                      // offset 96 stays (96 + 4 = 100) and 97 goes.
                      return ref.stage > 3 || ref.offset < 0 ||
                             static_cast<size_t>(ref.offset) + 4 > stageSizes[ref.stage];
                  });
    return static_cast<int>(before - m_refs.size());
}

void CVar::StoreBits32(uint8_t* block, int64_t position, uint32_t bits)
{
    uint8_t* target = block + position;
    // An aligned target gets one atomic store, so another thread reads the old or the new value,
    // not a mix; relaxed order promises nothing about neighbouring lanes.
    if (reinterpret_cast<uintptr_t>(target) % 4 == 0)
        __atomic_store_n(reinterpret_cast<uint32_t*>(target), bits, __ATOMIC_RELAXED);
    else
        std::memcpy(target, &bits, 4);
}

void CVar::StoreBits64(uint8_t* block, int64_t position, uint64_t bits)
{
    uint8_t* target = block + position;
    if (reinterpret_cast<uintptr_t>(target) % 8 == 0)
        __atomic_store_n(reinterpret_cast<uint64_t*>(target), bits, __ATOMIC_RELAXED);
    else
        std::memcpy(target, &bits, 8);
}

/*
 * Gathers pointers to the parts of a poly section, then uses them to put starting values into the
 * blocks of its processes. Envelopes and variables are kept once each, in order of arrival, while
 * value outputs are taken as they come. The writing methods skip whatever does not lie inside the
 * given block.
 */
#include "streams/SoundInitCollector.h"

#include "asm/Var.h"
#include "graph/ConnectorOut.h"
#include "streams/SoundDataBlock.h"

#include <algorithm>

namespace
{

// Room reserved up front to save reallocations, not limits; the lists grow past it.
constexpr size_t kEnvelopeRoom = 16;
constexpr size_t kVarRoom = 1024;
constexpr size_t kValueWriterRoom = 1024;

// A linear search, so adding gets slower as the list grows, but the order of first arrival is
// kept.
template <typename T> bool AppendOnce(std::vector<T*>& items, T* item)
{
    if (std::find(items.begin(), items.end(), item) != items.end())
        return false;
    items.push_back(item);
    return true;
}

// A variable writes only when it has been laid out inside the block.
bool VarFits(const CVar* var, const CSoundDataBlock& block)
{
    return block.Contains(var->GetOffset(), var->GetSize());
}

} // namespace

CSoundInitCollector::CSoundInitCollector(CInst* owner) : m_owner(owner)
{
    m_envelopes.reserve(kEnvelopeRoom);
    m_vars.reserve(kVarRoom);
    m_valueWriters.reserve(kValueWriterRoom);
}

void CSoundInitCollector::Reset()
{
    // Clearing keeps the vectors' capacity, so the room reserved by the constructor serves the
    // next collection.
    m_envelopes.clear();
    m_vars.clear();
    m_valueWriters.clear();
    m_passId = -1;
    m_owner = nullptr;
    m_collectEnvelopes = 0;
    m_firstPass = 0;
}

bool CSoundInitCollector::AddEnvelope(CInstStreamEnvelope* envelope)
{
    // The result tells whether envelopes are being collected, not whether one was added: a null or
    // repeated envelope still gives true.
    if (m_collectEnvelopes == 0)
        return false;
    if (envelope != nullptr)
        AppendOnce(m_envelopes, envelope);
    return true;
}

void CSoundInitCollector::AddVar(CVar* var)
{
    if (var != nullptr)
        AppendOnce(m_vars, var);
}

std::set<CCompiledCode*> CSoundInitCollector::CollectCodeObjects() const
{
    // Several variables can belong to one code object; the set reduces them to one entry.
    std::set<CCompiledCode*> codeObjects;
    for (const CVar* var : m_vars)
        if (var->GetCode() != nullptr)
            codeObjects.insert(var->GetCode());
    return codeObjects;
}

void CSoundInitCollector::WriteValues(CSoundDataBlock& block) const
{
    for (CConnectorOut* output : m_valueWriters)
    {
        // Only outputs laid out in the section have a row (offset 0 means none); it must fit.
        if (output == nullptr || !output->m_valueRecord || output->m_valueRecord->polyOffset <= 0 ||
            !block.Contains(output->m_valueRecord->polyOffset, kDataBlockRowSize))
            continue;
        output->WriteValueTo(block.GetBytes(), true);
    }
}

// For a voice starting beside others: InitAllLanes would reset the neighbouring lanes too.
void CSoundInitCollector::InitLane(int32_t passId, CSoundDataBlock& block, int lane) const
{
    if (lane < 0 || lane >= kDataBlockLanes)
        return;
    for (CVar* var : m_vars)
        if (VarFits(var, block))
            var->WriteLane(passId, block.GetBytes(), lane);
}

void CSoundInitCollector::InitAllLanes(int32_t passId, CSoundDataBlock& block) const
{
    for (CVar* var : m_vars)
        if (VarFits(var, block))
            var->WriteValue(passId, block.GetBytes());
}

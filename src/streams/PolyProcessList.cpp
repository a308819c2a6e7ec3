#include "streams/PolyProcessList.h"

#include "asm/CompiledCode.h"
#include "asm/Var.h"

#include <algorithm>
#include <cstring>

CPolyProcessList::CPolyProcessList(CSynth* engine) : m_engine(engine)
{
    m_active.reserve(64);
}

CPolyProcessList::~CPolyProcessList()
{
    Clear();
    std::set<CCompiledCode*> codeObjects;
    codeObjects.swap(m_codeObjects);
    for (CCompiledCode* code : codeObjects)
        code->RemovePolyProcessList(this);
}

void CPolyProcessList::Clear()
{
    for (CPolySoundProcess* process : m_active)
        delete process;
    m_active.clear();
}

CPolySoundProcess* CPolyProcessList::AddProcess(IVoices* voiceOwner)
{
    if (m_template.GetSize() <= 0)
        return nullptr;
    auto* process = new CPolySoundProcess(this, m_template, &m_envelopeRecords);
    // The lowest number that no active process uses.
    int32_t index = 0;
    while (std::any_of(m_active.begin(), m_active.end(),
                       [index](const CPolySoundProcess* other) { return other->m_index == index; }))
        ++index;
    process->m_index = index;
    process->m_voiceOwner = voiceOwner;
    m_active.push_back(process);
    return process;
}

void CPolyProcessList::ForEachProcessBlock(CVar* var, int32_t passId)
{
    for (CPolySoundProcess* process : m_active)
        var->WriteValue(passId, process->GetData().GetBytes());
}

namespace
{

// The value in the four 32-bit lanes of the row at the offset, when the row lies in the block.
void WriteValueRow(CSoundDataBlock& block, int32_t offset, float value)
{
    if (!block.Contains(offset, kDataBlockRowSize))
        return;
    for (int32_t lane = 0; lane < kDataBlockLanes; ++lane)
        std::memcpy(block.GetBytes() + offset + lane * sizeof(float), &value, sizeof(float));
}

} // namespace

void CPolyProcessList::SetValueInProcesses(int32_t offset, float value)
{
    for (CPolySoundProcess* process : m_active)
        WriteValueRow(process->GetData(), offset, value);
    WriteValueRow(m_template, offset, value);
}

bool CPolyProcessList::AddCode(CCompiledCode* code)
{
    return m_codeObjects.insert(code).second;
}

void CPolyProcessList::RemoveCode(CCompiledCode* code)
{
    m_codeObjects.erase(code);
}

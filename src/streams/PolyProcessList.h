#pragma once
// The sound processes of a poly section: each CPolySoundProcess runs four voices in the four
// lanes of its data block, a copy of the list's template block.

#include "streams/PolySoundProcess.h"
#include "streams/SoundDataBlock.h"

#include <set>
#include <vector>

class CSynth;
class CCompiledCode;
class CVar;
class IVoices;

class CPolyProcessList
{
public:
    explicit CPolyProcessList(CSynth* engine);
    ~CPolyProcessList();
    CPolyProcessList(const CPolyProcessList&) = delete;
    CPolyProcessList& operator=(const CPolyProcessList&) = delete;

    // Deletes every process.
    void Clear();
    // A new active process made from the template; null while the template has no bytes.
    CPolySoundProcess* AddProcess(IVoices* voiceOwner);
    // Writes the variable's value into the block of every active process, in active order.
    void ForEachProcessBlock(CVar* var, int32_t passId);
    // Writes the value into the four lanes at the offset of every active process's block, and
    // of the template when the offset lies inside it; blocks too short for the row are skipped.
    void SetValueInProcesses(int32_t offset, float value);
    // The code objects that run in these processes; the list's side of
    // CCompiledCode::AddPolyProcessList.
    bool AddCode(CCompiledCode* code);
    void RemoveCode(CCompiledCode* code);

    CSynth* GetEngine() const { return m_engine; }
    CSoundDataBlock& GetTemplate() { return m_template; }
    // The records of the section's envelopes, which every process of the list reads.
    CPolySoundProcess::EnvelopeRecords& GetEnvelopeRecords() { return m_envelopeRecords; }
    const std::vector<CPolySoundProcess*>& GetActiveProcesses() const { return m_active; }
    const std::set<CCompiledCode*>& GetCodeObjects() const { return m_codeObjects; }

private:
    std::vector<CPolySoundProcess*> m_active;
    CSoundDataBlock m_template{true};
    CSynth* m_engine;
    std::set<CCompiledCode*> m_codeObjects;
    CPolySoundProcess::EnvelopeRecords m_envelopeRecords;
};

#pragma once
// The sound process of a schematic's main (mono) section: the data block that the output's
// generated code works on, and the code objects that run in it.

#include "graph/RemoveListener.h"
#include "streams/SoundDataBlock.h"

#include <set>

class CSynth;
class CCompiledCode;

class CMonoSoundProcess
{
public:
    CMonoSoundProcess(CSynth* engine, int32_t dataSize);
    // Clear, then frees the block.
    virtual ~CMonoSoundProcess();
    CMonoSoundProcess(const CMonoSoundProcess&) = delete;
    CMonoSoundProcess& operator=(const CMonoSoundProcess&) = delete;

    // True when the code object was not yet in the set. Called by
    // CCompiledCode::AddMonoProcess.
    bool AddCode(CCompiledCode* code);
    void RemoveCode(CCompiledCode* code);
    // Tells the remove listeners (unless the engine is being destroyed) and forgets them, then
    // detaches the process from its code objects. Runs before each rebuild of the engine.
    void Clear();

    // Value outputs that wrote into the block register here and forget the process when it
    // goes away.
    void AddRemoveListener(IRemoveListener<CMonoSoundProcess>* listener);
    void RemoveRemoveListener(IRemoveListener<CMonoSoundProcess>* listener);

    CSoundDataBlock& GetData() { return m_data; }
    CSynth* GetSynth() const { return m_engine; }
    const std::set<CCompiledCode*>& GetCodeObjects() const { return m_codeObjects; }

private:
    CSynth* m_engine;
    CSoundDataBlock m_data{false};
    std::set<CCompiledCode*> m_codeObjects;
    std::set<IRemoveListener<CMonoSoundProcess>*> m_removeListeners;
};

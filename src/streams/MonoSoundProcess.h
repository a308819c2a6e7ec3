#pragma once
// The sound process of a schematic's main (mono) section: the data block that the output's
// generated code works on, and the code objects that run in it.

#include "streams/SoundDataBlock.h"

#include <set>

class CSynth;
class CCompiledCode;

class CMonoSoundProcess
{
public:
    CMonoSoundProcess(CSynth* engine, int32_t dataSize);
    virtual ~CMonoSoundProcess();
    CMonoSoundProcess(const CMonoSoundProcess&) = delete;
    CMonoSoundProcess& operator=(const CMonoSoundProcess&) = delete;

    // True when the code object was not yet in the set. Called by
    // CCompiledCode::AddMonoProcess.
    bool AddCode(CCompiledCode* code);
    void RemoveCode(CCompiledCode* code);
    // Detaches the process from its code objects.
    void Clear();

    CSoundDataBlock& GetData() { return m_data; }
    const std::set<CCompiledCode*>& GetCodeObjects() const { return m_codeObjects; }

private:
    CSynth* m_engine;
    CSoundDataBlock m_data{false};
    std::set<CCompiledCode*> m_codeObjects;
};

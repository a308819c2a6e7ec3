#include "streams/MonoSoundProcess.h"

#include "asm/CompiledCode.h"
#include "engine/Synth.h"

#include <cstring>

CMonoSoundProcess::CMonoSoundProcess(CSynth* engine, int32_t dataSize) : m_engine(engine)
{
    // Gate and trigger lanes start at 0 (the block is zeroed); no voice has started yet, so
    // every global-id lane holds all ones.
    if (m_data.Allocate(dataSize) && dataSize >= kChannelGlobalIdOffset + kDataBlockRowSize)
        std::memset(m_data.GetBytes() + kChannelGlobalIdOffset, 0xFF, kDataBlockRowSize);
}

CMonoSoundProcess::~CMonoSoundProcess()
{
    Clear();
}

void CMonoSoundProcess::AddRemoveListener(IRemoveListener<CMonoSoundProcess>* listener)
{
    m_removeListeners.insert(listener);
}

void CMonoSoundProcess::RemoveRemoveListener(IRemoveListener<CMonoSoundProcess>* listener)
{
    m_removeListeners.erase(listener);
}

bool CMonoSoundProcess::AddCode(CCompiledCode* code)
{
    return m_codeObjects.insert(code).second;
}

void CMonoSoundProcess::RemoveCode(CCompiledCode* code)
{
    m_codeObjects.erase(code);
}

void CMonoSoundProcess::Clear()
{
    // Value outputs that wrote into the block forget it; a listener may unregister while it
    // is told, so the set is taken first. A process without engine tells them as well, so that
    // no output keeps a pointer to a freed process.
    std::set<IRemoveListener<CMonoSoundProcess>*> listeners;
    listeners.swap(m_removeListeners);
    if (m_engine == nullptr || !m_engine->m_closing)
        for (auto* listener : listeners)
            listener->OnRemove(this);
    std::set<CCompiledCode*> codeObjects;
    codeObjects.swap(m_codeObjects);
    for (CCompiledCode* code : codeObjects)
        code->RemoveMonoProcess(this);
}

#include "streams/MonoSoundProcess.h"

#include "asm/CompiledCode.h"
#include "engine/Synth.h"

#include <cstring>

namespace
{
constexpr int32_t kChannelGlobalIdOffset = 4192;
}

CMonoSoundProcess::CMonoSoundProcess(CSynth* engine, int32_t dataSize) : m_engine(engine)
{
    // Gate and trigger lanes start at 0 (the block is zeroed); no voice has started yet.
    if (m_data.Allocate(dataSize) && dataSize >= kChannelGlobalIdOffset + 16)
        std::memset(m_data.GetBytes() + kChannelGlobalIdOffset, 0xFF, 16);
}

CMonoSoundProcess::~CMonoSoundProcess()
{
    if (m_engine == nullptr || !m_engine->m_destroying)
    {
        // A listener may unregister while it is told: work on a copy.
        auto listeners = m_removeListeners;
        for (auto* listener : listeners)
            listener->OnRemove(this);
    }
    m_removeListeners.clear();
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
    std::set<CCompiledCode*> codeObjects;
    codeObjects.swap(m_codeObjects);
    for (CCompiledCode* code : codeObjects)
        code->RemoveMonoProcess(this);
}

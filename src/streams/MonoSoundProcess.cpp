#include "streams/MonoSoundProcess.h"

#include "engine/Synth.h"

#include <cstdlib>
#include <cstring>

namespace
{

constexpr size_t kDataBlockAlignment = 16;

} // namespace

CMonoSoundProcess::CMonoSoundProcess(CSynth* synth, uint32_t dataBlockSize)
    : m_synth(synth), m_dataBlockSize(dataBlockSize)
{
    if (dataBlockSize == 0)
        return;
    size_t rounded = (dataBlockSize + kDataBlockAlignment - 1) / kDataBlockAlignment *
                     kDataBlockAlignment;
    m_dataBlock = static_cast<unsigned char*>(std::aligned_alloc(kDataBlockAlignment, rounded));
    if (m_dataBlock == nullptr)
        throw std::bad_alloc();
    std::memset(m_dataBlock, 0, rounded);
}

CMonoSoundProcess::~CMonoSoundProcess()
{
    if (m_synth == nullptr || !m_synth->m_destroying)
    {
        // A listener may unregister while it is told: work on a copy.
        auto listeners = m_removeListeners;
        for (auto* listener : listeners)
            listener->OnRemove(this);
    }
    m_removeListeners.clear();
    std::free(m_dataBlock);
}

void CMonoSoundProcess::AddRemoveListener(IRemoveListener<CMonoSoundProcess>* listener)
{
    m_removeListeners.insert(listener);
}

void CMonoSoundProcess::RemoveRemoveListener(IRemoveListener<CMonoSoundProcess>* listener)
{
    m_removeListeners.erase(listener);
}

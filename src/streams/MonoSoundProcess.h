#pragma once
// A sound process: the data block that the compiled stream code of one voice (or of the mono
// section) reads and writes. Value outputs that write into the block register as remove
// listeners and are told when the process goes away.

#include "graph/RemoveListener.h"

#include <cstdint>
#include <memory>
#include <set>

class CSynth;

class CMonoSoundProcess
{
public:
    // A zero-filled, 16-byte aligned data block of the given size.
    CMonoSoundProcess(CSynth* synth, uint32_t dataBlockSize);
    // Tells every remove listener, unless the engine is being destroyed.
    virtual ~CMonoSoundProcess();
    CMonoSoundProcess(const CMonoSoundProcess&) = delete;
    CMonoSoundProcess& operator=(const CMonoSoundProcess&) = delete;

    unsigned char* GetDataBlock() const { return m_dataBlock; }
    uint32_t GetDataBlockSize() const { return m_dataBlockSize; }
    CSynth* GetSynth() const { return m_synth; }

    void AddRemoveListener(IRemoveListener<CMonoSoundProcess>* listener);
    void RemoveRemoveListener(IRemoveListener<CMonoSoundProcess>* listener);

private:
    CSynth* m_synth;
    unsigned char* m_dataBlock = nullptr;
    uint32_t m_dataBlockSize = 0;
    std::set<IRemoveListener<CMonoSoundProcess>*> m_removeListeners;
};

#pragma once
// The voices-to-poly component: the start of a poly section, which runs once per voice. It
// keeps the section's poly sound processes (four voices each) and its sound-init collector,
// and is registered with the engine while it is part of the running schematic.

#include "graph/Inst.h"
#include "streams/PolyProcessList.h"
#include "streams/SoundInitCollector.h"

class CInstVoicesToPoly : public CInst
{
public:
    CInstVoicesToPoly(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstVoicesToPoly() override;

    void Detach() override;
    void Attach() override;
    // Leaves the engine: the processes are cleared and the component unregisters.
    void OnDetach() override;
    // Registers with the engine.
    void OnAttach() override;

    // A value output that feeds the section changed: the value goes into the four lanes at
    // the offset of every voice's data block and of the template block.
    void SetValueInProcesses(int32_t offset, float value);

    CSoundInitCollector& GetCollector() { return m_collector; }
    CPolyProcessList& GetProcesses() { return m_processes; }

private:
    CSoundInitCollector m_collector;
    CPolyProcessList m_processes;
};

/*
 * Adjusts the engine's count of hardware components by a signed step.
 */
#include "hardware/IOComponentAttachment.h"

#include "engine/Synth.h"

void CountHardwareComponent(CInst& component, int32_t delta)
{
    if (CSynth* synth = component.GetSynth())
        synth->m_hardwareComponentCount += delta;
}

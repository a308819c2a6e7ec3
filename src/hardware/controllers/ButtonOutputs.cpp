/*
 * Turns a button word into Boolean output triggers, firing only for the buttons that changed since
 * the last call.
 */
#include "hardware/controllers/ButtonOutputs.h"

#include "graph/Inst.h"
#include "graph/OutputTrigger.h"

void UpdateButtonOutputs(CInst& component, uint16_t word, std::span<const uint16_t> bits,
                         std::span<bool> stored, int firstOutput)
{
    for (size_t button = 0; button < bits.size() && button < stored.size(); ++button)
    {
        bool down = (word & bits[button]) != 0;
        if (down == stored[button])
            continue;
        // Stored before the trigger, so a reader it reaches sees the new state.
        stored[button] = down;
        TriggerOutput(component, firstOutput + static_cast<int>(button), component.NewPassId());
    }
}

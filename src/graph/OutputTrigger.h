#pragma once
// Triggering one output of a component by its index.

#include <cstdint>

class CInst;

// Triggers the component's output at the index; nothing when there is none.
void TriggerOutput(CInst& component, int index, int32_t passId);

#pragma once
// Triggering the outputs of a component.

#include <cstdint>

class CInst;

// Triggers the component's output at the index; nothing when there is none.
void TriggerOutput(CInst& component, int index, int32_t passId);

// Triggers every output of the component in order with the pass id.
void TriggerAllOutputs(CInst& component, int32_t passId);

// Triggers outputs first to last in order, each with a fresh pass id of the component.
void TriggerOutputsFresh(CInst& component, int first, int last);

#pragma once
// Changes of a component's state that the user makes through its body or a dialog, recorded
// as edits of the engine's schematic window.

#include <memory>

class CInst;
class CStateData;

// The window records the component's current state (CInst::GetData) and the new one as one
// edit and applies the new state through CInst::SetData; without an engine or a window
// nothing is applied.
void ApplyStateChange(CInst& component, std::unique_ptr<CStateData> newState);

#pragma once
// After a front-panel control changed its value through the user: the schematic window's side
// panels refresh and the engine redraws.

class CInst;

void RefreshAfterPanelChoice(CInst& component);

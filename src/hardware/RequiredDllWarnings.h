#pragma once
// Before a module is exported as a program or a plug-in: one warning dialog for each group of
// driver libraries that the module's components need, in the order in which a depth-first walk
// meets the group's first component, unless the user has hidden that group's warning.

#include <cstdint>

class CInst;
class CInstCustom;

// Shows the warnings; a ticked box adds the group to the preference "Hide DLL Warning", which
// is then saved. True when at least one group was handled (warned about or hidden before).
bool ShowRequiredDllWarnings(CInstCustom* module);

// The dialog template of a group bit; 0 for anything but one group's bit.
int GetDllWarningTemplateId(uint32_t groupBit);

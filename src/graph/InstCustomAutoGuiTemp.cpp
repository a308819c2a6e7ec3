#include "graph/InstCustom.h"
void CInstCustom::DisplaceAutoHookUp(CInstModuleGui*) {}
void CInstCustom::RestoreAutoHookUp(CInstModuleGui*) {}

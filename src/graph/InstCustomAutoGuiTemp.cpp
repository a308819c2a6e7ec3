/*
 * Writes the hook-up part of the module record as two false flags, refuses to load a true one, and
 * leaves displacing and restoring empty.
 */
#include "graph/InstCustom.h"
void CInstCustom::DisplaceAutoHookUp(CInstModuleGui*) {}
void CInstCustom::RestoreAutoHookUp(CInstModuleGui*) {}
#include "platform/Archive.h"
#include <stdexcept>
void CInstCustom::SaveAutoHookUps(platform::Archive& archive) { archive << false << false; }
void CInstCustom::LoadAutoHookUps(platform::Archive& archive, int)
{
    if (archive.Get<bool>() || archive.Get<bool>())
        throw std::runtime_error("Schematic Load: module panel hook-ups cannot be read");
}

/*
 * Enters the engine's component classes in the factory table it is handed, so that the table can
 * make them by type id. It keeps no state of its own.
 */
#include "engine/InstIsPlayingBool.h"
#include "engine/InstPresetFloat.h"
#include "engine/InstPresetFloatArray.h"
#include "engine/InstPresetManager.h"
#include "engine/InstPresetString.h"
#include "engine/InstTicker.h"
#include "engine/InstVSTDelayCompensation.h"
#include "engine/InstVstHostInfo.h"
#include "registry/FactoryTable.h"

// Factories of the engine's component classes; the factory table calls this once when it
// fills itself.
void RegisterEngineFactories(CFactoryTable& table)
{
    // The preset classes are registered without an id argument here; those further down get theirs
    // from a constant at the call.
    table.RegisterOwnId<CInstPresetFloat>();
    table.RegisterOwnId<CInstPresetBool>();
    table.RegisterOwnId<CInstPresetFloatArray>();
    table.RegisterOwnId<CInstPresetString>();
    table.RegisterOwnId<CInstPresetManager>();
    // Three ticker classes, each under its own id, so the id alone picks the ticker.
    table.Register<CInstTicker10>(kTypeIdTicker10);
    table.Register<CInstTicker25>(kTypeIdTicker25);
    table.Register<CInstTicker40>(kTypeIdTicker40);
    table.Register<CInstVSTDelayCompensation>(kTypeIdVstDelayCompensation);
    table.Register<CInstIsPlayingBool>(kTypeIdIsPlayingBool);
    table.Register<CInstVstHostInfo>(kTypeIdVstHostInfo);
}

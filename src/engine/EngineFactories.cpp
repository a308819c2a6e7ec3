#include "engine/InstIsPlayingBool.h"
#include "engine/InstPresetFloat.h"
#include "engine/InstPresetFloatArray.h"
#include "engine/InstPresetManager.h"
#include "engine/InstPresetString.h"
#include "engine/InstTicker.h"
#include "engine/InstVSTDelayCompensation.h"
#include "engine/InstVstHostInfo.h"
#include "registry/FactoryTable.h"

namespace
{

// The preset classes and the preset manager know their own type id.
template <typename T> CInst* MakePreset(int, CInstCustom* parent, platform::PointF position)
{
    return new T(parent, position);
}

} // namespace

// Factories of the engine's component classes; the factory table calls this once when it
// fills itself.
void RegisterEngineFactories(CFactoryTable& table)
{
    table.Register(CInstPresetFloat::kTypeId, &MakePreset<CInstPresetFloat>);
    table.Register(CInstPresetBool::kTypeId, &MakePreset<CInstPresetBool>);
    table.Register(CInstPresetFloatArray::kTypeId, &MakePreset<CInstPresetFloatArray>);
    table.Register(CInstPresetString::kTypeId, &MakePreset<CInstPresetString>);
    table.Register(CInstPresetManager::kTypeId, &MakePreset<CInstPresetManager>);
    table.Register<CInstTicker10>(kTypeIdTicker10);
    table.Register<CInstVSTDelayCompensation>(kTypeIdVstDelayCompensation);
    table.Register<CInstIsPlayingBool>(kTypeIdIsPlayingBool);
    table.Register<CInstVstHostInfo>(kTypeIdVstHostInfo);
}

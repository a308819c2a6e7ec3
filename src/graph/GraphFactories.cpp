#include "graph/InstAboutToClose.h"
#include "graph/InstAfterDuplicate.h"
#include "graph/InstAfterLoad.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "graph/InstCustom.h"
#include "graph/InstGoalProgress.h"
#include "graph/InstMHelp.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "registry/FactoryTable.h"

namespace
{

// The module takes its parent's engine; ids 542 and 543 make a module of id 1.
CInst* MakeModule(int typeId, CInstCustom* parent, platform::PointF position)
{
    return new CInstCustom(static_cast<int16_t>(typeId), parent, position, nullptr);
}

// Pins give their module its new connector as they are made.
CInst* MakeInputPin(int typeId, CInstCustom* parent, platform::PointF position)
{
    return CreateModuleInputPin(static_cast<int16_t>(typeId), parent, position);
}

CInst* MakeOutputPin(int typeId, CInstCustom* parent, platform::PointF position)
{
    return CreateModuleOutputPin(static_cast<int16_t>(typeId), parent, position);
}

} // namespace

// Factories of the component graph's classes; the factory table calls this once when it
// fills itself.
void RegisterGraphFactories(CFactoryTable& table)
{
    for (int typeId : {1, 542, 543})
        table.Register(typeId, &MakeModule);
    table.Register<CInstWirelessOut>({kTypeIdWirelessOut, kTypeIdGrandparentWirelessOut,
                                      kTypeIdWirelessOutView, kTypeIdWirelessOutPreset});
    table.Register<CInstWirelessIn>(
        {kTypeIdWirelessIn, kTypeIdWirelessInView, kTypeIdWirelessInPreset});
    for (int typeId : {2, 3, 91, 73, 23, 75, 60, 82, 112, 80, 114, 135, 122, 138})
        table.Register(typeId, &MakeInputPin);
    for (int typeId : {4, 5, 92, 74, 24, 9, 10, 76, 61, 83, 113, 81, 115, 136, 123, 139})
        table.Register(typeId, &MakeOutputPin);
    table.Register<CInstMHelp>(kTypeIdModuleHelp);
    table.Register<CInstAfterLoad>(kTypeIdAfterLoad);
    table.Register<CInstAfterDuplicate>(kTypeIdAfterDuplicate);
    table.Register<CInstAboutToClose>(kTypeIdAboutToClose);
    table.Register<CInstGoalProgress>(kTypeIdGoalProgress);
}

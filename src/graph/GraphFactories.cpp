#include "graph/InstCustom.h"
#include "registry/FactoryTable.h"

namespace
{

// The module takes its parent's engine; ids 542 and 543 make a module of id 1.
CInst* MakeModule(int typeId, CInstCustom* parent, platform::PointF position)
{
    return new CInstCustom(static_cast<int16_t>(typeId), parent, position, nullptr);
}

} // namespace

// Factories of the component graph's classes; the factory table calls this once when it
// fills itself.
void RegisterGraphFactories(CFactoryTable& table)
{
    for (int typeId : {1, 542, 543})
        table.Register(typeId, &MakeModule);
}

#include "primitives/gui/InstAllEdit.h"
#include "registry/FactoryTable.h"

namespace
{

// Ids 117 to 119 have no descriptor of their own: they make the String edit, saved as 88.
CInst* MakeStringEdit(int, CInstCustom* parent, platform::PointF position)
{
    return new CInstAllEdit(CInstAllEdit::kStringTypeId, parent, position);
}

} // namespace

// Factories of the GUI and drawing primitives; the factory table calls this once when it fills
// itself.
void RegisterGuiFactories(CFactoryTable& table)
{
    // Value edits.
    table.Register<CInstAllEdit>({CInstAllEdit::kFloatTypeId, CInstAllEdit::kIntTypeId,
                                  CInstAllEdit::kStringTypeId, CInstAllEdit::kBooleanTypeId});
    for (int typeId : {117, 118, 119})
        table.Register(typeId, &MakeStringEdit);
}

/*
 * Turns an output update into a trigger: UpdateOutputs is the only method here that sends
 * anything, and no state is kept between calls, so each further update triggers again.
 */
#include "graph/InstAfterDuplicate.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorOut.h"

namespace
{

constexpr unsigned kAfterDuplicateNameTextId = 20073;
constexpr unsigned kAfterDuplicateHelpTextId = 20074;

} // namespace

CInstAfterDuplicate::CInstAfterDuplicate(int16_t typeCode, CInstCustom* parent,
                                         platform::PointF position)
    : CInst(typeCode, parent, position)
{
}

std::string CInstAfterDuplicate::GetName()
{
    return ComponentText(kAfterDuplicateNameTextId, "After Duplicate");
}

std::string CInstAfterDuplicate::GetHelpText()
{
    return ComponentText(kAfterDuplicateHelpTextId,
                         "Sends a trigger when it has been pasted or duplicated into the "
                         "schematic, or brought back by an undo.");
}

bool CInstAfterDuplicate::IsInputLinked(int)
{
    return false;
}

void CInstAfterDuplicate::UpdateOutputs()
{
    // Without an output 0 the update does nothing and draws no pass id; otherwise each call sends
    // under a newly requested one.
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(NewPassId());
}

#include "graph/InstAfterLoad.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"

namespace
{

constexpr unsigned kNameTextId = 20078;
constexpr unsigned kHelpTextId = 20079;

} // namespace

CInstAfterLoad::CInstAfterLoad(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInst(typeCode, parent, position),
      IAfterLoadListener(parent != nullptr ? parent->GetSynth() : nullptr)
{
    IAfterLoadListener::Register();
}

CInstAfterLoad::~CInstAfterLoad()
{
    IAfterLoadListener::Unregister();
}

std::string CInstAfterLoad::GetName()
{
    return ComponentText(kNameTextId, "After Load");
}

std::string CInstAfterLoad::GetHelpText()
{
    return ComponentText(kHelpTextId, "Sends a trigger once the schematic has been loaded.");
}

void CInstAfterLoad::Detach()
{
    IAfterLoadListener::Unregister();
    CInst::Detach();
}

void CInstAfterLoad::Attach()
{
    CInst::Attach();
    IAfterLoadListener::Register();
}

bool CInstAfterLoad::IsInputLinked(int)
{
    return false;
}

void CInstAfterLoad::OnAfterLoad()
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(NewPassId());
}

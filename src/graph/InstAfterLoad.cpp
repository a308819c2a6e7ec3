/*
 * Passes the engine's after-load notice on as a trigger at output 0, staying registered as a
 * listener from construction to destruction except between Detach and Attach.
 */
#include "graph/InstAfterLoad.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"

namespace
{

constexpr unsigned kAfterLoadNameTextId = 20078;
constexpr unsigned kAfterLoadHelpTextId = 20079;

} // namespace

CInstAfterLoad::CInstAfterLoad(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInst(typeCode, parent, position),
      IAfterLoadListener(parent != nullptr ? parent->GetSynth() : nullptr)
{
    IAfterLoadListener::Register();
}

CInstAfterLoad::~CInstAfterLoad()
{
    // This can run after Detach has already unregistered, so Unregister must accept a repeated
    // call.
    IAfterLoadListener::Unregister();
}

std::string CInstAfterLoad::GetName()
{
    return ComponentText(kAfterLoadNameTextId, "After Load");
}

std::string CInstAfterLoad::GetHelpText()
{
    return ComponentText(kAfterLoadHelpTextId,
                         "Sends a trigger once the schematic has been loaded.");
}

void CInstAfterLoad::Detach()
{
    // Leaves the listener list before the base detaches; Attach mirrors this order, registering
    // only once the base is attached again.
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

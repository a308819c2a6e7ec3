#include "graph/InstAboutToClose.h"

#include "engine/CloseWait.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "platform/sys/GuiPass.h"

namespace
{

constexpr unsigned kAboutToCloseNameTextId = 20544;
constexpr unsigned kAboutToCloseHelpTextId = 20543;
constexpr int kBusyInput = 0;
constexpr int kDoneInput = 1;

} // namespace

CInstAboutToClose::CInstAboutToClose(int16_t typeCode, CInstCustom* parent,
                                     platform::PointF position)
    : CInst(typeCode, parent, position),
      IAboutToCloseListener(parent != nullptr ? parent->GetSynth() : nullptr)
{
    IAboutToCloseListener::Register();
}

CInstAboutToClose::~CInstAboutToClose()
{
    IAboutToCloseListener::Unregister();
}

std::string CInstAboutToClose::GetName()
{
    return ComponentText(kAboutToCloseNameTextId, "About To Close");
}

std::string CInstAboutToClose::GetHelpText()
{
    return ComponentText(
        kAboutToCloseHelpTextId,
        "Sends a trigger when the plug-in is about to close. While the Busy input is true at "
        "that moment, the close waits (a few seconds at most) for a trigger at the Done input.");
}

void CInstAboutToClose::Detach()
{
    IAboutToCloseListener::Unregister();
    CInst::Detach();
}

void CInstAboutToClose::Attach()
{
    CInst::Attach();
    IAboutToCloseListener::Register();
}

bool CInstAboutToClose::IsInputLinked(int)
{
    return false;
}

void CInstAboutToClose::L2R_TriggerId(int32_t, int index)
{
    if (index != kDoneInput)
        return;
    m_busy.store(false);
    // The close may be waiting on another thread.
    WakeCloseWaits();
}

void CInstAboutToClose::OnAboutToClose()
{
    // The host's close calls this holding no lock: the read of the input and the output's
    // trigger are a pass like a GUI thread's, beside which no other pass runs.
    platform::GuiPassScope pass;
    CConnectorIn* busy = GetInput(kBusyInput);
    m_busy.store(busy != nullptr && busy->GetBoolean(NewPassId()));
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(NewPassId());
}

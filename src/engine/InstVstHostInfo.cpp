/*
 * Answers requests for the host's vendor, product and version, falling back to the inputs while
 * the host is unknown. The object adds itself to the host-info components when built or attached,
 * and removes itself when detached or destroyed. Each output is paired with the input of the same
 * index, for values and for triggers.
 */
#include "engine/InstVstHostInfo.h"

#include "engine/HostInfo.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/StringTable.h"

namespace
{

constexpr unsigned kHostInfoNameTextId = 26373;
constexpr unsigned kHostInfoHelpTextId = 26374;

constexpr int kVendorIndex = 0;
constexpr int kProductIndex = 1;
constexpr int kVersionIndex = 2;

} // namespace

CInstVstHostInfo::CInstVstHostInfo(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInst(typeCode, parent, position)
{
    AddHostInfoComponent(this, true);
    AddToModuleAttachList();
}

CInstVstHostInfo::~CInstVstHostInfo()
{
    RemoveHostInfoComponent(this);
    RemoveFromModuleAttachList();
}

std::string CInstVstHostInfo::GetName()
{
    return platform::LoadResourceString(kHostInfoNameTextId);
}

std::string CInstVstHostInfo::GetHelpText()
{
    return platform::LoadResourceString(kHostInfoHelpTextId);
}

void CInstVstHostInfo::Attach()
{
    CInst::Attach();
    AddHostInfoComponent(this, true);
    AddToModuleAttachList();
}

void CInstVstHostInfo::Detach()
{
    // Leaves the host-info list before the base class detaches, the reverse of the order in
    // Attach.
    RemoveHostInfoComponent(this);
    RemoveFromModuleAttachList();
    CInst::Detach();
}

void CInstVstHostInfo::OnAttach()
{
    AddHostInfoComponent(this, false);
}

void CInstVstHostInfo::OnDetach()
{
    RemoveHostInfoComponent(this);
    CInst::OnDetach();
}

std::string CInstVstHostInfo::R2L_GetString(int32_t passId, int index)
{
    // Index 2 is a number and is answered by R2L_GetInt, so here it gives an empty string.
    if (index != kVendorIndex && index != kProductIndex)
        return {};
    // Checked on every request, so the output switches from input to host value without any stored
    // state.
    if (IsHostInfoKnown())
        return index == kVendorIndex ? GetHostVendor() : GetHostProduct();
    CConnectorIn* input = GetInput(index);
    return input ? input->GetString(passId) : std::string();
}

int32_t CInstVstHostInfo::R2L_GetInt(int32_t passId, int index)
{
    if (index != kVersionIndex)
        return 0;
    if (IsHostInfoKnown())
        return GetHostVendorVersion();
    CConnectorIn* input = GetInput(index);
    return input ? input->GetInt(passId) : 0;
}

void CInstVstHostInfo::L2R_TriggerId(int32_t passId, int index)
{
    // Once the host is known the outputs no longer depend on the inputs, so a trigger on an input
    // has nothing to announce and stops here.
    if (IsHostInfoKnown() || index < kVendorIndex || index > kVersionIndex)
        return;
    if (CConnectorOut* output = GetOutput(index))
        output->L2R_TriggerId(passId);
}

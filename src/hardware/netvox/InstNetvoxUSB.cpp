/*
 * Starts and drops the process-wide ZigBee network on behalf of a component. A trigger at input 0
 * runs the driver check, reads two words from the inputs, hands them to the library and keeps the
 * answer as a ready flag and a status text. The outputs read that shared state rather than fields
 * of the component, so two such components show the same network, and detaching either one ends it
 * for both.
 */
#include "hardware/netvox/InstNetvoxUSB.h"

#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverGroups.h"
#include "hardware/netvox/NetvoxLibrary.h"
#include "primitives/gui/InputValues.h"

namespace
{

constexpr const char* kNotConnected = "Not Connected";

struct NetvoxNetworkState
{
    bool ready = false;
    std::string status = kNotConnected;
};

NetvoxNetworkState& Network()
{
    // Allocated once and not freed, so that the state stays readable during static destruction at
    // exit.
    static NetvoxNetworkState& state = *new NetvoxNetworkState;
    return state;
}

} // namespace

bool IsNetvoxNetworkReady()
{
    return Network().ready;
}

const std::string& GetNetvoxNetworkStatus()
{
    return Network().status;
}

void ResetNetvoxNetworkForTest()
{
    Network() = NetvoxNetworkState{};
}

CInstNetvoxUSB::CInstNetvoxUSB(CInstCustom* parent, platform::PointF position)
    : CInstIOComponentBase(kTypeId, parent, position)
{
}

std::string CInstNetvoxUSB::GetName()
{
    return ComponentText(0, "Netvox USB");
}

std::string CInstNetvoxUSB::GetHelpText()
{
    return ComponentText(0, "Initialises the Netvox ZigBee network through its USB coordinator.");
}

void CInstNetvoxUSB::OnDetach()
{
    CInstIOComponentBase::OnDetach();
    // Without a ready network the library is not called, and the text of a failed start, such as
    // "Device Not Found", stays.
    if (!Network().ready)
        return;
    netvox::GetLibrary().Invalidate();
    Network().ready = false;
    Network().status = kNotConnected;
}

void CInstNetvoxUSB::UpdateOutputs()
{
    TriggerAllOutputs(*this, NewPassId());
}

uint32_t CInstNetvoxUSB::GetRequiredDllGroups()
{
    return kDllGroupNetvox;
}

void CInstNetvoxUSB::L2R_TriggerId(int32_t passId, int index)
{
    if (index != kInInitialise || GetSynth() == nullptr)
        return;
    if (!netvox::GetLibrary().CheckLibraries(true, true))
        return;
    InitNetvoxNetwork(passId);
    TriggerAllOutputs(*this, NewPassId());
}

bool CInstNetvoxUSB::R2L_GetBoolean(int32_t, int index)
{
    return index == kOutReady && Network().ready;
}

std::string CInstNetvoxUSB::R2L_GetString(int32_t, int index)
{
    return index == kOutStatus ? Network().status : std::string();
}

void CInstNetvoxUSB::InitNetvoxNetwork(int32_t passId)
{
    const int32_t first = InputInt(*this, kInFirstWord, passId);
    const int32_t second = InputInt(*this, kInSecondWord, passId);
    // Not ready until the library answers kInitOk. The words 0 and 1 pass the check below, while 1
    // and 0 return before the library is reached.
    Network().ready = false;
    if (second < 1 || first < 0)
        return;
    // Value-initialised, so the words other than 1 and 2 reach the library as 0.
    netvox::InitRecord record{};
    record[1] = first;
    record[2] = second;
    netvox::ILibrary& library = netvox::GetLibrary();
    switch (library.Initialize(record, this))
    {
    case netvox::kInitOk:
        Network().status = "Connected";
        Network().ready = true;
        library.ClearNode();
        break;
    case netvox::kInitLibrariesMissing:
        Network().status = "Netvox DLLs Missing";
        break;
    case netvox::kInitDeviceNotFound:
        Network().status = "Device Not Found";
        break;
    default:
        break;
    }
}

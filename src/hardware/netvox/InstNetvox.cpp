/*
 * Links components to Netvox devices and passes the device readings to their outputs. A connect
 * trigger is posted as a sync event, whose handling runs UpdateLink: it looks up the node by
 * address, takes its first end point and registers DeviceCallback. When the device reports, the
 * callback posts another event, and OnDeviceData fetches the values from the library into members
 * and triggers the outputs, whose getters return those members. m_endPoint is null until a link is
 * complete, and the derived components test it before they call the library.
 */
#include "hardware/netvox/InstNetvox.h"

#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverGroups.h"
#include "hardware/netvox/InstNetvoxUSB.h"
#include "primitives/gui/InputValues.h"
#include "primitives/system/SyncEvent.h"
#include "primitives/system/SyncEventQueue.h"
#include "primitives/system/SyncHandle.h"

#include <iterator>
#include <memory>
#include <mutex>
#include <set>

using namespace netvox;

namespace
{

// These texts are compared as well as shown: UpdateLink and T_Event decide by m_status whether a
// search is running or a lost device has to be tested again.
constexpr const char* kSearching = "Searching";
constexpr const char* kNotFound = "Not Found";
constexpr const char* kConnected = "Connected";
constexpr const char* kLostConnection = "Lost Connection";
constexpr int32_t kAliveTries = 3;
constexpr double kSearchRetrySeconds = 1.0;

constexpr int32_t kTemperatureCluster = 1026;
constexpr int32_t kTemperatureAttributeType = 41;
constexpr int32_t kLightCluster = 1024;
constexpr int32_t kLightAttributeType = 33;
constexpr int32_t kReportDirection = 1;

// The sync handles of the components whose callbacks are registered; a callback posts only
// for a handle still in the set, looked up under the lock that removal takes.
struct NetvoxCallbackContexts
{
    std::mutex mutex;
    std::set<CSyncHandle*> handles;
};

// Allocated once and never deleted, so the lock and the set stay usable for a callback or
// destructor that runs while the process is ending.
NetvoxCallbackContexts& Contexts()
{
    static NetvoxCallbackContexts& contexts = *new NetvoxCallbackContexts;
    return contexts;
}

// The zone type code is the index, so the order is fixed: 0 is "Standard CIE", 12 is "Invalid".
constexpr const char* kZoneTypes[] = {
    "Standard CIE", "Motion Sensor",      "Contact Switch",  "Fire Sensor",    "Water Sensor",
    "Gas Sensor",   "Personal Emergence", "Movement Sensor", "Remote Control", "Key Fob",
    "KeyPad",       "Standard Warning",   "Invalid"};

} // namespace

CInstNetvox::CInstNetvox(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInstIOComponentBase(typeCode, parent, position)
{
}

CInstNetvox::~CInstNetvox()
{
    // Both steps must come before the memory goes: the first stops callbacks from posting for this
    // component, the second drops a pending search retry that holds its pointer.
    RemoveCallback();
    if (CSynth* synth = GetSynth())
        synth->CancelTimedEvents(this, true, {});
}

void CInstNetvox::OnDetach()
{
    CInstIOComponentBase::OnDetach();
    RemoveCallback();
}

void CInstNetvox::RemoveCallback()
{
    {
        // The lock is released before the library is called. Were it held, a library that waits
        // there for a running callback would block, as DeviceCallback needs the same lock. Erasing
        // an absent handle does nothing, so the destructor may repeat what OnDetach did.
        std::lock_guard lock(Contexts().mutex);
        Contexts().handles.erase(m_syncHandle);
    }
    if (m_endPoint != nullptr)
        GetLibrary().RemoveCallback(m_endPoint, m_syncHandle);
}

void CInstNetvox::UpdateOutputs()
{
    TriggerAllOutputs(*this, NewPassId());
}

uint32_t CInstNetvox::GetRequiredDllGroups()
{
    return kDllGroupNetvox;
}

bool CInstNetvox::IsInputLinked(int index)
{
    return index > kInConnectAndCheck && IsInputConnected(*this, index);
}

int32_t CInstNetvox::R2L_GetInt(int32_t, int index)
{
    return index == kOutPowerLevel ? m_powerLevel : 0;
}

std::string CInstNetvox::R2L_GetString(int32_t, int index)
{
    return index == kOutStatus ? m_status : std::string();
}

void CInstNetvox::L2R_TriggerId(int32_t, int index)
{
    // The input index becomes the event id that OnSyncEvent switches on. An address trigger does
    // nothing there; the address is read at the next connect.
    if (index >= kInAddress && index <= kInConnectAndCheck)
        PostSyncEvent(std::make_unique<SyncEventInt>(0, index));
}

// The context is the sync handle rather than the component. The value goes into the event, but
// OnDeviceData does not use it and asks the library for each reading.
int32_t CInstNetvox::DeviceCallback(void* context, int32_t, int32_t, int32_t, int32_t value)
{
    auto* handle = static_cast<CSyncHandle*>(context);
    std::lock_guard lock(Contexts().mutex);
    // Until it is found in the set the pointer serves purely as a key, because the handle may
    // already be gone. Holding the lock through the post keeps RemoveCallback from finishing in
    // between.
    if (Contexts().handles.count(handle) == 0)
        return 0;
    auto event = std::make_unique<SyncEventInt>(value, kEventDeviceData);
    // The event takes a reference of its own for the time it waits in the queue.
    event->m_handle = handle->AddRef();
    CSyncEventQueue::Get().Post(std::move(event));
    return 0;
}

void CInstNetvox::OnSyncEvent(SyncEvent& event)
{
    switch (event.m_id)
    {
    case kInConnect:
        UpdateLink();
        break;
    case kInConnectAndCheck:
        // Linking comes first, since CheckAlive does nothing without the end point that UpdateLink
        // sets.
        UpdateLink();
        CheckAlive();
        break;
    case kEventDeviceData:
        OnDeviceData();
        break;
    default:
        break;
    }
}

void CInstNetvox::ScheduleSearchRetry()
{
    if (CSynth* synth = GetSynth())
        synth->ScheduleGuiEvent(
            new CTimedEventString(this, synth->GetTime() + kSearchRetrySeconds));
}

void CInstNetvox::UpdateLink()
{
    if (GetSynth() == nullptr)
    {
        m_node = nullptr;
        m_endPoint = nullptr;
        return;
    }
    if (!IsNetvoxNetworkReady())
    {
        // Written directly, not by SetStatus, so the output triggers on each failed attempt even
        // when the text has not changed.
        m_status = "No Network Found";
        ResetValues();
        TriggerOutput(*this, kOutStatus, NewPassId());
        m_node = nullptr;
        m_endPoint = nullptr;
        return;
    }
    ILibrary& library = GetLibrary();
    std::string ieee = InputString(*this, kInAddress, NewPassId());
    Node* node = library.GetNodeByIeee(ieee);
    // While the status is "Searching" the retries from T_Event just look the node up. From any
    // other status a missing node adds the device and starts a new search with its count at 0.
    if (node == nullptr && m_status != kSearching)
    {
        library.AddDeviceByIeee(ieee);
        ScheduleSearchRetry();
        m_searchCount = 0;
        SetStatus(kSearching);
        node = library.GetNodeByIeee(ieee);
    }
    m_node = node;
    // Cleared until the checks below pass, so that each early return leaves the component
    // unlinked.
    m_endPoint = nullptr;
    if (node == nullptr)
        return;
    if (library.GetEndPointCount(node) <= 0)
    {
        // Leaving "Searching" also ends the retries, because T_Event stops on any other status.
        SetStatus(kNotFound);
        return;
    }
    netvox::EndPoint* endPoint = library.GetEndPoint(node, 0);
    if (endPoint == nullptr)
    {
        SetStatus(kNotFound);
        return;
    }
    {
        // The handle goes into the set before the callback is registered; in the other order a
        // report arriving straight away would be dropped. A repeated insert changes nothing.
        std::lock_guard lock(Contexts().mutex);
        Contexts().handles.insert(m_syncHandle);
    }
    library.AddCallback(endPoint, m_syncHandle, &CInstNetvox::DeviceCallback);
    // A lost device has to answer first; a result other than 0 counts as no answer and returns
    // with m_endPoint still null.
    if (m_status == kLostConnection)
    {
        SetStatus("Reconnecting");
        if (library.CheckDeviceAlive(node, kAliveTries) != 0)
        {
            SetStatus(kLostConnection);
            return;
        }
    }
    SetStatus(kConnected);
    m_endPoint = endPoint;
}

void CInstNetvox::T_Event(CTimedEventBase*, int index)
{
    if (index != kInAddress || m_status != kSearching)
        return;
    UpdateLink();
    if (m_endPoint != nullptr)
    {
        m_searchCount = 0;
        return;
    }
    if (m_status != kSearching)
        return;
    // The retry that brings the count to kSearchRetries gives up and schedules no further event.
    // With a limit of 3, two failures would each schedule another retry and the third would set
    // "Not Found".
    if (++m_searchCount >= kSearchRetries)
    {
        SetStatus(kNotFound);
        return;
    }
    ScheduleSearchRetry();
}

void CInstNetvox::CheckAlive()
{
    if (m_endPoint == nullptr)
        return;
    ILibrary& library = GetLibrary();
    std::string ieee = library.GetIeee(m_endPoint);
    // Looked up again from the end point's address instead of using m_node, so a node the library
    // no longer knows counts as lost.
    Node* node = library.GetNodeByIeee(ieee);
    if (node != nullptr && library.CheckDeviceAlive(node, kAliveTries) == 0)
    {
        library.RequestValues(m_endPoint);
        return;
    }
    SetStatus(kLostConnection);
}

void CInstNetvox::SetStatus(const std::string& text)
{
    // An unchanged text triggers nothing. Otherwise m_status is set before the trigger, so that
    // whoever reads the output in response gets the new text.
    if (text == m_status)
        return;
    m_status = text;
    TriggerOutput(*this, kOutStatus, NewPassId());
}

void CInstNetvox::ResetValues()
{
    m_powerLevel = 0;
}

void CInstNetvox::OnDeviceData()
{
    // Without a link, ResetValues also clears the readings of the derived class, whose own
    // OnDeviceData then sends them out.
    if (m_endPoint != nullptr && m_node != nullptr)
        m_powerLevel = GetLibrary().GetPowerSourceLevel(m_node);
    else
        ResetValues();
    const int32_t passId = NewPassId();
    TriggerOutput(*this, kOutStatus, passId);
    TriggerOutput(*this, kOutPowerLevel, passId);
}

// Power outlet ---------------------------------------------------------------------------------

CInstNetvoxPowerOutlet::CInstNetvoxPowerOutlet(CInstCustom* parent, platform::PointF position)
    : CInstNetvox(kTypeId, parent, position)
{
}

std::string CInstNetvoxPowerOutlet::GetName()
{
    return ComponentText(0, "Netvox Power Outlet");
}

std::string CInstNetvoxPowerOutlet::GetHelpText()
{
    return ComponentText(0, "Switches a Netvox mains power outlet and reads its meter.");
}

void CInstNetvoxPowerOutlet::L2R_TriggerId(int32_t passId, int index)
{
    if (index <= kInConnectAndCheck)
    {
        CInstNetvox::L2R_TriggerId(passId, index);
        return;
    }
    // Unlike the connect inputs, which are posted as events, switching calls the library directly
    // within the trigger.
    if (EndPoint() == nullptr)
        return;
    if (index == kInOn)
    {
        if (InputBoolean(*this, kInOn, passId))
            GetLibrary().TurnOn(EndPoint());
        else
            GetLibrary().TurnOff(EndPoint());
    }
    else if (index == kInToggle)
    {
        GetLibrary().Toggle(EndPoint());
    }
}

bool CInstNetvoxPowerOutlet::R2L_GetBoolean(int32_t, int index)
{
    return index == kOutOn && m_on;
}

int32_t CInstNetvoxPowerOutlet::R2L_GetInt(int32_t passId, int index)
{
    switch (index)
    {
    case kOutCurrent:
        return m_current;
    case kOutVoltage:
        return m_voltage;
    case kOutPower:
        return m_power;
    default:
        return CInstNetvox::R2L_GetInt(passId, index);
    }
}

float CInstNetvoxPowerOutlet::R2L_GetFloat(int32_t, int index)
{
    return index == kOutEnergy ? m_energy : 0.0f;
}

void CInstNetvoxPowerOutlet::ResetValues()
{
    CInstNetvox::ResetValues();
    m_on = false;
    m_current = m_voltage = m_power = 0;
    m_energy = 0;
}

void CInstNetvoxPowerOutlet::OnDeviceData()
{
    // Runs first: it reads the power level, or clears the readings when there is no link, in which
    // case the block below is skipped.
    CInstNetvox::OnDeviceData();
    if (netvox::EndPoint* endPoint = EndPoint())
    {
        ILibrary& library = GetLibrary();
        m_on = library.GetStatus(endPoint) == 1;
        m_current = library.GetCurrent(endPoint);
        m_voltage = library.GetVoltage(endPoint);
        m_power = library.GetPower(endPoint);
        m_energy = library.GetEnergy(endPoint);
    }
    // Triggered after the readings are stored and under one pass id, so a receiver that reads
    // several outputs sees values fetched together. The loop needs the output numbers from kOutOn
    // to kOutEnergy to be consecutive.
    const int32_t passId = NewPassId();
    for (int output = kOutOn; output <= kOutEnergy; ++output)
        TriggerOutput(*this, output, passId);
}

// Reporting sensors ----------------------------------------------------------------------------

CInstNetvoxReportingSensor::CInstNetvoxReportingSensor(int16_t typeCode, CInstCustom* parent,
                                                       platform::PointF position, int32_t cluster,
                                                       int32_t attributeType)
    : CInstNetvox(typeCode, parent, position), m_cluster(cluster), m_attributeType(attributeType)
{
}

void CInstNetvoxReportingSensor::L2R_TriggerId(int32_t passId, int index)
{
    if (index <= kInConnectAndCheck)
    {
        CInstNetvox::L2R_TriggerId(passId, index);
        return;
    }
    if (EndPoint() == nullptr || index > kInReportableChange)
        return;
    // The settings go to the library together, so a trigger on any one of the three inputs reads
    // them all and sends the complete configuration.
    ReportConfig config;
    config.type = m_attributeType;
    config.minimumInterval = InputInt(*this, kInMinimumInterval, passId);
    config.maximumInterval = InputInt(*this, kInMaximumInterval, passId);
    config.reportableChange = InputInt(*this, kInReportableChange, passId);
    GetLibrary().ConfigureReport(EndPoint(), m_cluster, kReportDirection, config);
}

CInstNetvoxTempSensor::CInstNetvoxTempSensor(CInstCustom* parent, platform::PointF position)
    : CInstNetvoxReportingSensor(kTypeId, parent, position, kTemperatureCluster,
                                 kTemperatureAttributeType)
{
}

std::string CInstNetvoxTempSensor::GetName()
{
    return ComponentText(0, "Netvox Temperature Sensor");
}

std::string CInstNetvoxTempSensor::GetHelpText()
{
    return ComponentText(0, "Reads a Netvox temperature, humidity and ultraviolet sensor.");
}

int32_t CInstNetvoxTempSensor::R2L_GetInt(int32_t passId, int index)
{
    return index == kOutUltraViolet ? m_ultraViolet : CInstNetvox::R2L_GetInt(passId, index);
}

float CInstNetvoxTempSensor::R2L_GetFloat(int32_t, int index)
{
    if (index == kOutTemperature)
        return m_temperature;
    return index == kOutHumidity ? m_humidity : 0.0f;
}

void CInstNetvoxTempSensor::ResetValues()
{
    CInstNetvox::ResetValues();
    m_temperature = m_humidity = 0;
    m_ultraViolet = 0;
}

void CInstNetvoxTempSensor::OnDeviceData()
{
    CInstNetvox::OnDeviceData();
    if (netvox::EndPoint* endPoint = EndPoint())
    {
        ILibrary& library = GetLibrary();
        m_temperature = library.GetTemperature(endPoint);
        m_humidity = library.GetHumidity(endPoint);
        m_ultraViolet = library.GetUltraViolet(endPoint);
    }
    // A new pass id, separate from the one the base used for status and power level.
    const int32_t passId = NewPassId();
    for (int output = kOutTemperature; output <= kOutUltraViolet; ++output)
        TriggerOutput(*this, output, passId);
}

CInstNetvoxLightSensor::CInstNetvoxLightSensor(CInstCustom* parent, platform::PointF position)
    : CInstNetvoxReportingSensor(kTypeId, parent, position, kLightCluster, kLightAttributeType)
{
}

std::string CInstNetvoxLightSensor::GetName()
{
    return ComponentText(0, "Netvox Light Sensor");
}

std::string CInstNetvoxLightSensor::GetHelpText()
{
    return ComponentText(0, "Reads a Netvox light sensor.");
}

int32_t CInstNetvoxLightSensor::R2L_GetInt(int32_t passId, int index)
{
    return index == kOutBrightness ? m_brightness : CInstNetvox::R2L_GetInt(passId, index);
}

void CInstNetvoxLightSensor::ResetValues()
{
    CInstNetvox::ResetValues();
    m_brightness = 0;
}

void CInstNetvoxLightSensor::OnDeviceData()
{
    CInstNetvox::OnDeviceData();
    if (netvox::EndPoint* endPoint = EndPoint())
        m_brightness = GetLibrary().GetBrightness(endPoint);
    // Triggers without a link too, and then gives the 0 from ResetValues.
    TriggerOutput(*this, kOutBrightness, NewPassId());
}

// Alarm and security zone ----------------------------------------------------------------------

CInstNetvoxAlarmSecurity::CInstNetvoxAlarmSecurity(CInstCustom* parent, platform::PointF position)
    : CInstNetvox(kTypeId, parent, position)
{
}

std::string CInstNetvoxAlarmSecurity::GetName()
{
    return ComponentText(0, "Netvox Alarm Security");
}

std::string CInstNetvoxAlarmSecurity::GetHelpText()
{
    return ComponentText(0, "Reads a Netvox alarm and security zone.");
}

const char* CInstNetvoxAlarmSecurity::ZoneTypeName(int32_t code)
{
    // A code outside 0 to 12, such as 13, gives null, and OnDeviceData then keeps the previous
    // name.
    if (code < 0 || code >= int32_t(std::size(kZoneTypes)))
        return nullptr;
    return kZoneTypes[code];
}

void CInstNetvoxAlarmSecurity::L2R_TriggerId(int32_t passId, int index)
{
    // The period is not read here: OnSyncEvent reads the input when the event is handled, so it
    // sends the value current then.
    if (index == kInHeartBeat)
        PostSyncEvent(std::make_unique<SyncEventInt>(0, kEventWriteHeartBeat));
    else
        CInstNetvox::L2R_TriggerId(passId, index);
}

void CInstNetvoxAlarmSecurity::OnSyncEvent(SyncEvent& event)
{
    if (event.m_id != kEventWriteHeartBeat)
    {
        CInstNetvox::OnSyncEvent(event);
        return;
    }
    if (EndPoint() != nullptr)
        GetLibrary().WriteHeartBeatPeriod(EndPoint(), InputInt(*this, kInHeartBeat, NewPassId()));
}

bool CInstNetvoxAlarmSecurity::R2L_GetBoolean(int32_t, int index)
{
    // Outputs kOutFirstFlag to kOutFirstFlag + 2 map to m_flags[0] to m_flags[2]. A lower index
    // gives a negative flag, which has to be refused before the array is read.
    const int flag = index - kOutFirstFlag;
    return flag >= 0 && flag < 3 && m_flags[flag];
}

int32_t CInstNetvoxAlarmSecurity::R2L_GetInt(int32_t passId, int index)
{
    return index == kOutHeartBeat ? m_heartBeat : CInstNetvox::R2L_GetInt(passId, index);
}

std::string CInstNetvoxAlarmSecurity::R2L_GetString(int32_t passId, int index)
{
    return index == kOutZoneType ? m_zoneType : CInstNetvox::R2L_GetString(passId, index);
}

void CInstNetvoxAlarmSecurity::ResetValues()
{
    CInstNetvox::ResetValues();
    m_zoneType = "Unknown";
    m_heartBeat = 0;
    m_flags[0] = m_flags[1] = m_flags[2] = false;
}

// Does not call the base version: the power level comes from the zone status instead of
// GetPowerSourceLevel, and the single trigger at the end covers the base outputs as well.
void CInstNetvoxAlarmSecurity::OnDeviceData()
{
    if (netvox::EndPoint* endPoint = EndPoint())
    {
        ILibrary& library = GetLibrary();
        if (const char* name = ZoneTypeName(library.GetZoneType(endPoint)))
            m_zoneType = name;
        // Zeroed first, so that entries the library does not fill in give false flags and level 0.
        ZoneStatus status{};
        library.GetZoneStatus(endPoint, status);
        m_flags[0] = status[0] == 1;
        m_flags[1] = status[2] == 1;
        m_flags[2] = status[6] == 1;
        // Keeps the low byte: 0x0164 gives 0x64, which is 100.
        m_powerLevel = status[8] & 0xFF;
        m_heartBeat = library.GetHeartBeatPeriod(endPoint);
    }
    else
    {
        ResetValues();
    }
    TriggerAllOutputs(*this, NewPassId());
}

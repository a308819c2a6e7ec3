/*
 * Passes the input values of two output boards on to the Phidgets library. CreateHandle fills
 * m_handle; after that each triggered input goes through L2R_TriggerId, which leaves indexes below
 * 2 to the base class and turns the others into library calls on that handle. The analog board
 * keeps no state of its own, while the LED board remembers the selected LED, its brightness and
 * the LED count for its outputs.
 */
#include "hardware/phidgets/InstPhidgetsOutputBoards.h"

#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "hardware/phidgets/PhidgetsSettings.h"
#include "primitives/system/SyncEvent.h"

namespace
{

constexpr int32_t kAnalogIds[] = {55};
constexpr int32_t kLedIds[] = {74, 76};
// Channel c has its enable at input 2 + 2c and its voltage at 3 + 2c.
constexpr int kAnalogFirstEnable = 2;

} // namespace

CInstPhidgetsAnalog::CInstPhidgetsAnalog(CInstCustom* parent, platform::PointF position)
    : CInstPhidgets(kTypeId, parent, position)
{
}

// BoundLibrary is dereferenced unchecked, so the library must be bound before this runs.
void CInstPhidgetsAnalog::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetAnalog_create(&m_handle);
}

bool CInstPhidgetsAnalog::IsSupportedDevice(int32_t deviceId)
{
    return ServesDevice(kAnalogIds, deviceId);
}

void CInstPhidgetsAnalog::L2R_TriggerId(int32_t passId, int index)
{
    CConnectorIn* input = GetInput(index);
    if (GetSynth() == nullptr || input == nullptr)
        return;
    if (index < kAnalogFirstEnable)
    {
        CInstPhidgets::L2R_TriggerId(passId, index);
        return;
    }
    const phidgets::Library* library = ConnectedLibrary();
    if (library == nullptr)
        return;
    // Input 5 gives (5 - 2) / 2 = 1 with remainder 1, so it sets the voltage of channel 1; input 4
    // has remainder 0 and switches that same channel on or off.
    int channel = (index - kAnalogFirstEnable) / 2;
    if ((index - kAnalogFirstEnable) % 2 == 0)
        library->CPhidgetAnalog_setEnabled(m_handle, channel, input->GetBoolean(passId));
    else
        library->CPhidgetAnalog_setVoltage(m_handle, channel,
                                           LimitAnalogVoltage(input->GetFloat(passId)));
}

CInstPhidgetsLED::CInstPhidgetsLED(CInstCustom* parent, platform::PointF position)
    : CInstPhidgets(kTypeId, parent, position)
{
}

void CInstPhidgetsLED::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetLED_create(&m_handle);
}

bool CInstPhidgetsLED::IsSupportedDevice(int32_t deviceId)
{
    return ServesDevice(kLedIds, deviceId);
}

int32_t CInstPhidgetsLED::R2L_GetInt(int32_t, int index)
{
    if (index == kOutLedCount)
        return m_ledCount;
    // Cut toward zero.
    return index == kOutBrightness ? static_cast<int32_t>(m_brightness) : 0;
}

void CInstPhidgetsLED::L2R_TriggerId(int32_t passId, int index)
{
    CConnectorIn* input = GetInput(index);
    if (GetSynth() == nullptr || input == nullptr)
        return;
    if (index < kInLed)
    {
        CInstPhidgets::L2R_TriggerId(passId, index);
        return;
    }
    // Without a library from ConnectedLibrary nothing is stored either: a selection or brightness
    // that arrives then leaves the members as they were.
    const phidgets::Library* library = ConnectedLibrary();
    if (library == nullptr)
        return;
    int32_t value = input->GetInt(passId);
    switch (index)
    {
    case kInLed:
        m_selectedLed = value;
        // Without this read the output would still show the brightness of the LED selected before.
        library->CPhidgetLED_getBrightness(m_handle, m_selectedLed, &m_brightness);
        TriggerOutput(*this, kOutBrightness, passId);
        break;
    case kInBrightness:
        // The limited value is stored, so the output shows what was sent to the board and not the
        // raw input.
        m_brightness = LimitLedBrightness(value);
        library->CPhidgetLED_setBrightness(m_handle, m_selectedLed, m_brightness);
        TriggerOutput(*this, kOutBrightness, passId);
        break;
    case kInVoltage:
        library->CPhidgetLED_setVoltage(m_handle, LedVoltageCode(value));
        break;
    case kInCurrentLimit:
        library->CPhidgetLED_setCurrentLimit(m_handle, LedCurrentLimitCode(value));
        break;
    default:
        break;
    }
}

void CInstPhidgetsLED::OnSyncEvent(SyncEvent& event)
{
    CInstPhidgets::OnSyncEvent(event);
    if (event.m_id != kEventAttached)
        return;
    const phidgets::Library* library = phidgets::LibraryIfPresent();
    // With no library or no handle the count keeps its former value, and the output is triggered
    // all the same.
    if (library != nullptr && m_handle != nullptr)
        library->CPhidgetLED_getLEDCount(m_handle, &m_ledCount);
    TriggerOutput(*this, kOutLedCount, NewPassId());
}

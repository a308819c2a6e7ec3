/*
 * Carries tag reports from the Phidgets library to the outputs, and switch settings from the
 * inputs to the reader. The static handlers change no members: they post events whose id is an
 * output number, and OnSyncEvent stores the value before it triggers that output, so that
 * R2L_GetBoolean and R2L_GetString find the new state. L2R_TriggerId handles the inputs from
 * kInAntenna up and leaves the lower ones to the base class.
 */
#include "hardware/phidgets/InstPhidgetsRFID.h"

#include "graph/OutputTrigger.h"
#include "primitives/gui/InputValues.h"
#include "primitives/system/SyncEvent.h"

#include <cstdio>
#include <memory>

namespace
{

constexpr int32_t kRfidIds[] = {48, 49};

} // namespace

CInstPhidgetsRFID::CInstPhidgetsRFID(CInstCustom* parent, platform::PointF position)
    : CInstPhidgets(kTypeId, parent, position)
{
}

void CInstPhidgetsRFID::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetRFID_create(&m_handle);
}

// Needs the handle from CreateHandle, since both registrations pass m_handle. The handlers turn
// UserPointer back into the instance with FromUserPointer and do nothing if that gives null.
void CInstPhidgetsRFID::RegisterHandlers()
{
    const phidgets::Library* library = phidgets::BoundLibrary();
    library->CPhidgetRFID_set_OnTag2_Handler(m_handle, &TagHandler, UserPointer());
    library->CPhidgetRFID_set_OnTagLost2_Handler(m_handle, &TagLostHandler, UserPointer());
    CInstPhidgets::RegisterHandlers();
}

bool CInstPhidgetsRFID::IsSupportedDevice(int32_t deviceId)
{
    return ServesDevice(kRfidIds, deviceId);
}

// The tag's first five bytes as ten lower-case hexadecimal digits.
int CInstPhidgetsRFID::TagHandler(phidgets::Handle, void* user, unsigned char* tag, int)
{
    CInstPhidgets* self = FromUserPointer(user);
    if (self == nullptr || tag == nullptr)
        return 0;
    // Room for ten digits and the terminating zero. Bytes 1, 10, 255, 0 and 16 give "010aff0010":
    // the leading zeros stay, so the text has the same length for each tag.
    char text[11];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x%02x", tag[0], tag[1], tag[2], tag[3],
                  tag[4]);
    self->PostSyncEvent(std::make_unique<SyncEventBool>(true, kOutTagPresent));
    self->PostSyncEvent(std::make_unique<SyncEventString>(text, kOutTag));
    return 0;
}

int CInstPhidgetsRFID::TagLostHandler(phidgets::Handle, void* user, unsigned char*, int)
{
    if (CInstPhidgets* self = FromUserPointer(user))
    {
        self->PostSyncEvent(std::make_unique<SyncEventBool>(false, kOutTagPresent));
        // Without the empty text m_tag would go on holding the tag that was lost.
        self->PostSyncEvent(std::make_unique<SyncEventString>(std::string(), kOutTag));
    }
    return 0;
}

bool CInstPhidgetsRFID::R2L_GetBoolean(int32_t passId, int index)
{
    if (index == kOutAntenna)
        return m_antenna;
    if (index == kOutTagPresent)
        return m_tagPresent;
    return CInstPhidgets::R2L_GetBoolean(passId, index);
}

std::string CInstPhidgetsRFID::R2L_GetString(int32_t, int index)
{
    return index == kOutTag ? m_tag : std::string();
}

// Inputs 4 and 5 switch the digital outputs 0 and 1, as index - kInFirstOutput; an index above
// kInLastOutput sets nothing on the reader.
void CInstPhidgetsRFID::L2R_TriggerId(int32_t passId, int index)
{
    if (GetSynth() == nullptr)
        return;
    if (index < kInAntenna)
    {
        CInstPhidgets::L2R_TriggerId(passId, index);
        return;
    }
    // Connected or not: the library refuses the settings while no reader is attached. Before
    // the first open there is no handle to hand it, but the antenna output still follows.
    const phidgets::Library* library =
        LibraryForStep(index, [this, index] { L2R_TriggerId(NewPassId(), index); });
    if (library == nullptr)
        return;
    bool on = InputBoolean(*this, index, passId);
    if (index == kInAntenna)
    {
        // Stored and shown even without a handle; the next attach or detach event replaces it with
        // the state read there.
        m_antenna = on;
        if (m_handle != nullptr)
            library->CPhidgetRFID_setAntennaOn(m_handle, on);
        TriggerOutput(*this, kOutAntenna, NewPassId());
    }
    else if (m_handle == nullptr)
        return;
    else if (index == kInLed)
        library->CPhidgetRFID_setLEDOn(m_handle, on);
    else if (index <= kInLastOutput)
        library->CPhidgetRFID_setOutputState(m_handle, index - kInFirstOutput, on);
}

void CInstPhidgetsRFID::OnSyncEvent(SyncEvent& event)
{
    // Attach, detach and output numbers share one switch, so an output number equal to one of the
    // event ids would not compile.
    switch (event.m_id)
    {
    case kEventAttached:
    case kEventDetached:
    {
        CInstPhidgets::OnSyncEvent(event);
        // Starts at 0 so that the antenna shows as off when HandleLibrary gives no library to ask.
        int on = 0;
        if (const phidgets::Library* library = HandleLibrary())
            library->CPhidgetRFID_getAntennaOn(m_handle, &on);
        // Only 1 counts as on; any other value shows as off.
        m_antenna = on == 1;
        TriggerOutput(*this, kOutAntenna, NewPassId());
        break;
    }
    case kOutTagPresent:
        // An event that carries no bool leaves both the member and the output alone.
        if (event.GetBool() != nullptr)
        {
            m_tagPresent = *event.GetBool();
            TriggerOutput(*this, kOutTagPresent, NewPassId());
        }
        break;
    case kOutTag:
        if (event.GetString() != nullptr)
        {
            m_tag = *event.GetString();
            TriggerOutput(*this, kOutTag, NewPassId());
        }
        break;
    default:
        CInstPhidgets::OnSyncEvent(event);
        break;
    }
}

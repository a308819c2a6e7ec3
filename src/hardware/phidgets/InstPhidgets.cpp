/*
 * Manages the handle, the opening and the connection state that the device components share. A
 * connect trigger creates the handle once, registers the handlers, closes what was open and opens
 * the address given at an input. The library's attach and detach notifications are posted as sync
 * events, and OnSyncEvent then updates the connected flag and its output. After a supported device
 * attaches, the linked inputs are applied again. m_open says that the handle is searching or
 * attached, m_connected that a supported device was found.
 */
#include "hardware/phidgets/InstPhidgets.h"

#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverGroups.h"
#include "hardware/phidgets/PhidgetsAddress.h"
#include "primitives/system/SyncEvent.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>
#include <memory>

CInstPhidgets::CInstPhidgets(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInstIOComponentBase(typeCode, parent, position), m_self(this)
{
    RegisterForUpdateAfterLoad();
}

CInstPhidgets::~CInstPhidgets()
{
    // Cleared before the close, so that a notification starting from here on finds null and does
    // nothing.
    m_self.store(nullptr, std::memory_order_release);
    if (m_handle == nullptr)
        return;
    // A handle exists only once the library is bound. Closing waits for notifications under
    // way and ends the search of a handle that never attached, so that none comes later.
    const phidgets::Library* library = phidgets::BoundLibrary();
    if (m_open)
        CloseDevice(*library);
    // Comes last, because the close above still needs the handle.
    library->CPhidget_delete(m_handle);
}

// The handlers are registered before OpenDevice opens the handle, so that the first attach is not
// missed.
void CInstPhidgets::CreateDevice()
{
    CreateHandle();
    if (m_handle != nullptr)
        RegisterHandlers();
}

// Leaves m_handle null, on which OpenDevice gives up before touching the device.
void CInstPhidgets::CreateHandle() {}

void CInstPhidgets::RegisterHandlers()
{
    RegisterDeviceHandlers(&CInstPhidgets::AttachHandler);
}

void CInstPhidgets::RegisterDeviceHandlers(phidgets::DeviceHandler attach)
{
    const phidgets::Library* library = phidgets::BoundLibrary();
    library->CPhidget_set_OnAttach_Handler(m_handle, attach, UserPointer());
    library->CPhidget_set_OnDetach_Handler(m_handle, &CInstPhidgets::DetachHandler, UserPointer());
}

// Accepts no device: with this answer OnAttachedEvent closes whatever attached.
bool CInstPhidgets::IsSupportedDevice(int32_t)
{
    return false;
}

// The library holds the address of an atomic pointer, not of the component, which lets the
// destructor cut the connection by storing null. The handlers must test the result.
CInstPhidgets* CInstPhidgets::FromUserPointer(void* user)
{
    return static_cast<std::atomic<CInstPhidgets*>*>(user)->load(std::memory_order_acquire);
}

int CInstPhidgets::AttachHandler(phidgets::Handle, void* user)
{
    if (CInstPhidgets* self = FromUserPointer(user))
        self->OnDeviceAttach();
    return 0;
}

int CInstPhidgets::DetachHandler(phidgets::Handle, void* user)
{
    if (CInstPhidgets* self = FromUserPointer(user))
        self->OnDeviceDetach();
    return 0;
}

void CInstPhidgets::OnDeviceAttach()
{
    // Nothing but the post happens here; the state changes in OnSyncEvent. The event id carries
    // the meaning, and the bool is not read there.
    PostSyncEvent(std::make_unique<SyncEventBool>(true, kEventAttached));
}

void CInstPhidgets::OnDeviceDetach()
{
    PostSyncEvent(std::make_unique<SyncEventBool>(true, kEventDetached));
}

void CInstPhidgets::OnDetach()
{
    CInstIOComponentBase::OnDetach();
    // A handle still searching is closed too, so that a device plugged in later finds nothing.
    // An open handle has the library bound.
    if (m_open)
        CloseDevice(*phidgets::BoundLibrary());
}

void CInstPhidgets::UpdateOutputs()
{
    TriggerOutputsFresh(*this, 0, static_cast<int>(m_outputs.size()) - 1);
}

uint32_t CInstPhidgets::GetRequiredDllGroups()
{
    return kDllGroupPhidgets;
}

// The connect trigger counts as unlinked even when it has links.
bool CInstPhidgets::IsInputLinked(int index)
{
    CConnectorIn* input = GetInput(index);
    return index != kInConnect && input != nullptr && input->HasLinks();
}

bool CInstPhidgets::R2L_GetBoolean(int32_t, int index)
{
    return index == kOutConnected && m_connected;
}

void CInstPhidgets::L2R_TriggerId(int32_t, int index)
{
    if (GetSynth() != nullptr && index == kInConnect)
        OpenDevice();
}

void CInstPhidgets::OpenDevice()
{
    // Without an answer from the library search this step ends here; it passes itself along as the
    // step to run again.
    const phidgets::Library* library = LibraryForStep(kInConnect, [this] { OpenDevice(); });
    if (library == nullptr)
        return;
    if (m_handle == nullptr)
        CreateDevice();
    if (m_handle == nullptr)
        return;

    // Also clears m_connected, so the trigger below shows false while the new search runs. On a
    // new handle this closes one that was not opened yet.
    CloseDevice(*library);
    int32_t passId = NewPassId();
    TriggerOutput(*this, kOutConnected, passId);

    // The address is read under the pass id of the trigger above; without the input, an empty text
    // is parsed.
    CConnectorIn* input = GetInput(kInAddress);
    Open(*library, ParsePhidgetsAddress(input != nullptr ? input->GetString(passId) : ""));
}

void CInstPhidgets::Open(const phidgets::Library& library, const PhidgetsAddress& address)
{
    switch (address.kind)
    {
    case PhidgetsAddress::Kind::Local:
        library.CPhidget_open(m_handle, address.serial);
        break;
    case PhidgetsAddress::Kind::RemoteServer:
        library.CPhidget_openRemote(m_handle, address.serial, address.server.c_str(),
                                    address.password.c_str());
        break;
    case PhidgetsAddress::Kind::RemoteIp:
        library.CPhidget_openRemoteIP(m_handle, address.serial, address.server.c_str(),
                                      address.port, address.password.c_str());
        break;
    }
    // A failed open never attaches; the results are not inspected.
    m_open = true;
}

void CInstPhidgets::CloseDevice(const phidgets::Library& library)
{
    m_connected = false;
    // Lowered so that an attach event still queued from the earlier open is ignored by
    // OnAttachedEvent.
    m_open = false;
    library.CPhidget_close(m_handle);
}

bool CInstPhidgets::ServesDevice(std::span<const int32_t> deviceIds, int32_t deviceId)
{
    return std::ranges::find(deviceIds, deviceId) != deviceIds.end();
}

// For requests to an attached device: null while none is connected, so a caller must test the
// result. HandleLibrary asks merely for a handle, attached or not.
const phidgets::Library* CInstPhidgets::ConnectedLibrary() const
{
    if (!m_connected)
        return nullptr;
    return phidgets::LibraryIfPresent();
}

const phidgets::Library* CInstPhidgets::HandleLibrary() const
{
    return m_handle != nullptr ? phidgets::BoundLibrary() : nullptr;
}

const phidgets::Library* CInstPhidgets::LibraryForStep(int key, std::function<void()> again)
{
    return m_librarySearch.Answered(GetSynth(), key, std::move(again))
               ? phidgets::LibraryIfPresent()
               : nullptr;
}

void CInstPhidgets::OnSyncEvent(SyncEvent& event)
{
    switch (event.m_id)
    {
    case kEventAttached:
        // A newly attached device has not seen the values that the inputs hold, so they are sent
        // again from input 2 on. A closed or unsupported device skips this.
        if (OnAttachedEvent())
            for (int index = 2; index < static_cast<int>(m_inputs.size()); ++index)
                ReapplyInput(index);
        break;
    case kEventDetached:
        m_connected = false;
        TriggerOutput(*this, kOutConnected, NewPassId());
        break;
    default:
        break;
    }
}

bool CInstPhidgets::OnAttachedEvent()
{
    m_connected = false;
    const phidgets::Library* library = phidgets::LibraryIfPresent();
    // An event of an earlier open finds the handle closed, or open again and not attached
    // (no device id): the handle goes on searching and reports its own attach.
    int deviceId = 0;
    if (library != nullptr && m_open &&
        library->CPhidget_getDeviceID(m_handle, &deviceId) == phidgets::kOk)
    {
        // An unsupported device is released at once; a new connect trigger is needed to search
        // again.
        if (IsSupportedDevice(deviceId))
            m_connected = true;
        else
            CloseDevice(*library);
    }
    // Triggered in either case, so that the output also shows a refused device as not connected.
    TriggerOutput(*this, kOutConnected, NewPassId());
    return m_connected;
}

void CInstPhidgets::ReapplyInput(int index)
{
    CConnectorIn* input = GetInput(index);
    // Trigger inputs are left out, since applying one would carry out an action that nothing asked
    // for. Unlinked inputs have no value to send.
    if (input != nullptr && input->GetType() != kCtTrigger && input->HasLinks())
        L2R_TriggerId(NewPassId(), index);
}

#pragma once
// The base of the Phidgets components: one library handle per component, opened on a trigger
// at input 0 locally or through the library's network service, as the address on input 1 says.
// Attach, detach and change notifications arrive on the library's threads and are posted as
// sync events; the GUI thread interprets them. An attached device of a supported kind makes
// the component connected and re-applies every linked setting.
//
// Every handler receives the address of m_self, which the base's destructor clears first: a
// late notification finds null and does nothing. That destructor closes every handle that was
// opened, attached or not, before deleting it, and a closed handle gets no further
// notifications. The derived destructors have run by then, so handlers keep the rule stated
// at their declarations below.

#include "hardware/InstIOComponentBase.h"
#include "hardware/LibrarySearch.h"
#include "hardware/phidgets/PhidgetsLibrary.h"

#include <atomic>
#include <cstdint>
#include <span>

struct PhidgetsAddress;

class CInstPhidgets : public CInstIOComponentBase
{
public:
    static constexpr int kInConnect = 0;
    static constexpr int kInAddress = 1;
    static constexpr int kOutConnected = 0;
    // Sync event ids of the base; subclasses use the ids of their outputs.
    static constexpr int32_t kEventAttached = 0;
    static constexpr int32_t kEventDetached = -1;

    CInstPhidgets(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstPhidgets() override;

    // Creates the handle and registers the handlers.
    virtual void CreateDevice();
    // Creates m_handle with the device kind's create function; nothing in the base.
    virtual void CreateHandle();
    // The base sets the attach and detach handlers; subclasses set theirs first.
    virtual void RegisterHandlers();
    // True when the component serves the attached device's id; false in the base.
    virtual bool IsSupportedDevice(int32_t deviceId);

    // The count, then closes the handle when it is open, attached or still searching.
    void OnDetach() override;
    // Triggers every output, each with a fresh pass id.
    void UpdateOutputs() override;
    uint32_t GetRequiredDllGroups() override;
    bool IsInputLinked(int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void OnSyncEvent(SyncEvent& event) override;

    // Closes and reopens the handle at the address on input 1.
    void OpenDevice();
    bool IsConnected() const { return m_connected; }
    // Any thread: the selected motor or encoder.
    int32_t Selected() const { return m_selected.load(std::memory_order_relaxed); }

    // Library threads: the component behind a handler's user pointer; null once destruction
    // has begun.
    static CInstPhidgets* FromUserPointer(void* user);

protected:
    // Library threads: post the attach and detach events.
    //
    // The rule for every handler, these and those the kinds add: the derived destructors run
    // before the base's destructor clears m_self and closes the handle, so a handler may
    // still run on a component whose derived parts are gone. It reads base state, the bound
    // library and derived constants fixed at construction with nothing to destroy (a layout
    // table, an output range) only, calls base functions (PostSyncEvent) only, and makes no
    // virtual call; whatever else it needs waits for the sync event on the GUI thread.
    void OnDeviceAttach();
    void OnDeviceDetach();
    // Sets the attach and detach handlers; attach is the base's unless a kind configures its
    // device first.
    void RegisterDeviceHandlers(phidgets::DeviceHandler attach);
    // The user pointer that every handler receives.
    void* UserPointer() { return &m_self; }
    // The library that made the component's handle; null while it has none. A handle exists
    // only once the library is bound, so no driver check runs again.
    const phidgets::Library* HandleLibrary() const;
    // The library for a step of a pass, which searches for none: before a search has answered,
    // null, and again runs in a later pass once it has (CLibrarySearchOutsidePass).
    const phidgets::Library* LibraryForStep(int key, std::function<void()> again);

    // Attach event: runs the attach test and triggers output 0; true when now connected.
    bool OnAttachedEvent();
    // Re-applies the input through L2R_TriggerId when it is linked and not a trigger.
    void ReapplyInput(int index);
    // Clears the connected flag and closes the handle.
    void CloseDevice(const phidgets::Library& library);
    // The library while the device is connected and the library present; null otherwise.
    const phidgets::Library* ConnectedLibrary() const;
    // True when the device id is one of the kind's ids: the test of IsSupportedDevice.
    static bool ServesDevice(std::span<const int32_t> deviceIds, int32_t deviceId);

    phidgets::Handle m_handle = nullptr;
    std::atomic<CInstPhidgets*> m_self;
    // The motor or encoder of a board with several that the component shows and acts on;
    // written on the GUI thread, read by handlers to drop notifications of the others.
    std::atomic<int32_t> m_selected{0};
    bool m_connected = false;
    // Opened and not closed since: the library may still report an attach.
    bool m_open = false;

private:
    // Library threads; see the rule at OnDeviceAttach.
    static int AttachHandler(phidgets::Handle handle, void* user);
    static int DetachHandler(phidgets::Handle handle, void* user);
    void Open(const phidgets::Library& library, const PhidgetsAddress& address);

    CLibrarySearchOutsidePass m_librarySearch{platform::DriverLibrarySet::Phidgets};
};

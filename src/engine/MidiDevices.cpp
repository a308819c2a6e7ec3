/*
 * Opens MIDI ports, hands incoming messages to a receiver and sends outgoing ones, with one device
 * object per slot in process-wide tables. Input goes from the backend's callbacks through Deliver
 * to the receiver; output goes from SendMidiOutMessage through the slot to the port. The tables'
 * mutex orders opening, closing and freeing, while senders read their slot atomically without it.
 * Device objects stay in their slots when closed and go only when the tables are freed.
 */
#include "engine/MidiDevices.h"

#include "platform/Log.h"

#include <array>

void IMIDIInReceiver::OnMidiInMessage(int32_t, const CMidiMessage&) {}

void IMIDIInReceiver::OnMidiInError(int32_t, const CMidiMessage&) {}

// Input devices ---------------------------------------------------------------------------------

CMIDIInDevice::~CMIDIInDevice()
{
    // An exception leaving a destructor would end the process, so failures while closing are
    // swallowed.
    try
    {
        Close();
    }
    catch (...)
    {
    }
}

void CMIDIInDevice::Open(int32_t device)
{
    Close();
    m_device = device;
    std::string error;
    m_port = platform::GetMidiBackend().OpenInput(device, *this, error);
    if (!m_port)
        throw CMIDIInException(error);
    // Set before the buffer is made: if that throws, Close still sees an opened device and
    // releases the port.
    m_state.store(kOpened, std::memory_order_release);
    AddSysExBuffer();
}

void CMIDIInDevice::Close()
{
    // Stopping lowers the state to kOpened, so the next test holds and a single Close takes a
    // recording device all the way to kClosed.
    if (GetState() == kRecording)
        StopRecording();
    if (GetState() == kOpened)
    {
        m_port.reset();
        m_state.store(kClosed, std::memory_order_release);
    }
}

void CMIDIInDevice::StartRecording()
{
    if (GetState() != kOpened)
        return;
    // Set before the port starts, because bytes may arrive at once and OnMidiSysExBytes drops them
    // in any other state.
    m_state.store(kRecording, std::memory_order_release);
    std::string error;
    if (!m_port->Start(error))
    {
        m_state.store(kOpened, std::memory_order_release);
        throw CMIDIInException(error);
    }
}

void CMIDIInDevice::StopRecording()
{
    if (GetState() != kRecording)
        return;
    // Lowered before the port stops, so SysEx bytes that arrive meanwhile are ignored.
    m_state.store(kOpened, std::memory_order_release);
    m_port->Stop();
    // A SysEx message cut off by the stop is dropped with its buffer's bytes.
    m_sysExLength = 0;
}

namespace
{

// The input device whose delivery runs on this thread, if any.
thread_local const CMIDIInDevice* t_delivering = nullptr;

} // namespace

// Once this returns, the previous receiver is no longer being called and its owner may destroy it,
// except when the call comes from inside this device's own delivery. The wait releases the mutex,
// which lets running deliveries finish and count themselves out.
void CMIDIInDevice::SetReceiver(IMIDIInReceiver* receiver)
{
    std::unique_lock lock(m_receiverMutex);
    m_receiver = receiver;
    // A receiver that changes hands from inside its own delivery cannot wait for it.
    if (t_delivering != this)
        m_deliveryDone.wait(lock, [this] { return m_deliveries == 0; });
}

IMIDIInReceiver* CMIDIInDevice::GetReceiver()
{
    std::lock_guard lock(m_receiverMutex);
    return m_receiver;
}

int32_t CMIDIInDevice::GetNumDevs()
{
    return platform::GetMidiBackend().CountInputs();
}

std::string CMIDIInDevice::GetDevCaps(int32_t device)
{
    std::string name;
    if (!platform::GetMidiBackend().GetInputName(device, name))
        throw CMIDIInException("The device identifier is out of range.");
    return name;
}

void CMIDIInDevice::AddSysExBuffer()
{
    // The nothrow form gives null when memory runs out, which becomes the exception type that
    // DeliverSysExBuffer catches.
    m_sysEx.reset(new (std::nothrow) uint8_t[kMidiSysExBufferSize]);
    m_sysExLength = 0;
    if (!m_sysEx)
        throw CMIDIInMemFailure();
}

void CMIDIInDevice::Deliver(const CMidiMessage& message)
{
    IMIDIInReceiver* receiver = nullptr;
    {
        std::lock_guard lock(m_receiverMutex);
        receiver = m_receiver;
        if (!receiver)
            return;
        // Counted under the same lock that read the pointer, so SetReceiver cannot slip in between
        // and miss this delivery. The receiver itself is called without the lock and may therefore
        // call SetReceiver.
        ++m_deliveries;
    }
    // Ends the delivery also when the receiver throws.
    struct DeliveryScope
    {
        CMIDIInDevice& device;
        // Remembers the enclosing delivery, so that one nested on the same thread restores it when
        // it ends.
        const CMIDIInDevice* outer = t_delivering;
        explicit DeliveryScope(CMIDIInDevice& delivering) : device(delivering)
        {
            t_delivering = &device;
        }
        ~DeliveryScope()
        {
            t_delivering = outer;
            std::lock_guard lock(device.m_receiverMutex);
            if (--device.m_deliveries == 0)
                device.m_deliveryDone.notify_all();
        }
    } scope(*this);
    receiver->OnMidiInMessage(m_device, message);
}

void CMIDIInDevice::OnMidiShortMessage(uint32_t packed)
{
    Deliver(CMidiMessage::FromPackedMessage(packed));
}

void CMIDIInDevice::OnMidiSysExBytes(const uint8_t* bytes, uint32_t count)
{
    if (GetState() != kRecording)
        return;
    // The buffer is tested for each byte because a delivery may fail to replace it; the remaining
    // bytes are then skipped.
    for (uint32_t i = 0; i < count && m_sysEx; ++i)
    {
        // A message cut off by the start of the next one is dropped with its bytes.
        if (bytes[i] == 0xF0)
            m_sysExLength = 0;
        m_sysEx[m_sysExLength++] = bytes[i];
        // The bytes F0 01 F7 raise the length to 1, 2 and 3, and the F7 delivers three bytes. A
        // full buffer is delivered too, which keeps the next write in bounds and splits a longer
        // message into several deliveries.
        if (bytes[i] == 0xF7 || m_sysExLength == kMidiSysExBufferSize)
            DeliverSysExBuffer();
    }
}

void CMIDIInDevice::DeliverSysExBuffer()
{
    {
        // The message takes the buffer over and frees it when it goes.
        const CMidiMessage message =
            CMidiMessage::FromBytes(m_sysEx.release(), m_sysExLength, false);
        Deliver(message);
    }
    // A buffer that cannot be made must not leave the device thread: SysEx input pauses
    // until the device is opened again.
    try
    {
        // The delivered message has already freed the old buffer. If this fails, m_sysEx stays
        // null, which is what the loop in OnMidiSysExBytes tests.
        AddSysExBuffer();
    }
    catch (const CMIDIInMemFailure& failure)
    {
        platform::LogF("MIDI input %d: %s", m_device, failure.what());
    }
}

// Output devices --------------------------------------------------------------------------------

CMIDIOutDevice::~CMIDIOutDevice()
{
    Close();
}

void CMIDIOutDevice::Open(int32_t device)
{
    // Exclusive, so it waits for sends in progress, which hold the mutex shared, before the port
    // is replaced.
    std::lock_guard lock(m_portMutex);
    m_state.store(kClosed, std::memory_order_release);
    m_port.reset();
    m_device = device;
    std::string error;
    m_port = platform::GetMidiBackend().OpenOutput(device, error);
    if (!m_port)
        throw CMIDIOutException(error);
    m_state.store(kOpened, std::memory_order_release);
}

void CMIDIOutDevice::Close()
{
    std::lock_guard lock(m_portMutex);
    m_state.store(kClosed, std::memory_order_release);
    m_port.reset();
}

// Puts the first byte lowest: 0x90, 0x3C, 0x64, 0x00 become 0x00643C90.
uint32_t PackMidiMessage(const CMidiMessage& message)
{
    uint32_t packed = 0;
    for (uint32_t i = 0; i < 4; ++i)
        packed |= uint32_t(message.GetByte(i)) << (8 * i);
    return packed;
}

void CMIDIOutDevice::Send(const CMidiMessage& message)
{
    if (GetState() != kOpened)
        return;
    // A sender does not wait for an open or close in progress; its message is dropped instead. The
    // port is tested again because it may have gone since the state was read.
    std::shared_lock lock(m_portMutex, std::try_to_lock);
    if (!lock.owns_lock() || !m_port)
        return;
    std::string error;
    if (message.IsSysEx())
    {
        if (!m_port->SendSysEx(message.m_bytes, message.m_length, error))
            throw CMIDIOutException(error);
        return;
    }
    const uint8_t status = message.GetByte(0);
    // Status bytes below 0xF0 pass straight on; from 0xF0 up only those the message class accepts
    // as system messages are sent.
    if (status >= 0xF0 && !message.IsSystemCommonOrRealTime())
        return;
    if (!m_port->SendShort(PackMidiMessage(message), error))
        throw CMIDIOutException(error);
}

int32_t CMIDIOutDevice::GetNumDevs()
{
    return platform::GetMidiBackend().CountOutputs();
}

std::string CMIDIOutDevice::GetDevCaps(int32_t device)
{
    std::string name;
    if (!platform::GetMidiBackend().GetOutputName(device, name))
        throw CMIDIOutException("The device identifier is out of range.");
    return name;
}

// Process-wide tables ---------------------------------------------------------------------------

namespace
{

// Opens and frees run on the engines' threads one at a time; a send only reads its slot.
struct MidiDeviceTables
{
    std::mutex mutex;
    std::array<std::atomic<CMIDIInDevice*>, kMidiDeviceSlots> inputs{};
    std::array<std::atomic<CMIDIOutDevice*>, kMidiDeviceSlots> outputs{};
    // -1 means not asked yet, which keeps a real count of 0 distinct.
    std::atomic<int32_t> inputCount{-1};
    std::atomic<int32_t> outputCount{-1};
};

MidiDeviceTables& Tables()
{
    // Allocated once and not destroyed, so the tables remain usable while other static objects are
    // torn down at exit.
    static MidiDeviceTables& tables = *new MidiDeviceTables;
    return tables;
}

int32_t CachedCount(std::atomic<int32_t>& count, int32_t (*ask)())
{
    int32_t value = count.load(std::memory_order_acquire);
    if (value < 0)
    {
        std::lock_guard lock(Tables().mutex);
        // Looks again under the mutex, since another thread may have asked meanwhile. The answer
        // is then kept, so devices added later are not counted until the count is reset.
        value = count.load(std::memory_order_relaxed);
        if (value < 0)
        {
            value = ask();
            count.store(value, std::memory_order_release);
        }
    }
    return value;
}

bool IsSlot(int32_t device)
{
    return device >= 0 && device < kMidiDeviceSlots;
}

// Opens the device of a slot, making it first for an empty slot. A new device that fails is
// destroyed before anyone sees it; a device already in the slot stays there closed, since
// another engine may be sending through it at this moment.
template <class Device, class Open>
bool OpenInSlot(std::array<std::atomic<Device*>, kMidiDeviceSlots>& slots, int32_t device,
                int32_t count, const char* direction, Open open)
{
    // With a count of 2 only devices 0 and 1 pass; the slot test keeps the index inside the array
    // even when the system has more devices.
    if (!IsSlot(device) || device >= count)
        return false;
    std::lock_guard lock(Tables().mutex);
    std::atomic<Device*>& slot = slots[size_t(device)];
    Device* opened = slot.load(std::memory_order_acquire);
    std::unique_ptr<Device> made;
    if (!opened)
    {
        made.reset(new (std::nothrow) Device);
        if (!made)
            return false;
        opened = made.get();
    }
    try
    {
        open(*opened);
        // Published only after opening succeeded; the release store pairs with the acquire loads
        // in the Find functions, so a reader sees a finished device.
        if (made)
            slot.store(made.release(), std::memory_order_release);
        return true;
    }
    catch (const std::exception& failure)
    {
        platform::LogF("MIDI %s %d cannot be opened: %s", direction, device, failure.what());
    }
    // An input may have opened its port before recording failed, so the port is released here for
    // new and existing devices alike.
    opened->Close();
    return false;
}

template <class Device> void FreeSlots(std::array<std::atomic<Device*>, kMidiDeviceSlots>& slots)
{
    // Emptied before the delete, so later lookups find null. The caller holds the tables' mutex
    // and makes sure that no thread still uses a device found earlier.
    for (std::atomic<Device*>& slot : slots)
        delete slot.exchange(nullptr, std::memory_order_acq_rel);
}

} // namespace

int32_t GetMidiInDeviceCount()
{
    return CachedCount(Tables().inputCount, &CMIDIInDevice::GetNumDevs);
}

int32_t GetMidiOutDeviceCount()
{
    return CachedCount(Tables().outputCount, &CMIDIOutDevice::GetNumDevs);
}

std::string GetMidiInDeviceName(int32_t device)
{
    try
    {
        // An index out of range throws, and the caller gets an empty name instead.
        return CMIDIInDevice::GetDevCaps(device);
    }
    catch (const CMIDIInException&)
    {
        return {};
    }
}

std::string GetMidiOutDeviceName(int32_t device)
{
    try
    {
        return CMIDIOutDevice::GetDevCaps(device);
    }
    catch (const CMIDIOutException&)
    {
        return {};
    }
}

bool OpenMidiInDevice(IMIDIInReceiver* receiver, int32_t device)
{
    // The count is an argument, so it is fetched before OpenInSlot locks the tables' mutex;
    // CachedCount may lock the same mutex, which is not recursive.
    return OpenInSlot(Tables().inputs, device, GetMidiInDeviceCount(), "input",
                      [receiver, device](CMIDIInDevice& input)
                      {
                          // Set first, so the first message after recording starts already reaches
                          // the new receiver.
                          input.SetReceiver(receiver);
                          input.Open(device);
                          input.StartRecording();
                      });
}

bool OpenMidiOutDevice(int32_t device)
{
    return OpenInSlot(Tables().outputs, device, GetMidiOutDeviceCount(), "output",
                      [device](CMIDIOutDevice& output) { output.Open(device); });
}

bool SendMidiOutMessage(int32_t device, const CMidiMessage& message)
{
    // Found without the tables' mutex, so a send is not held up while another device opens.
    CMIDIOutDevice* output = FindMidiOutDevice(device);
    if (!output || output->GetState() != CMIDIOutDevice::kOpened)
        return false;
    try
    {
        // Send returns quietly when it drops a message, so true means that no failure was raised,
        // not that the message went out.
        output->Send(message);
        return true;
    }
    catch (const CMIDIOutException& failure)
    {
        // Logged rather than shown: a modal box would stop the thread that sends, which may be
        // the audio thread.
        platform::LogF("MIDI output %d: %s", device, failure.what());
        return false;
    }
}

void DetachMidiInReceiver(IMIDIInReceiver* receiver)
{
    MidiDeviceTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    for (std::atomic<CMIDIInDevice*>& slot : tables.inputs)
    {
        CMIDIInDevice* input = slot.load(std::memory_order_acquire);
        // Only devices that still belong to this receiver are changed. SetReceiver waits for a
        // running delivery, and the device itself stays open.
        if (input && input->GetReceiver() == receiver)
            input->SetReceiver(nullptr);
    }
}

void CloseMidiInDevices()
{
    MidiDeviceTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    for (std::atomic<CMIDIInDevice*>& slot : tables.inputs)
        if (CMIDIInDevice* input = slot.load(std::memory_order_acquire))
            input->Close();
}

void FreeMidiInDevices()
{
    MidiDeviceTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    FreeSlots(tables.inputs);
}

void FreeMidiOutDevices()
{
    MidiDeviceTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    FreeSlots(tables.outputs);
}

CMIDIInDevice* FindMidiInDevice(int32_t device)
{
    // The pointer is valid only until the devices are freed; an empty slot gives null, as does an
    // index out of range.
    return IsSlot(device) ? Tables().inputs[size_t(device)].load(std::memory_order_acquire)
                          : nullptr;
}

CMIDIOutDevice* FindMidiOutDevice(int32_t device)
{
    return IsSlot(device) ? Tables().outputs[size_t(device)].load(std::memory_order_acquire)
                          : nullptr;
}

void ResetMidiDevicesForTest()
{
    FreeMidiInDevices();
    FreeMidiOutDevices();
    // Back to -1, so the next request asks the backend again.
    Tables().inputCount.store(-1, std::memory_order_release);
    Tables().outputCount.store(-1, std::memory_order_release);
}

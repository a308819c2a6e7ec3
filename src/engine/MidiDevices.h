#pragma once
// The machine's MIDI ports as the engine sees them: one process-wide table of input devices and
// one of output devices, 100 slots each, opened by device number through the installed MIDI
// back end (platform/midi). An input records on the back end's device thread and hands every
// message to its receiver there; SysEx arrives in buffers of 1000 bytes, each delivered as a
// message of its own. Plug-in instances of one process share the tables.

#include "engine/MidiMessage.h"
#include "platform/midi/MidiBackend.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <stdexcept>
#include <string>

// Slots of each device table.
constexpr int32_t kMidiDeviceSlots = 100;
// The SysEx input buffer: a longer SysEx message arrives in several pieces.
constexpr uint32_t kMidiSysExBufferSize = 1000;

class IMIDIInReceiver
{
public:
    virtual ~IMIDIInReceiver() = default;
    // On the device thread; the message lives for the call only. Both do nothing by default.
    virtual void OnMidiInMessage(int32_t device, const CMidiMessage& message);
    virtual void OnMidiInError(int32_t device, const CMidiMessage& message);
};

// The driver's text of a failing call.
class CMIDIInException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class CMIDIOutException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class CMIDIInEventFailure : public std::exception
{
public:
    const char* what() const noexcept override
    {
        return "Unable to create a signalling event for CMIDIInDevice object.";
    }
};

class CMIDIOutEventFailure : public std::exception
{
public:
    const char* what() const noexcept override
    {
        return "Unable to create a signalling event for CMIDIOutDevice object.";
    }
};

class CMIDIInMemFailure : public std::bad_alloc
{
public:
    const char* what() const noexcept override
    {
        return "Memory allocation within a CMIDIInDevice object failed.";
    }
};

class CMIDIOutMemFailure : public std::bad_alloc
{
public:
    const char* what() const noexcept override
    {
        return "Memory allocation within a CMIDIOutDevice object failed.";
    }
};

class CMIDIInDevice : private platform::IMidiPortReceiver
{
public:
    enum State : int32_t
    {
        kClosed = 0,
        kOpened = 1,
        kRecording = 2,
    };

    CMIDIInDevice() = default;
    // Closes, swallowing every failure.
    ~CMIDIInDevice() override;
    CMIDIInDevice(const CMIDIInDevice&) = delete;
    CMIDIInDevice& operator=(const CMIDIInDevice&) = delete;

    // Closes first; opened with one SysEx buffer ready. Raises CMIDIInException.
    void Open(int32_t device);
    // Recording stops first.
    void Close();
    // Only from the opened state; raises CMIDIInException and stays opened when the port
    // cannot record.
    void StartRecording();
    // Only while recording; once it returns no message is delivered any more.
    void StopRecording();
    // Waits for a delivery under way, unless called from inside one: afterwards the old
    // receiver is called no more (from another thread).
    void SetReceiver(IMIDIInReceiver* receiver);
    IMIDIInReceiver* GetReceiver();
    State GetState() const { return m_state.load(std::memory_order_acquire); }
    int32_t GetDeviceNumber() const { return m_device; }

    static int32_t GetNumDevs();
    // The device's name; raises CMIDIInException for a number the back end rejects.
    static std::string GetDevCaps(int32_t device);

private:
    void OnMidiShortMessage(uint32_t packed) override;
    void OnMidiSysExBytes(const uint8_t* bytes, uint32_t count) override;
    // A new empty SysEx buffer; raises CMIDIInMemFailure.
    void AddSysExBuffer();
    // Device thread: hands the message to the receiver without holding the receiver lock, so
    // the receiver may take any lock that is held around SetReceiver.
    void Deliver(const CMidiMessage& message);
    // Device thread: the filled buffer goes out as one message.
    void DeliverSysExBuffer();

    std::unique_ptr<platform::IMidiInPort> m_port;
    std::atomic<State> m_state{kClosed};
    int32_t m_device = -1;
    // Guards the receiver and the count of deliveries under way, which SetReceiver waits on.
    std::mutex m_receiverMutex;
    std::condition_variable m_deliveryDone;
    IMIDIInReceiver* m_receiver = nullptr;
    int32_t m_deliveries = 0;
    // The SysEx buffer being filled (device thread); null once a buffer could not be made,
    // which pauses SysEx input until the device is opened again.
    std::unique_ptr<uint8_t[]> m_sysEx;
    uint32_t m_sysExLength = 0;
};

class CMIDIOutDevice
{
public:
    enum State : int32_t
    {
        kClosed = 0,
        kOpened = 1,
    };

    CMIDIOutDevice() = default;
    ~CMIDIOutDevice();
    CMIDIOutDevice(const CMIDIOutDevice&) = delete;
    CMIDIOutDevice& operator=(const CMIDIOutDevice&) = delete;

    // Closes first. Raises CMIDIOutException.
    void Open(int32_t device);
    void Close();
    // Nothing unless opened. A SysEx message goes whole (the port is done with its bytes when
    // this returns); a meta event (0xF0 and above, neither SysEx nor system common or real
    // time) is dropped; anything else goes as bytes one to four packed, first byte lowest.
    // Raises CMIDIOutException. Any number of threads may send at once; a send never waits:
    // one that meets an open or close under way on another thread is dropped.
    void Send(const CMidiMessage& message);
    State GetState() const { return m_state.load(std::memory_order_acquire); }

    static int32_t GetNumDevs();
    // Raises CMIDIOutException for a number the back end rejects.
    static std::string GetDevCaps(int32_t device);

private:
    // Shared by senders, held alone by open and close.
    std::shared_mutex m_portMutex;
    std::unique_ptr<platform::IMidiOutPort> m_port;
    std::atomic<State> m_state{kClosed};
    int32_t m_device = -1;
};

// The packed form of a short message: bytes one to four, first byte lowest, missing bytes 0.
uint32_t PackMidiMessage(const CMidiMessage& message);

// Process-wide operations. The counts are asked once and kept for the rest of the process.
int32_t GetMidiInDeviceCount();
int32_t GetMidiOutDeviceCount();
// The empty text for a number the back end rejects.
std::string GetMidiInDeviceName(int32_t device);
std::string GetMidiOutDeviceName(int32_t device);
// True when the device now records for the receiver (an open device changes hands and is
// opened again). A slot that was empty stays empty when its device fails; a device that was
// there already stays in its slot, closed, until the tables are freed.
bool OpenMidiInDevice(IMIDIInReceiver* receiver, int32_t device);
bool OpenMidiOutDevice(int32_t device);
// False for a number outside the table, an empty slot, a closed device or a failed send, which
// is logged (the caller may be the audio thread).
bool SendMidiOutMessage(int32_t device, const CMidiMessage& message);
// No device delivers to the receiver once this returns.
void DetachMidiInReceiver(IMIDIInReceiver* receiver);
// Closes every input device, whose recording thread ends before this returns; the devices stay
// in their slots, closed, for the next open.
void CloseMidiInDevices();
void FreeMidiInDevices();
void FreeMidiOutDevices();
// The device in a slot; null for an empty slot or a number outside the table.
CMIDIInDevice* FindMidiInDevice(int32_t device);
CMIDIOutDevice* FindMidiOutDevice(int32_t device);
// Tests: frees both tables and forgets the counts, so that the next question asks the
// installed back end.
void ResetMidiDevicesForTest();

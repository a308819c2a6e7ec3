// The process's MIDI device tables over the loopback back end: cached counts, the device
// states, messages and SysEx reaching the receiver on the device thread, and what an output
// sends for each kind of message.

#include "engine/MidiDevices.h"
#include "platform/Log.h"
#include "support/LoopbackMidi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using DeviceBytes = std::vector<uint8_t>;

// An empty list is allowed and gives a message of length 0, which the output test uses.
CMidiMessage DeviceMessage(const DeviceBytes& bytes)
{
    return CMidiMessage::FromBytes(bytes.data(), uint32_t(bytes.size()));
}

} // namespace

TEST(MidiDevices, CountsAreAskedOnceForTheProcess)
{
    ScopedLoopbackMidi midi(2);
    EXPECT_EQ(GetMidiInDeviceCount(), 2);
    EXPECT_EQ(GetMidiOutDeviceCount(), 2);
    // Taken after the first two counts, so the check at the end covers only what later calls ask
    // of the back end.
    const int32_t queries = midi.backend.GetCountQueries();
    // A device attached later is not seen.
    midi.backend.inputNames.push_back("Later");
    EXPECT_EQ(GetMidiInDeviceCount(), 2);
    EXPECT_EQ(GetMidiOutDeviceCount(), 2);
    EXPECT_EQ(midi.backend.GetCountQueries(), queries);
}

// With one device only number 0 is valid. Numbers past the end and below zero give an empty name
// rather than an exception.
TEST(MidiDevices, NamesAreEmptyForNumbersTheBackEndRejects)
{
    ScopedLoopbackMidi midi(1);
    EXPECT_EQ(GetMidiInDeviceName(0), "Loopback 1");
    EXPECT_EQ(GetMidiOutDeviceName(0), "Loopback 1");
    EXPECT_EQ(GetMidiInDeviceName(1), "");
    EXPECT_EQ(GetMidiOutDeviceName(-1), "");
}

// The tables have 100 slots, 0 to 99. The back end has 120 devices, so it would accept number 100,
// and the refusal comes from the table.
TEST(MidiDevices, NumberHundredIsOutsideTheTableEvenWithMoreDevices)
{
    ScopedLoopbackMidi midi(120);
    RecordingMidiReceiver receiver;
    EXPECT_TRUE(OpenMidiInDevice(&receiver, 99));
    EXPECT_FALSE(OpenMidiInDevice(&receiver, 100));
    EXPECT_TRUE(OpenMidiOutDevice(99));
    EXPECT_FALSE(OpenMidiOutDevice(100));
    EXPECT_FALSE(OpenMidiOutDevice(-1));
}

TEST(MidiDevices, InputGoesThroughOpenRecordAndCloseStates)
{
    ScopedLoopbackMidi midi(1);
    CMIDIInDevice device;
    EXPECT_EQ(device.GetState(), CMIDIInDevice::kClosed);
    // Opening a device directly does not start it; recording is a step of its own.
    device.Open(0);
    EXPECT_EQ(device.GetState(), CMIDIInDevice::kOpened);
    device.StartRecording();
    EXPECT_EQ(device.GetState(), CMIDIInDevice::kRecording);
    device.StopRecording();
    EXPECT_EQ(device.GetState(), CMIDIInDevice::kOpened);
    device.StartRecording();
    // Closing a recording device stops it first.
    device.Close();
    EXPECT_EQ(device.GetState(), CMIDIInDevice::kClosed);
    // Stopping or closing again changes nothing.
    device.StopRecording();
    device.Close();
    EXPECT_EQ(device.GetState(), CMIDIInDevice::kClosed);
}

TEST(MidiDevices, FailingOpenRaisesTheBackEndsText)
{
    ScopedLoopbackMidi midi(1);
    // The lists hold the numbers of the devices that refuse to open.
    midi.backend.failingInputs = {0};
    midi.backend.failingOutputs = {0};
    CMIDIInDevice input;
    EXPECT_THROW(input.Open(0), CMIDIInException);
    EXPECT_EQ(input.GetState(), CMIDIInDevice::kClosed);
    CMIDIOutDevice output;
    // Caught by hand because the text is checked as well. FAIL leaves the test at once if nothing
    // is thrown.
    try
    {
        output.Open(0);
        FAIL() << "no exception";
    }
    catch (const CMIDIOutException& failure)
    {
        EXPECT_STREQ(failure.what(), "The loopback output cannot be opened.");
    }
    RecordingMidiReceiver receiver;
    // The process-wide functions turn the exception into false. A device whose first open fails is
    // not kept, so its slot stays empty.
    EXPECT_FALSE(OpenMidiInDevice(&receiver, 0));
    EXPECT_EQ(FindMidiInDevice(0), nullptr);
    EXPECT_FALSE(OpenMidiOutDevice(0));
    EXPECT_EQ(FindMidiOutDevice(0), nullptr);
}

TEST(MidiDevices, ExceptionsCarryTheirTexts)
{
    struct Case
    {
        // A string of its own, not a pointer: the exceptions in the table are temporaries, gone
        // once it is built, and what() may point into them.
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {CMIDIInEventFailure().what(),
         "Unable to create a signalling event for CMIDIInDevice object."},
        {CMIDIOutEventFailure().what(),
         "Unable to create a signalling event for CMIDIOutDevice object."},
        {CMIDIInMemFailure().what(), "Memory allocation within a CMIDIInDevice object failed."},
        {CMIDIOutMemFailure().what(), "Memory allocation within a CMIDIOutDevice object failed."},
        {CMIDIInException("driver text").what(), "driver text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(MidiDevices, ShortMessagesAndWholeSysExReachTheReceiverOnTheDeviceThread)
{
    ScopedLoopbackMidi midi(1);
    RecordingMidiReceiver receiver;
    ASSERT_TRUE(OpenMidiInDevice(&receiver, 0));
    // Unlike Open on the device itself, OpenMidiInDevice also starts the recording.
    EXPECT_EQ(FindMidiInDevice(0)->GetState(), CMIDIInDevice::kRecording);
    // The device delivers a long SysEx message in pieces; the buffer puts them together.
    midi.backend.sysExPieceSize = 5;
    // Eight bytes in pieces of five arrive as five and then three, and the receiver must still see
    // one message.
    const DeviceBytes sysEx = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0x02, 0x03, 0xF7};
    midi.backend.Play(0, {0x90, 0x3C, 0x64});
    midi.backend.Play(0, sysEx);
    midi.backend.Play(0, {0xF8});
    // Messages are delivered on the device thread, so the test has to wait before it takes them.
    midi.backend.WaitUntilDelivered();
    auto received = receiver.Take();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].bytes, (DeviceBytes{0x90, 0x3C, 0x64}));
    EXPECT_EQ(received[1].bytes, sysEx);
    EXPECT_EQ(received[2].bytes, (DeviceBytes{0xF8}));
    for (const auto& message : received)
    {
        EXPECT_EQ(message.device, 0);
        EXPECT_NE(message.thread, std::this_thread::get_id());
    }
}

TEST(MidiDevices, SysExLongerThanTheBufferArrivesInBufferSizedMessages)
{
    ScopedLoopbackMidi midi(1);
    RecordingMidiReceiver receiver;
    ASSERT_TRUE(OpenMidiInDevice(&receiver, 0));
    // The filler is below 0x80, so it counts as data and cannot end the message early.
    DeviceBytes sysEx(2500, 0x11);
    sysEx.front() = 0xF0;
    sysEx.back() = 0xF7;
    midi.backend.Play(0, sysEx);
    midi.backend.WaitUntilDelivered();
    auto received = receiver.Take();
    ASSERT_EQ(received.size(), 3u);
    // The 2500 bytes arrive as two full buffers and a rest of 500, which makes the buffer 1000
    // bytes. Only the first part starts with 0xF0 and only the last ends with 0xF7, so a receiver
    // cannot expect both in one message.
    EXPECT_EQ(received[0].bytes.size(), kMidiSysExBufferSize);
    EXPECT_EQ(received[0].bytes.front(), 0xF0);
    EXPECT_EQ(received[1].bytes.size(), kMidiSysExBufferSize);
    EXPECT_EQ(received[1].bytes.front(), 0x11);
    EXPECT_EQ(received[2].bytes.size(), 500u);
    EXPECT_EQ(received[2].bytes.back(), 0xF7);
}

TEST(MidiDevices, SysExCutOffByTheNextOneIsDropped)
{
    ScopedLoopbackMidi midi(1);
    RecordingMidiReceiver receiver;
    ASSERT_TRUE(OpenMidiInDevice(&receiver, 0));
    // No 0xF7 follows, so the message is still incomplete when the next 0xF0 arrives. Its bytes
    // are thrown away, neither delivered nor put in front of the next message.
    midi.backend.Play(0, {0xF0, 0x01, 0x02});
    midi.backend.Play(0, {0xF0, 0x7E, 0xF7});
    midi.backend.WaitUntilDelivered();
    auto received = receiver.Take();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes, (DeviceBytes{0xF0, 0x7E, 0xF7}));
}

TEST(MidiDevices, OpeningAnOpenInputHandsItToTheNewReceiver)
{
    ScopedLoopbackMidi midi(1);
    RecordingMidiReceiver first;
    RecordingMidiReceiver second;
    ASSERT_TRUE(OpenMidiInDevice(&first, 0));
    // Opening a device that is already open succeeds and replaces the receiver; the first one gets
    // nothing from here on.
    ASSERT_TRUE(OpenMidiInDevice(&second, 0));
    midi.backend.Play(0, {0xB0, 7, 100});
    midi.backend.WaitUntilDelivered();
    EXPECT_TRUE(first.Take().empty());
    EXPECT_EQ(second.Take().size(), 1u);
    // Detached, the device stays open but delivers to nobody.
    DetachMidiInReceiver(&second);
    EXPECT_EQ(FindMidiInDevice(0)->GetState(), CMIDIInDevice::kRecording);
    midi.backend.Play(0, {0xB0, 7, 101});
    midi.backend.WaitUntilDelivered();
    EXPECT_TRUE(second.Take().empty());
}

TEST(MidiDevices, ReceiverMayAskForAndDropItselfFromInsideADelivery)
{
    // A receiver that answers its first message by leaving the device: the device's own lock
    // is not held while it runs, and the device thread does not wait for its own delivery.
    class LeavingReceiver : public RecordingMidiReceiver
    {
    public:
        void OnMidiInMessage(int32_t device, const CMidiMessage& message) override
        {
            RecordingMidiReceiver::OnMidiInMessage(device, message);
            // Runs on the device thread, inside the delivery. These calls into the device would
            // block forever if it held its lock around the receiver.
            CMIDIInDevice* input = FindMidiInDevice(device);
            wasReceiver = input->GetReceiver() == this;
            input->SetReceiver(nullptr);
        }
        bool wasReceiver = false;
    };
    ScopedLoopbackMidi midi(1);
    LeavingReceiver receiver;
    ASSERT_TRUE(OpenMidiInDevice(&receiver, 0));
    midi.backend.Play(0, {0x90, 0x3C, 0x64});
    // Arrives after the receiver has left, so it is delivered to nobody and the count below stays
    // at 1.
    midi.backend.Play(0, {0x80, 0x3C, 0});
    midi.backend.WaitUntilDelivered();
    EXPECT_TRUE(receiver.wasReceiver);
    EXPECT_EQ(receiver.Take().size(), 1u);
    EXPECT_EQ(FindMidiInDevice(0)->GetReceiver(), nullptr);
}

TEST(MidiDevices, DetachingWaitsForTheDeliveryUnderWay)
{
    // A receiver held inside its delivery until the test lets it go.
    class HeldReceiver : public IMIDIInReceiver
    {
    public:
        void OnMidiInMessage(int32_t, const CMidiMessage&) override
        {
            std::unique_lock lock(mutex);
            inside = true;
            changed.notify_all();
            // Waiting lets go of the mutex, so the test can look at inside and set released while
            // the delivery is held here.
            changed.wait(lock, [this] { return released; });
            // Counted only after the release, so a 1 proves that the delivery ran to its end.
            ++finished;
        }
        std::mutex mutex;
        std::condition_variable changed;
        bool inside = false;
        bool released = false;
        int finished = 0;
    };
    ScopedLoopbackMidi midi(1);
    HeldReceiver receiver;
    ASSERT_TRUE(OpenMidiInDevice(&receiver, 0));
    midi.backend.Play(0, {0x90, 0x3C, 0x64});
    {
        // Waits until the device thread is inside the receiver; otherwise the detach could come
        // before the delivery and have nothing to wait for.
        std::unique_lock lock(receiver.mutex);
        receiver.changed.wait(lock, [&] { return receiver.inside; });
    }
    // A second thread has to let the receiver go, because the detach blocks this one until the
    // delivery ends.
    std::thread release(
        [&]
        {
            std::lock_guard lock(receiver.mutex);
            receiver.released = true;
            receiver.changed.notify_all();
        });
    DetachMidiInReceiver(&receiver);
    // Once detached, the delivery has ended: the receiver may go.
    {
        std::lock_guard lock(receiver.mutex);
        EXPECT_EQ(receiver.finished, 1);
    }
    // Joined before the receiver goes out of scope, since the thread uses its mutex and condition.
    release.join();
    midi.backend.WaitUntilDelivered();
}

TEST(MidiDevices, OutputSendsEachKindOfMessageAsThePartOfTheDriverExpects)
{
    struct Case
    {
        const char* what;
        DeviceBytes bytes;
        bool sent;
        uint32_t packed;
    };
    // The first byte goes into the lowest eight bits and the next ones above it: 0x93, 0x3C, 0x64
    // become 0x00643C93, and the two bytes of a program change become 0x05C0. A lone 0xFF is sent
    // as a system reset, but 0xFF with more bytes is a meta event from a file and is held back.
    const Case cases[] = {
        {"program change", {0xC0, 0x05}, true, 0x000005C0},
        {"note on", {0x93, 0x3C, 0x64}, true, 0x00643C93},
        {"empty message", {}, true, 0},
        {"system reset alone", {0xFF}, true, 0xFF},
        {"clock", {0xF8}, true, 0xF8},
        {"meta end of track", {0xFF, 0x2F, 0x00}, false, 0},
    };
    for (const Case& c : cases)
    {
        // A new back end for every case, so the list of sent messages starts empty.
        ScopedLoopbackMidi midi(1);
        ASSERT_TRUE(OpenMidiOutDevice(0));
        // True even for the meta event: leaving out a message that is not meant for the wire is no
        // failure.
        EXPECT_TRUE(SendMidiOutMessage(0, DeviceMessage(c.bytes))) << c.what;
        auto sent = midi.backend.GetSent();
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u) << c.what;
        if (c.sent)
        {
            EXPECT_FALSE(sent[0].sysEx) << c.what;
            EXPECT_EQ(sent[0].packed, c.packed) << c.what;
        }
    }
}

TEST(MidiDevices, SendersOnSeveralThreadsAtOnceLoseNothing)
{
    ScopedLoopbackMidi midi(1);
    ASSERT_TRUE(OpenMidiOutDevice(0));
    // Both are constexpr, so the lambda below can use kSendsEach without capturing it.
    constexpr int kThreads = 4;
    constexpr int kSendsEach = 2000;
    std::vector<std::thread> senders;
    for (int thread = 0; thread < kThreads; ++thread)
        senders.emplace_back(
            [thread]
            {
                for (int i = 0; i < kSendsEach; ++i)
                    EXPECT_TRUE(SendMidiOutMessage(
                        0, DeviceMessage({uint8_t(0x90 | thread), uint8_t(i % 128), 1})));
            });
    for (std::thread& sender : senders)
        sender.join();
    // All 4 times 2000, or 8000, messages must be there; one lost to two senders at once would
    // lower the count.
    EXPECT_EQ(midi.backend.GetSent().size(), size_t(kThreads * kSendsEach));
}

TEST(MidiDevices, DeviceThatFailsToReopenStaysInItsSlotClosed)
{
    ScopedLoopbackMidi midi(1);
    RecordingMidiReceiver receiver;
    ASSERT_TRUE(OpenMidiInDevice(&receiver, 0));
    ASSERT_TRUE(OpenMidiOutDevice(0));
    // Kept to compare later: these pointers must stay valid through a failed reopen.
    CMIDIInDevice* input = FindMidiInDevice(0);
    CMIDIOutDevice* output = FindMidiOutDevice(0);
    midi.backend.failingInputs = {0};
    midi.backend.failingOutputs = {0};
    // The device was open before, so this differs from a failed first open: the slot keeps its
    // object and only the state falls back to closed.
    EXPECT_FALSE(OpenMidiInDevice(&receiver, 0));
    EXPECT_FALSE(OpenMidiOutDevice(0));
    // The same objects, closed: a sender still holding the output finds it closed.
    EXPECT_EQ(FindMidiInDevice(0), input);
    EXPECT_EQ(FindMidiOutDevice(0), output);
    EXPECT_EQ(input->GetState(), CMIDIInDevice::kClosed);
    EXPECT_EQ(output->GetState(), CMIDIOutDevice::kClosed);
    // A closed device answers false before anything reaches the back end.
    EXPECT_FALSE(SendMidiOutMessage(0, DeviceMessage({0x80, 60, 0})));
    EXPECT_TRUE(midi.backend.GetSent().empty());
    // Once the port works again, the same devices open.
    midi.backend.failingInputs.clear();
    midi.backend.failingOutputs.clear();
    EXPECT_TRUE(OpenMidiInDevice(&receiver, 0));
    EXPECT_TRUE(OpenMidiOutDevice(0));
    EXPECT_EQ(FindMidiOutDevice(0), output);
    EXPECT_TRUE(SendMidiOutMessage(0, DeviceMessage({0x80, 60, 0})));
}

TEST(MidiDevices, SendingToAnEmptySlotAnswersFalse)
{
    ScopedLoopbackMidi midi(2);
    // The back end has a device 1, but it was never opened. The other two numbers lie outside the
    // table and are refused without an exception.
    EXPECT_FALSE(SendMidiOutMessage(1, DeviceMessage({0x90, 60, 1})));
    EXPECT_FALSE(SendMidiOutMessage(100, DeviceMessage({0x90, 60, 1})));
    EXPECT_FALSE(SendMidiOutMessage(-1, DeviceMessage({0x90, 60, 1})));
}

TEST(MidiDevices, SendErrorIsLoggedAndAnswersFalse)
{
    ScopedLoopbackMidi midi(1);
    ASSERT_TRUE(OpenMidiOutDevice(0));
    midi.backend.sendError = "The device was removed.";
    std::vector<std::string> lines;
    // The old sink is kept and put back below, because this one writes to a local vector that ends
    // with the test.
    platform::LogSink previous =
        platform::SetLogSink([&lines](const std::string& line) { lines.push_back(line); });
    // An EXPECT, so the test goes on after a failure and still restores the sink.
    EXPECT_FALSE(SendMidiOutMessage(0, DeviceMessage({0x90, 60, 1})));
    platform::SetLogSink(previous);
    ASSERT_EQ(lines.size(), 1u);
    // The line names the device number in front of the back end's own text.
    EXPECT_EQ(lines[0], "MIDI output 0: The device was removed.");
}

TEST(MidiDevices, SysExOutputArrivesIntactAfterTheCallerFreedItsBytes)
{
    ScopedLoopbackMidi midi(1);
    RecordingMidiReceiver receiver;
    // What is sent to output 0 comes back on input 0, so the receiver shows which bytes really
    // went out.
    ASSERT_TRUE(OpenMidiInDevice(&receiver, 0));
    ASSERT_TRUE(OpenMidiOutDevice(0));
    const DeviceBytes sysEx = {0xF0, 0x43, 0x00, 0x01, 0x02, 0x03, 0xF7};
    auto message = std::make_unique<CMidiMessage>(DeviceMessage(sysEx));
    EXPECT_TRUE(SendMidiOutMessage(0, *message));
    // Overwritten before it is freed: an output that still read the caller's bytes would deliver
    // 0xAA instead of the message.
    std::fill(message->m_bytes, message->m_bytes + message->m_length, uint8_t(0xAA));
    message.reset();
    midi.backend.WaitUntilDelivered();
    auto received = receiver.Take();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes, sysEx);
}

TEST(MidiDevices, FreeingEmptiesEverySlot)
{
    ScopedLoopbackMidi midi(2);
    RecordingMidiReceiver receiver;
    // Number 1 is used rather than 0, so the freeing has to go past the first, empty slot.
    ASSERT_TRUE(OpenMidiInDevice(&receiver, 1));
    ASSERT_TRUE(OpenMidiOutDevice(1));
    // Inputs and outputs have tables of their own, and each is emptied by its own call.
    FreeMidiInDevices();
    FreeMidiOutDevices();
    EXPECT_EQ(FindMidiInDevice(1), nullptr);
    EXPECT_EQ(FindMidiOutDevice(1), nullptr);
}

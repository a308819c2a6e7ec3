// The loopback MIDI back end that tests install, and the ALSA sequencer back end on a machine
// without a sequencer device.

#include "platform/midi/LoopbackMidiBackend.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Collects what an input port delivers. The callbacks run on the back end's thread, so tests wait
// for delivery first and then read the lists.
class PortRecorder : public platform::IMidiPortReceiver
{
public:
    // The status byte is the lowest: 0x7F07B0 stands for the bytes B0 07 7F.
    void OnMidiShortMessage(uint32_t packed) override
    {
        std::lock_guard lock(mutex);
        shorts.push_back(packed);
        threads.push_back(std::this_thread::get_id());
    }
    void OnMidiSysExBytes(const uint8_t* bytes, uint32_t count) override
    {
        std::lock_guard lock(mutex);
        // Copies the bytes, so the recorder does not depend on the caller's buffer once the call
        // returns. One entry per call keeps the piece boundaries visible.
        pieces.emplace_back(bytes, bytes + count);
        threads.push_back(std::this_thread::get_id());
    }

    std::mutex mutex;
    std::vector<uint32_t> shorts;
    std::vector<std::vector<uint8_t>> pieces;
    // One entry for each callback of either kind, in order of arrival.
    std::vector<std::thread::id> threads;
};

} // namespace

// Indexes start at 0 but names at 1, so index 2 is "Loopback 3"; with three ports, 3 and -1 are
// out of range. Both count calls go into the same query counter.
TEST(LoopbackMidiBackend, ListsItsPortsAndCountsTheQuestions)
{
    platform::LoopbackMidiBackend backend(3);
    EXPECT_EQ(backend.CountInputs(), 3);
    EXPECT_EQ(backend.CountOutputs(), 3);
    EXPECT_EQ(backend.GetCountQueries(), 2);
    std::string name;
    ASSERT_TRUE(backend.GetInputName(2, name));
    EXPECT_EQ(name, "Loopback 3");
    EXPECT_FALSE(backend.GetOutputName(3, name));
    EXPECT_FALSE(backend.GetInputName(-1, name));
}

TEST(LoopbackMidiBackend, WhatAnOutputSendsReachesTheRecordingInputOnItsDeviceThread)
{
    platform::LoopbackMidiBackend backend(2);
    PortRecorder recorder;
    std::string error;
    auto input = backend.OpenInput(1, recorder, error);
    auto output = backend.OpenOutput(1, error);
    ASSERT_TRUE(input && output) << error;
    // Not recording yet: nothing arrives.
    EXPECT_TRUE(output->SendShort(0x403C90, error));
    ASSERT_TRUE(input->Start(error));
    EXPECT_TRUE(output->SendShort(0x7F07B0, error));
    std::vector<uint8_t> sysEx = {0xF0, 0x43, 0x10, 0xF7};
    EXPECT_TRUE(output->SendSysEx(sysEx.data(), uint32_t(sysEx.size()), error));
    // Delivery is asynchronous; without this wait the lists could be compared before the messages
    // arrive.
    backend.WaitUntilDelivered();
    std::lock_guard lock(recorder.mutex);
    EXPECT_EQ(recorder.shorts, (std::vector<uint32_t>{0x7F07B0}));
    EXPECT_EQ(recorder.pieces, (std::vector<std::vector<uint8_t>>{sysEx}));
    for (std::thread::id thread : recorder.threads)
        EXPECT_NE(thread, std::this_thread::get_id());
    // Three, not two: the message sent before Start is logged as sent although no input received
    // it.
    EXPECT_EQ(backend.GetSent().size(), 3u);
}

TEST(LoopbackMidiBackend, DeliversSysExInPiecesOfTheSetSize)
{
    platform::LoopbackMidiBackend backend(1);
    backend.sysExPieceSize = 3;
    PortRecorder recorder;
    std::string error;
    auto input = backend.OpenInput(0, recorder, error);
    ASSERT_TRUE(input && input->Start(error));
    // Six bytes in pieces of 3 make two calls, and the closing 0xF7 comes only with the second.
    backend.Play(0, {0xF0, 1, 2, 3, 4, 0xF7});
    backend.WaitUntilDelivered();
    std::lock_guard lock(recorder.mutex);
    EXPECT_EQ(recorder.pieces, (std::vector<std::vector<uint8_t>>{{0xF0, 1, 2}, {3, 4, 0xF7}}));
}

TEST(LoopbackMidiBackend, StoppedInputGetsNothingAndFailingPortsDoNotOpen)
{
    platform::LoopbackMidiBackend backend(2);
    // Ports are chosen by index, separately for inputs and outputs, so input 1 still opens while
    // output 1 fails.
    backend.failingInputs = {0};
    backend.failingOutputs = {1};
    PortRecorder recorder;
    std::string error;
    EXPECT_EQ(backend.OpenInput(0, recorder, error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(backend.OpenOutput(1, error), nullptr);
    EXPECT_EQ(backend.OpenInput(5, recorder, error), nullptr);
    auto input = backend.OpenInput(1, recorder, error);
    ASSERT_TRUE(input && input->Start(error));
    // Stop comes before Play, and the wait after it gives a wrongly delivered message time to show
    // up.
    input->Stop();
    backend.Play(1, {0x90, 60, 100});
    backend.WaitUntilDelivered();
    EXPECT_TRUE(recorder.shorts.empty());
}

TEST(LoopbackMidiBackend, SendErrorIsReported)
{
    platform::LoopbackMidiBackend backend(1);
    // The port still opens; only sending fails, and this text is handed to the caller unchanged.
    backend.sendError = "device unplugged";
    std::string error;
    auto output = backend.OpenOutput(0, error);
    ASSERT_TRUE(output);
    EXPECT_FALSE(output->SendShort(0x90, error));
    EXPECT_EQ(error, "device unplugged");
}

TEST(AlsaMidiBackend, WithoutSequencerListsNothingAndOpensNothing)
{
    // Tests only that the device exists. With one, the port counts would depend on the machine, so
    // the test is skipped.
    if (access("/dev/snd/seq", F_OK) == 0)
        GTEST_SKIP() << "this machine has a sequencer device";
    platform::IMidiBackend& alsa = platform::GetAlsaMidiBackend();
    EXPECT_EQ(alsa.CountInputs(), 0);
    EXPECT_EQ(alsa.CountOutputs(), 0);
    PortRecorder recorder;
    std::string error;
    EXPECT_EQ(alsa.OpenInput(0, recorder, error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(alsa.OpenOutput(0, error), nullptr);
}

TEST(MidiBackend, InstalledBackendWinsAndNullRestoresTheDefault)
{
    platform::LoopbackMidiBackend backend(1);
    // The installed back end is a local object, so the previous pointer is kept and put back
    // before it goes out of scope; otherwise later tests would use a dangling pointer.
    platform::IMidiBackend* previous = platform::SetMidiBackend(&backend);
    EXPECT_EQ(&platform::GetMidiBackend(), &backend);
    platform::SetMidiBackend(nullptr);
    EXPECT_NE(&platform::GetMidiBackend(), &backend);
    platform::SetMidiBackend(previous);
}

/*
 * Runs a whole engine with ASIO and DirectSound components against simulated drivers and PCM
 * devices. A test marks an option on a component, starts a device kind on the engine and then
 * checks the shared device state, the owner, the components' selections and the samples that
 * passed through. Starting one kind stops the other, and a stop with reset clears the selections,
 * so tests mark an option again before they restart. Later tests cover rate changes, engines that
 * take devices from each other and a fault in generated code.
 */
#include "DeviceHostFixture.h"
#include "DeviceTestComponents.h"
#include "graph/GraphFixture.h"

#include "asm/CodeGuard.h"
#include "asm/Disassembler.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/EngineListeners.h"
#include "primitives/system/InstSampleRate.h"
#include "support/ExecutableCode.h"
#include "support/ShownMessageBoxes.h"

namespace
{

class ChannelListener : public IAudioDeviceListener
{
public:
    // Registers itself on construction, so changes counts from the first start of a test.
    explicit ChannelListener(CSynth* synth) : IAudioDeviceListener(synth) { Register(); }
    void OnAudioChannelsChanged() override { ++changes; }
    int changes = 0;
};

class EngineDevices : public DeviceHostFixture, public ::testing::Test
{
protected:
    EngineDevices()
    {
        // One type per channel, all different, so that a block exercises four conversions. They
        // are set here because the driver must know them before a test starts it.
        driver->outputTypes = {platform::kAsioInt16Lsb, platform::kAsioInt32Lsb};
        driver->inputTypes = {platform::kAsioInt24Lsb, platform::kAsioFloat32Lsb};
        asioIn = Add(new TestAsioInput(schematic.root));
        asioOut = Add(new TestAsioOutput(schematic.root));
        // Options 0 and 1 stand for the capture devices 2 and 3; for the output below, option and
        // device index are the same.
        dsIn = Add(new TestDirectSoundInput(schematic.root, {2, 3}));
        dsOut = Add(new TestDirectSoundOutput(schematic.root, {0, 1}));
        engine().m_asioInput = asioIn;
        engine().m_asioOutput = asioOut;
        engine().m_directSoundInput = dsIn;
        engine().m_directSoundOutput = dsOut;
    }
    ~EngineDevices() override
    {
        // The devices are stopped while the schematic and its components still exist, since a
        // running device calls into them.
        engine().StopAsio(false);
        // Must be true: a DirectSound stop without reset starts the device again.
        engine().StopDirectSound(true);
    }
    // Hands the component to the root's content and returns the same pointer with its own type, so
    // the fixture can reach the test members.
    template <typename T> T* Add(T* component)
    {
        schematic.root->m_content->AddComponent(component);
        return component;
    }
    CSynth& engine() { return schematic.synth; }
    static int32_t Running() { return GetAudioDeviceState().running.load(); }

    TestSchematic schematic;
    // Declared after schematic, so it is destroyed before the synth it was registered with.
    ChannelListener listener{&schematic.synth};
    TestAsioInput* asioIn;
    TestAsioOutput* asioOut;
    TestDirectSoundInput* dsIn;
    TestDirectSoundOutput* dsOut;
};

TEST_F(EngineDevices, StartingAsioOpensTheOutputsDriverAndTellsTheInput)
{
    asioOut->MarkSelected(0);
    EXPECT_TRUE(engine().HasAsioDevice());
    EXPECT_EQ(engine().GetAsioDeviceIndex(), 0);
    // False takes the driver from the output component's choice; true prefers the input's choice.
    engine().StartAsio(false);
    EXPECT_EQ(Running(), kAsioRunning);
    EXPECT_TRUE(driver->running);
    EXPECT_EQ(GetAsioOwner(), &engine());
    // The input had no selection of its own: the engine tells it which driver was opened, and it
    // marks that option.
    EXPECT_EQ(asioIn->told, std::vector<int32_t>{0});
    EXPECT_EQ(asioIn->GetSelectedIndex(), 0);
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(engine().GetActiveAudioOutput(), &asioOut->processing);
    EXPECT_TRUE(engine().IsAudioRunning());

    engine().StopAsio(true);
    EXPECT_EQ(Running(), kNoAudioDevice);
    EXPECT_FALSE(IsAsioDeviceOpen());
    EXPECT_EQ(asioIn->GetSelectedIndex(), -1);
    EXPECT_EQ(asioOut->GetSelectedIndex(), -1);
    // Both the start and the stop notify the listeners, one time each.
    EXPECT_EQ(listener.changes, 2);
    EXPECT_EQ(engine().GetActiveAudioOutput(), nullptr);
}

TEST_F(EngineDevices, ADeviceCountsOnTheOutputComponentElseOnTheInputComponent)
{
    struct Case
    {
        int32_t input;
        int32_t output;
        bool withOutput;
        bool expected;
    };
    // With an output component, a choice on either side is enough. Without one the input's choice
    // still counts, and with no choice at all there is no device.
    const Case cases[] = {
        {-1, -1, true, false}, {0, -1, true, true},  {-1, 1, true, true},
        {1, 0, true, true},    {0, -1, false, true}, {-1, -1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.input << " " << c.output << " " << c.withOutput);
        // Rows must not inherit a choice from the row before, so all four components are cleared
        // first.
        asioIn->ClearSelection();
        asioOut->ClearSelection();
        dsIn->ClearSelection();
        dsOut->ClearSelection();
        if (c.input >= 0)
        {
            asioIn->MarkSelected(c.input);
            dsIn->MarkSelected(c.input);
        }
        if (c.output >= 0)
        {
            asioOut->MarkSelected(c.output);
            dsOut->MarkSelected(c.output);
        }
        engine().m_asioOutput = c.withOutput ? asioOut : nullptr;
        engine().m_directSoundOutput = c.withOutput ? dsOut : nullptr;
        EXPECT_EQ(engine().HasAsioDevice(), c.expected);
        EXPECT_EQ(engine().HasDirectSoundDevice(), c.expected);
    }
    // The table leaves the output pointers null, so they are put back for the fixture's
    // destructor, which stops devices through the engine.
    engine().m_asioOutput = asioOut;
    engine().m_directSoundOutput = dsOut;
}

TEST_F(EngineDevices, RunningAsioRendersThroughTheOutputOnlyWhileItHasADevice)
{
    asioIn->MarkSelected(0);
    engine().StartAsio(true);
    ASSERT_EQ(Running(), kAsioRunning);
    // Told the input's driver, the output component renders.
    EXPECT_EQ(engine().GetActiveAudioOutput(), &asioOut->processing);
    // The driver goes on running; only the component's choice is gone. The engine therefore
    // decides by the selection at the time of the call, not by the one at the start.
    asioOut->ClearSelection();
    EXPECT_EQ(engine().GetActiveAudioOutput(), nullptr);
    EXPECT_EQ(engine().GetMainSoundProcess(), nullptr);
}

TEST_F(EngineDevices, APreferredInputChoosesTheDriver)
{
    asioIn->MarkSelected(1);
    asioOut->MarkSelected(0);
    engine().StartAsio(true);
    EXPECT_EQ(GetAsioDriverIndex(), 1);
    // Both sides had a choice and they differ. The output is moved from 0 to 1 to match the
    // driver, and the first driver is not created at all.
    EXPECT_EQ(asioOut->told, std::vector<int32_t>{1});
    EXPECT_EQ(secondDriver->drivers, 1);
    EXPECT_EQ(driver->drivers, 0);
}

TEST_F(EngineDevices, ADriverThatDoesNotOpenLeavesNoDeviceRunning)
{
    // Makes the driver fail in its init step, after the engine has already chosen it.
    driver->failing = {platform::AsioDriverStep::kInit};
    asioOut->MarkSelected(0);
    engine().StartAsio(false);
    EXPECT_EQ(Running(), kNoAudioDevice);
    // The start holds the audio mutex: its box is shown by the GUI thread after its pass.
    const std::vector<platform::RecordedMessageBox> shown = TakeShownMessageBoxes(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "ASIO Error: Couldn't initialise driver");
    // A failed start must leave no output behind for a block to render through, and must not
    // announce a channel change.
    EXPECT_EQ(GetAudioDeviceState().asioOutput.load(), nullptr);
    EXPECT_EQ(listener.changes, 0);
}

TEST_F(EngineDevices, EachKindStopsTheOther)
{
    asioOut->MarkSelected(0);
    dsOut->MarkSelected(0);
    engine().StartAsio(false);
    ASSERT_EQ(Running(), kAsioRunning);
    // The DirectSound choice was made before ASIO started and survives it, since only the
    // components of the kind being stopped are reset.
    engine().StartDirectSound();
    EXPECT_EQ(Running(), kDirectSoundRunning);
    EXPECT_FALSE(IsAsioDeviceOpen());
    // ASIO stopped with its components reset.
    EXPECT_EQ(asioOut->GetSelectedIndex(), -1);
    EXPECT_TRUE(IsDirectSoundOpen());
    EXPECT_EQ(engine().GetActiveAudioOutput(), &dsOut->processing);
    EXPECT_TRUE(engine().HasDirectSoundDevice());
    EXPECT_EQ(engine().GetDirectSoundOutIndex(), 0);
    EXPECT_EQ(engine().GetDirectSoundInIndex(), -1);

    // The reset above cleared the ASIO choice, so there would be nothing to start without marking
    // one again.
    asioOut->MarkSelected(1);
    engine().StartAsio(false);
    EXPECT_EQ(Running(), kAsioRunning);
    EXPECT_FALSE(IsDirectSoundOpen());
    EXPECT_EQ(dsOut->GetSelectedIndex(), -1);
}

TEST_F(EngineDevices, StoppingDirectSoundWithoutResetStartsItAgain)
{
    dsOut->MarkSelected(1);
    engine().StartDirectSound();
    ASSERT_TRUE(IsDirectSoundOpen());
    engine().StopDirectSound(false);
    EXPECT_EQ(Running(), kDirectSoundRunning);
    // The second pair of opens comes from the restart. No input was selected, so each start takes
    // the default capture device, the microphone.
    EXPECT_EQ(pcm.opens, (std::vector<std::string>{"headphones:out", "microphone:in",
                                                   "headphones:out", "microphone:in"}));
    engine().StopDirectSound(true);
    EXPECT_EQ(Running(), kNoAudioDevice);
    EXPECT_EQ(dsOut->GetSelectedIndex(), -1);
}

TEST_F(EngineDevices, NothingOpensInThePluginsRunModes)
{
    asioOut->MarkSelected(0);
    dsOut->MarkSelected(0);
    for (int mode : {2, 3})
    {
        SCOPED_TRACE(mode);
        SetRunMode(mode);
        engine().StartAsio(false);
        engine().StartDirectSound();
        EXPECT_EQ(Running(), kNoAudioDevice);
        // Nothing may be called on the driver at all, not even to open and close it. Audio still
        // counts as running in these modes although no device is.
        EXPECT_TRUE(driver->calls.empty());
        EXPECT_TRUE(pcm.opens.empty());
        EXPECT_TRUE(engine().IsAudioRunning());
    }
    // The refused starts left the selection alone, so in mode 0 the same start succeeds without
    // marking it again.
    SetRunMode(0);
    EXPECT_FALSE(engine().IsAudioRunning());
    engine().StartAsio(false);
    EXPECT_EQ(Running(), kAsioRunning);
}

TEST_F(EngineDevices, AnAsioBlockGoesThroughTheComponentsInTheDriversTypes)
{
    asioOut->MarkSelected(0);
    engine().StartAsio(false);
    ASSERT_EQ(Running(), kAsioRunning);
    // Input 0 is 24-bit, input 1 float.
    auto* in24 = static_cast<uint8_t*>(driver->Buffer(true, 0, 0));
    // The lowest byte comes first, so these bytes are 0x400000 = 4194304, and divided by 2^23 that
    // is 0.5.
    in24[0] = 0x00;
    in24[1] = 0x00;
    in24[2] = 0x40;
    static_cast<float*>(driver->Buffer(true, 1, 0))[0] = -0.25f;
    // Processes buffer half 0, the same half the test filled above and reads below.
    driver->RunBufferSwitch(0);
    ASSERT_EQ(asioIn->captured.size(), 2u);
    EXPECT_EQ(asioIn->captured[0][0], 0.5f);
    EXPECT_EQ(asioIn->captured[1][0], -0.25f);
    EXPECT_EQ(asioOut->processing.frames, 256);
    // Output 0 is 16-bit, output 1 32-bit.
    const auto* left = static_cast<const int16_t*>(driver->Buffer(false, 0, 0));
    const auto* right = static_cast<const int32_t*>(driver->Buffer(false, 1, 0));
    // The scale lies just under half a step above the largest integer, and the cast truncates.
    // Frame 9 gives 10 / 1024 x 32767.49999 = 319.995, stored as 319; channel 1 has twice the
    // level at 32 bits, which gives 41943039. The product has to be double, as float cannot hold
    // the 32-bit scale.
    EXPECT_EQ(left[9], static_cast<int16_t>(10 * kOutputStep * 32767.49999));
    EXPECT_EQ(right[9], static_cast<int32_t>(2 * 10 * kOutputStep * 2147483647.49999));
    EXPECT_EQ(driver->CountCalls("outputReady"), 1);
}

TEST_F(EngineDevices, ABatchChangePausesTheDriver)
{
    asioOut->MarkSelected(0);
    engine().StartAsio(false);
    // The two calls are a pair with matching flags; the driver stays stopped until the end call.
    engine().BeginBatchUpdate(false, true, false);
    EXPECT_FALSE(driver->running);
    engine().EndBatchUpdate(false, true, false, false);
    EXPECT_TRUE(driver->running);
}

TEST_F(EngineDevices, ADirectSoundBlockGoesThroughTheComponents)
{
    dsIn->MarkSelected(0);
    dsOut->MarkSelected(0);
    engine().StartDirectSound();
    ASSERT_EQ(Running(), kDirectSoundRunning);
    clock.Advance(12);
    Timer().Tick();
    EXPECT_EQ(dsIn->blocks, 2);
    // The simulated capture records a ramp: frame f, channel c holds 2f + c.
    EXPECT_EQ(dsIn->captured[2 * 256 - 1], 511 + 512);
    EXPECT_EQ(dsOut->blocks, 2);
    // The output played silence until the first block was recorded: the blocks follow it.
    const std::vector<int16_t>& written = pcm.FindStream("speakers", false)->GetWritten();
    ASSERT_EQ(written.size(), 2u * 529 + 2 * 512);
    // 529 frames of stereo silence take 1058 samples, so the first rendered block starts at index
    // 1058. Frame 9 then holds 319 on the left and 639 on the right.
    const size_t first = 2 * 529;
    EXPECT_EQ(written[first + 2 * 9], static_cast<int16_t>(10 * kOutputStep * 32767.0f));
    EXPECT_EQ(written[first + 2 * 9 + 1], static_cast<int16_t>(20 * kOutputStep * 32767.0f));

    PauseDirectSound();
    clock.Advance(12);
    Timer().Tick();
    EXPECT_EQ(dsOut->blocks, 2);
    // After 24 ms the device has played 1058 frames while only 1041 were written, so more silence
    // may be counted in; the size is therefore a lower bound. The reference sees the vector grow,
    // but iterators have to be taken anew.
    ASSERT_GE(written.size(), first + 4 * 512);
    EXPECT_TRUE(std::all_of(written.end() - 1024, written.end(), [](int16_t s) { return s == 0; }));
    ResumeDirectSound();
}

TEST_F(EngineDevices, TheRateFollowsTheRunningDevice)
{
    asioOut->MarkSelected(0);
    driver->sampleRate = 48000.0;
    engine().StartAsio(false);
    // The start alone is not relied on to change the engine's rate; this call brings over the
    // 48,000 Hz of the driver.
    engine().SyncSampleRateWithDevice(false);
    EXPECT_EQ(engine().GetSampleRate(), 48000.0f);
    engine().SetSampleRate(96000.0f, false);
    // A rate set on the engine goes the other way as well, down to the driver, and the host
    // reports the new value.
    EXPECT_EQ(driver->sampleRate, 96000.0);
    EXPECT_EQ(GetAsioSampleRate(), 96000.0f);
}

TEST_F(EngineDevices, TheSetSampleRateComponentReportsARateTheDriverRefuses)
{
    asioOut->MarkSelected(0);
    driver->sampleRate = 48000.0;
    engine().StartAsio(false);
    engine().SyncSampleRateWithDevice(false);
    auto* set = Add(new CInstSetSampleRate(schematic.root, {0, 0}));
    RecordingInst* rate = schematic.Add(0, 1, kCtInt);
    rate->intValue = 96000;
    // The wanted rate reaches the component on input 0, and the trigger on input 1 applies it. Its
    // output 0 reports a refusal.
    schematic.Link(rate, 0, set, 0);
    RecordingInst* watcher = schematic.Add(1, 0, kCtTrigger);
    schematic.Link(set, 0, watcher, 0);

    driver->failing = {platform::AsioDriverStep::kSetSampleRate};
    set->L2R_TriggerId(41, 1);
    // The engine keeps the rate the driver still runs at, so the two do not drift apart.
    EXPECT_EQ(engine().GetSampleRate(), 48000.0f);
    ASSERT_EQ(watcher->triggers.size(), 1u);
    // The report carries the id of the pass that set the rate, so what follows belongs to that
    // same pass.
    EXPECT_EQ(watcher->triggers[0].passId, 41);

    driver->failing = {};
    set->L2R_TriggerId(42, 1);
    EXPECT_EQ(engine().GetSampleRate(), 96000.0f);
    // Still the one trigger from the refusal: a rate that was accepted is not reported.
    EXPECT_EQ(watcher->triggers.size(), 1u);
}

TEST_F(EngineDevices, TheEnginesDestructionClosesItsDevices)
{
    auto other = std::make_unique<TestSchematic>();
    auto* output = new TestAsioOutput(other->root);
    other->root->m_content->AddComponent(output);
    other->synth.m_asioOutput = output;
    output->MarkSelected(0);
    other->synth.StartAsio(false);
    ASSERT_TRUE(IsAsioDeviceOpen());
    // Nothing stops the device by hand; destroying the synth has to close it and clear the owner,
    // or the driver would go on calling an engine that no longer exists. The output component is
    // not used after this.
    other.reset();
    EXPECT_FALSE(IsAsioDeviceOpen());
    EXPECT_EQ(GetAsioOwner(), nullptr);
    EXPECT_EQ(Running(), kNoAudioDevice);
}

TEST_F(EngineDevices, TheFocusedEngineTakesTheDevicesOver)
{
    auto other = std::make_unique<TestSchematic>();
    auto* output = new TestAsioOutput(other->root);
    other->root->m_content->AddComponent(output);
    other->synth.m_asioOutput = output;
    output->MarkSelected(1);
    // The take-over prefers the input component's choice.
    asioIn->MarkSelected(0);
    TakeOverAsio(&engine());
    EXPECT_EQ(GetAsioOwner(), &engine());
    EXPECT_EQ(GetAsioDriverIndex(), 0);
    TakeOverAsio(&other->synth);
    EXPECT_EQ(GetAsioOwner(), &other->synth);
    EXPECT_EQ(GetAsioDriverIndex(), 1);
    // The engine that gave the device up keeps its components' choices.
    EXPECT_EQ(asioOut->GetSelectedIndex(), 0);
    const size_t calls = secondDriver->calls.size();
    // Taking over what the engine already owns must not reopen the driver, so its list of calls
    // may not grow.
    TakeOverAsio(&other->synth);
    EXPECT_EQ(secondDriver->calls.size(), calls);
    other.reset();
    EXPECT_FALSE(IsAsioDeviceOpen());

    dsOut->MarkSelected(1);
    TakeOverDirectSound(&engine());
    EXPECT_EQ(GetDirectSoundOwner(), &engine());
    EXPECT_TRUE(IsDirectSoundOpen());
    // A null engine gives the device up without a successor: it is closed and has no owner.
    TakeOverDirectSound(nullptr);
    EXPECT_FALSE(IsDirectSoundOpen());
    EXPECT_EQ(GetDirectSoundOwner(), nullptr);
}

// push rbp; mov rbp, rdx; xor eax, eax; movaps xmm0, [rax]; pop rbp; ret: the load faults.
const std::vector<uint8_t> kFaultingCode = {0x55, 0x48, 0x89, 0xD5, 0x31, 0xC0,
                                            0x0F, 0x28, 0x00, 0x5D, 0xC3};

TEST_F(EngineDevices, AFaultInGeneratedCodeStopsTheDevicesAndFiresTheOutputs)
{
    // The recorded fault outlives a single engine, so an earlier one is cleared before the test
    // and this one after it.
    ClearGeneratedCodeFault();
    RecordingInst* dsWatch = schematic.Add(1, 0, kCtString);
    RecordingInst* asioWatch = schematic.Add(1, 0, kCtString);
    schematic.Link(dsOut, 0, dsWatch, 0);
    schematic.Link(asioOut, 0, asioWatch, 0);
    // The outputs fire in a pass: no block runs beside what they trigger.
    std::vector<bool> inPass;
    // Both watchers share the handler, which notes at each trigger whether this thread holds the
    // engine mutex.
    dsWatch->onTrigger = asioWatch->onTrigger = [&](int32_t, int)
    { inPass.push_back(GetAudioEngineMutex().IsHeldByThisThread()); };
    asioOut->MarkSelected(0);
    engine().StartAsio(false);
    ASSERT_EQ(Running(), kAsioRunning);

    platform::ExecutableMemory code = MakeExecutableCode(kFaultingCode);
    alignas(16) float block[4] = {};
    // The fault is caught and comes back as false, so the test goes on and the engine can report
    // it.
    ASSERT_FALSE(CallGeneratedCode(code.Data(), static_cast<int32_t>(code.Size()), block, 0));
    engine().ReportStreamCodeCrash();
    EXPECT_EQ(Running(), kNoAudioDevice);
    EXPECT_EQ(asioOut->GetSelectedIndex(), -1);
    // The load that faults starts at byte 6, after instructions of 1, 3 and 2 bytes. The listing
    // is therefore split there, with the marker directly in front of the faulting instruction.
    const std::string listing =
        "Stream assmembler code caused a crash\r\n" + ListMachineCode(code.Data(), 6, 0, 400) +
        ">>>  " + ListMachineCode(code.Data() + 6, static_cast<int32_t>(code.Size()) - 6, 0, 60);
    EXPECT_EQ(engine().GetCrashMessage(), listing);
    // Both outputs fire although only ASIO was running, so a schematic can listen on either
    // component.
    EXPECT_EQ(dsWatch->triggers.size(), 1u);
    EXPECT_EQ(asioWatch->triggers.size(), 1u);
    EXPECT_EQ(inPass, (std::vector<bool>{true, true}));

    // Starting a device again clears the report.
    asioOut->MarkSelected(0);
    engine().StartAsio(false);
    EXPECT_EQ(engine().GetCrashMessage(), "");
    WriteGeneratedCodeFaultLines();
    ClearGeneratedCodeFault();
}

} // namespace

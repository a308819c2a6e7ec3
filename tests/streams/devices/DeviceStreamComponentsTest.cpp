/*
 * Exercises the audio device components of a schematic (inputs, outputs, device lists and
 * selectors) against simulated ASIO drivers and a simulated sound system. A test typically adds
 * components to a schematic, chooses a device by toggling an option, then compares the component's
 * connectors, the engine's pointers and the process-wide device state, which have to agree. Where
 * sound matters, samples are put in at the driver or capture side, run through the generated
 * stream code and read back at the output. Other tests hold the engine to its locking order: slow
 * listing and device starts wait until a pass is over, and a paint reads only complete answers.
 * The last test stands apart from the fixture and plays on ALSA's null device in real time.
 */
#include "DeviceHostFixture.h"
#include "graph/GraphFixture.h"
#include "platform/draw/DrawTestSupport.h"

#include "asm/CompiledCode.h"
#include "editor/schematic/MouseEventInfo.h"
#include "engine/AudioEngineLock.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "platform/AudioThread.h"
#include "platform/draw/Graphics.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "registry/FactoryTable.h"
#include "streams/devices/InstAudioDevicePrimitives.h"
#include "streams/devices/InstStreamAsio.h"
#include "streams/devices/InstStreamDirectSound.h"
#include "style/SchematicStyle.h"
#include "support/PaintReads.h"
#include "support/SlowStepProbe.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace
{

// Fixture for the tests on simulated devices. Device state and device names outlive a single test
// because they belong to the process, so both ends of the fixture's life reset the names.
class DeviceComponents : public DeviceHostFixture, public ::testing::Test
{
protected:
    DeviceComponents()
    {
        ResetAudioDeviceNames();
        ResetDirectSoundInNames();
    }
    // The body of a destructor runs before the members are destroyed, so both devices are stopped
    // while the schematic and its components still exist. Without this a running device could call
    // into components that are gone.
    ~DeviceComponents() override
    {
        engine().StopAsio(false);
        engine().StopDirectSound(true);
        ResetAudioDeviceNames();
        ResetDirectSoundInNames();
    }
    // Makes a component at (10, 10) and puts it into the root's content. Tests rely on that
    // position, for example when they work out a connector's Y or the point of a mouse press.
    template <typename T> T* Add()
    {
        auto* component = new T(schematic.root, platform::PointF{10, 10});
        schematic.root->m_content->AddComponent(component);
        return component;
    }
    // The same for component classes whose constructor takes a type id first, as the DirectSound
    // input and output do.
    template <typename T> T* AddById(int16_t typeId)
    {
        auto* component = new T(typeId, schematic.root, platform::PointF{10, 10});
        schematic.root->m_content->AddComponent(component);
        return component;
    }
    CSynth& engine() { return schematic.synth; }
    // Tells which kind of device runs for the whole process, not just for this schematic's engine.
    // The value is atomic, so it can be read without a lock.
    static int32_t Running() { return GetAudioDeviceState().running.load(); }
    static std::vector<std::string> Names(const std::vector<CConnectorOut*>& connectors)
    {
        std::vector<std::string> names;
        for (CConnectorOut* connector : connectors)
            names.push_back(connector->GetName());
        return names;
    }
    static std::vector<int> Types(const std::vector<CConnectorOut*>& connectors)
    {
        std::vector<int> types;
        for (CConnectorOut* connector : connectors)
            types.push_back(connector->GetType());
        return types;
    }

    // As a member of the derived class it is destroyed after the destructor's body has stopped the
    // devices, but before the base fixtures go.
    TestSchematic schematic;
};

// Goes from 8 channels to 2 and back to 8 with a link on connector 5, to show which connectors
// stay, which are set aside and which come back.
TEST_F(DeviceComponents, AsioInputConnectorsFollowTheDriversChannelsKeepingLinkedSurplus)
{
    driver->inputs = 8;
    secondDriver->inputs = 2;
    auto* input = Add<CInstStreamAsioIn>();
    EXPECT_EQ(input->Options(), (std::vector<std::string>{"Null Driver", "Second"}));
    EXPECT_EQ(input->GetEmptyText(), "<no devices>");
    input->ToggleOption(0);
    ASSERT_EQ(Running(), kAsioRunning);
    ASSERT_EQ(input->m_outputs.size(), 8u);
    EXPECT_EQ(input->m_outputs[7]->GetName(), "Null In 8");
    // The component sits at Y 10 and the connectors are 2 apart after a margin of 3, so connector
    // 3 is at 10 + 6 + 3 = 19.
    EXPECT_EQ(input->m_outputs[3]->GetPosition().Y, 10 + 2 * 3 + 3);
    EXPECT_EQ(input->GetBodyHeight(), 2 * 8 + 3);
    // Copies the pointers, not the connectors, so that the comparison at the end can tell whether
    // the very same objects came back.
    const std::vector<CConnectorOut*> before = input->m_outputs;
    RecordingInst* probe = schematic.Add(1, 0, kCtMono);
    schematic.Link(input, 5, probe, 0);

    // Choosing another option while one is selected switches drivers directly. Channels 0 and 1
    // exist on the second driver. Connector 5 is linked and has to keep its index, so 2 to 5 stay
    // as untyped placeholders, which makes six connectors in all.
    input->ToggleOption(1);
    EXPECT_EQ(input->GetSelectedIndex(), 1);
    EXPECT_EQ(GetAsioDriverIndex(), 1);
    EXPECT_EQ(Types(input->m_outputs), (std::vector<int>{kCtMono, kCtMono, kCtTemplate, kCtTemplate,
                                                         kCtTemplate, kCtTemplate}));
    EXPECT_EQ(
        Names(input->m_outputs),
        (std::vector<std::string>{"Null In 1", "Null In 2", kNotApplicableName, kNotApplicableName,
                                  kNotApplicableName, kNotApplicableName}));
    // Connectors 6 and 7 lie beyond the last linked one. They leave the outputs but are kept as
    // spares: 8 - 6 = 2.
    ASSERT_EQ(input->GetChannelConnectors().GetSpares().size(), 2u);

    input->ToggleOption(0);
    ASSERT_EQ(input->m_outputs.size(), 8u);
    // Equal pointers mean that the placeholders were turned back into channels and the two spares
    // were put back in their old places, rather than eight new connectors being made.
    EXPECT_EQ(input->m_outputs, before);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(input->m_outputs[i]->GetIndex(), i);
    EXPECT_EQ(Types(input->m_outputs), std::vector<int>(8, kCtMono));
    EXPECT_TRUE(input->GetChannelConnectors().GetSpares().empty());
}

// A schematic opened on a machine without its drivers must not lose its wiring, so the copy is
// made after the driver list has been emptied and still has to show all four connectors.
TEST_F(DeviceComponents, ALoadWithoutDriversKeepsTheStoredConnectorsAndTheirLinks)
{
    driver->inputs = 4;
    auto* input = Add<CInstStreamAsioIn>();
    input->ToggleOption(0);
    ASSERT_EQ(input->m_outputs.size(), 4u);
    // The device is stopped first, then the driver entries are emptied and the list is read again,
    // so the copy finds no options at all.
    engine().StopAsio(false);
    platform::SetAsioDriverEntries({});
    ReloadAsioDriverList();

    CInst* copy = CloneInst(input, schematic.root);
    ASSERT_NE(copy, nullptr);
    auto* loaded = dynamic_cast<CInstStreamAsioIn*>(copy);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->Options().empty());
    ASSERT_EQ(loaded->m_outputs.size(), 4u);
    EXPECT_EQ(Types(loaded->m_outputs), std::vector<int>(4, kCtMono));
    RecordingInst* probe = schematic.Add(1, 0, kCtMono);
    // The link sits on index 2, so the unlinked connectors 0 and 1 in front of it have to survive
    // too, or the link would move to another channel.
    schematic.Link(loaded, 2, probe, 0);
    // The stored selection stays; after the load the unlinked surplus goes, the linked stays.
    loaded->MarkSelected(0);
    // With no driver there are 0 channels. The outputs are cut after the last linked connector, so
    // of four connectors 0 to 2 stay as placeholders and 3 goes.
    loaded->UpdateOutputs();
    EXPECT_EQ(Types(loaded->m_outputs), (std::vector<int>{kCtTemplate, kCtTemplate, kCtTemplate}));
    EXPECT_TRUE(loaded->m_outputs[2]->HasLinks());
    EXPECT_EQ(loaded->m_outputs[2]->GetName(), kNotApplicableName);
}

// The stored connector count of the ASIO input: more than a device serves is a damaged record;
// below 0 makes no connector, as 0 does.
TEST_F(DeviceComponents, AStoredConnectorCountBeyondTheServedChannelsIsADamagedRecord)
{
    struct Case
    {
        int32_t count;
        bool loads;
    };
    // The limit is tested at its edge: kMaxAsioChannels + 1 is the first count that must be
    // refused. A count of -1 loads without error and gives no connectors.
    for (const Case& c :
         {Case{-1, true}, Case{0, true}, Case{kMaxAsioChannels + 1, false}, Case{1025, false}})
    {
        // The inner scope ends the storing archive before the file is rewound and read.
        platform::MemFile file;
        {
            platform::Archive store(file, platform::Archive::kStore);
            // The values have to be written in the order and with the widths in which Load takes
            // them. The connector count is the fourth and last, after two floats and an integer.
            store << 12.0f << 8.0f << int32_t(-1) << c.count;
        }
        file.SeekToBegin();
        platform::Archive load(file, platform::Archive::kLoad);
        auto* input = Add<CInstStreamAsioIn>();
        if (c.loads)
            EXPECT_NO_THROW(input->Load(load, 200)) << c.count;
        else
            EXPECT_ANY_THROW(input->Load(load, 200)) << c.count;
        // Holds for the refused records as well: a failed load leaves no partly built set of
        // connectors behind.
        EXPECT_TRUE(input->m_outputs.empty());
    }
}

// The String output has three answers in this test: a crash message if the engine holds one,
// otherwise the listing of the compiled code, otherwise a note that nothing is compiled.
TEST_F(DeviceComponents, AsioOutputShowsItsCodeOrWhyThereIsNone)
{
    auto* output = Add<CInstStreamAsioOut>();
    EXPECT_FALSE(output->m_roundedRight);
    EXPECT_EQ(output->m_colourBase, 320);
    EXPECT_EQ(output->R2L_GetString(1, 0), "No audio code compiled");
    EXPECT_FALSE(output->L2R_StreamIsActive(1, 0));
    output->ToggleOption(0);
    ASSERT_EQ(Running(), kAsioRunning);
    EXPECT_EQ(engine().GetActiveAudioOutput(), output);
    EXPECT_TRUE(output->L2R_StreamIsActive(1, 0));
    ASSERT_EQ(output->m_inputs.size(), 2u);
    EXPECT_EQ(output->m_inputs[1]->GetName(), "Null Out 2");
    const std::string listing = output->R2L_GetString(engine().m_passId.load(), 0);
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // listing begins with "in0=".
    EXPECT_EQ(listing.rfind("in0=", 0), 0u) << listing;
    EXPECT_NE(listing.find("\r\n***** Init ***** \r\n"), std::string::npos);
    EXPECT_NE(listing.find("\r\n***** Sample Rate ***** \r\n"), std::string::npos);
    // The message is set by hand while the code is still compiled, which shows that it takes
    // precedence over the listing. It is cleared again so that the last check sees the plain note.
    engine().m_crashMessage = "Stream assmembler code caused a crash\r\n";
    EXPECT_EQ(output->R2L_GetString(1, 0), engine().m_crashMessage);
    engine().m_crashMessage.clear();

    // Toggling the option that is already selected deselects it, which stops the device and drops
    // the compiled code.
    output->ToggleOption(0);
    EXPECT_EQ(Running(), kNoAudioDevice);
    EXPECT_EQ(output->R2L_GetString(1, 0), "No audio code compiled");
}

// While a schematic loads with "ADV Allow Start Audio" off, a stored choice of an output
// component starts no device; the DirectSound output's String output is told all the same,
// the ASIO output's only of a choice it takes or of one beyond its options.
TEST_F(DeviceComponents, OutputsChosenWhileLoadingWithoutStartAudioStartNothing)
{
    // The last two fields count the triggers expected on the linked String input: the first for a
    // choice ignored during loading, the second for an index beyond the options.
    struct Case
    {
        const char* name;
        // A function rather than a ready component, so that the DirectSound output isn't made
        // until the ASIO case is finished.
        std::function<CInstOptionSelector*()> make;
        size_t toldOfIgnoredChoice;
        size_t toldOfUnlistedChoice;
    };
    const Case cases[] = {
        {"ASIO", [this]() { return Add<CInstStreamAsioOut>(); }, 0, 1},
        {"DirectSound",
         [this]()
         { return AddById<CInstStreamDirectSoundOut>(CInstStreamDirectSoundOut::kTypeId); },
         1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CInstOptionSelector* output = c.make();
        RecordingInst* text = schematic.Add(1, 0, kCtString);
        schematic.Link(output, 0, text, 0);
        GetPreferences().m_allowStartAudio = false;
        // The loading flag and the preference have to be set together for the choice to be
        // ignored. Both are put back before the checks, since the same choice has to work next.
        engine().m_loading = true;
        output->SelectOption(0, false);
        engine().m_loading = false;
        GetPreferences().m_allowStartAudio = true;
        EXPECT_EQ(output->GetSelectedIndex(), -1);
        EXPECT_EQ(Running(), kNoAudioDevice);
        EXPECT_EQ(text->triggers.size(), c.toldOfIgnoredChoice);

        // The very same choice, now outside a load, is taken and starts the device. That shows it
        // was the loading state, not the option, that held it back.
        output->SelectOption(0, false);
        EXPECT_EQ(output->GetSelectedIndex(), 0);
        EXPECT_NE(Running(), kNoAudioDevice);
        EXPECT_GT(text->triggers.size(), c.toldOfIgnoredChoice);
        // A choice beyond the options changes nothing.
        const size_t told = text->triggers.size();
        // Options are numbered from 0, so their count is the first index that doesn't exist. The
        // selection stays at 0, and only the ASIO output triggers once more.
        output->SelectOption(int32_t(output->Options().size()), false);
        EXPECT_EQ(output->GetSelectedIndex(), 0);
        EXPECT_EQ(text->triggers.size(), told + c.toldOfUnlistedChoice);
        // Both kinds are stopped so that the next case starts with no device running, which its
        // first check on the running state needs.
        engine().StopAsio(true);
        engine().StopDirectSound(true);
    }
}

// The null driver's float inputs go through the input component's code into the output
// component and back out to the driver, sample for sample, at the driver's rate.
TEST_F(DeviceComponents, AsioInputReachesAsioOutputThroughTheGeneratedCodeAtEitherRate)
{
    for (double rate : {44100.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        // The rate is set before the output is toggled, because the engine takes over the driver's
        // rate when the device starts.
        driver->sampleRate = rate;
        // A schematic of its own for each rate, so that no code compiled for 44100 is carried over
        // to 96000.
        TestSchematic own;
        auto* input = new CInstStreamAsioIn(own.root, {2, 2});
        own.root->m_content->AddComponent(input);
        auto* output = new CInstStreamAsioOut(own.root, {30, 2});
        own.root->m_content->AddComponent(output);
        output->ToggleOption(0);
        ASSERT_EQ(Running(), kAsioRunning);
        EXPECT_EQ(own.synth.GetSampleRate(), float(rate));
        ASSERT_EQ(input->m_outputs.size(), 2u);
        ASSERT_EQ(output->m_inputs.size(), 2u);
        ASSERT_FALSE(input->GetCode()->m_hasError);
        own.Link(input, 0, output, 0);
        own.Link(input, 1, output, 1);
        // The device was started before the links were made, so the streams are compiled again to
        // include the path from input to output.
        own.synth.RecompileStreams();
        ASSERT_TRUE(output->IsCompiled());

        const int32_t frames = driver->bufferSize;
        // The last argument picks one half of the driver's double buffer. Half 1 is filled here,
        // handed over by RunBufferSwitch(1) and read back from the outputs below.
        auto* left = static_cast<float*>(driver->Buffer(true, 0, 1));
        auto* right = static_cast<float*>(driver->Buffer(true, 1, 1));
        for (int32_t f = 0; f < frames; ++f)
        {
            // The sine peaks at 0.5, well inside the range of -1 to 1, so nothing is clipped and
            // the output can be compared for exact equality.
            left[f] = float(std::sin(2 * M_PI * 1000.0 * f / rate)) * 0.5f;
            right[f] = f % 2 ? 2.0f : -0.25f; // 2 is played as 1
        }
        driver->RunBufferSwitch(1);
        const auto* outLeft = static_cast<const float*>(driver->Buffer(false, 0, 1));
        const auto* outRight = static_cast<const float*>(driver->Buffer(false, 1, 1));
        for (int32_t f = 0; f < frames; ++f)
        {
            ASSERT_EQ(outLeft[f], left[f]) << f;
            ASSERT_EQ(outRight[f], f % 2 ? 1.0f : -0.25f) << f;
        }
        EXPECT_EQ(input->GetReadPosition(), 0); // wrapped at the block's end
        // Stopped here because this engine belongs to the loop's own schematic, which is destroyed
        // at the end of the round. The fixture's destructor only stops the fixture's engine.
        own.synth.StopAsio(false);
    }
}

// A component is registered in two places, the process-wide state that the driver's callback uses
// and the engine's own field. Detaching or deleting it must clear both.
TEST_F(DeviceComponents, AsioComponentsThatGoAreNoLongerReachedByTheDriver)
{
    auto* input = Add<CInstStreamAsioIn>();
    auto* output = Add<CInstStreamAsioOut>();
    output->ToggleOption(0);
    ASSERT_EQ(GetAudioDeviceState().asioInput.load(), input);
    ASSERT_EQ(GetAudioDeviceState().asioOutput.load(), output);
    input->Detach();
    EXPECT_EQ(GetAudioDeviceState().asioInput.load(), nullptr);
    EXPECT_EQ(engine().m_asioInput, nullptr);
    // The output still has its device, so the driver keeps running.
    EXPECT_EQ(Running(), kAsioRunning);
    input->Attach();
    EXPECT_EQ(engine().m_asioInput, input);
    // Removing a component from the content doesn't free it, so the test deletes it afterwards.
    schematic.root->m_content->RemoveComponent(output);
    delete output;
    EXPECT_EQ(GetAudioDeviceState().asioOutput.load(), nullptr);
    EXPECT_EQ(engine().m_asioOutput, nullptr);
    // Runs a block after the output has been deleted. A pointer left behind in the device state
    // would make this call use freed memory.
    driver->RunBufferSwitch(0);
}

// Covers where the channels lie in the stream's memory and how much of a driver's block is
// captured.
TEST_F(DeviceComponents, AsioInputOffsetsCoverThirtyTwoChannels)
{
    auto* input = Add<CInstStreamAsioIn>();
    int32_t offset = 12608;
    // The offset is passed by reference and moved past the space taken: 32 channels of 16 bytes
    // are 512, so 12608 becomes 13120.
    input->R2L_AllocateOffsets(1, offset, 0);
    EXPECT_EQ(offset, 12608 + 32 * 16);
    EXPECT_EQ(input->R2L_GetOffset(1, 0), 12608);
    EXPECT_EQ(input->R2L_GetOffset(1, 31), 12608 + 31 * 16);
    // Channel 31 is the last, at 12608 + 496 = 13104. An index past it answers 0 rather than an
    // address beyond the allocated space.
    EXPECT_EQ(input->R2L_GetOffset(1, 32), 0);
    // A block longer than the buffer is cut to it.
    std::vector<float> samples(40000, 0.5f);
    float* channels[] = {samples.data()};
    // Only one channel is handed over, so channel 1 has to stay silent. The 40000 frames are cut
    // to kAsioChannelFrames, and the last frame that fits still holds the sample.
    input->CaptureAsioInput(channels, 40000, 1);
    EXPECT_EQ(input->GetBlockLength(), kAsioChannelFrames);
    EXPECT_EQ(input->GetChannelBuffer(0)[kAsioChannelFrames - 1], 0.5f);
    EXPECT_EQ(input->GetChannelBuffer(1)[0], 0.0f);
}

// The ASIO input and output share one driver, so a choice on either one is mirrored on the other,
// and so is a deselection.
TEST_F(DeviceComponents, ChoosingOnOneAsioComponentSelectsTheOther)
{
    auto* input = Add<CInstStreamAsioIn>();
    auto* output = Add<CInstStreamAsioOut>();
    input->ToggleOption(1);
    ASSERT_EQ(Running(), kAsioRunning);
    EXPECT_EQ(output->GetSelectedIndex(), 1);
    EXPECT_EQ(GetAudioDeviceState().asioInput.load(), input);
    EXPECT_EQ(GetAudioDeviceState().asioOutput.load(), output);
    // A component made while the device runs takes the device over.
    auto* second = Add<CInstStreamAsioOut>();
    // The new output was never toggled. It picks up the running driver's index when it is added
    // and replaces the first output in both the device state and the engine.
    EXPECT_EQ(second->GetSelectedIndex(), 1);
    EXPECT_EQ(GetAudioDeviceState().asioOutput.load(), second);
    EXPECT_EQ(engine().m_asioOutput, second);
    input->ToggleOption(1);
    EXPECT_EQ(Running(), kNoAudioDevice);
    EXPECT_EQ(second->GetSelectedIndex(), -1);
}

TEST_F(DeviceComponents, ThePanelButtonOpensTheControlPanelOnlyWithADevice)
{
    auto* output = Add<CInstStreamAsioOut>();
    const platform::RectF button = output->GetPanelButtonRect();
    EXPECT_EQ(button.X, output->m_width - 2.1f);
    // The button's rectangle is relative to the component, while a mouse event carries schematic
    // coordinates. The component's position is therefore added, and 0.8 more lands inside the
    // button.
    CMouseEventInfo press(
        kMouseLeftDown,
        {float(output->m_x) + button.X + 0.8f, float(output->m_y) + button.Y + 0.8f}, 10);
    output->OnMouse(press);
    EXPECT_EQ(driver->CountCalls("controlPanel"), 0);
    output->ToggleOption(0);
    // Asked for again because the rectangle hangs from the component's right edge and so follows
    // its width, which may differ once a device is chosen.
    const platform::RectF moved = output->GetPanelButtonRect();
    CMouseEventInfo again(
        kMouseLeftDown, {float(output->m_x) + moved.X + 0.8f, float(output->m_y) + moved.Y + 0.8f},
        10);
    output->OnMouse(again);
    EXPECT_EQ(driver->CountCalls("controlPanel"), 1);
    EXPECT_EQ(Running(), kAsioRunning);

    // The separate panel component acts on the same driver: its Boolean output tells whether there
    // is a device, and its trigger opens the control panel. After the device is deselected the
    // trigger does nothing, so the count stays at 2.
    auto* panel = Add<CInstASIOPanel>();
    EXPECT_TRUE(panel->R2L_GetBoolean(1, 0));
    panel->L2R_TriggerId(1, 0);
    EXPECT_EQ(driver->CountCalls("controlPanel"), 2);
    output->ToggleOption(0);
    EXPECT_FALSE(panel->R2L_GetBoolean(1, 0));
    panel->L2R_TriggerId(1, 0);
    EXPECT_EQ(driver->CountCalls("controlPanel"), 2);
}

// The button's centre shows its background colour: the inactive one without a device, the
// active one with a device.
TEST_F(DeviceComponents, ThePanelButtonShowsWhetherADeviceIsSelected)
{
    constexpr float kZoom = 10;
    auto* output = Add<CInstStreamAsioOut>();
    // The order matters: the first round draws without a device, and the second toggles option 0
    // on once and draws again.
    for (bool selected : {false, true})
    {
        if (selected)
            output->ToggleOption(0);
        platform::Bitmap picture = drawtest::Picture(160, 120);
        platform::Graphics graphics(&picture);
        // Drawn at the origin, so a point of the component becomes a pixel just by multiplying
        // with the zoom.
        output->DrawBody(&graphics, {0, 0}, kZoom, nullptr, 0);
        const platform::RectF button = output->GetPanelButtonRect();
        // A point of the circle away from the icon's strokes.
        const int x = int((button.X + 0.4f) * kZoom);
        const int y = int((button.Y + 0.4f) * kZoom);
        const uint32_t expected = GetSchematicSetting(selected ? 276 : 274)->colour;
        EXPECT_TRUE(drawtest::Near(picture.GetPixel(x, y), expected)) << selected;
    }
}

// One index covers both kinds of device. The two DirectSound outputs take 0 and 1 and the ASIO
// drivers follow, so an index minus 2 is the driver's number.
TEST_F(DeviceComponents, TheDeviceListHoldsDirectSoundOutputsThenAsioDrivers)
{
    auto* devices = Add<CInstAudioDevices>();
    auto* select = Add<CInstAudioSelect>();
    // With no device components in the schematic the list is empty and no index is selected, even
    // though the simulated devices exist.
    EXPECT_EQ(devices->R2L_GetInt(1, 0), 0);
    EXPECT_EQ(select->R2L_GetInt(1, 0), -1);
    auto* directSound = AddById<CInstStreamDirectSoundOut>(CInstStreamDirectSoundOut::kTypeId);
    auto* asio = Add<CInstStreamAsioIn>();
    EXPECT_EQ(devices->R2L_GetInt(1, 0), 4);
    EXPECT_EQ(*devices->R2L_GetStringArray(1, 1),
              (std::vector<std::string>{"speakers", "headphones", "Null Driver", "Second"}));
    EXPECT_EQ(devices->R2L_GetStringArray(1, 0), nullptr);

    RecordingInst* index = schematic.Add(0, 1, kCtInt);
    schematic.Link(index, 0, select, 0);
    // Index 3 is past the two outputs, so it selects driver 3 - 2 = 1, the second one.
    index->intValue = 3;
    select->L2R_TriggerId(select->NewPassId(), 0);
    EXPECT_EQ(asio->GetSelectedIndex(), 1);
    EXPECT_EQ(Running(), kAsioRunning);
    EXPECT_EQ(select->R2L_GetInt(1, 0), 3);

    // Choosing a DirectSound output while ASIO runs stops ASIO and clears its selection, since
    // only one kind of device runs at a time.
    index->intValue = 1;
    select->L2R_TriggerId(select->NewPassId(), 0);
    EXPECT_EQ(Running(), kDirectSoundRunning);
    EXPECT_EQ(directSound->GetSelectedIndex(), 1);
    EXPECT_EQ(asio->GetSelectedIndex(), -1);
    EXPECT_EQ(select->R2L_GetInt(1, 0), 1);

    // Index -1 selects nothing and stops whatever is running.
    index->intValue = -1;
    select->L2R_TriggerId(select->NewPassId(), 0);
    EXPECT_EQ(Running(), kNoAudioDevice);
    EXPECT_EQ(select->R2L_GetInt(1, 0), -1);
}

// The ASIO panel's and the device select's answers read the engine's device components, which
// change under the audio mutex: a paint that meets the mutex busy answers what it read last.
TEST_F(DeviceComponents, APaintKeepsItsDeviceAnswersWhileTheAudioMutexIsBusy)
{
    auto* output = Add<CInstStreamAsioOut>();
    auto* panel = Add<CInstASIOPanel>();
    auto* select = Add<CInstAudioSelect>();
    // The first function joins both answers into one text, and the second is the change to be
    // noticed. Before the toggle the text is "0 -1", so an answer that is kept can be told from a
    // fresh one.
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth, {[&]
                          {
                              return std::to_string(panel->R2L_GetBoolean(1, 0)) + " " +
                                     std::to_string(select->R2L_GetInt(1, 0));
                          },
                          [&] { output->ToggleOption(0); }});
}

// Another thread lists the devices again and again while a paint reads the count and the
// names: the paint reads whole lists, each the one listing made, never one being rebuilt.
TEST_F(DeviceComponents, APaintReadsWholeDeviceNamesWhileAnotherThreadListsThemAgain)
{
    // Names longer than a string keeps in place, so a list freed under a reader shows.
    const std::vector<std::string> outputs = {"a pair of speakers on the desk",
                                              "the headphones beside the keyboard"};
    pcm.outputs = {platform::MakeSimulatedDevice(outputs[0], 0, 2, true),
                   platform::MakeSimulatedDevice(outputs[1], 0, 2, false)};
    // The simulated devices were just replaced, so the device list held for the process has to be
    // dropped before a component reads it.
    ResetDirectSoundDevices();
    auto* devices = Add<CInstAudioDevices>();
    AddById<CInstStreamDirectSoundOut>(CInstStreamDirectSoundOut::kTypeId);
    Add<CInstStreamAsioIn>();
    // Kept so that the loop below can take the ASIO input away from the engine and give it back,
    // which makes the list change between two and four names.
    IAsioInputComponent* asio = engine().m_asioInput;
    std::vector<std::string> withDrivers = outputs;
    withDrivers.insert(withDrivers.end(), {"Null Driver", "Second"});
    ASSERT_EQ(*devices->R2L_GetStringArray(1, 1), withDrivers);

    std::atomic<bool> listing{true};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::thread paint(
        [&]
        {
            // Reads at least once, even if listing has already ended, so the result never rests on
            // zero reads.
            while (listing.load() || reads.load() == 0)
            {
                // A paint runs under the redraw mutex. It is held until the names are copied,
                // because the returned pointer refers to a list that the component may replace.
                std::lock_guard drawing(engine().m_redrawMutex);
                const int32_t count = devices->R2L_GetInt(1, 0);
                const CInst::StringArray* names = devices->R2L_GetStringArray(1, 1);
                const CInst::StringArray copy = names ? *names : CInst::StringArray{};
                // Count and names are checked separately, as a new listing may arrive between the
                // two reads. Each one alone has to match one of the two complete lists.
                if ((count != 2 && count != 4) || (copy != outputs && copy != withDrivers))
                    torn.fetch_add(1);
                reads.fetch_add(1);
            }
        });
    // Waits until the reader is running, so that the rounds below really overlap with its reads.
    while (reads.load() == 0)
        std::this_thread::yield();
    // Even rounds take the ASIO input away and odd ones give it back. The last round is 399, so
    // the final list includes the drivers again.
    for (int round = 0; round < 400; ++round)
    {
        {
            AudioEngineGuard lock;
            engine().m_asioInput = round % 2 == 0 ? nullptr : asio;
        }
        // Called after the guard's scope has ended, so the devices are listed without this thread
        // holding the audio mutex.
        devices->OnAudioDevicesChanged();
    }
    listing = false;
    paint.join();
    EXPECT_EQ(torn.load(), 0) << reads.load();
    EXPECT_EQ(*devices->R2L_GetStringArray(1, 1), withDrivers);
}

// A pass that finds the names listed for other device components leaves the listing to the GUI
// thread after it, with the audio mutex free; the names go in place and the outputs fire in a
// later pass. A block's ask on the audio thread is handed to the GUI thread first. A selection
// made meanwhile waits for the names.
TEST_F(DeviceComponents, APassListsTheDevicesAfterItAndTheNamesGoInPlaceInALaterOne)
{
    // With a manual clock and GUI thread, posted work runs only when Pump is called, so the test
    // can look at the state between the steps.
    platform::ManualClock guiClock{1000};
    platform::ManualGuiThreadScope manualGui{guiClock};
    auto* devices = Add<CInstAudioDevices>();
    auto* select = Add<CInstAudioSelect>();
    AddById<CInstStreamDirectSoundOut>(CInstStreamDirectSoundOut::kTypeId);
    auto* asio = Add<CInstStreamAsioIn>();
    IAsioInputComponent* asioInput = engine().m_asioInput;
    RecordingInst* count = schematic.Add(1, 0, kCtInt);
    schematic.Link(devices, 0, count, 0);
    RecordingInst* index = schematic.Add(0, 1, kCtInt);
    schematic.Link(index, 0, select, 0);
    // Makes a first complete listing of four names, which is the old answer that the first case
    // expects to get back.
    ASSERT_EQ(devices->R2L_GetInt(1, 0), 4);

    struct Case
    {
        bool onAudioThread;
        bool withAsio;
        int32_t before;
        int32_t after;
    };
    // The first case asks in a GUI pass after the ASIO input has gone, so 4 becomes 2. The second
    // asks on the audio thread after it has come back, so 2 becomes 4.
    for (const Case& c : {Case{false, false, 4, 2}, Case{true, true, 2, 4}})
    {
        {
            AudioEngineGuard lock;
            engine().m_asioInput = c.withAsio ? asioInput : nullptr;
        }
        count->triggers.clear();
        ScopedSlowStepProbe probe;
        int32_t answered = -1;
        if (c.onAudioThread)
        {
            std::thread audio(
                [&]
                {
                    // Marks this thread as the audio thread and then holds the audio mutex, as
                    // during a block. Listing devices here would stall the sound, so the old count
                    // is answered at once.
                    platform::AudioThreadScope audioThread;
                    AudioEngineGuard block;
                    answered = devices->R2L_GetInt(1, 0);
                    index->intValue = 3;
                    // Index 3 doesn't exist in the old list of two names, so this selection can't
                    // be resolved until the new names are in place.
                    select->L2R_TriggerId(select->NewPassId(), 0);
                });
            audio.join();
            EXPECT_TRUE(probe.Steps().empty());
            platform::GuiPassScope pass;
            // The audio thread only left a request with the scheduler. This GUI pass picks it up,
            // and even now no slow step may run, because the pass is still going on.
            engine().m_scheduler->RunDueGuiEvents();
        }
        else
        {
            platform::GuiPassScope pass;
            answered = devices->R2L_GetInt(1, 0);
        }
        EXPECT_EQ(answered, c.before) << c.onAudioThread;
        EXPECT_TRUE(probe.Steps().empty()) << c.onAudioThread;
        EXPECT_TRUE(count->triggers.empty()) << c.onAudioThread;
        EXPECT_EQ(asio->GetSelectedIndex(), -1) << c.onAudioThread;
        // The first Pump lists the devices with the audio mutex free. The second puts the names in
        // place and triggers the outputs, once for the whole change.
        platform::GuiThread::Get().Pump();
        EXPECT_TRUE(probe.RanOutsideTheMutex("device list")) << c.onAudioThread;
        platform::GuiThread::Get().Pump();
        EXPECT_EQ(count->triggers.size(), 1u) << c.onAudioThread;
        EXPECT_EQ(devices->R2L_GetInt(1, 0), c.after) << c.onAudioThread;
    }
    // The selection waited for the names: index 3 is the second driver after two outputs.
    EXPECT_EQ(asio->GetSelectedIndex(), 1);
}

// Starting a device takes the device lock, which comes before the audio mutex: a selection
// triggered in a pass runs after it, holding the GUI lock alone, each trigger in its order.
TEST_F(DeviceComponents, ASelectionInAPassRunsAfterItHoldingTheGuiLockAlone)
{
    platform::ManualClock guiClock{1000};
    platform::ManualGuiThreadScope manualGui{guiClock};
    auto* select = Add<CInstAudioSelect>();
    auto* directSound = AddById<CInstStreamDirectSoundOut>(CInstStreamDirectSoundOut::kTypeId);
    auto* asio = Add<CInstStreamAsioIn>();
    RecordingInst* index = schematic.Add(0, 1, kCtInt);
    schematic.Link(index, 0, select, 0);
    {
        platform::GuiPassScope pass;
        // The index input changes between the two triggers, so each one has to keep the value it
        // was sent with. If the order were reversed, the ASIO driver would be left running.
        for (int32_t sent : {3, 1})
        {
            index->intValue = sent;
            select->L2R_TriggerId(select->NewPassId(), 0);
        }
        EXPECT_EQ(Running(), kNoAudioDevice);
    }
    // Pumps until nothing is left, since work that has been run may post more.
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    // The second driver first, then the second output device, which took over.
    EXPECT_EQ(Running(), kDirectSoundRunning);
    EXPECT_EQ(directSound->GetSelectedIndex(), 1);
    EXPECT_EQ(asio->GetSelectedIndex(), -1);
    EXPECT_EQ(select->R2L_GetInt(1, 0), 1);
}

// Output 0 gives the input channels' names and output 1 the output channels'. There is no input
// component here, so output 0 stays an empty list.
TEST_F(DeviceComponents, ChannelNamesComeFromTheRunningDevice)
{
    auto* inOuts = Add<CInstAudioInOuts>();
    EXPECT_TRUE(inOuts->R2L_GetStringArray(1, 0)->empty());
    auto* asio = Add<CInstStreamAsioOut>();
    asio->ToggleOption(0);
    EXPECT_EQ(*inOuts->R2L_GetStringArray(1, 1),
              (std::vector<std::string>{"Null Out 1", "Null Out 2"}));
    EXPECT_TRUE(inOuts->R2L_GetStringArray(1, 0)->empty());
    auto* directSound = AddById<CInstStreamDirectSoundOut>(CInstStreamDirectSoundOut::kTypeId);
    directSound->ToggleOption(1);
    ASSERT_EQ(Running(), kDirectSoundRunning);
    // The ASIO output lost its selection when DirectSound started; the names follow.
    asio->MarkSelected(0);
    engine().NotifyAudioChannelListeners();
    EXPECT_EQ(*inOuts->R2L_GetStringArray(1, 1),
              (std::vector<std::string>{"headphones - Left", "headphones - Right"}));
    EXPECT_EQ(inOuts->R2L_GetStringArray(1, 2), nullptr);
}

TEST_F(DeviceComponents, DirectSoundInputCodeSpreadsEachFrameOverBothOutputs)
{
    auto* input = AddById<CInstStreamDirectSoundIn>(CInstStreamDirectSoundIn::kTypeId);
    EXPECT_EQ(input->Options(), (std::vector<std::string>{"line", "microphone"}));
    // Both capture devices come after the two outputs in the shared device list, so options 0 and
    // 1 stand for devices 2 and 3.
    EXPECT_EQ(input->GetDeviceIndices(), (std::vector<int32_t>{2, 3}));
    ASSERT_FALSE(input->GetCode()->m_hasError);
    int32_t offset = 12608;
    input->R2L_AllocateOffsets(1, offset, 0);
    EXPECT_EQ(input->R2L_GetOffset(1, 0), 12608);
    EXPECT_EQ(input->R2L_GetOffset(1, 1), 12624);
    EXPECT_EQ(input->R2L_GetOffset(1, 2), 0);
    // Two interleaved frames: left 32767 and right -32767, then left 16384 and right 0.
    const int16_t samples[] = {32767, -32767, 16384, 0};
    input->CaptureDirectSoundInput(samples, 2);
    // Element 1 is the first frame's right sample. The scale is 32767, so -32767 gives exactly
    // -1.0.
    EXPECT_EQ(input->GetCaptureBuffer()[1], -1.0f);
    EXPECT_EQ(input->GetReadPosition(), 0);
    input->MarkSelected(1);
    EXPECT_EQ(input->GetSelectedDeviceIndex(), 3);
    // Clearing the selection also silences the buffer: element 0 held the first frame's left
    // sample and is now 0, so old sound isn't played on.
    input->ClearDirectSoundInSelection();
    EXPECT_EQ(input->GetSelectedIndex(), -1);
    EXPECT_EQ(input->GetCaptureBuffer()[0], 0.0f);
}

// The simulated capture records a ramp (frame f, channel c: 2f + c); the captured frames go
// through the input component's code and the output component out to the simulated speakers,
// whole blocks on the stream's timer.
TEST_F(DeviceComponents, DirectSoundInputReachesTheOutputDeviceInWholeBlocks)
{
    auto* input = AddById<CInstStreamDirectSoundIn>(CInstStreamDirectSoundIn::kTypeId);
    auto* output = AddById<CInstStreamDirectSoundOut>(CInstStreamDirectSoundOut::kTypeId);
    schematic.Link(input, 0, output, 0);
    schematic.Link(input, 1, output, 1);
    input->ToggleOption(1);
    output->ToggleOption(0);
    ASSERT_EQ(Running(), kDirectSoundRunning);
    ASSERT_TRUE(output->IsCompiled());
    EXPECT_EQ(output->R2L_GetString(engine().m_passId.load(), 0).rfind("in0=", 0), 0u);
    // The simulated time moves only here. The tick then lets the stream's timer do the work that
    // has come due.
    clock.Advance(12);
    Timer().Tick();
    const std::vector<int16_t>& written = pcm.FindStream("speakers", false)->GetWritten();
    ASSERT_GE(written.size(), 2u * kDirectSoundBlockFrames);
    // The last block is a block of the ramp: left and right one apart, frames two apart.
    const size_t last = written.size() - 2 * kDirectSoundBlockFrames;
    // Stops one frame early because the last check in the loop reads the next frame's left sample.
    // The tolerance of 1 allows for rounding on the way through floats.
    for (size_t f = 0; f + 1 < kDirectSoundBlockFrames; ++f)
    {
        const int left = written[last + 2 * f];
        ASSERT_NEAR(written[last + 2 * f + 1], left + 1, 1) << f;
        ASSERT_NEAR(written[last + 2 * f + 2], left + 2, 1) << f;
    }
    // Needed besides the loop: with a tolerance of 1, a silent right channel would still pass
    // against the expected left + 1 = 1.
    EXPECT_NE(written[last], 0);
}

// A component made under an older id remembers that id but reports the current one, so saving it
// writes the current id.
TEST_F(DeviceComponents, OlderDirectSoundIdsSelectTheFirstDeviceAndSaveTheCurrentId)
{
    CInst* made = CreateInstById(CInstStreamDirectSoundOut::kOlderTypeId, schematic.root, {0, 0});
    ASSERT_NE(made, nullptr);
    auto* output = dynamic_cast<CInstStreamDirectSoundOut*>(made);
    ASSERT_NE(output, nullptr);
    schematic.root->m_content->AddComponent(output);
    EXPECT_EQ(output->GetCreatedTypeId(), CInstStreamDirectSoundOut::kOlderTypeId);
    EXPECT_EQ(output->GetTypeId(), CInstStreamDirectSoundOut::kTypeId);
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kLoad);
    // The file is empty, so the selection of option 0 can't come from a stored value. Loading
    // under the older id chooses the first device and starts it.
    output->Load(archive, 200);
    EXPECT_EQ(output->GetSelectedIndex(), 0);
    EXPECT_EQ(Running(), kDirectSoundRunning);
}

// The list and the selector work on the schematic's capture component. Without one, the list is
// empty and the selected index is -1.
TEST_F(DeviceComponents, CaptureDeviceListFollowsTheInputComponentAndSelectsByIndex)
{
    auto* devices = Add<CInstDirectSoundInDevices>();
    auto* select = Add<CInstDirectSoundInSelect>();
    EXPECT_EQ(devices->R2L_GetInt(1, 0), 0);
    EXPECT_TRUE(devices->R2L_GetStringArray(1, 1)->empty());
    EXPECT_EQ(select->R2L_GetInt(1, 0), -1);
    auto* input = AddById<CInstStreamDirectSoundIn>(CInstStreamDirectSoundIn::kTypeId);
    EXPECT_EQ(devices->R2L_GetInt(1, 0), 2);
    EXPECT_EQ(*devices->R2L_GetStringArray(1, 1), (std::vector<std::string>{"line", "microphone"}));

    RecordingInst* index = schematic.Add(0, 1, kCtInt);
    schematic.Link(index, 0, select, 0);
    // Pairs of the index sent and the selection expected. Sending 1 twice selects the device and
    // then deselects it, and -1 leaves nothing selected.
    const std::pair<int32_t, int32_t> steps[] = {{1, 1}, {1, -1}, {0, 0}, {-1, -1}};
    for (auto [sent, selected] : steps)
    {
        index->intValue = sent;
        select->L2R_TriggerId(select->NewPassId(), 0);
        EXPECT_EQ(input->GetSelectedIndex(), selected) << sent;
        EXPECT_EQ(select->R2L_GetInt(1, 0), selected) << sent;
    }
}

} // namespace

namespace
{

// ALSA's "null" PCM needs no sound card: the output component's stream renders on it, in
// whole blocks, on the library's own timer thread.
TEST(DirectSoundAlsaNull, TheOutputComponentRendersWholeBlocksOnTheNullDevice)
{
    platform::ResetProcessState();
    SetRunMode(1);
    ResetAudioDeviceState();
    ResetDirectSoundDevices();
    {
        // The inner scope destroys the schematic and its engine before the process-wide device
        // state is reset below.
        TestSchematic schematic;
        auto* output = new CInstStreamDirectSoundOut(CInstStreamDirectSoundOut::kTypeId,
                                                     schematic.root, {2, 2});
        schematic.root->m_content->AddComponent(output);
        const auto found = std::find(output->Options().begin(), output->Options().end(), "null");
        if (found == output->Options().end())
        {
            // GTEST_SKIP returns from the test at once, so the device list has to be reset before
            // it.
            ResetDirectSoundDevices();
            GTEST_SKIP() << "ALSA lists no \"null\" PCM here";
        }
        const int32_t option = int32_t(found - output->Options().begin());
        output->ToggleOption(option);
        ASSERT_EQ(GetAudioDeviceState().running.load(), kDirectSoundRunning);
        CDirectSound* stream = GetDirectSoundStream();
        ASSERT_NE(stream, nullptr);
        // This test runs in real time on another thread, so it waits for eight blocks but gives up
        // after 60 seconds instead of hanging on a stalled stream.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (stream->GetFramesWritten() < 8 * kDirectSoundBlockFrames &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int64_t written = stream->GetFramesWritten();
        EXPECT_GE(written, 8 * kDirectSoundBlockFrames);
        // The count may have grown past eight blocks by now, but it has to be a multiple of the
        // block length, as a block is never written in part.
        EXPECT_EQ(written % kDirectSoundBlockFrames, 0);
        EXPECT_TRUE(output->IsCompiled());
        // The same option once more deselects the device, which also has to destroy the stream, so
        // the pointer held above must not be used after this.
        output->ToggleOption(option);
        EXPECT_EQ(GetAudioDeviceState().running.load(), kNoAudioDevice);
        EXPECT_EQ(GetDirectSoundStream(), nullptr);
    }
    ResetDirectSoundDevices();
    ResetAudioDeviceState();
    platform::ResetProcessState();
}

} // namespace

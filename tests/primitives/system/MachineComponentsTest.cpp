// The machine identity components, the file search and the component without behaviour:
// what they answer, when they recompute, and what they fire.

#include "engine/Helpers.h"
#include "platform/Archive.h"
#include "platform/AudioThread.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/MachineIdentity.h"
#include "primitives/flow/MathsBench.h"
#include "primitives/system/InstFindFiles.h"
#include "primitives/system/InstHDSerial.h"
#include "support/ManualGuiLoop.h"
#include "support/SlowStepProbe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

namespace
{

TEST(MachineIdentity, VolumeSerialIsTheUuidsFirstEightDigits)
{
    uint32_t serial = 0;
    ASSERT_TRUE(platform::VolumeSerialFromUuid("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", serial));
    EXPECT_EQ(serial, 0x0A1B2C3Du);
    // Digits are counted across the hyphen: ABCD and 1234 together make 0xABCD1234, while 1234-56
    // below has six digits and is refused.
    ASSERT_TRUE(platform::VolumeSerialFromUuid("ABCD-1234", serial));
    EXPECT_EQ(serial, 0xABCD1234u);
    EXPECT_FALSE(platform::VolumeSerialFromUuid("1234-56", serial));
    EXPECT_FALSE(platform::VolumeSerialFromUuid("xyz", serial));
}

TEST(HDSerial, AnswersUpperCaseHexadecimalOrNothingAndFiresWithThePassId)
{
    TestSchematic schematic;
    auto* serial = AddComponent<CInstHDSerial>(schematic);
    RecordingInst* sink = schematic.Add(1, 0, kCtString);
    schematic.Link(serial, 0, sink, 0);
    serial->L2R_TriggerId(33, 0);
    ASSERT_EQ(sink->triggers.size(), 1u);
    EXPECT_EQ(sink->triggers[0].passId, 33);
    uint32_t expected = 0;
    const std::string text = serial->R2L_GetString(1, 0);
    // Whether the root volume has a readable serial depends on the machine that runs the test, so
    // both outcomes are accepted: the number as text, or an empty text when the platform call
    // fails.
    if (platform::ReadRootVolumeSerial(expected))
        EXPECT_EQ(text, FormatString("%X", expected));
    else
        EXPECT_EQ(text, "");
}

TEST(GenerateGuid, MakesANewGuidPerTriggerAndKeepsItsSavedOne)
{
    TestSchematic schematic;
    auto* guid = AddComponent<CInstGenerateGuid>(schematic);
    // The fixed 4 and the 8, 9, A or B after the next hyphen are the version and variant digits of
    // a random GUID; the braces and upper case are part of the expected text.
    const std::regex form(
        "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    // Read before any trigger: a new component already holds a GUID.
    const std::string first = guid->R2L_GetString(1, 0);
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    guid->L2R_TriggerId(2, 0);
    const std::string second = guid->R2L_GetString(3, 0);
    EXPECT_TRUE(std::regex_match(second, form)) << second;
    EXPECT_NE(first, second);
    EXPECT_EQ(guid->R2L_GetString(3, 1), "");

    platform::MemFile file;
    platform::Archive store(file, platform::Archive::kStore);
    guid->Save(store);
    auto* loaded = AddComponent<CInstGenerateGuid>(schematic);
    // Storing left the position at the end of the data, so loading needs it back at the start.
    file.SeekToBegin();
    platform::Archive load(file, platform::Archive::kLoad);
    loaded->Load(load, 170);
    // The loaded component began with a GUID of its own, so equality here shows that Load replaced
    // it with the saved one.
    EXPECT_EQ(loaded->R2L_GetString(4, 0), second);
}

// The system's own list of interface addresses, loopback and all-zero ones left out.
std::set<std::string> SystemMacAddresses()
{
    // A set, because several interfaces can share one address and the component is expected to
    // list it once.
    std::set<std::string> addresses;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net"))
    {
        std::ifstream file(entry.path() / "address");
        std::string address;
        std::getline(file, address);
        // Six pairs of digits and five colons make 17 characters. An entry without a readable
        // address file leaves the text empty and is dropped by the same test.
        if (address.size() != 17 || address == "00:00:00:00:00:00")
            continue;
        // Brings the kernel's form to the component's: 0a:1b becomes 0A-1B. The cast to unsigned
        // char keeps toupper defined for negative char values.
        for (char& c : address)
            c = c == ':' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        addresses.insert(address);
    }
    return addresses;
}

TEST(MacAddresses, MatchTheSystemsListEachOnce)
{
    TestSchematic schematic;
    auto* mac = AddComponent<CInstMAC>(schematic);
    EXPECT_EQ(mac->R2L_GetString(1, 0), "") << "empty until triggered";
    RecordingInst* sink = schematic.Add(1, 0, kCtString);
    schematic.Link(mac, 0, sink, 0);
    mac->L2R_TriggerId(8, 0);
    ASSERT_EQ(sink->triggers.size(), 1u);
    EXPECT_EQ(sink->triggers[0].passId, 8);
    std::vector<std::string> listed;
    SplitString(mac->R2L_GetString(9, 0), listed, ",", false, false);
    // Splitting an empty text can yield one empty item; without this, a machine that has just the
    // loopback interface would seem to list one address.
    if (listed.size() == 1 && listed[0].empty())
        listed.clear();
    const std::set<std::string> unique(listed.begin(), listed.end());
    EXPECT_EQ(unique.size(), listed.size()) << "each address once";
    EXPECT_EQ(unique, SystemMacAddresses());
}

// A file search component with its pattern input and a recording sink on each of its three
// outputs, under a GUI thread that runs its work when a test pumps it. The sinks' callbacks hold
// the bench's address, so it must stay where it was built.
struct FindBench
{
    FindBench()
    {
        find = AddComponent<CInstFindFiles>(schematic);
        pattern = schematic.Add(0, 1, kCtString);
        schematic.Link(pattern, 0, find, 0);
        for (int output = 0; output < 3; ++output)
        {
            // Each sink takes the type of the output it is linked to, since the three outputs
            // differ in type.
            sinks[output] = schematic.Add(1, 0, find->m_outputs[output]->GetType());
            schematic.Link(find, output, sinks[output], 0);
            sinks[output]->onTrigger = [this, output](int32_t, int) { order.push_back(output); };
        }
    }

    // The trigger in a pass; the search after it, and the names in place in the next.
    void Search(const std::string& text)
    {
        pattern->stringValue = text;
        // Clears the firing order alone; the sinks' recorded triggers go on piling up from one
        // search to the next.
        order.clear();
        {
            // The scope has to end before the pumping starts, because the search waits until the
            // pass is over.
            platform::GuiPassScope pass;
            find->L2R_TriggerId(5, 1);
        }
        // One pump is not enough: the search and the delivery of its names are separate pieces of
        // work, so this goes on until a pump finds nothing to do.
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }

    // Declared ahead of the scope that is built from it and of the schematic, so that both are
    // destroyed before the clock.
    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope manualGui{clock};
    TestSchematic schematic;
    CInstFindFiles* find = nullptr;
    RecordingInst* pattern = nullptr;
    RecordingInst* sinks[3] = {};
    std::vector<int> order;
};

TEST(FindFiles, ListsTheNamesThatMatchWithEitherSeparator)
{
    TempFolder temp;
    for (const char* name : {"b.txt", "a.txt", "c.wav"})
        WriteBytes(temp / name, {1});
    // The text file in here also fits the first pattern, but the search must not descend into
    // subfolders.
    std::filesystem::create_directory(temp / "sub");
    WriteBytes(temp / "sub/d.txt", {1});

    FindBench bench;
    bench.Search(temp.Path() + "/*.txt");
    // The names come back sorted, although b.txt was created first.
    EXPECT_EQ(bench.find->m_names, (CInst::StringArray{"a.txt", "b.txt"}));
    EXPECT_EQ(bench.find->R2L_GetInt(1, 1), 2);
    // Every name ends with a line break, the last one included.
    EXPECT_EQ(bench.find->R2L_GetString(1, 0), "a.txt\r\nb.txt\r\n");
    EXPECT_EQ(bench.find->R2L_GetString(1, 1), "");
    EXPECT_EQ(bench.order, (std::vector<int>{0, 1, 2}));
    // Outputs 0 and 1 fire for the same search, yet each with a pass id of its own.
    EXPECT_NE(bench.sinks[0]->triggers[0].passId, bench.sinks[1]->triggers[0].passId);

    // Backslashes separate folders as slashes do, and the question mark stands for the single
    // character d.
    bench.Search(temp.Path() + "\\sub\\?.txt");
    EXPECT_EQ(bench.find->m_names, (CInst::StringArray{"d.txt"}));

    bench.order.clear();
    bench.find->L2R_TriggerId(6, 0);
    EXPECT_TRUE(bench.order.empty()) << "only input 1 searches";
}

TEST(FindFiles, AccentedNamesMatchAndComeBackInTheSystemsText)
{
    // The file system names files in UTF-8; patterns and results are Windows-1252.
    TempFolder temp;
    std::filesystem::create_directory(temp / "d\xC3\xA9j\xC3\xA0");
    WriteBytes(temp / "d\xC3\xA9j\xC3\xA0/caf\xC3\xA9.txt", {1});

    FindBench bench;
    // The folder part is converted as well as the names: E9 and E0 here have to find the C3 A9 and
    // C3 A0 on disk.
    bench.Search(temp.Path() + "/d\xE9j\xE0/*.txt");
    EXPECT_EQ(bench.find->m_names, (CInst::StringArray{"caf\xE9.txt"}));
}

TEST(FindFiles, NothingFoundStillFiresAllThree)
{
    TempFolder temp;
    FindBench bench;
    // The empty pattern is treated like one that matches no file: a count of zero, no text, and
    // all outputs still fire.
    for (const std::string& pattern : {temp.Path() + "/*.none", std::string()})
    {
        bench.Search(pattern);
        EXPECT_TRUE(bench.find->m_names.empty());
        EXPECT_EQ(bench.find->R2L_GetInt(1, 1), 0);
        EXPECT_EQ(bench.find->R2L_GetString(1, 0), "");
        EXPECT_EQ(bench.order, (std::vector<int>{0, 1, 2}));
    }
}

// The folder is searched after the pass, with the audio mutex free, and the names go in place
// in a later pass; a trigger on the audio thread is handed to the GUI thread first.
TEST(FindFiles, SearchesOutsideEveryPassAndTheNamesGoInPlaceInALaterOne)
{
    TempFolder temp;
    WriteBytes(temp / "a.txt", {1});
    FindBench bench;
    bench.pattern->stringValue = temp.Path() + "/*.txt";
    for (bool onAudioThread : {false, true})
    {
        // Names left from the first round would make the later checks for an empty list fail in
        // the second.
        bench.find->m_names.clear();
        bench.order.clear();
        ScopedSlowStepProbe probe;
        if (onAudioThread)
        {
            std::thread audio(
                [&]
                {
                    platform::AudioThreadScope audioThread;
                    bench.find->L2R_TriggerId(5, 1);
                });
            // Joined first, so the trigger has certainly been given when the probe is read; the
            // audio thread itself must not have searched.
            audio.join();
            EXPECT_TRUE(probe.Steps().empty());
            // The handed-over trigger is delivered in the engine's GUI queue.
            platform::GuiPassScope pass;
            // Delivered inside a pass, so from here on the handed-over trigger is in the same
            // position as the direct one, and the checks below serve both.
            bench.schematic.synth.m_scheduler->RunDueGuiEvents();
        }
        else
        {
            platform::GuiPassScope pass;
            bench.find->L2R_TriggerId(5, 1);
        }
        EXPECT_TRUE(probe.Steps().empty()) << onAudioThread;
        EXPECT_TRUE(bench.find->m_names.empty()) << onAudioThread;
        // The first pump does the search with no pass open and fires nothing yet.
        platform::GuiThread::Get().Pump();
        EXPECT_TRUE(probe.RanOutsideTheMutex("find files")) << onAudioThread;
        EXPECT_TRUE(bench.order.empty()) << onAudioThread;
        // The second pump opens the later pass, which stores the names and then fires the outputs
        // in order.
        platform::GuiThread::Get().Pump();
        EXPECT_EQ(bench.find->m_names, CInst::StringArray{"a.txt"}) << onAudioThread;
        EXPECT_EQ(bench.order, (std::vector<int>{0, 1, 2})) << onAudioThread;
    }
}

TEST(LowLevel, HasNoConnectors)
{
    TestSchematic schematic;
    auto* component = AddComponent<CInstLowLevel>(schematic);
    EXPECT_TRUE(component->m_inputs.empty());
    EXPECT_TRUE(component->m_outputs.empty());
}

} // namespace

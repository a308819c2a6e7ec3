/*
 * Runs each driver check against a folder of fake vendor libraries or an empty one, and compares
 * both its answer and the message boxes it causes with a table of expectations. A failed check
 * hands its message to the GUI thread, so the tests pump that thread and then drain the recorded
 * boxes to see what a user would have seen. Which messages have been shown is state shared by all
 * checks and outlives a test, so the fixture resets it before and after each one. The last two
 * tests call checks as the audio thread, which must neither search for libraries nor show anything
 * itself.
 */
#include "support/DriverLibraryFolder.h"
#include "support/ManualGuiLoop.h"

#include "hardware/DriverChecks.h"
#include "platform/AudioThread.h"
#include "platform/Log.h"
#include "platform/sys/DriverLibraries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct CheckCase
{
    const char* name;
    // With show false a failure stays silent; with once true a message that has already appeared
    // is not shown again. The return value depends on neither.
    bool (*check)(bool show, bool once);
    DriverCheck kind;
    // 0 for the checks whose message has no id, Http and Hid.
    unsigned messageId;
    // Whether the check passes with the fakes of every vendor library present.
    bool passesWithFakes;
    // Compared character for character, so a change of wording has to be made here as well.
    const char* message;
};

// Later tests pick rows by position: kCases[0] must stay Dmx and kCases[4] must stay Owl. Add new
// rows at the end.
const CheckCase kCases[] = {
    {"Dmx", CheckDmxDlls, DriverCheck::Dmx, 19210, true,
     "To interface to an DMX device you need FTD2XX.dll installed on your system."},
    {"LabJack", CheckLabJackDlls, DriverCheck::LabJack, 19211, true,
     "To interface to a Labjack board you need labjackud.dll and LabJackWUSB.dll installed on "
     "your system. Download and install the Labjack drivers to resolve this"},
    {"Netvox", CheckNetvoxDlls, DriverCheck::Netvox, 19212, false,
     "To interface to a Netvox device you need the netvox dlls installed on your system."},
    {"OpenCv", CheckOpenCvDlls, DriverCheck::OpenCv, 19213, true,
     "To use the Image Processing functions you need cv210.dll, cxcore210.dll and "
     "highgui210.dll installed on your system"},
    {"Owl", CheckOwlDlls, DriverCheck::Owl, 19214, false,
     "To interface to an OWL energy monitor you need theowl.dll, theowl_api.dll and "
     "tenxhid.dll installed on your system."},
    {"Phidgets", CheckPhidgetsDlls, DriverCheck::Phidgets, 19215, true,
     "To interface to the Phidgets boards you need phidgets21.dll installed on your system"},
    {"VlcAudio", CheckVlcAudioDlls, DriverCheck::VlcAudio, 19216, true,
     "To use the VLC audio functions you need libvlc.dll, libvlccore.dll, libau_plugin.dll, "
     "libfilesystem_plugin.dll, libstream_out_transcode_plugin.dll and "
     "libstream_out_smem_plugin.dll installed on your system"},
    {"VlcVideo", CheckVlcVideoDlls, DriverCheck::VlcVideo, 19217, true,
     "To use the VLC video functions you need libvlc.dll, libvlccore.dll, libau_plugin.dll, "
     "libavcodec_plugin.dll, libfilesystem_plugin.dll, libswscale_plugin.dll, "
     "libvmem_plugin.dll und libvout_wrapper_plugin.dll installed on your system"},
    {"XInput", CheckXInputDlls, DriverCheck::XInput, 19218, true,
     "To use an XBox 360 controller you need xinput9_1_0.dll installed on your system"},
    {"Ximea", CheckXimeaDlls, DriverCheck::Ximea, 19219, true,
     "To interface to a Ximea camera you need m3api.dll installed on your system. Download and "
     "install the Ximea drivers to resolve this"},
    {"Http", CheckHttpDlls, DriverCheck::Http, 0, true,
     "To use the HTTP functions you need libcurl.so.4 installed on your system"},
    {"Hid", CheckHidDlls, DriverCheck::Hid, 0, true,
     "To interface to a HID device you need libhidapi-hidraw.so.0 installed on your system"},
};

// The messages, once the GUI thread has shown those handed to it.
std::vector<std::string> TakeMessages()
{
    // Without this pass a message still waiting for the GUI thread would be missing from the
    // records.
    platform::GuiThread::Get().Pump();
    std::vector<std::string> texts;
    for (const platform::RecordedMessageBox& box : platform::TakeRecordedMessageBoxes())
    {
        // A driver message only informs, so each box may offer nothing but OK.
        EXPECT_EQ(box.type, platform::kMbOk);
        texts.push_back(box.text);
    }
    return texts;
}

// ManualGuiLoop comes first among the bases, so it is constructed before the test part and
// destroyed after it.
class DriverChecks : private ManualGuiLoop, public ::testing::Test
{
protected:
    DriverChecks()
    {
        // An earlier test in the same process may have shown a message, which would silence a
        // check called with once, or left a box unread.
        ResetDriverCheckMessages();
        platform::TakeRecordedMessageBoxes();
    }
    ~DriverChecks() override
    {
        ResetDriverCheckMessages();
        platform::TakeRecordedMessageBoxes();
    }
};

using Texts = std::vector<std::string>;

TEST_F(DriverChecks, EachCheckHasItsMessage)
{
    for (const CheckCase& c : kCases)
    {
        EXPECT_EQ(GetDriverCheckMessageId(c.kind), c.messageId) << c.name;
        EXPECT_EQ(GetDriverCheckMessage(c.kind), c.message) << c.name;
    }
}

TEST_F(DriverChecks, AChecksPassesSilentlyWithItsLibrariesPresent)
{
    ScopedDriverLibraryFolder fakes;
    for (const CheckCase& c : kCases)
    {
        // Netvox and Owl are expected to fail even here, so the loop covers both outcomes.
        EXPECT_EQ(c.check(true, true), c.passesWithFakes) << c.name;
        Texts expected;
        if (!c.passesWithFakes)
            expected.push_back(c.message);
        // Drained inside the loop, so that a message is charged to the check that caused it.
        EXPECT_EQ(TakeMessages(), expected) << c.name;
    }
}

TEST_F(DriverChecks, AFailedCheckShowsItsMessageOnceAndStaysSilentAfter)
{
    // Vendor libraries that no Debian package installs.
    ScopedDriverLibraryFolder nothing(ScopedDriverLibraryFolder::EmptyFolder());
    for (const CheckCase& c : kCases)
    {
        // The remaining checks could find their libraries installed on the machine, which would
        // make the result depend on where the test runs.
        if (c.kind != DriverCheck::Dmx && c.kind != DriverCheck::Ximea &&
            c.kind != DriverCheck::Phidgets && c.kind != DriverCheck::LabJack &&
            c.kind != DriverCheck::Netvox && c.kind != DriverCheck::Owl)
            continue;
        EXPECT_FALSE(c.check(true, true)) << c.name;
        EXPECT_EQ(TakeMessages(), (Texts{c.message})) << c.name;
        // The second failure still answers false; only its message is held back.
        EXPECT_FALSE(c.check(true, true)) << c.name;
        EXPECT_TRUE(TakeMessages().empty()) << c.name;
    }
}

TEST_F(DriverChecks, WithoutTheSystemLibrariesAndTheCompanionTheirChecksFailWithTheirMessages)
{
    // As on a machine without the image, URL and HID libraries, or a plug-in copied without
    // its companion.
    ScopedDriverLibraryFolder nothing(ScopedDriverLibraryFolder::EmptyFolder());
    // The empty folder alone would not do, as these libraries can also come from the system.
    ScopedHiddenSystemDriverLibraries hidden;
    for (const CheckCase& c : kCases)
    {
        if (c.kind != DriverCheck::OpenCv && c.kind != DriverCheck::Http &&
            c.kind != DriverCheck::Hid)
            continue;
        EXPECT_FALSE(c.check(true, true)) << c.name;
        EXPECT_EQ(TakeMessages(), (Texts{c.message})) << c.name;
    }
}

TEST_F(DriverChecks, OneCheckShowingItsMessageDoesNotSilenceAnother)
{
    ScopedDriverLibraryFolder nothing(ScopedDriverLibraryFolder::EmptyFolder());
    EXPECT_FALSE(CheckDmxDlls(true, true));
    EXPECT_FALSE(CheckOwlDlls(true, true));
    // The repeat comes before any pump, so once must already hold while the first message is still
    // waiting. Three failures therefore leave two texts, in the order of the first calls.
    EXPECT_FALSE(CheckDmxDlls(true, true));
    EXPECT_EQ(TakeMessages(), (Texts{kCases[0].message, kCases[4].message}));
}

TEST_F(DriverChecks, ShowAndOnceDecideWhetherTheMessageAppears)
{
    ScopedDriverLibraryFolder nothing(ScopedDriverLibraryFolder::EmptyFolder());
    // Without show nothing appears, and the message is still to come.
    EXPECT_FALSE(CheckXimeaDlls(false, true));
    EXPECT_TRUE(TakeMessages().empty());
    // Without once it appears every time, one waiting for the user at a time.
    EXPECT_FALSE(CheckXimeaDlls(true, false));
    EXPECT_FALSE(CheckXimeaDlls(true, false));
    // Two failures before the pump give one box; once that box is taken, the next failure gives
    // another.
    EXPECT_EQ(TakeMessages().size(), 1u);
    EXPECT_FALSE(CheckXimeaDlls(true, false));
    EXPECT_EQ(TakeMessages().size(), 1u);
    // Shown before: once keeps it away.
    EXPECT_FALSE(CheckXimeaDlls(true, true));
    // Messages shown with once false count as shown too.
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(DriverChecks, OnTheAudioThreadAFailedCheckSearchesNothingAndItsMessageWaitsForTheGuiThread)
{
    ScopedDriverLibraryFolder nothing(ScopedDriverLibraryFolder::EmptyFolder());
    // A search whose answer holds: the audio thread only reads it.
    EXPECT_FALSE(CheckDmxDlls(false, true));
    {
        platform::AudioThreadScope audio;
        EXPECT_FALSE(CheckDmxDlls(true, true));
    }
    // Reads the records directly, because TakeMessages would pump the GUI thread and show the
    // waiting message.
    EXPECT_TRUE(platform::TakeRecordedMessageBoxes().empty());
    // The GUI thread shows it after its pass.
    EXPECT_EQ(TakeMessages(), (Texts{kCases[0].message}));
}

TEST_F(DriverChecks, TheAudioThreadLeavesTheSearchForASetItFindsDueToTheGuiThread)
{
    // The fakes' folder under a name never searched before: the audio thread answers not yet.
    static int runs = 0;
    // Each run appends one more slash, "folder//" and then "folder///", which names the same
    // directory with a new string. A repeated run in one process thus cannot meet an answer kept
    // from the run before.
    ScopedDriverLibraryFolder fakes(std::string(VELMORANT_FAKE_DRIVER_FOLDER) + "/" +
                                    std::string(size_t(++runs), '/'));
    const uint64_t before = platform::CountDriverLibrarySetSearches();
    {
        platform::AudioThreadScope audio;
        EXPECT_FALSE(CheckPhidgetsDlls(true, true));
    }
    // The false above came without a search, although the fakes are there.
    EXPECT_EQ(platform::CountDriverLibrarySetSearches(), before);
    // The GUI thread searches after its pass, finds the set and shows no message.
    EXPECT_TRUE(TakeMessages().empty());
    // Only growth is required, not an exact number of searches.
    EXPECT_GT(platform::CountDriverLibrarySetSearches(), before);
    platform::AudioThreadScope audio;
    // The audio thread now reads the answer that the GUI thread's search left behind.
    EXPECT_TRUE(CheckPhidgetsDlls(true, true));
}

} // namespace

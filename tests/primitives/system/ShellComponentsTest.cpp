// The shell and desktop components: programs run from an argument vector that no shell sees,
// waiting for their output to close unless told not to; documents and addresses handed to the
// desktop's opener; the cursor's shared visibility; one pixel set in place; and the
// schematic's folder and file name.
#include "primitives/flow/MathsBench.h"
#include "support/ComponentFixture.h"
#include "support/ManualGuiLoop.h"
#include "support/OtherThreadLock.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include "engine/AudioEngineLock.h"
#include "platform/AudioThread.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Color.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/ShellOpen.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/WindowBackend.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/system/InstSchematicFolder.h"
#include "primitives/system/InstSetPixel.h"
#include "primitives/system/InstShellExecute.h"
#include "primitives/system/InstShowCursor.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>

namespace shell_components_test
{

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A script that the test writes, made executable.
void WriteScript(const std::string& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0700);
}

// Records the requests that reach the desktop's opener, which answers as a machine without a
// desktop does (nothing opened).
class RecordingOpener
{
public:
    RecordingOpener()
        : m_previous(platform::SetShellOpener(
              [this](const platform::ShellOpenRequest& request)
              {
                  requests.push_back(request);
                  return false;
              }))
    {
    }
    ~RecordingOpener() { platform::SetShellOpener(m_previous); }

    std::vector<platform::ShellOpenRequest> requests;

private:
    platform::ShellOpener m_previous;
};

// The GUI thread, which starts the programs, runs when the test pumps it.
class ShellExecute : protected ManualGuiLoop, public ComponentFixture
{
protected:
    void SetUp() override
    {
        component = Add<CInstShellExecute>();
        line = Source(component, 0, kCtString);
        parameters = Source(component, 1, kCtString);
        noWait = Source(component, 3, kCtBoolean);
        watcher = Watch(component);
    }
    // Runs the line; onDone sees the moment output 0 fires.
    void Run(const std::string& lineText, const std::string& parameterText, bool doNotWait,
             std::function<void()> onDone = {})
    {
        line->stringValue = lineText;
        parameters->stringValue = parameterText;
        noWait->boolValue = doNotWait;
        watcher->onTrigger = [onDone](int32_t, int)
        {
            if (onDone)
                onDone();
        };
        OnGuiThread([this] { component->L2R_TriggerId(1, 2); });
    }

    TempFolder temp;
    CInstShellExecute* component = nullptr;
    RecordingInst* line = nullptr;
    RecordingInst* parameters = nullptr;
    RecordingInst* noWait = nullptr;
    RecordingInst* watcher = nullptr;
};

TEST_F(ShellExecute, AParameterFullOfShellCharactersIsOneLiteralArgument)
{
    const std::string program = temp / "show-arguments";
    WriteScript(program, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + (temp / "args") +
                             "'\npwd >> '" + (temp / "args") + "'\n");
    const std::string dangerous = "a;b|c&&$(touch${IFS}" + (temp / "escaped") + ")`id`>d<e*'";
    Run(program, dangerous + " \"two words\" back\\slash \"say \\\"hi\\\"\"", false);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
    EXPECT_EQ(ReadAll(temp / "args"),
              dangerous + "\ntwo words\nback\\slash\nsay \"hi\"\n" + temp.Path() + "\n");
    EXPECT_FALSE(std::filesystem::exists(temp / "escaped"));
}

TEST_F(ShellExecute, OutputZeroWaitsForAShortLivedProgram)
{
    const std::string marker = temp / "done";
    bool existedWhenDone = false;
    Run("/bin/sh", "-c \"echo output; echo errors >&2; touch '" + marker + "'\"", false,
        [&] { existedWhenDone = std::filesystem::exists(marker); });
    EXPECT_TRUE(existedWhenDone);
}

TEST_F(ShellExecute, OutputOfAChildThatOutlivesItsParentIsDrainedUntilClosed)
{
    const std::string gate = temp / "gate";
    const std::string marker = temp / "late";
    mkfifo(gate.c_str(), 0600);
    // The shell ends at once; its child keeps the output open until the gate opens.
    std::thread opener([&] { std::ofstream(gate) << "go\n"; });
    bool existedWhenDone = false;
    Run("/bin/sh", "-c \"(read x < '" + gate + "'; echo late; touch '" + marker + "') & exit 0\"",
        false, [&] { existedWhenDone = std::filesystem::exists(marker); });
    opener.join();
    EXPECT_TRUE(existedWhenDone);
}

// Without waiting output 0 fires while the program still runs.
TEST_F(ShellExecute, OutputZeroFiresWhileTheProgramStillRunsWhenNotWaiting)
{
    const std::string gate = temp / "gate";
    const std::string report = temp / "report";
    mkfifo(gate.c_str(), 0600);
    mkfifo(report.c_str(), 0600);
    bool firedFirst = false;
    Run("/bin/sh", "-c \"read x < '" + gate + "'; echo ran > '" + report + "'\"", true,
        [&] { firedFirst = true; });
    EXPECT_TRUE(firedFirst);
    // Only now does the program go on; it then reports through the second pipe.
    std::ofstream(gate) << "go\n";
    EXPECT_EQ(ReadAll(report), "ran\n");
}

// A pass that runs a program and waits for its end lets the audio mutex go meanwhile, so that
// blocks go on while the program runs.
TEST_F(ShellExecute, APassWaitingForItsProgramLeavesTheAudioMutexFree)
{
    const std::string gate = temp / "gate";
    const std::string started = temp / "started";
    mkfifo(gate.c_str(), 0600);
    line->stringValue = "/bin/sh";
    parameters->stringValue = "-c \"touch '" + started + "'; read x < '" + gate + "'\"";
    noWait->boolValue = false;
    std::thread pass(
        [&]
        {
            platform::GuiPassScope scope;
            component->L2R_TriggerId(1, 2);
        });
    // The program waits at its gate until a block has taken the mutex.
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(started); }));
    const bool blockRan = OtherThreadTakesSoon(GetAudioEngineMutex());
    std::ofstream(gate) << "go\n";
    pass.join();
    EXPECT_TRUE(blockRan);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
}

// The audio thread never starts a process: its triggers only mark the input, and the GUI
// thread's tick runs the line once, waiting as asked.
TEST_F(ShellExecute, ATriggerOnTheAudioThreadRunsOnceOnTheNextTick)
{
    const std::string marker = temp / "runs";
    line->stringValue = "/bin/sh";
    parameters->stringValue = "-c \"echo run >> '" + marker + "'\"";
    {
        platform::AudioThreadScope audio;
        component->L2R_TriggerId(1, 2);
        component->L2R_TriggerId(2, 2);
    }
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_FALSE(std::filesystem::exists(marker));
    TickGuiThread();
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
    EXPECT_EQ(ReadAll(marker), "run\n");
    TickGuiThread();
    EXPECT_EQ(ReadAll(marker), "run\n");
}

TEST_F(ShellExecute, AProgramThatCannotStartStillFiresOutputZero)
{
    Run(temp / "no-such-program", "x", false);
    Run("", "", false);
    Run("/no/such/folder/program", "", true);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 0, 0}));
}

TEST_F(ShellExecute, AQuotedProgramWithArgumentsRunsInItsOwnFolder)
{
    const std::string folder = temp / "with space";
    std::filesystem::create_directory(folder);
    const std::string program = folder + "/show-arguments";
    WriteScript(program, "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; pwd; } > '" +
                             (temp / "args") + "'\n");
    Run("\"" + program + "\" -a /x", "/y", false);
    EXPECT_EQ(ReadAll(temp / "args"), "-a\n/x\n/y\n" + folder + "\n");
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
}

TEST_F(ShellExecute, AnEmptyLineNeverRunsTheParameters)
{
    const std::string marker = temp / "ran";
    for (const char* empty : {"", "  ", "\t"})
        Run(empty, "/usr/bin/touch " + marker, false);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 0, 0}));
}

TEST_F(ShellExecute, OpenAndRunasFireOutputZeroWithoutADesktop)
{
    RecordingOpener opener;
    Run("open", temp / "document.txt", false);
    ASSERT_EQ(opener.requests.size(), 1u);
    EXPECT_EQ(opener.requests[0].verb, "");
    EXPECT_EQ(opener.requests[0].target, temp / "document.txt");
    EXPECT_EQ(opener.requests[0].workingFolder, "");
    EXPECT_TRUE(opener.requests[0].parameters.empty());

    // Elevated rights have no counterpart: nothing starts, for any line beginning "runas".
    const std::string marker = temp / "elevated";
    for (const char* prefix : {"runas ", "runas   ", "runasx "})
        Run(prefix + std::string("/usr/bin/touch"), marker, false);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(opener.requests.size(), 1u);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(ShellExecute, OnlyTriggersOfInputTwoRun)
{
    const std::string marker = temp / "ran";
    line->stringValue = "/usr/bin/touch";
    parameters->stringValue = marker;
    for (int input : {0, 1, 3})
        OnGuiThread([this, input] { component->L2R_TriggerId(1, input); });
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(watcher->triggers.empty());
    // Removing a link never runs the program: input 2 never counts as linked.
    Source(component, 2, kCtTrigger);
    EXPECT_FALSE(component->IsInputLinked(2));
    EXPECT_TRUE(component->IsInputLinked(0));
    EXPECT_TRUE(component->IsInputLinked(3));
}

class WebUrl : protected ManualGuiLoop, public ComponentFixture
{
};

TEST_F(WebUrl, AnAddressGoesToTheOpenerAndAnEmptyOneNowhere)
{
    RecordingOpener opener;
    auto* component = Add<CInstWebURL>();
    RecordingInst* address = Source(component, 0, kCtString);
    OnGuiThread([&] { component->L2R_TriggerId(1, 0); });
    address->stringValue = "";
    OnGuiThread([&] { component->L2R_TriggerId(2, 1); });
    EXPECT_TRUE(opener.requests.empty());
    address->stringValue = "https://example.org/a\xe9";
    {
        // On the audio thread the address waits for the GUI thread's tick.
        platform::AudioThreadScope audio;
        component->L2R_TriggerId(3, 1);
    }
    EXPECT_TRUE(opener.requests.empty());
    TickGuiThread();
    ASSERT_EQ(opener.requests.size(), 1u);
    EXPECT_EQ(opener.requests[0].verb, "open");
    EXPECT_EQ(opener.requests[0].target, "https://example.org/a\xc3\xa9");
    EXPECT_FALSE(component->IsInputLinked(0));
}

// Cursor -----------------------------------------------------------------------------------------

// Records, for each move of the cursor, whether the GUI thread made it.
class CursorMoveRecorder : public platform::OffscreenBackend
{
public:
    void SetCursorPos(platform::WindowPoint) override
    {
        movesOnGuiThread.push_back(platform::GuiThread::Get().IsGuiThread());
    }
    std::vector<bool> movesOnGuiThread;
};

// The GUI thread's tick runs when the test pumps it; the test's own thread is another thread.
class ShowCursor : protected ManualGuiLoop, public ComponentFixture
{
protected:
    void SetUp() override
    {
        platform::ResetCursorDisplayCount();
        component = Add<CInstShowCursor>();
        show = schematic.Add(0, 1, kCtBoolean);
        showLink = schematic.Link(show, 0, component, 0);
        restore = Source(component, 1, kCtBoolean);
    }
    void TearDown() override
    {
        platform::WindowSystem::Get().SetBackend(nullptr);
        platform::ResetCursorDisplayCount();
    }
    // Triggers input 0 from the test's thread and delivers it with the GUI thread's tick.
    void Trigger(bool showValue, bool restoreValue)
    {
        show->boolValue = showValue;
        restore->boolValue = restoreValue;
        TriggerAndTick(component, 0);
    }
    void TriggerAndTick(CInst* target, int input)
    {
        target->L2R_TriggerId(target->NewPassId(), input);
        TickGuiThread();
    }

    CInstShowCursor* component = nullptr;
    RecordingInst* show = nullptr;
    CLink* showLink = nullptr;
    RecordingInst* restore = nullptr;
};

TEST_F(ShowCursor, TheCounterMovesOnlyWhenTheSharedFlagChanges)
{
    EXPECT_TRUE(CInstShowCursor::IsCursorShown());
    Trigger(true, false);
    EXPECT_EQ(platform::GetCursorDisplayCount(), 0);
    Trigger(false, false);
    Trigger(false, false);
    EXPECT_EQ(platform::GetCursorDisplayCount(), -1);
    EXPECT_FALSE(CInstShowCursor::IsCursorShown());
    // Another component shares the flag: it sees the cursor hidden.
    auto* other = Add<CInstShowCursor>();
    EXPECT_TRUE(CInstShowCursor::IsCursorShown());
    Trigger(false, false);
    EXPECT_EQ(platform::GetCursorDisplayCount(), -2);
    Source(other, 0, kCtBoolean)->boolValue = true;
    TriggerAndTick(other, 0);
    TriggerAndTick(other, 0);
    EXPECT_EQ(platform::GetCursorDisplayCount(), -1);
    // Triggers on input 1 do nothing.
    TriggerAndTick(component, 1);
    EXPECT_EQ(platform::GetCursorDisplayCount(), -1);
}

TEST_F(ShowCursor, TheCursorReappearsWhereItWasHidden)
{
    platform::WindowSystem& windows = platform::WindowSystem::Get();
    windows.SetCursorPos({120, 80});
    Trigger(false, true);
    windows.SetCursorPos({5, 6});
    Trigger(true, false);
    EXPECT_EQ(windows.GetCursorPos(), (platform::WindowPoint{120, 80}));
    EXPECT_EQ(platform::GetCursorDisplayCount(), 0);
    // Hidden without restoring: it stays where it went.
    Trigger(false, false);
    windows.SetCursorPos({7, 8});
    Trigger(true, true);
    EXPECT_EQ(windows.GetCursorPos(), (platform::WindowPoint{7, 8}));
}

TEST_F(ShowCursor, AnUnlinkedShowInputShowsAHiddenCursor)
{
    Trigger(false, false);
    EXPECT_EQ(platform::GetCursorDisplayCount(), -1);
    UnlinkNotified(showLink);
    ASSERT_FALSE(component->GetInput(0)->HasLinks());
    TriggerAndTick(component, 0);
    EXPECT_EQ(platform::GetCursorDisplayCount(), 0);
    EXPECT_TRUE(CInstShowCursor::IsCursorShown());
}

// A parameter change of the host's user-interface thread triggers with the audio mutex held:
// the trigger only marks, and the GUI thread's tick moves the cursor back and shows it, so the
// window system's lock is never taken after the audio mutex.
TEST_F(ShowCursor, ATriggerUnderTheAudioMutexReachesTheCursorOnTheGuiThread)
{
    platform::WindowSystem& windows = platform::WindowSystem::Get();
    windows.SetCursorPos({120, 80});
    Trigger(false, true);
    windows.SetCursorPos({5, 6});
    auto* recorder = new CursorMoveRecorder;
    windows.SetBackend(std::unique_ptr<platform::IWindowBackend>(recorder));

    show->boolValue = true;
    std::thread host(
        [&]
        {
            AudioEngineGuard audio;
            component->L2R_TriggerId(component->NewPassId(), 0);
        });
    host.join();
    EXPECT_EQ(platform::GetCursorDisplayCount(), -1);
    EXPECT_EQ(windows.GetCursorPos(), (platform::WindowPoint{5, 6}));
    EXPECT_TRUE(recorder->movesOnGuiThread.empty());

    TickGuiThread();
    EXPECT_EQ(platform::GetCursorDisplayCount(), 0);
    EXPECT_EQ(windows.GetCursorPos(), (platform::WindowPoint{120, 80}));
    EXPECT_EQ(recorder->movesOnGuiThread, (std::vector<bool>{true}));
}

// Pixels -----------------------------------------------------------------------------------------

// Answers a bitmap and a colour through its one output.
class PixelSource : public RecordingInst
{
public:
    PixelSource(CInstCustom* parent, int type) : RecordingInst(parent, 0, 1, type) {}
    platform::Bitmap* R2L_GetBitmap(int32_t, int) override { return bitmap; }
    platform::Color* R2L_GetColor(int32_t, int) override { return colour; }

    platform::Bitmap* bitmap = nullptr;
    platform::Color* colour = nullptr;
};

class SetPixel : public ComponentFixture
{
protected:
    PixelSource* Feed(int input, int type)
    {
        auto* source = new PixelSource(schematic.root, type);
        schematic.root->m_content->AddComponent(source);
        schematic.Link(source, 0, component, input);
        return source;
    }
    void SetUp() override
    {
        component = Add<CInstSetPixel>();
        bitmapSource = Feed(0, kCtBitmap);
        x = Source(component, 1, kCtInt);
        y = Source(component, 2, kCtInt);
        colourSource = Feed(3, kCtColour);
        bitmapSource->bitmap = &bitmap;
        colourSource->colour = &colour;
    }

    platform::Bitmap bitmap{4, 3};
    platform::Color colour{0x80FF0000u};
    CInstSetPixel* component = nullptr;
    PixelSource* bitmapSource = nullptr;
    PixelSource* colourSource = nullptr;
    RecordingInst* x = nullptr;
    RecordingInst* y = nullptr;
};

TEST_F(SetPixel, OnlyPixelsInsideTheBitmapChange)
{
    struct Case
    {
        int32_t x, y;
        bool inside;
    };
    for (Case c : {Case{0, 0, true}, Case{3, 2, true}, Case{4, 0, false}, Case{0, 3, false},
                   Case{-1, 0, false}, Case{0, -1, false}, Case{2, 1, true}})
    {
        std::fill(bitmap.GetPixels().begin(), bitmap.GetPixels().end(), 0u);
        x->intValue = c.x;
        y->intValue = c.y;
        component->L2R_TriggerId(1, 4);
        for (int32_t py = 0; py < 3; ++py)
            for (int32_t px = 0; px < 4; ++px)
                EXPECT_EQ(bitmap.GetPixel(px, py),
                          c.inside && px == c.x && py == c.y ? 0x80FF0000u : 0u)
                    << c.x << "," << c.y << " at " << px << "," << py;
    }
}

TEST_F(SetPixel, NothingWithoutABitmapOrAColourOrOnOtherInputs)
{
    x->intValue = 1;
    y->intValue = 1;
    component->L2R_TriggerId(1, 3);
    colourSource->colour = nullptr;
    component->L2R_TriggerId(2, 4);
    EXPECT_EQ(bitmap.GetPixel(1, 1), 0u);
    colourSource->colour = &colour;
    bitmapSource->bitmap = nullptr;
    component->L2R_TriggerId(3, 4);
    EXPECT_EQ(bitmap.GetPixel(1, 1), 0u);
    // A premultiplied bitmap stores the colour premultiplied.
    platform::Bitmap premultiplied(2, 2, platform::kPixelFormat32bppPArgb);
    bitmapSource->bitmap = &premultiplied;
    component->L2R_TriggerId(4, 4);
    EXPECT_EQ(premultiplied.GetPixel(1, 1), platform::PremultiplyArgb(0x80FF0000u));
}

// Schematic folder -------------------------------------------------------------------------------

TEST_F(ShellExecute, SchematicFolderGivesTheFolderAndTheFileName)
{
    auto* folder = Add<CInstSchematicFolder>();
    RecordingInst* folderWatcher = Watch(folder);
    schematic.synth.m_schematicPath = "/music/sets/live set.vmt";
    EXPECT_EQ(folder->R2L_GetString(1, 0), "/music/sets");
    EXPECT_EQ(folder->R2L_GetString(1, 1), "live set.vmt");
    EXPECT_EQ(folder->R2L_GetString(1, 2), "");
    folder->UpdateOutputs();
    ASSERT_EQ(TriggeredInputs(folderWatcher), (std::vector<int>{0, 1}));
    EXPECT_EQ(folderWatcher->triggers[0].passId, folderWatcher->triggers[1].passId);

    CInstSchematicFolder alone(nullptr, {0, 0});
    EXPECT_EQ(alone.R2L_GetString(1, 0), "");
    EXPECT_EQ(alone.R2L_GetString(1, 1), "");
}

TEST_F(ShellExecute, SchematicFolderAsksForTheUpdateAfterLoading)
{
    schematic.synth.m_loading = true;
    auto* folder = Add<CInstSchematicFolder>();
    schematic.synth.m_loading = false;
    ASSERT_FALSE(schematic.synth.m_afterLoadUpdates.empty());
    EXPECT_EQ(schematic.synth.m_afterLoadUpdates.back(), folder);
    schematic.synth.m_afterLoadUpdates.clear();
}

} // namespace shell_components_test

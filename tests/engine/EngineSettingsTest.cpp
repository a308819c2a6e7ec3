/*
 * Checks two duties of CEngineSettings: passing the playing state on to registered components, and
 * keeping the table of loaded libraries. The playing tests change the state, count the events in
 * the audio queue and run an idle pass to see what reaches the graph seam. The library tests link
 * the system's maths library under chosen names in a temporary folder and call real functions
 * lookups on it. The run mode is set outside the settings object and changes how paths are
 * resolved and whether a library may be freed, so tests that depend on it set it themselves.
 */
#include "FakeGraphSeam.h"
#include "ScopedUserFolders.h"

#include "engine/EngineSettings.h"
#include "engine/Paths.h"
#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "engine/TimedEventScheduler.h"
#include "hardware/ExternalDllComponent.h"
#include "platform/ProcessState.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>

namespace
{

// Counts the notifications it receives. A null engine makes it a component that is registered but
// not inside an engine, which still gets the calls but no queued event.
class FakePlayingComponent : public IIsPlayingComponent
{
public:
    FakePlayingComponent(CSynth* engine, FakeConnector* output) : m_engine(engine), m_output(output)
    {
    }
    CSynth* GetPlayingEngine() override { return m_engine; }
    void SetPlayingChanged() override { ++changes; }
    CConnectorOut* GetPlayingValueOutput() override { return AsGraph<CConnectorOut>(m_output); }
    void FireTrigger() override { ++triggers; }

    int changes = 0;
    int triggers = 0;

private:
    CSynth* m_engine;
    FakeConnector* m_output;
};

// Takes the audio queue's events off by running an idle pass and logs what they carried.
class PlayingTest : public ::testing::Test
{
protected:
    // The fakes are declared after m_synth, but they are complete by the time this body runs, so
    // registering their addresses here is in order.
    PlayingTest() : m_synth(m_clock, std::make_unique<platform::ManualTimer>())
    {
        m_synth.m_settings->AddPlayingComponent(&m_playing);
        m_synth.m_settings->AddPlayingComponent(&m_detached);
    }

    // Declaration order matters: the seam is installed before the synth is built and stays until
    // after it is destroyed, and the clock must exist before the synth takes it.
    FakeGraphSeam m_graph;
    platform::ManualClock m_clock;
    CSynth m_synth;
    FakeComponent m_owner{"isplaying", &m_synth};
    FakeConnector m_output{&m_owner, kConnectorTypeValue, 1};
    FakePlayingComponent m_playing{&m_synth, &m_output};
    FakePlayingComponent m_detached{nullptr, &m_output};
};

TEST_F(PlayingTest, AChangeQueuesTheStateOnEveryPlayingComponent)
{
    // Set beforehand so that the check below can show that a change of state clears it.
    m_synth.m_settings->m_soundOffHandled = true;
    m_synth.m_settings->SetPlaying(true);
    EXPECT_TRUE(m_synth.m_settings->IsPlaying());
    EXPECT_FALSE(m_synth.m_settings->m_soundOffHandled);
    EXPECT_EQ(m_playing.changes, 1);
    EXPECT_EQ(m_detached.changes, 1);
    // Only the component inside an engine gets an event.
    EXPECT_EQ(m_synth.m_scheduler->GetAudioQueueSize(), 1u);
    // Drops whatever was logged earlier, so the comparison sees only what the idle pass delivers.
    m_graph.log.clear();
    m_clock.Advance(10);
    m_synth.m_scheduler->RunIdle();
    // The 1 is m_output's index and Value is the kind name of the event, in the form
    // FakeGraphSeam::DeliverEvent writes.
    EXPECT_EQ(m_graph.log, (std::vector<std::string>{"deliver out 1 Value"}));

    m_synth.m_settings->SetPlaying(false);
    // One event and not two: the idle pass has already taken the first off the queue.
    EXPECT_EQ(m_synth.m_scheduler->GetAudioQueueSize(), 1u);
}

// New settings start as not playing, so even the first call here repeats the current state. The
// flag set between the calls would be cleared if the second counted as a change.
TEST_F(PlayingTest, TheSameStateTwiceQueuesNothing)
{
    m_synth.m_settings->SetPlaying(false);
    m_synth.m_settings->m_soundOffHandled = true;
    m_synth.m_settings->SetPlaying(false);
    EXPECT_TRUE(m_synth.m_settings->m_soundOffHandled);
    EXPECT_EQ(m_playing.changes, 0);
    EXPECT_EQ(m_synth.m_scheduler->GetAudioQueueSize(), 0u);
}

TEST_F(PlayingTest, TriggerPlayingComponentsFiresEach)
{
    // Unlike the queued event, a trigger also reaches the component without an engine. After its
    // removal its count stays at 1.
    m_synth.m_settings->TriggerPlayingComponents();
    EXPECT_EQ(m_playing.triggers, 1);
    EXPECT_EQ(m_detached.triggers, 1);
    m_synth.m_settings->RemovePlayingComponent(&m_detached);
    m_synth.m_settings->TriggerPlayingComponents();
    EXPECT_EQ(m_detached.triggers, 1);
}

TEST(EngineSettings, NewSettings)
{
    // The creation time is bracketed by two clock readings. The bounds are inclusive because all
    // three can fall in the same second.
    std::time_t before = std::time(nullptr);
    CEngineSettings settings;
    EXPECT_FALSE(settings.IsPlaying());
    EXPECT_FALSE(settings.m_programChanging);
    EXPECT_FALSE(settings.m_soundOffHandled);
    EXPECT_TRUE(settings.m_loadedDlls.empty());
    EXPECT_GE(settings.m_createdAt, before);
    EXPECT_LE(settings.m_createdAt, std::time(nullptr));
}

// A library every machine has, under names of our own in a temporary folder.
std::string FindSystemLibrary()
{
    // Returns the first path that exists; the empty result makes SetUp skip the test.
    for (const char* path :
         {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6",
          "/lib64/libm.so.6", "/usr/lib64/libm.so.6"})
        if (std::filesystem::exists(path))
            return path;
    return "";
}

class DllTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_library = FindSystemLibrary();
        // GTEST_SKIP returns from SetUp at once, so no links are made and the test body does not
        // run.
        if (m_library.empty())
            GTEST_SKIP() << "no libm found";
        m_folder = m_users.Root() + "/libs";
        std::filesystem::create_directories(m_folder);
        // Two names that differ only in letter case lead to the same file, so a test can tell
        // whether entries are kept by path or by library. This needs a file system that
        // distinguishes case.
        std::filesystem::create_symlink(m_library, m_folder + "/libmaths.so");
        std::filesystem::create_symlink(m_library, m_folder + "/LibMaths.so");
        // The DLL path is state outside the fixture, so it is saved here for TearDown to put back.
        m_previousDllPath = GetDllPath();
    }
    void TearDown() override { SetDllPath(m_previousDllPath); }

    ScopedUserFolders m_users;
    std::string m_library;
    std::string m_folder;
    std::string m_previousDllPath;
};

TEST_F(DllTest, OnePathSharesOneHandleAndLetterCaseMakesAnother)
{
    CEngineSettings settings;
    bool loaded = false;
    void* first = settings.GetDllFunction(m_folder + "/libmaths.so", "cos", "", loaded);
    EXPECT_TRUE(loaded);
    EXPECT_NE(first, nullptr);
    void* again = settings.GetDllFunction(m_folder + "/libmaths.so", "sin", "", loaded);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(settings.m_loadedDlls.size(), 1u);
    // The flag describes the library and not the function: an unknown name gives null while loaded
    // stays true.
    EXPECT_EQ(settings.GetDllFunction(m_folder + "/libmaths.so", "no_such_function", "", loaded),
              nullptr);
    EXPECT_TRUE(loaded);
    settings.GetDllFunction(m_folder + "/LibMaths.so", "cos", "", loaded);
    EXPECT_EQ(settings.m_loadedDlls.size(), 2u);
}

TEST_F(DllTest, AnAccentedPathLoadsUnderItsUtf8Name)
{
    // The system's text is Windows-1252 (0xE9 is e acute); the file system names it in UTF-8.
    std::filesystem::create_symlink(m_library, m_folder + "/caf\xC3\xA9.so");
    // The name is passed with the single byte 0xE9 while the link carries 0xC3 0xA9, so the lookup
    // succeeds only if the path is converted on the way.
    const std::string path = m_folder + "/caf\xE9.so";
    CEngineSettings settings;
    bool loaded = false;
    EXPECT_NE(settings.GetDllFunction(path, "cos", "", loaded), nullptr);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(DllHasFunction(path, "sin"));
}

TEST_F(DllTest, AMissingDllLeavesNoEntry)
{
    CEngineSettings settings;
    // Starts as true so that the check below proves the failed call writes the flag.
    bool loaded = true;
    EXPECT_EQ(settings.GetDllFunction(m_folder + "/missing.so", "cos", "", loaded), nullptr);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(settings.m_loadedDlls.empty());
}

TEST_F(DllTest, PluginLooksNextToItsOwnFile)
{
    CEngineSettings settings;
    bool loaded = false;
    // Only the file name of this path is of use: mode 0 tries the path as stored and fails, while
    // mode 2 finds libmaths.so in the folder given as third argument. The library still answers to
    // the stored path afterwards.
    const std::string stored = "/elsewhere/libmaths.so";
    SetRunMode(0);
    EXPECT_EQ(settings.GetDllFunction(stored, "cos", m_folder, loaded), nullptr);
    EXPECT_FALSE(loaded);
    SetRunMode(2);
    EXPECT_NE(settings.GetDllFunction(stored, "cos", m_folder, loaded), nullptr);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(settings.IsDllLoaded(stored));
}

class FakeDllComponent : public IExternalDllComponent
{
public:
    explicit FakeDllComponent(std::string path) : m_path(std::move(path)) {}
    std::string GetDllPath() const override { return m_path; }
    void OnDllFreed() override { ++freed; }
    int freed = 0;

private:
    std::string m_path;
};

// Adds the link from a fake component to its DLL interface. A component that is not in the map
// gives null, as one of another kind would.
class DllSeam : public FakeGraphSeam
{
public:
    IExternalDllComponent* AsExternalDll(CInst* component) override
    {
        auto found = dlls.find(AsFake(component));
        return found == dlls.end() ? nullptr : found->second;
    }
    std::map<FakeComponent*, FakeDllComponent*> dlls;
};

TEST_F(DllTest, FreeDllTellsTheComponentsOfThatPathInTheEditingEnvironment)
{
    DllSeam graph;
    const std::string path = m_folder + "/libmaths.so";
    FakeDllComponent same(path);
    FakeDllComponent other(m_folder + "/LibMaths.so");
    // Both need the external DLL type id, because the seam collects components by type before
    // their paths can be compared.
    FakeComponent a("a", nullptr, kTypeIdExternalDll);
    FakeComponent b("b", nullptr, kTypeIdExternalDll);
    graph.components = {&a, &b};
    graph.dlls = {{&a, &same}, {&b, &other}};
    CInstCustom* root = AsGraph<CInstCustom>(&graph.root);

    CEngineSettings settings;
    bool loaded = false;
    settings.GetDllFunction(path, "cos", "", loaded);
    // In mode 2 FreeDll leaves the library loaded and tells nobody. In mode 0 it frees it and
    // notifies only the component with the same path; the one differing in letter case keeps a
    // count of 0.
    SetRunMode(2);
    settings.FreeDll(path, root);
    EXPECT_TRUE(settings.IsDllLoaded(path));
    EXPECT_EQ(same.freed, 0);
    SetRunMode(0);
    settings.FreeDll(path, root);
    EXPECT_FALSE(settings.IsDllLoaded(path));
    EXPECT_EQ(same.freed, 1);
    EXPECT_EQ(other.freed, 0);
}

TEST_F(DllTest, DllHasFunctionAndBareNames)
{
    const std::string path = m_folder + "/libmaths.so";
    EXPECT_TRUE(DllHasFunction(path, "cos"));
    EXPECT_FALSE(DllHasFunction(path, "no_such_function"));
    EXPECT_FALSE(DllHasFunction(m_folder + "/missing.so", "cos"));

    EXPECT_TRUE(FileExistsOrBareName(path));
    std::filesystem::path previous = std::filesystem::current_path();
    // Makes the bare name libmaths.so resolvable. The current directory belongs to the whole
    // process, so it is restored at the end.
    std::filesystem::current_path(m_folder);
    SetRunMode(0);
    EXPECT_FALSE(FileExistsOrBareName("/elsewhere/libmaths.so"));
    // In mode 3 the file name alone is enough, so the path with the wrong folder is accepted,
    // whereas missing.so is found neither way.
    SetRunMode(3);
    EXPECT_TRUE(FileExistsOrBareName("/elsewhere/libmaths.so"));
    EXPECT_FALSE(FileExistsOrBareName("/elsewhere/missing.so"));
    std::filesystem::current_path(previous);
}

} // namespace

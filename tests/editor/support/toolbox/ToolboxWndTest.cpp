// The toolbox window over items of its own: filter scoring and sort modes, use counts, recent
// and favourite lists, name lookups, and modules added from a schematic's selection, which
// are stored in the library's "User" group with their tag files, under the test clock; an empty
// list tells loading from a filter that shows nothing.

#include "editor/support/toolbox/ToolboxWnd.h"

#include "editor/support/toolbox/LibraryFiles.h"

#include "editor/schematic/InstHandle.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/TagFiles.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/sys/DirectoryWatch.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/StopSignal.h"
#include "platform/sys/Timer.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "registry/FactoryTable.h"
#include "registry/PrimitiveSymbol.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <poll.h>

namespace
{

// A component with a name and a descriptor of the test's own.
class Prototype : public CInst
{
public:
    Prototype(CPrimitiveSymbol* symbol, std::string name)
        : CInst(0, nullptr, {0, 0}), m_name(std::move(name))
    {
        m_symbol = symbol;
    }
    std::string GetName() override { return m_name; }

private:
    std::string m_name;
};

class ToolboxWindow : public testing::Test
{
protected:
    ToolboxWindow()
        : m_savedApp(SetAppFolder(m_folders.Root() + "/app")), m_savedPreferences(GetPreferences()),
          m_toolbox(m_clock)
    {
        platform::WindowSystem::Get().Reset();
        m_shown.AddFlags(0x1);
        m_experimental.AddFlags(0x10);
    }
    ~ToolboxWindow() override
    {
        m_toolbox.Destroy();
        platform::WindowSystem::Get().Reset();
        GetPreferences() = m_savedPreferences;
        SetAppFolder(m_savedApp);
    }

    // A module item read from a library file in the folder (a user group unless given).
    CGOToolboxItem* Module(const std::string& name, const std::string& description = "",
                           const std::string& folder = "")
    {
        LibraryHeader header;
        header.name = name;
        header.description = description;
        const std::string dir = folder.empty() ? m_folders.Root() + "/library" : folder;
        std::filesystem::create_directories(dir);
        const std::string path = dir + "/" + std::to_string(m_count++) + ".hom";
        WriteBytes(path, HomFile(header));
        auto* module = new CModule();
        module->Load(path);
        return m_toolbox.AddItem(std::make_unique<CGOToolboxItem>(&m_toolbox, module));
    }
    CGOToolboxItem* Component(CPrimitiveSymbol& symbol, const std::string& name)
    {
        auto item = std::make_unique<CGOToolboxItem>(&m_toolbox, nullptr);
        item->SetPrototype(new Prototype(&symbol, name));
        return m_toolbox.AddItem(std::move(item));
    }
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        for (CGOToolboxItem* item : const_cast<CToolboxWnd&>(m_toolbox).GetList().GetItems())
            names.push_back(item->GetName());
        return names;
    }
    void Filter(const std::string& text)
    {
        m_toolbox.GetFilter().m_text = text;
        m_toolbox.ApplyFilter(true);
    }

    ScopedUserFolders m_folders;
    std::string m_savedApp;
    CPreferences m_savedPreferences;
    platform::ManualClock m_clock{5000};
    CPrimitiveSymbol m_shown{501};
    CPrimitiveSymbol m_experimental{502};
    CToolboxWnd m_toolbox;
    int m_count = 0;
};

TEST_F(ToolboxWindow, FilterTextScoresAndOrdersTheItemsThatPassTheChecks)
{
    CGOToolboxItem* floatAdd = Module("Float Add");
    CGOToolboxItem* adder = Module("Adder", "Adds with lowpass");
    CGOToolboxItem* add = Module("Add");
    CGOToolboxItem* filter = Module("Filter", "Lowpass with resonance");
    Component(m_shown, "Add Shown");
    Component(m_experimental, "Add Trial");

    Filter("add");
    // "Add Shown": the word is followed by a space, one point more than inside "Adder".
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Add", "Add Shown", "Adder", "Float Add"}));
    EXPECT_EQ(add->GetFilterScore(), 800664);
    EXPECT_EQ(adder->GetFilterScore(), 656);
    EXPECT_EQ(floatAdd->GetFilterScore(), 264);
    EXPECT_EQ(m_toolbox.GetList().GetSelectedItem(), add);

    // The description only when the first word is in no name.
    Filter("add lowpass");
    EXPECT_TRUE(Listed().empty());
    Filter("lowpass");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Adder", "Filter"}));
    EXPECT_EQ(filter->GetFilterScore(), 1);

    // The experimental component shows with its option; kinds select modules.
    GetPreferences().m_showExperimentalComponents = true;
    Filter("trial");
    EXPECT_EQ(Listed(), std::vector<std::string>{"Add Trial"});
    m_toolbox.GetFilter().m_kinds = kToolboxKindModulesWithoutPanel;
    Filter("add");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Add", "Adder", "Float Add"}));
}

TEST_F(ToolboxWindow, UsesCountAndSortTheListInTheirModes)
{
    CGOToolboxItem* alpha = Component(m_shown, "Alpha");
    CGOToolboxItem* beta = Module("beta");
    CGOToolboxItem* gamma = Module("Gamma");
    Filter("");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));

    // In sort mode 0 a use changes nothing shown.
    const int64_t before = int64_t(std::time(nullptr));
    m_toolbox.MarkTypeUsed(501);
    EXPECT_EQ(alpha->GetUseCount(), 1u);
    EXPECT_GE(alpha->GetLastUsed(), before);
    EXPECT_LE(alpha->GetLastUsed(), int64_t(std::time(nullptr)));
    EXPECT_TRUE(m_toolbox.IsUsageChanged());
    m_toolbox.MarkTypeUsed(999);

    // Most used first: the list is sorted again and its first item selected.
    m_toolbox.SetSortMode(kSortMostUsedFirst);
    m_toolbox.MarkItemsUsed({gamma, gamma}, true);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Gamma", "Alpha", "beta"}));
    EXPECT_EQ(m_toolbox.GetList().GetSelectedItem(), gamma);
    m_toolbox.MarkTypeUsed(501);
    m_toolbox.MarkTypeUsed(501);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Alpha", "Gamma", "beta"}));
    EXPECT_EQ(m_toolbox.GetList().GetSelectedItem(), alpha);

    // Recent first: never used after every used item.
    alpha->SetLastUsed(100);
    gamma->SetLastUsed(200);
    m_toolbox.SetSortMode(kSortRecentFirst);
    m_toolbox.ApplyFilter(true);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Gamma", "Alpha", "beta"}));
    EXPECT_EQ(m_toolbox.GetRecentItems(), (std::vector<CGOToolboxItem*>{gamma, alpha}));

    // Favourites first, and the favourites by name.
    m_toolbox.SetSortMode(kSortFavoritesFirst);
    gamma->SetFavorite(true);
    beta->SetFavorite(true);
    m_toolbox.ApplyFilter(false);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"beta", "Gamma", "Alpha"}));
    EXPECT_EQ(m_toolbox.GetFavoriteItems(), (std::vector<CGOToolboxItem*>{beta, gamma}));
}

TEST_F(ToolboxWindow, NamesFindOnlySystemModulesWhateverTheFilterShows)
{
    Module("Bitmap");
    CGOToolboxItem* system = Module("Bitmap", "", GetAppModulesFolder() + "/System");
    Module("Mono Readout", "", GetAppModulesFolder() + "/System");
    Filter("nothing like it");
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(m_toolbox.FindItemByName("Bitmap"), system);
    EXPECT_EQ(m_toolbox.FindItemByName("bitmap"), nullptr);
    EXPECT_NE(m_toolbox.FindItemByName("Mono Readout"), nullptr);
    EXPECT_EQ(m_toolbox.FindItemIndexByTypeId(501), -1);
    Component(m_shown, "Shown");
    EXPECT_EQ(m_toolbox.FindItemIndexByTypeId(501), 3);
}

TEST_F(ToolboxWindow, AttachingFromEitherSideLinksBothWays)
{
    CSchematicWnd first;
    CSchematicWnd second;
    m_toolbox.AttachSchematicWnd(&first);
    EXPECT_EQ(first.GetToolbox(), &m_toolbox);
    EXPECT_EQ(m_toolbox.GetSchematicWnd(), &first);
    second.SetToolbox(&m_toolbox);
    EXPECT_EQ(m_toolbox.GetSchematicWnd(), &second);
    EXPECT_EQ(first.GetToolbox(), nullptr);
    m_toolbox.AttachSchematicWnd(nullptr);
    EXPECT_EQ(second.GetToolbox(), nullptr);
    second.SetToolbox(&m_toolbox);
}

TEST_F(ToolboxWindow, TypingFiltersAndAResetClearsWithOrWithoutTheTextBox)
{
    CToolboxSearchBar unmade;
    unmade.GetGraphic().SetVisible(true);
    unmade.Reset(0);
    EXPECT_EQ(unmade.GetText(), "");
    EXPECT_EQ(unmade.GetChangeFlag(), 1);
    EXPECT_FALSE(unmade.GetGraphic().IsVisible());
    EXPECT_EQ(unmade.GetTextBox(), nullptr);

    Module("Adder");
    Module("Delay");
    ASSERT_TRUE(m_toolbox.Create("toolbox", platform::kWsPopup | platform::kWsVisible,
                                 {0, 0, 200, 400}, 0));
    platform::EditControl* box = m_toolbox.GetSearchBar().GetTextBox();
    ASSERT_NE(box, nullptr);
    box->SetText("del");
    EXPECT_EQ(m_toolbox.GetFilter().m_text, "del");
    EXPECT_EQ(Listed(), std::vector<std::string>{"Delay"});
    m_toolbox.GetSearchBar().Reset(0);
    EXPECT_EQ(box->GetText(), "");
    EXPECT_EQ(m_toolbox.GetSearchBar().GetText(), "");
    m_toolbox.GetSearchBar().Activate();
    EXPECT_TRUE(m_toolbox.GetSearchBar().IsActive());
    EXPECT_TRUE(box->HasFocus());
}

// The list window's picture as painted now.
platform::PixelVector Picture(CToolboxListWnd& list)
{
    const platform::WindowRect client = list.GetClientRect();
    platform::Bitmap bitmap(client.Width(), client.Height());
    platform::Graphics graphics(&bitmap);
    list.Redraw(false);
    list.Paint(graphics);
    return bitmap.GetPixels();
}

TEST_F(ToolboxWindow, AFilledListThatShowsNothingTellsSoInsteadOfLoading)
{
    ASSERT_TRUE(m_toolbox.Create("toolbox", platform::kWsPopup | platform::kWsVisible,
                                 {0, 0, 200, 400}, 0));
    CToolboxListWnd& list = m_toolbox.GetList();
    // Empty lists of the same size, loading and done.
    const platform::WindowRect client = list.GetClientRect();
    CToolboxListWnd loading;
    CToolboxListWnd done;
    for (CToolboxListWnd* reference : {&loading, &done})
        ASSERT_TRUE(reference->Create("reference", platform::kWsPopup | platform::kWsVisible,
                                      {0, 0, client.Width(), client.Height()}, 0));
    done.SetProgress(1);
    ASSERT_TRUE(Picture(loading) != Picture(done));

    EXPECT_TRUE(Picture(list) == Picture(loading));
    m_toolbox.GetFilter().m_text = "qqzzxqj";
    m_toolbox.FillItems();
    EXPECT_FALSE(m_toolbox.GetItems().empty());
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(Picture(list) == Picture(done));
}

class PaneButton : public CGOButton
{
public:
    using CGOButton::CGOButton;
    void Draw(platform::Graphics*, float, platform::PointF) override { ++draws; }
    int draws = 0;
};

TEST_F(ToolboxWindow, TheFilterPaneUnchecksItsButtonsAndRepaints)
{
    CToolboxFilterPane& pane = m_toolbox.GetFilterPane();
    pane.GetFirstButtons().push_back(
        std::make_unique<PaneButton>(platform::RectF{0, 0, 8, 8}, true));
    pane.GetSecondButtons().push_back(
        std::make_unique<PaneButton>(platform::RectF{10, 0, 8, 8}, true));
    for (auto* buttons : {&pane.GetFirstButtons(), &pane.GetSecondButtons()})
        buttons->front()->SetChecked(true);
    pane.Redraw(false);
    EXPECT_FALSE(pane.GetFirstButtons().front()->IsChecked());
    EXPECT_FALSE(pane.GetSecondButtons().front()->IsChecked());
    ASSERT_TRUE(m_toolbox.Create("toolbox", platform::kWsPopup | platform::kWsVisible,
                                 {0, 0, 200, 400}, 0));
    auto* first = static_cast<PaneButton*>(pane.GetFirstButtons().front().get());
    const int drawn = first->draws;
    first->SetChecked(true);
    pane.Redraw(true);
    EXPECT_FALSE(first->IsChecked());
    // Drawn anew at once.
    EXPECT_EQ(first->draws, drawn + 1);
}

class SelectionToLibrary : public ToolboxWindow
{
protected:
    SelectionToLibrary() : m_root(new CInstCustom(1, nullptr, {0, 0}, &m_synth)) {}
    ~SelectionToLibrary() override { delete m_root; }

    CInst* Add(CInstCustom* module, int typeId, float x, float y)
    {
        CInst* component = CreateInstById(typeId, module, {x, y});
        module->m_content->AddComponent(component);
        return component;
    }

    // The engine would start the GUI thread, which paints the toolbox beside the test: the
    // test runs the loop itself instead.
    platform::ManualGuiThreadScope m_manual{m_clock};
    CSynth m_synth;
    CInstCustom* m_root;
};

TEST_F(SelectionToLibrary, TwoModulesAndAPrimitiveMakeTwoUserFilesAndTheTagFilesOnce)
{
    m_toolbox.Create("toolbox", platform::kWsPopup | platform::kWsVisible, {0, 0, 200, 400}, 0);
    auto* first = static_cast<CInstCustom*>(Add(m_root, 1, 10, 10));
    auto* second = static_cast<CInstCustom*>(Add(m_root, 1, 30, 10));
    CInst* primitive = Add(m_root, 88, 50, 10);
    CInstHandle(first).SetLabel("Smoother");
    m_toolbox.GetFilter().m_tags = {"Mine", "Two"};
    m_toolbox.GetFilter().m_text = "nothing";
    m_toolbox.GetFilter().m_types = {3};
    m_toolbox.GetFilter().m_kinds = kToolboxKindComponents;
    const uint32_t start = m_clock.GetMilliseconds();

    m_toolbox.AddModulesFromSelection(
        {CInstHandle(first), CInstHandle(primitive), CInstHandle(second)});
    // 250 ms after each of the three.
    EXPECT_EQ(m_clock.GetMilliseconds() - start, 750u);
    ASSERT_EQ(m_toolbox.GetItems().size(), 2u);
    CGOToolboxItem* smoother = m_toolbox.GetItems()[0];
    CGOToolboxItem* unnamed = m_toolbox.GetItems()[1];
    EXPECT_EQ(smoother->GetName(), "Smoother");
    EXPECT_EQ(unnamed->GetName(), "New Module");

    // The filter is cleared but for its tags; the last new item is listed and selected.
    EXPECT_EQ(m_toolbox.GetFilter().m_text, "");
    EXPECT_TRUE(m_toolbox.GetFilter().m_types.empty());
    EXPECT_EQ(m_toolbox.GetFilter().m_kinds, 0u);
    EXPECT_EQ(m_toolbox.GetFilter().m_tags, (std::vector<std::string>{"Mine", "Two"}));
    EXPECT_EQ(m_toolbox.GetList().GetSelectedItem(), unnamed);
    EXPECT_TRUE(m_toolbox.GetSearchBar().IsActive());

    // Two files in the user group, written with the selected tags as keywords.
    const std::string user = GetUserModulesFolder() + "/User";
    EXPECT_EQ(smoother->GetModule()->GetPath(), user + "/Smoother.hom");
    EXPECT_EQ(unnamed->GetModule()->GetPath(), user + "/New Module.hom");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(user))
    {
        ++files;
        CModule saved;
        saved.Load(entry.path().string());
        EXPECT_EQ(saved.GetKeywords(), (std::vector<std::string>{"Mine", "Two"}));
    }
    EXPECT_EQ(files, 2u);

    // Each tag's file names both modules.
    for (const char* tag : {"Mine", "Two"})
    {
        const std::vector<uint8_t> bytes = ReadBytes(GetTagFilesFolder() + "/" + tag + ".tag");
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find(user + "/Smoother.hom"), std::string::npos) << tag;
        EXPECT_NE(text.find(user + "/New Module.hom"), std::string::npos) << tag;
    }
}

// Stands in for the platform's folder watch: counts the watches that run, each of which waits
// for its stop.
class CountedFolderWatches
{
public:
    CountedFolderWatches()
    {
        m_previous = platform::SetFolderTreeWatcher(
            [this](const std::string&, const platform::StopSignal& stop,
                   const platform::FolderWatchHandlers&)
            {
                Change(+1);
                pollfd wait = {stop.GetDescriptor(), POLLIN, 0};
                while (poll(&wait, 1, -1) < 0)
                {
                }
                Change(-1);
                return true;
            });
    }
    ~CountedFolderWatches() { platform::SetFolderTreeWatcher(m_previous); }
    // Waits until the count of running watches is the given one and the watches have been
    // started at least that often in all.
    bool WaitFor(int running, int started)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return m_running == running && m_started >= started; });
    }

private:
    void Change(int step)
    {
        std::lock_guard lock(m_mutex);
        m_running += step;
        if (step > 0)
            ++m_started;
        m_changed.notify_all();
    }

    platform::FolderTreeWatcher m_previous;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0;
    int m_started = 0;
};

// The library watches its two folders once loaded, and again after each module it saves.
TEST_F(SelectionToLibrary, TheLibraryWatchesItsFoldersAndAgainAfterASave)
{
    CountedFolderWatches watches;
    // Its own toolbox, whose watches end before the counter goes.
    CToolboxWnd toolbox(m_clock);
    toolbox.Create("toolbox", platform::kWsPopup | platform::kWsVisible, {0, 0, 200, 400}, 0);
    toolbox.FillItems();
    ASSERT_TRUE(watches.WaitFor(2, 2));
    const size_t loaded = toolbox.GetItems().size();
    auto* module = static_cast<CInstCustom*>(Add(m_root, 1, 10, 10));
    toolbox.AddModulesFromSelection({CInstHandle(module)});
    ASSERT_EQ(toolbox.GetItems().size(), loaded + 1);
    // Stopped and started around the module file and the tag files: two folders each time.
    EXPECT_TRUE(watches.WaitFor(2, 6));
}

TEST_F(SelectionToLibrary, AnItemWithoutLibraryEntryIsNotAdded)
{
    m_toolbox.AddUserItem(std::make_unique<CGOToolboxItem>(&m_toolbox, nullptr));
    EXPECT_TRUE(m_toolbox.GetItems().empty());
}

} // namespace

/*
 * Checks library entries through their whole life: made from a schematic module, saved, loaded,
 * previewed and copied into a schematic. The fixture gives each test its own folders, an engine
 * and a root module, in which BuildSource sets up a small module to save. Good files come from the
 * entry's own Save, while old, cut or damaged ones are put together byte by byte with HomFile and
 * written by Write. The results are then read back through the entry, from the bytes on disk or
 * from the copied components.
 */
#include "editor/support/toolbox/Module.h"

#include "editor/support/toolbox/LibraryFiles.h"

#include "engine/ImagePool.h"
#include "engine/Paths.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/Archive.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodec.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstBitmapFile.h"
#include "registry/FactoryTable.h"
#include "script/ScriptConversion.h"
#include "script/ScriptTestSupport.h"
#include "script/component/InstRubyEdit.h"
#include "support/BusyCountProbe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// The component gets the module as its parent and is also put into the module's content;
// CreateInstById alone is not relied on for the second step.
CInst* Add(CInstCustom* module, int typeId, float x, float y)
{
    CInst* component = CreateInstById(typeId, module, {x, y});
    module->m_content->AddComponent(component);
    return component;
}

// Limits the size of the files this process writes while it lives; a write past the limit
// fails instead of raising its signal.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends the process. While it is ignored, the write call returns an
        // error instead, which is the failure that the code under test has to handle.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would put the saved limit and handler back a second time, possibly while another
    // limit is still meant to hold.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = SIG_DFL;
};

std::vector<std::string> FileNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted to make them comparable
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// Owns the surroundings of a test. The members are built in the order of their declaration: the
// folders before the file folder inside them, and the engine before the test body uses the root
// module that points to it.
class ModuleLibrary : public testing::Test
{
protected:
    ModuleLibrary() : m_root(new CInstCustom(1, nullptr, {0, 0}, &m_synth)) {}
    // The root goes in the destructor's body, while the engine it was given is still alive; the
    // members are destroyed only after that.
    ~ModuleLibrary() override { delete m_root; }

    // A module in the schematic with an input, an output and a help text.
    CInstCustom* BuildSource()
    {
        auto* module = static_cast<CInstCustom*>(Add(m_root, 1, 40, 30));
        Add(module, 138, 2, 10);
        Add(module, 139, 40, 10);
        CInst* text = Add(module, 88, 10, 30);
        SetText(text, "Cuts highs");
        CInst* help = Add(module, 170, 30, 30);
        // The linked text is what the tests later read as the entry's description, "Cuts highs".
        module->AddLink(text->GetOutput(0), help->GetInput(0));
        module->FinishLoadingPins();
        return module;
    }

    // A String edit's text, through its own stored data (its text is the last field).
    static void SetText(CInst* edit, const std::string& text)
    {
        // The text is replaced in the saved bytes: the final 0 is the length of the empty text,
        // and a new length byte and the characters take its place. "Cuts highs" becomes 10
        // followed by ten bytes. The length has to fit that single byte, so this suits short texts
        // only.
        platform::MemFile saved;
        platform::Archive out(saved, platform::Archive::kStore);
        edit->Save(out);
        ByteList bytes = saved.Detach();
        // A failed ASSERT leaves only this helper, not the calling test; it also requires the
        // function to return void.
        ASSERT_EQ(bytes.back(), 0); // the empty text
        bytes.pop_back();
        bytes.push_back(uint8_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        platform::MemFile file(bytes);
        platform::Archive in(file, platform::Archive::kLoad);
        edit->Load(in, 170);
    }

    // Gives the bare module stream without any header, ready to be put behind a library header or
    // the short start of a plain module file.
    static ByteList ModuleStream(CInstCustom* module)
    {
        platform::MemFile file;
        platform::Archive archive(file, platform::Archive::kStore);
        module->SaveCommon(archive);
        return file.Detach();
    }

    std::string Write(const std::string& name, const ByteList& bytes)
    {
        const std::string path = m_dir / name;
        WriteBytes(path, bytes);
        return path;
    }

    // Has to stay declared before m_dir, whose initializer asks it for the root folder.
    ScopedUserFolders m_folders;
    // The test's own files, inside the folders that go with the test.
    struct Files
    {
        explicit Files(const std::string& root) : path(root + "/files")
        {
            std::filesystem::create_directories(path);
        }
        std::string operator/(const std::string& name) const { return path + "/" + name; }
        std::string path;
    } m_dir{m_folders.Root()};
    CSynth m_synth;
    CInstCustom* m_root;
};

// A 2 x 1 picture with the two opaque colours.
std::unique_ptr<platform::Bitmap> TwoPixels(uint32_t left, uint32_t right)
{
    // The colours are written as alpha, red, green, blue from the highest byte down, so 0xFF102030
    // is opaque with red 16, green 32 and blue 48.
    auto picture = std::make_unique<platform::Bitmap>(2, 1);
    picture->SetPixel(0, 0, left);
    picture->SetPixel(1, 0, right);
    return picture;
}

// Looks only at the module's direct components, not inside nested modules, and gives the first one
// of the type or a derived type, or null when there is none.
template <typename T> T* FindIn(CInstCustom* module)
{
    for (CInst* component : module->m_content->m_components)
        if (auto* found = dynamic_cast<T*>(component))
            return found;
    return nullptr;
}

// Evaluates the code inside the script component's own object, as its own code runs.
std::string EvaluateIn(CInstRubyEdit* script, const std::string& code)
{
    // Stays as the result if the interpreter never runs the function below, so that case can be
    // told from a raised error and from a real value.
    std::string text = "not run";
    RunOnInterpreter(
        [&]
        {
            // A state other than 0 means that the code raised an error; the result is then not
            // converted to text.
            int state = 0;
            ScriptValue result = InstanceEvalScriptText(script->GetScriptObject(), code, &state);
            text = state != 0 ? "raised" : ScriptToString(result);
        },
        script);
    return text;
}

} // namespace

TEST_F(ModuleLibrary, SavedEntryLoadsBackWithItsHeaderAndModule)
{
    CInstCustom* source = BuildSource();
    CModule entry("Filter", source);
    ASSERT_NE(entry.GetModule(), nullptr);
    // The entry holds a copy of its own, moved to the origin: the source stands at 40, 30 while
    // the copy's x is 0.
    EXPECT_NE(entry.GetModule(), source);
    EXPECT_EQ(entry.GetModule()->GetX(), 0);
    EXPECT_EQ(entry.GetPath(), "");
    entry.SetKeywords({"Filters", "Lowpass"});
    // The folder "User" does not exist yet, so Save has to create it as well.
    const std::string path = m_dir / "User/Filter.hom";
    ASSERT_TRUE(entry.Save(path));
    EXPECT_EQ(entry.GetPath(), path);
    // The name with ".tmp" must be free after a successful save; a file left there would show up
    // beside the entry.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    CModule loaded;
    loaded.Load(path);
    ASSERT_NE(loaded.GetModule(), nullptr);
    EXPECT_FALSE(loaded.IsBadFile());
    EXPECT_EQ(loaded.GetPath(), path);
    EXPECT_EQ(loaded.GetName(), "Filter");
    EXPECT_EQ(loaded.GetDescription(), "Cuts highs");
    EXPECT_EQ(loaded.GetConnectorTypes(), entry.GetConnectorTypes());
    // One code for the input and one for the output that BuildSource adds.
    EXPECT_EQ(loaded.GetConnectorTypes().size(), 2u);
    EXPECT_EQ(loaded.GetKeywords(), (std::vector<std::string>{"Filters", "Lowpass"}));
    EXPECT_EQ(loaded.HasPanel(), entry.HasPanel());
    EXPECT_GT(entry.GetWidth(1), 0);
    // The argument is a zoom factor: the loaded entry at 2 must be twice as wide as the saved one
    // at 1.
    EXPECT_FLOAT_EQ(loaded.GetWidth(2), 2 * entry.GetWidth(1));
    EXPECT_FLOAT_EQ(loaded.GetHeight(1), entry.GetHeight(1));

    // The file starts with the current version and the name.
    const ByteList bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 9u);
    // The version is stored with its low byte first, 170 being 0xAA 0x00. Byte 2 is the length of
    // the name, so the six letters lie at 3 to 8 and at least nine bytes are needed.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 170);
    EXPECT_EQ(std::string(bytes.begin() + 3, bytes.begin() + 9), "Filter");

    // Saving the loaded entry again gives the same bytes.
    ASSERT_TRUE(loaded.Save(m_dir / "again.hom"));
    // Equal bytes show that a load and a save lose, add and reorder nothing, also in the parts
    // that have no getter here.
    EXPECT_EQ(ReadBytes(m_dir / "again.hom"), bytes);
}

// Most versions in the table stand on either side of a format change, such as 129 and 130 for the
// keyword list. Up to 145 the codes 6 and 39 load as 5 and 38 while 2 stays; from 146 they load
// unchanged.
TEST_F(ModuleLibrary, OlderVersionsLoadWithTheirConversions)
{
    struct Case
    {
        int16_t version;
        std::vector<int32_t> types;
        std::vector<std::string> keywords;
        bool hasPanel;
        // -1 is the width reported for files older than 123, which store no size.
        float width;
    };
    // Files with the codes 2, 6, 39, old keyword "Old", panel flag set, size 7 x 3 and the
    // keyword list {"New"}: each version reads what it holds.
    const Case cases[] = {
        {78, {2, 5, 38}, {}, false, -1},       {91, {2, 5, 38}, {"Old"}, false, -1},
        {100, {2, 5, 38}, {"Old"}, false, -1}, {114, {2, 5, 38}, {"Old"}, false, -1},
        {115, {2, 5, 38}, {"Old"}, false, -1}, {122, {2, 5, 38}, {"Old"}, true, -1},
        {123, {2, 5, 38}, {"Old"}, true, 7},   {129, {2, 5, 38}, {"Old"}, true, 7},
        {130, {2, 5, 38}, {"New"}, true, 7},   {145, {2, 5, 38}, {"New"}, true, 7},
        {146, {2, 6, 39}, {"New"}, true, 7},   {155, {2, 6, 39}, {"New"}, true, 7},
        {156, {2, 6, 39}, {"New"}, true, 7},   {170, {2, 6, 39}, {"New"}, true, 7},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.version);
        LibraryHeader header;
        header.version = row.version;
        header.types = {2, 6, 39};
        header.description = "About";
        header.oldKeyword = "Old";
        header.hasPanel = true;
        header.width = 7;
        header.height = 3;
        header.keywords = {"New"};
        // Five filler bytes follow the name. They must be passed over by their count, or the
        // fields after them would be read from the wrong place.
        header.skipped = 5;
        const std::string path = Write("v" + std::to_string(row.version) + ".hom", HomFile(header));
        CModule entry;
        entry.Load(path);
        EXPECT_FALSE(entry.IsBadFile());
        EXPECT_EQ(entry.GetModule(), nullptr); // its stream's type id makes nothing
        EXPECT_EQ(entry.GetPath(), path);
        EXPECT_EQ(entry.GetName(), "Filter");
        EXPECT_EQ(entry.GetDescription(), "About");
        EXPECT_EQ(entry.GetConnectorTypes(), row.types);
        EXPECT_EQ(entry.GetKeywords(), row.keywords);
        EXPECT_EQ(entry.HasPanel(), row.hasPanel);
        EXPECT_FLOAT_EQ(entry.GetWidth(1), row.width);
    }
}

TEST_F(ModuleLibrary, KeywordsComeFromTheFirstHeaderReadOnly)
{
    LibraryHeader old;
    old.version = 125;
    old.oldKeyword = "Filters";
    LibraryHeader current;
    current.keywords = {"Other"};
    CModule entry;
    entry.Load(Write("old.hom", HomFile(old)));
    EXPECT_EQ(entry.GetKeywords(), (std::vector<std::string>{"Filters"}));
    // The second file uses the newer list format, yet the entry keeps the keyword from its first
    // load.
    entry.Load(Write("current.hom", HomFile(current)));
    EXPECT_EQ(entry.GetKeywords(), (std::vector<std::string>{"Filters"}));

    old.oldKeyword = "";
    CModule empty;
    // Keywords set by hand do not count as read from a header: the first load still replaces them.
    // An empty old keyword gives an empty list, not a list with one empty word.
    empty.SetKeywords({"Set before"});
    empty.Load(Write("empty.hom", HomFile(old)));
    EXPECT_TRUE(empty.GetKeywords().empty());
}

TEST_F(ModuleLibrary, AnEmptyNameLoadsAsUnnamedModule)
{
    LibraryHeader header;
    header.name = "";
    CModule entry;
    entry.Load(Write("noname.hom", HomFile(header)));
    EXPECT_EQ(entry.GetName(), "Unnamed Module");
}

TEST_F(ModuleLibrary, VersionsOutsideTheRangeMarkTheEntryBadForGood)
{
    const ByteList module = ModuleStream(BuildSource());
    // The values just below the oldest accepted version 78 and just above the current 170, and a
    // negative one, which must not pass as a large unsigned number.
    for (int16_t version : {int16_t(77), int16_t(171), int16_t(-1)})
    {
        SCOPED_TRACE(version);
        LibraryHeader header;
        header.version = version;
        header.name = "Too new";
        const std::string path = Write("bad.hom", HomFile(header, module));
        CModule entry;
        entry.Load(path);
        EXPECT_TRUE(entry.IsBadFile());
        EXPECT_EQ(entry.GetModule(), nullptr);
        // The name is taken over although the version is refused, whereas the path stays empty.
        EXPECT_EQ(entry.GetName(), "Too new");
        EXPECT_EQ(entry.GetPath(), "");
        // A good file at the same place is not opened again.
        LibraryHeader good;
        good.name = "Good";
        // The good file carries a real module, so the null module below can only mean that the
        // marked entry did not read it.
        Write("bad.hom", HomFile(good, module));
        entry.Load(path);
        EXPECT_EQ(entry.GetModule(), nullptr);
        EXPECT_EQ(entry.GetName(), "Too new");
        EXPECT_FALSE(entry.RenderPreview({20, 20}));
        EXPECT_EQ(entry.CreateInstance(m_root, 0, 0, 1), nullptr);
    }
}

TEST_F(ModuleLibrary, PlainModuleFilesGoByTheExactExtensionAndAnyVersion)
{
    const ByteList module = ModuleStream(BuildSource());
    const auto plain = [&](int16_t version)
    {
        platform::MemFile file;
        platform::Archive out(file, platform::Archive::kStore);
        // A plain file has just a number and a version before the stream. With no header there are
        // no name and no keywords; the description comes from the module itself.
        out << int32_t(12345) << version;
        out.Write(module.data(), module.size());
        return file.Detach();
    };
    // The version a plain file names is not checked: the stream is read at it.
    for (int16_t version : {int16_t(170), int16_t(171)})
    {
        SCOPED_TRACE(version);
        CModule entry;
        entry.Load(Write("a.vqo", plain(version)));
        EXPECT_FALSE(entry.IsBadFile());
        ASSERT_NE(entry.GetModule(), nullptr);
        EXPECT_EQ(entry.GetName(), "");
        EXPECT_EQ(entry.GetDescription(), "Cuts highs");
        EXPECT_TRUE(entry.GetKeywords().empty());
    }
    // Another case of the extension makes a library module file of it, whose first two bytes
    // (12345 here) are out of the versions' range.
    for (const char* name : {"B.VQO", "c.Vqo"})
    {
        SCOPED_TRACE(name);
        CModule entry;
        entry.Load(Write(name, plain(170)));
        EXPECT_TRUE(entry.IsBadFile());
        EXPECT_EQ(entry.GetModule(), nullptr);
    }
}

TEST_F(ModuleLibrary, TruncatedAndHostileFilesFailCleanly)
{
    LibraryHeader header;
    header.types = {2, 3};
    header.keywords = {"One", "Two"};
    const ByteList whole = HomFile(header, ModuleStream(BuildSource()));
    // Every cut of a good file: nothing is read past its end and the entry is marked bad.
    for (size_t length = 0; length < whole.size(); ++length)
    {
        SCOPED_TRACE(length);
        CModule entry;
        entry.Load(Write("cut.hom", ByteList(whole.begin(), whole.begin() + long(length))));
        EXPECT_EQ(entry.GetModule(), nullptr);
        EXPECT_TRUE(entry.IsBadFile());
    }
    // Counts and lengths far beyond the file.
    const auto withUint32At = [&](size_t offset, uint32_t value)
    {
        ByteList bytes = HomFile(header);
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = uint8_t(value >> (8 * i));
        return bytes;
    };
    // The offsets follow the layout that HomFile writes for version 170 with an empty description
    // and old keyword. The version takes 2 bytes and the name 1 + 6, so the skip count is at 9 and
    // the type count at 13.
    const size_t skippedAt = 2 + 1 + header.name.size();
    const size_t typeCountAt = skippedAt + 4;
    // Adds the type count, two codes, the flag, two empty texts of one byte each, the 16-bit
    // number, the panel flag and the two sizes: 13 + 26 = 39. Another version or a longer text in
    // the header would move it.
    const size_t keywordCountAt = typeCountAt + 4 + 8 + 1 + 1 + 1 + 2 + 1 + 8;
    // The count 40 looks harmless but is still too large: only ten bytes follow it, and each
    // keyword needs at least one. The keyword cases fail after the types have been read, and even
    // then no types may remain in the entry.
    for (const ByteList& bytes :
         {withUint32At(skippedAt, 0xFFFFFFF0u), withUint32At(typeCountAt, 0x7FFFFFFFu),
          withUint32At(keywordCountAt, 0xFFFFFFFFu), withUint32At(keywordCountAt, 40)})
    {
        CModule entry;
        entry.Load(Write("hostile.hom", bytes));
        EXPECT_TRUE(entry.IsBadFile());
        EXPECT_EQ(entry.GetModule(), nullptr);
        EXPECT_EQ(entry.GetConnectorTypes(), std::vector<int32_t>{});
    }
    // A file that cannot be opened is not a bad file: a later call tries again.
    CModule missing;
    missing.Load(m_dir / "missing.hom");
    EXPECT_FALSE(missing.IsBadFile());
    EXPECT_EQ(missing.GetPath(), "");
}

TEST_F(ModuleLibrary, AFailedSaveKeepsTheOldFile)
{
    CModule first("First", BuildSource());
    const std::string path = m_dir / "Keep.hom";
    ASSERT_TRUE(first.Save(path));
    const ByteList before = ReadBytes(path);

    // The new file cannot be written whole (files are limited to a few bytes): the save fails,
    // leaves the old file as it was and no partial file beside it.
    {
        // 16 bytes do not even hold the start of the header: the version, the name "Second" and
        // the two counts take 2 + 7 + 4 + 4 = 17. The block ends the limit before the files are
        // examined.
        FileSizeLimit limit(16);
        CModule second("Second", BuildSource());
        EXPECT_FALSE(second.Save(path));
        // The path is set only by a save that succeeded, so the entry does not claim the file of
        // the first one.
        EXPECT_EQ(second.GetPath(), "");
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(FileNames(m_dir.path), std::vector<std::string>{"Keep.hom"});

    // The target is a folder: the rename fails and the folder keeps its content.
    const std::string folder = m_dir / "Folder.hom";
    // The inner folder makes the target a folder with content, which a file cannot replace by a
    // rename.
    std::filesystem::create_directories(folder + "/inner");
    CModule third("Third", BuildSource());
    EXPECT_FALSE(third.Save(folder));
    EXPECT_EQ(third.GetPath(), "");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/inner"));
    // The exact list also shows that the failed rename left no temporary file behind.
    EXPECT_EQ(FileNames(m_dir.path), (std::vector<std::string>{"Folder.hom", "Keep.hom"}));

    // An entry with nothing to save writes nothing.
    CModule empty;
    EXPECT_FALSE(empty.Save(m_dir / "Empty.hom"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Empty.hom"));
}

TEST_F(ModuleLibrary, CreateInstanceRoundsTheViewPositionByTheZoom)
{
    CModule entry("Filter", BuildSource());
    auto* parent = static_cast<CInstCustom*>(Add(m_root, 1, 0, 0));
    EXPECT_EQ(entry.CreateInstance(nullptr, 15, 7, 2), nullptr);
    CInstCustom* copy = entry.CreateInstance(parent, 15, 7, 2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_parent, parent);
    EXPECT_EQ(parent->m_content->m_components.back(), copy);
    // The view position is divided by the zoom and halves round up: 15 / 2 = 7.5 gives 8 and 7 / 2
    // = 3.5 gives 4.
    EXPECT_EQ(copy->GetX(), 8);
    EXPECT_EQ(copy->GetY(), 4);
    EXPECT_NE(copy, entry.GetModule());
    EXPECT_EQ(copy->GetInputs().size(), 1u);

    CModule none;
    EXPECT_EQ(none.CreateInstance(parent, 0, 0, 1), nullptr);
}

TEST_F(ModuleLibrary, CreateInstanceSuspendsTheEnginesRedrawsWhileItCopies)
{
    ScopedBusyCountProbe probe;
    auto* source = static_cast<CInstCustom*>(Add(m_root, 1, 40, 30));
    source->m_content->AddComponent(new BusyCountProbe(BusyCountProbe::kTypeId, source, {2, 2}));
    CModule entry("Probe", source);
    auto* parent = static_cast<CInstCustom*>(Add(m_root, 1, 0, 0));
    // Drops anything recorded while the entry was built, so that only the copy made by
    // CreateInstance counts.
    BusyCountProbe::s_seen.clear();
    ASSERT_NE(entry.CreateInstance(parent, 0, 0, 1), nullptr);
    // One probe is copied, so there is one value: the nesting is 1 during the copy and back at 0
    // after it.
    EXPECT_EQ(BusyCountProbe::s_seen, std::vector<int32_t>{1});
    EXPECT_EQ(m_synth.m_batchNesting, 0);

    // Inside an open batch change the count goes back to where it was.
    ++m_synth.m_batchNesting;
    BusyCountProbe::s_seen.clear();
    ASSERT_NE(entry.CreateInstance(parent, 0, 0, 1), nullptr);
    EXPECT_EQ(BusyCountProbe::s_seen, std::vector<int32_t>{2});
    EXPECT_EQ(m_synth.m_batchNesting, 1);
    --m_synth.m_batchNesting;

    // A parent without engine takes a copy all the same.
    CInstCustom loose(1, nullptr, {0, 0}, nullptr);
    BusyCountProbe::s_seen.clear();
    ASSERT_NE(entry.CreateInstance(&loose, 0, 0, 1), nullptr);
    EXPECT_EQ(BusyCountProbe::s_seen, std::vector<int32_t>{-1});
}

TEST_F(ModuleLibrary, ConnectorTypeMatchesTakeTemplatesAndGenericStreams)
{
    struct Case
    {
        std::vector<int32_t> codes;
        int type;
        bool matches;
    };
    // A code can accept types other than its own number: 20 takes 2 and 44, while 39 takes 5 and 6
    // but not 44. With several codes one match is enough, as 3 in {2, 3}; an empty list matches
    // nothing.
    const Case cases[] = {
        {{20}, 2, true},    {{20}, 44, true}, {{39}, 6, true},  {{39}, 5, true},
        {{39}, 44, false},  {{44}, 31, true}, {{45}, 47, true}, {{2, 3}, 3, true},
        {{2, 3}, 1, false}, {{}, 2, false},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.type);
        LibraryHeader header;
        // The header keeps the default version 170, at which the codes load without conversion.
        header.types = row.codes;
        CModule entry;
        entry.Load(Write("types.hom", HomFile(header)));
        EXPECT_EQ(entry.HasConnectorOfType(row.type), row.matches);
    }
}

TEST_F(ModuleLibrary, SystemModulesLieBelowTheApplicationsSystemFolder)
{
    // SetAppFolder hands back the folder that was set before, which the last line puts in place
    // again for the tests that follow.
    const std::string savedApp = SetAppFolder(m_dir / "app");
    CModule system("Lowpass", BuildSource());
    ASSERT_TRUE(system.Save(GetAppModulesFolder() + "/System/Filters/Lowpass.hom"));
    EXPECT_TRUE(system.IsSystemModule());
    CModule user("Lowpass", BuildSource());
    ASSERT_TRUE(user.Save(GetUserModulesFolder() + "/User/Lowpass.hom"));
    EXPECT_FALSE(user.IsSystemModule());
    // An entry that was never saved or loaded has no path and so lies below no folder.
    EXPECT_FALSE(CModule().IsSystemModule());
    SetAppFolder(savedApp);
}

TEST_F(ModuleLibrary, PreviewIsRemadeOnlyForANewSize)
{
    CModule entry("Filter", BuildSource());
    EXPECT_TRUE(entry.RenderPreview({100.4f, 50.5f}));
    ASSERT_NE(entry.GetPreview(), nullptr);
    // Each side is rounded to the nearest whole number and gets 10 more: 100.4 gives 100 + 10 and
    // 50.5 gives 51 + 10.
    EXPECT_EQ(entry.GetPreview()->GetWidth(), 110);
    EXPECT_EQ(entry.GetPreview()->GetHeight(), 61);
    const platform::Bitmap* first = entry.GetPreview();
    EXPECT_FALSE(entry.RenderPreview({100.4f, 50.5f}));
    // The same size keeps the very same bitmap. The pointer is not used after the next call, which
    // makes a new one.
    EXPECT_EQ(entry.GetPreview(), first);
    EXPECT_TRUE(entry.RenderPreview({101, 50.5f}));
    EXPECT_EQ(entry.GetPreview()->GetWidth(), 111);
    entry.DiscardPreview();
    EXPECT_EQ(entry.GetPreview(), nullptr);
}

TEST_F(ModuleLibrary, AFreedModuleIsLoadedAgainFromItsFile)
{
    CModule entry("Filter", BuildSource());
    entry.SetKeepModule(true);
    entry.FreeLoadedModule();
    EXPECT_NE(entry.GetModule(), nullptr); // kept while it exists only in memory
    ASSERT_TRUE(entry.Save(m_dir / "Filter.hom"));
    // The keep flag is taken back first, and by now the entry has a file from which the module can
    // be read again.
    entry.SetKeepModule(false);
    entry.FreeLoadedModule();
    EXPECT_EQ(entry.GetModule(), nullptr);
    EXPECT_EQ(entry.GetDescription(), "Cuts highs"); // the information stays
    // The entry holds no module here, so this call has to load it from the saved path before it
    // can copy; the module stays in the entry afterwards.
    CInstCustom* copy = entry.CreateInstance(m_root, 0, 0, 1);
    EXPECT_NE(copy, nullptr);
    EXPECT_NE(entry.GetModule(), nullptr);
}

TEST_F(ModuleLibrary, PicturesTravelInsideTheLibraryFile)
{
    StartScriptInterpreter();
    const uint32_t left = 0xFF102030u;
    const uint32_t right = 0xFFC0B0A0u;
    const std::string file = m_dir / "picture.png";
    WriteBytes(file, platform::EncodePng(*TwoPixels(left, right)));

    // A module whose image component and script state both hold the picture, which the
    // source engine pools after two others.
    for (uint32_t colour : {0xFF000000u, 0xFFFFFFFFu})
    {
        std::unique_ptr<platform::Bitmap> other = TwoPixels(colour, colour);
        m_synth.m_imagePool.AddBitmap(other);
    }
    auto* source = static_cast<CInstCustom*>(Add(m_root, 1, 40, 30));
    auto* image = static_cast<CInstBitmapFile*>(Add(source, CInstBitmapFile::kTypeId, 2, 2));
    ASSERT_NE(image->LoadPictureFile(file), nullptr);
    auto* script = static_cast<CInstRubyEdit*>(Add(source, 1110, 10, 2));
    // What saveState returns is stored with the component and handed to loadState in the copy, so
    // the picture travels as script state, apart from the image component's own.
    script->SetCode("def saveState\n  @picture\nend\ndef loadState(v)\n  @picture = v\nend\n");
    script->Restart();
    ASSERT_EQ(EvaluateIn(script, "@picture = Bitmap.new('" + file + "'); @picture.widthPixels"),
              "2");
    // The two other pictures hold 0 and 1, so this one has index 2. The fresh engine below has a
    // red picture at index 2, so a copy that carried only the index would show the wrong one.
    ASSERT_EQ(m_synth.m_imagePool.IndexOfBitmap(image->R2L_GetBitmap(0, 0)), 2);

    const std::string path = m_dir / "User/Pictures.hom";
    {
        // The entry is gone before the file is loaded, so what is found later was read from disk
        // and not from this entry.
        CModule entry("Pictures", source);
        ASSERT_TRUE(entry.Save(path));
    }

    // A fresh engine whose pool already holds other pictures.
    CSynth fresh;
    auto* root = new CInstCustom(1, nullptr, {0, 0}, &fresh);
    for (uint32_t colour : {0xFF00FF00u, 0xFF0000FFu, 0xFFFF0000u})
    {
        std::unique_ptr<platform::Bitmap> other = TwoPixels(colour, colour);
        fresh.m_imagePool.AddBitmap(other);
    }
    CModule loaded;
    loaded.Load(path);
    CInstCustom* copy = loaded.CreateInstance(root, 0, 0, 1);
    ASSERT_NE(copy, nullptr);

    auto* copiedImage = FindIn<CInstBitmapFile>(copy);
    ASSERT_NE(copiedImage, nullptr);
    const platform::Bitmap* shown = copiedImage->R2L_GetBitmap(0, 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(BitmapsEqual(shown, TwoPixels(left, right).get()));
    auto* copiedScript = FindIn<CInstRubyEdit>(copy);
    ASSERT_NE(copiedScript, nullptr);
    // The script's picture is checked by its pixels, in the order alpha, red, green, blue:
    // 0xFFC0B0A0 reads 255, 192, 176, 160.
    EXPECT_EQ(EvaluateIn(copiedScript, "[@picture.getPixel(0, 0).getARGB, "
                                       "@picture.getPixel(1, 0).getARGB].inspect"),
              "[[255, 16, 32, 48], [255, 192, 176, 160]]");
    // The root module points to the fresh engine, so it is deleted before that engine goes out of
    // scope.
    delete root;
}

/*
 * Checks the container appended to a plug-in file: the scrambling of its data, the writer, the
 * reader and the handing over of what was read. Writer output is compared with bytes built
 * independently by ContainerBytes, and the reader is also fed directories that the writer would
 * not produce. The directory is read from the end of the file, so entries come out last written
 * first, and several expectations rest on that order. Extraction tests look at the folder above
 * the target too, so that a file written outside it would be seen.
 */
#include "engine/ContainerReader.h"
#include "engine/ContainerScramble.h"
#include "engine/ContainerWriter.h"
#include "hardware/SdkModuleRegistry.h"
#include "platform/Archive.h"
#include "platform/Log.h"

#include "engine/ContainerBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <thread>

using platform::MemFile;

namespace
{

// The literal is split because a hex escape takes in every hex digit that follows: unsplit, the E
// of ELF would become part of the escape.
const std::vector<uint8_t> kPlugin = Bytes("\x7f"
                                           "ELF pretend plug-in image");

// Collects the log lines written while it lives.
class LogCapture
{
public:
    // The sink captures this object, so it may be installed only while the object lives; the
    // destructor puts the previous sink back.
    LogCapture()
    {
        m_previous =
            platform::SetLogSink([this](const std::string& line) { m_lines.push_back(line); });
    }
    ~LogCapture() { platform::SetLogSink(m_previous); }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    platform::LogSink m_previous;
    std::vector<std::string> m_lines;
};

std::vector<std::string> Names(const std::vector<CContainerEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.m_name);
    return names;
}

} // namespace

// The rotation depends on the position within the block, and the fifth byte starts the table over.
// Rotating 0x81, binary 10000001, left by 3 gives 00001100, which is 0x0C.
TEST(ContainerScramble, RotatesEachByteByTheTableEntryOfItsPosition)
{
    std::vector<uint8_t> bytes = {0x81, 0x81, 0x81, 0x81, 0x81};
    ScrambleBytes(bytes.data(), bytes.size());
    // 0x81 rotated left by 3, 6, 1, 5 and again 3.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x0C, 0x60, 0x03, 0x30, 0x0C}));
    UnscrambleBytes(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, (std::vector<uint8_t>(5, 0x81)));
}

TEST(ContainerScramble, EveryByteValueComesBack)
{
    std::vector<uint8_t> bytes(1024);
    // Since 7 is odd, any 256 consecutive steps run through all 256 byte values.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    std::vector<uint8_t> original = bytes;
    MemFile file;
    WriteScrambled(file, bytes.data(), bytes.size());
    EXPECT_NE(file.GetBytes(), original);
    // Writing left the position at the end, where a read would return nothing.
    file.SeekToBegin();
    std::vector<uint8_t> back(2000);
    // 2000 bytes are asked for and 1024 exist: the return value is the number actually read.
    EXPECT_EQ(ReadUnscrambled(file, back.data(), back.size()), original.size());
    back.resize(original.size());
    EXPECT_EQ(back, original);
}

TEST(ContainerWriter, WritesDataDirectoryCountAndMagicBehindThePlugin)
{
    TempFolder temp;
    WriteBytes(temp / "plugin.so", kPlugin);
    MemFile a(Bytes("first")), b(Bytes("second!"));
    CContainerWriter writer(temp / "plugin.so", temp.Path());
    ASSERT_TRUE(writer.AddStream("a.txt", kContainerTypeFile, kContainerKindFile, &a));
    ASSERT_TRUE(writer.AddStream("mod.vqx", kContainerTypeSchematic, kContainerKindMemory, &b));
    ASSERT_EQ(writer.Write(temp / "out.so"), kContainerWriteDone);

    ContainerBytes expected(kPlugin);
    // Note the argument order: AddEntry takes kind, type and name, while the writer's AddStream
    // takes name, type and kind.
    expected.AddEntry(kContainerKindFile, kContainerTypeFile, "a.txt", Bytes("first"));
    expected.AddEntry(kContainerKindMemory, kContainerTypeSchematic, "mod.vqx", Bytes("second!"));
    EXPECT_EQ(ReadBytes(temp / "out.so"), expected.Finish());
    // Only the plug-in and the target: the working copy is gone.
    size_t files = 0;
    // The working copy was made in this same folder, so a leftover one would raise the count to 3.
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2u);
    EXPECT_EQ(ReadBytes(temp / "plugin.so"), kPlugin);
}

// Writers working at once in one scratch folder each have a working copy of their own.
TEST(ContainerWriter, WritersAtOnceNeverShareAWorkingCopy)
{
    TempFolder temp;
    WriteBytes(temp / "plugin.so", kPlugin);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(
            [&temp, i]()
            {
                // Each thread has its own letter and length, from 1000 times a to 1003 times d, so
                // a mix-up between writers would show in the output.
                MemFile stream(Bytes(std::string(size_t(1000 + i), char('a' + i))));
                CContainerWriter writer(temp / "plugin.so", temp.Path());
                writer.AddStream("mod.vqx", kContainerTypeSchematic, kContainerKindMemory, &stream);
                EXPECT_EQ(writer.Write(temp / ("out" + std::to_string(i) + ".so")),
                          kContainerWriteDone);
            });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 4; ++i)
    {
        ContainerBytes expected(kPlugin);
        expected.AddEntry(kContainerKindMemory, kContainerTypeSchematic, "mod.vqx",
                          Bytes(std::string(size_t(1000 + i), char('a' + i))));
        EXPECT_EQ(ReadBytes(temp / ("out" + std::to_string(i) + ".so")), expected.Finish()) << i;
    }
}

TEST(ContainerWriter, FailuresReturnTheirCodesAndLeaveTheTargetAlone)
{
    TempFolder temp;
    WriteBytes(temp / "plugin.so", kPlugin);
    {
        CContainerWriter writer(temp / "plugin.so", temp.Path());
        // With nothing added, Write gives up before it creates the target. The two calls below
        // show that a missing file and a null stream are refused when they are added.
        EXPECT_EQ(writer.Write(temp / "out.so"), kContainerWriteNoEntries);
        EXPECT_FALSE(writer.AddFile("x", 3, 0, temp / "missing"));
        EXPECT_FALSE(writer.AddStream("x", 3, 0, nullptr));
    }
    MemFile data(Bytes("x"));
    {
        CContainerWriter writer(temp / "missing.so", temp.Path());
        writer.AddStream("x", 3, 0, &data);
        EXPECT_EQ(writer.Write(temp / "out.so"), kContainerWriteCopyFailed);
    }
    {
        // The plug-in exists this time, but the scratch folder for the working copy doesn't; the
        // code is the same as for a missing plug-in.
        CContainerWriter writer(temp / "plugin.so", temp / "no-such-folder");
        writer.AddStream("x", 3, 0, &data);
        EXPECT_EQ(writer.Write(temp / "out.so"), kContainerWriteCopyFailed);
    }
    EXPECT_FALSE(std::filesystem::exists(temp / "out.so"));
}

TEST(ContainerReader, HandlesEntriesLastWrittenFirst)
{
    TempFolder temp;
    WriteBytes(temp / "plugin.so", kPlugin);
    MemFile a(Bytes("A")), b(Bytes("BB")), c(Bytes("CCC"));
    CContainerWriter writer(temp / "plugin.so", temp.Path());
    // Types, names and lengths all differ, so each check below can tell which entry it got.
    writer.AddStream("A", 9, kContainerKindMemory, &a);
    writer.AddStream("B", 8, kContainerKindMemory, &b);
    writer.AddStream("C", 7, kContainerKindMemory, &c);
    ASSERT_EQ(writer.Write(temp / "out.so"), kContainerWriteDone);

    platform::DiskFile file(temp / "out.so", platform::DiskFile::kRead);
    EXPECT_EQ(ReadContainerCount(file), 3);
    std::vector<CContainerEntry> directory;
    ASSERT_TRUE(ReadContainerDirectory(file, directory));
    EXPECT_EQ(Names(directory), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(directory[0].m_type, 7);
    EXPECT_EQ(directory[0].m_size, 3u);
    // A was written first, so its data begins right where the plug-in ends, although it comes last
    // in the directory.
    EXPECT_EQ(directory[2].m_offset, kPlugin.size());

    CContainerReader reader;
    ASSERT_TRUE(reader.Read(temp / "out.so", temp / "extract"));
    ASSERT_EQ(reader.m_memoryEntries.size(), 3u);
    EXPECT_EQ(reader.m_memoryEntries[0].m_name, "C");
    EXPECT_EQ(reader.m_memoryEntries[0].m_bytes, Bytes("CCC"));
    EXPECT_EQ(reader.m_memoryEntries[1].m_bytes, Bytes("BB"));
    EXPECT_EQ(reader.m_memoryEntries[2].m_bytes, Bytes("A"));
}

TEST(ContainerReader, WritesFileEntriesIntoNewSubfolders)
{
    TempFolder temp;
    ContainerBytes container(kPlugin);
    container.AddEntry(kContainerKindFile, kContainerTypeFile, "one\\two\\deep.txt", Bytes("deep"));
    container.AddEntry(kContainerKindFile, kContainerTypeCertificate, "cert.pem", Bytes("pem"));
    // A kind that is neither file nor memory is extracted like a file.
    container.AddEntry(7, kContainerTypeFile, "other-kind.bin", Bytes("other"));
    WriteBytes(temp / "out.so", container.Finish());

    CContainerReader reader;
    ASSERT_TRUE(reader.Read(temp / "out.so", temp.Path()));
    EXPECT_EQ(ReadBytes(temp / "one/two/deep.txt"), Bytes("deep"));
    EXPECT_EQ(ReadBytes(temp / "cert.pem"), Bytes("pem"));
    EXPECT_EQ(ReadBytes(temp / "other-kind.bin"), Bytes("other"));
    EXPECT_TRUE(reader.m_memoryEntries.empty());
}

TEST(ContainerReader, WindowsNamesBecomeUtf8FileNames)
{
    TempFolder temp;
    ContainerBytes container(kPlugin);
    // The name holds single-byte Windows characters and a backslash. Extraction turns E9 into the
    // UTF-8 pair C3 A9 and EF into C3 AF, and the backslash into a folder.
    container.AddEntry(kContainerKindFile, 3, "caf\xE9\\na\xEFve.txt", Bytes("x"));
    WriteBytes(temp / "out.so", container.Finish());
    CContainerReader reader;
    ASSERT_TRUE(reader.Read(temp / "out.so", temp.Path()));
    EXPECT_EQ(ReadBytes(temp / "caf\xC3\xA9/na\xC3\xAFve.txt"), Bytes("x"));
}

TEST(ContainerReader, CutsANameAtItsFirstNul)
{
    TempFolder temp;
    ContainerBytes container(kPlugin);
    // The explicit length of 9 (4 + 1 + 4) keeps the part behind the NUL in the stored name;
    // without it the string would already end at "name".
    container.AddEntry(kContainerKindMemory, 3, std::string("name\0tail", 9), Bytes("x"));
    WriteBytes(temp / "out.so", container.Finish());
    CContainerReader reader;
    ASSERT_TRUE(reader.Read(temp / "out.so", temp.Path()));
    ASSERT_EQ(reader.m_memoryEntries.size(), 1u);
    EXPECT_EQ(reader.m_memoryEntries[0].m_name, "name");
}

TEST(ContainerReader, SkipsEntriesWithoutBytes)
{
    TempFolder temp;
    ContainerBytes container(kPlugin);
    // An entry of size 0 is skipped, whatever its kind, and the read as a whole still succeeds.
    container.AddEntry(kContainerKindMemory, 0, "empty", {});
    container.AddEntry(kContainerKindFile, 3, "empty.txt", {});
    WriteBytes(temp / "out.so", container.Finish());
    CContainerReader reader;
    ASSERT_TRUE(reader.Read(temp / "out.so", temp.Path()));
    EXPECT_TRUE(reader.m_memoryEntries.empty());
    EXPECT_FALSE(std::filesystem::exists(temp / "empty.txt"));
}

TEST(ContainerReader, MissingOrEmptyTrailerFails)
{
    TempFolder temp;
    WriteBytes(temp / "plain.so", kPlugin);
    WriteBytes(temp / "short.so", Bytes("VQTR"));
    WriteBytes(temp / "empty.so", ContainerBytes(kPlugin).Finish());
    // In turn: no magic at the end, a magic with no room for a count before it, a count of 0, and
    // no file at all.
    for (const char* name : {"plain.so", "short.so", "empty.so", "missing.so"})
    {
        CContainerReader reader;
        EXPECT_FALSE(reader.Read(temp / name, temp.Path())) << name;
    }
}

TEST(ContainerReader, MalformedDirectoriesFailWithoutWritingAnything)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        ContainerBytes c(kPlugin);
        c.AddEntry(kContainerKindFile, 3, "a.txt", Bytes("data"));
        // Only one record exists. A reader that trusted this count would walk back through the
        // data and the plug-in image.
        cases.push_back({"huge count", c.Finish(0x7FFFFFFF)});
    }
    {
        ContainerBytes c(kPlugin);
        c.AddEntry(kContainerKindFile, 3, "a.txt", Bytes("data"));
        cases.push_back({"count beyond the records", c.Finish(2)});
    }
    {
        ContainerBytes c(kPlugin);
        uint32_t offset = c.AddData(Bytes("data"), true);
        // The data itself is valid; only the stored name length is wrong, so the failure can come
        // from nothing else.
        c.AddRecord(kContainerKindFile, offset, 4, "a.txt", -5, 3);
        cases.push_back({"negative name length", c.Finish(1)});
    }
    {
        ContainerBytes c(kPlugin);
        uint32_t offset = c.AddData(Bytes("data"), true);
        c.AddRecord(kContainerKindFile, offset, 4, "a.txt", 100000, 3);
        cases.push_back({"name length beyond the file", c.Finish(1)});
    }
    {
        ContainerBytes c(kPlugin);
        c.AddData(Bytes("data"), true);
        c.AddRecord(kContainerKindFile, 0xFFFFFFF0u, 4, "a.txt", 3);
        cases.push_back({"offset beyond the file", c.Finish(1)});
    }
    {
        ContainerBytes c(kPlugin);
        uint32_t offset = c.AddData(Bytes("data"), true);
        // The plug-in is 26 bytes long, so the data starts at offset 26. Added to this size in 32
        // bits it wraps round to 25, which would look like an end inside the file.
        c.AddRecord(kContainerKindFile, offset, 0xFFFFFFFFu, "a.txt", 3);
        cases.push_back({"size beyond the file", c.Finish(1)});
    }
    {
        ContainerBytes c(kPlugin);
        uint32_t offset = c.AddData(Bytes("data"), true);
        // The data has 4 bytes and the record behind it 25, so a size of 30 ends one byte into the
        // count. That is still inside the file, so checking against the file's length alone would
        // accept it.
        c.AddRecord(kContainerKindFile, offset, 30, "a.txt", 3);
        cases.push_back({"data running into the directory", c.Finish(1)});
    }
    {
        ContainerBytes c(kPlugin);
        c.AddEntry(kContainerKindFile, 3, "good.txt", Bytes("good"));
        c.AddEntry(kContainerKindFile, 3, "a.txt", Bytes("data"));
        std::vector<uint8_t> bytes = c.Finish();
        // The first record (read last) behind the two data blocks: its offset field.
        size_t offsetField = kPlugin.size() + 4 + 4 + 4;
        // Turns the offset into 0xF0F0F0F0. Reading backwards, the valid record of a.txt comes
        // first, so nothing may be extracted until the whole directory has been checked.
        std::memset(bytes.data() + offsetField, 0xF0, 4);
        cases.push_back({"one bad record among good ones", bytes});
    }

    for (const Case& c : cases)
    {
        TempFolder temp;
        // The container lies beside the extraction folder, not in it, so the listing below should
        // show just these two names.
        WriteBytes(temp.Parent() + "/out.so", c.bytes);
        CContainerReader reader;
        EXPECT_FALSE(reader.Read(temp.Parent() + "/out.so", temp.Path())) << c.what;
        EXPECT_TRUE(reader.m_memoryEntries.empty()) << c.what;
        EXPECT_EQ(temp.ParentContents(), (std::vector<std::string>{"folder", "out.so"})) << c.what;
    }
}

// A refused name costs only its own entry: the read succeeds, the remaining entry is extracted and
// each refusal is logged. The names try parent steps, absolute paths and drive letters with both
// kinds of slash, and names that end without a file name.
TEST(ContainerReader, RefusesNamesThatLeaveTheExtractionFolder)
{
    const char* hostile[] = {"../escaped.txt",
                             "..\\escaped.txt",
                             "sub/../../escaped.txt",
                             "sub\\..\\..\\escaped.txt",
                             "/tmp/escaped.txt",
                             "\\escaped.txt",
                             "C:\\escaped.txt",
                             "c:escaped.txt",
                             "..",
                             "sub/",
                             ""};
    TempFolder temp;
    ContainerBytes container(kPlugin);
    for (const char* name : hostile)
        container.AddEntry(kContainerKindFile, 3, name, Bytes("evil"));
    container.AddEntry(kContainerKindFile, 3, "safe/./kept.txt", Bytes("kept"));
    WriteBytes(temp.Parent() + "/out.so", container.Finish());

    // Must be in place before the read, which writes the lines counted below.
    LogCapture log;
    CContainerReader reader;
    ASSERT_TRUE(reader.Read(temp.Parent() + "/out.so", temp.Path()));
    EXPECT_EQ(ReadBytes(temp / "safe/kept.txt"), Bytes("kept"));
    // The listing has no folder/sub either, so a name such as sub/../../escaped.txt is refused
    // before any folder is made for it.
    EXPECT_EQ(temp.ParentContents(), (std::vector<std::string>{"folder", "folder/safe",
                                                               "folder/safe/kept.txt", "out.so"}));
    EXPECT_FALSE(std::filesystem::exists("/tmp/escaped.txt"));
    size_t refusals = 0;
    for (const std::string& line : log.Lines())
        refusals += line.find("refused") != std::string::npos;
    EXPECT_EQ(refusals, std::size(hostile));
}

TEST(ContainerExtractionPath, JoinsSafeNamesAndRefusesOthers)
{
    struct Case
    {
        const char* name;
        const char* path; // null when refused
    };
    // Backslashes count as slashes, and empty or "." parts in the middle drop out. Only a part
    // that is exactly ".." is refused, so "..a" and "a.." pass, while "a/../b" is refused even
    // though it would stay inside.
    const Case cases[] = {
        {"a.txt", "/x/a.txt"},
        {"sub\\b.txt", "/x/sub/b.txt"},
        {"sub//./c.txt", "/x/sub/c.txt"},
        {"..a", "/x/..a"},
        {"a..", "/x/a.."},
        {"../a", nullptr},
        {"a/../b", nullptr},
        {"/a", nullptr},
        {"\\a", nullptr},
        {"D:a", nullptr},
        {"a/", nullptr},
        {".", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        // The folder is normalized as well: "\x\" becomes "/x", without a doubled slash before the
        // name.
        std::optional<std::string> path = ContainerExtractionPath("\\x\\", c.name);
        if (c.path == nullptr)
            EXPECT_FALSE(path) << c.name;
        else
            EXPECT_EQ(path.value_or("(refused)"), c.path) << c.name;
    }
}

// Entries are handed over last written first: other, new, second, old, first. A later schematic
// replaces an earlier one, so "first" remains, whereas a module already registered is kept, so
// "new" remains.
TEST(ContainerReader, HandOverKeepsTheFirstWrittenSchematicAndTheLastWrittenModule)
{
    // The registry is a process-wide instance. It is cleared here and again at the end, so that
    // modules of one test don't turn up in another.
    CSdkModuleRegistry::GetInstance().Reset();
    TempFolder temp;
    ContainerBytes container(kPlugin);
    container.AddEntry(kContainerKindMemory, kContainerTypeSchematic, "mod.vqx", Bytes("first"));
    container.AddEntry(kContainerKindMemory, kContainerTypeSdkModule, "m.vq64", Bytes("old"));
    container.AddEntry(kContainerKindMemory, kContainerTypeSchematic, "mod.vqx", Bytes("second"));
    container.AddEntry(kContainerKindMemory, kContainerTypeSdkModule, "m.vq64", Bytes("new"));
    // Type 99 is neither a schematic nor a module, so it goes to neither place, yet it is gone
    // from the reader afterwards.
    container.AddEntry(kContainerKindMemory, 99, "other", Bytes("freed"));
    WriteBytes(temp / "out.so", container.Finish());

    CContainerReader reader;
    ASSERT_TRUE(reader.Read(temp / "out.so", temp.Path()));
    std::unique_ptr<MemFile> schematic = reader.HandOverEntries();
    ASSERT_TRUE(schematic);
    EXPECT_EQ(schematic->GetBytes(), Bytes("first"));
    // The stream is handed over at its start, ready to be loaded.
    EXPECT_EQ(schematic->GetPosition(), 0u);
    const std::vector<uint8_t>* module =
        CSdkModuleRegistry::GetInstance().FindContainerEntry("m.vq64");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(*module, Bytes("new"));
    EXPECT_TRUE(reader.m_memoryEntries.empty());
    CSdkModuleRegistry::GetInstance().Reset();
}

TEST(ContainerEntry, OwnsItsStreamOnlyWhenToldAndMovesTheOwnership)
{
    MemFile kept;
    {
        // The last argument says that the entry doesn't own the stream. If it deleted it all the
        // same, it would be deleting a local variable.
        CContainerEntry borrowed("b", 3, 0, &kept, false);
    }
    kept.Write("x", 1); // still alive
    std::vector<CContainerEntry> entries;
    entries.emplace_back("o", 3, 0, new MemFile(Bytes("owned")), true);
    // The move must empty the source. Otherwise both entries would delete the same stream when
    // they are destroyed.
    CContainerEntry moved = std::move(entries[0]);
    EXPECT_EQ(entries[0].m_stream, nullptr);
    EXPECT_FALSE(entries[0].m_ownsStream);
    EXPECT_TRUE(moved.m_ownsStream);
    EXPECT_EQ(moved.m_stream->GetLength(), 5u);
}

// Text files loaded and saved byte for byte, their paths taken in the schematic's folder, and
// a save that finds too little room writing nothing.
#include "support/ComponentFixture.h"
#include "support/TempFolder.h"

#include "platform/sys/DiskSpace.h"
#include "primitives/system/InstTextFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace text_file_test
{

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every byte value but zero, with Windows line ends among them.
std::string AllBytesButZero()
{
    std::string bytes = "line one\r\nline two\r\n";
    for (int value = 1; value < 256; ++value)
        bytes += static_cast<char>(value);
    return bytes;
}

// Plays a file system with a fixed number of free kilobytes for the test's length.
class ScopedFreeSpace
{
public:
    explicit ScopedFreeSpace(uint64_t kilobytes)
        : m_previous(platform::SetFreeDiskSpaceReader(
              [kilobytes](const std::string&, uint64_t& bytes)
              {
                  bytes = kilobytes * 1024;
                  return true;
              }))
    {
    }
    ~ScopedFreeSpace() { platform::SetFreeDiskSpaceReader(m_previous); }

private:
    platform::FreeDiskSpaceReader m_previous;
};

class TextFiles : public ComponentFixture
{
protected:
    void SetUp() override { schematic.synth.m_schematicPath = temp / "schematic.vmt"; }

    // Loads the file named by the text; the text and which outputs fired.
    std::pair<std::string, std::vector<int>> Load(const std::string& pathText)
    {
        auto* load = Add<CInstTextLoad>();
        Source(load, 0, kCtString)->stringValue = pathText;
        RecordingInst* watcher = Watch(load);
        load->L2R_TriggerId(1, 1);
        return {load->R2L_GetString(2, 0), TriggeredInputs(watcher)};
    }
    // Saves the text under the path; which outputs fired.
    std::vector<int> Save(const std::string& text, const std::string& pathText)
    {
        auto* save = Add<CInstTextSave>();
        Source(save, 0, kCtString)->stringValue = text;
        Source(save, 1, kCtString)->stringValue = pathText;
        RecordingInst* watcher = Watch(save);
        save->L2R_TriggerId(1, 2);
        return TriggeredInputs(watcher);
    }

    TempFolder temp;
};

TEST_F(TextFiles, LineEndsAndEveryByteButZeroRoundTrip)
{
    const std::string bytes = AllBytesButZero();
    WriteBytes(temp / "in.txt", bytes);
    auto [text, fired] = Load(temp / "in.txt");
    EXPECT_EQ(text, bytes);
    EXPECT_EQ(fired, (std::vector<int>{0, 1}));
    EXPECT_EQ(Save(text, temp / "out.txt"), (std::vector<int>{0}));
    EXPECT_EQ(ReadBytes(temp / "out.txt"), bytes);
}

TEST_F(TextFiles, ALoadLeavesOutOnlyTheZeroBytes)
{
    std::string bytes(250, 'x');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    std::string expected = bytes;
    expected.erase(50, 1);
    bytes[50] = '\0';
    WriteBytes(temp / "zero.txt", bytes);
    EXPECT_EQ(Load(temp / "zero.txt").first, expected);
}

TEST_F(TextFiles, AnEmptyFileFiresBothOutputs)
{
    WriteBytes(temp / "empty.txt", "");
    auto [text, fired] = Load(temp / "empty.txt");
    EXPECT_EQ(text, "");
    EXPECT_EQ(fired, (std::vector<int>{0, 1}));
}

TEST_F(TextFiles, AMissingFileFiresNothingAndEmptiesTheText)
{
    auto* load = Add<CInstTextLoad>();
    load->m_text = "old";
    RecordingInst* path = Source(load, 0, kCtString);
    path->stringValue = temp / "missing.txt";
    RecordingInst* watcher = Watch(load);
    load->L2R_TriggerId(1, 1);
    EXPECT_EQ(load->m_text, "");
    EXPECT_TRUE(watcher->triggers.empty());
    // Triggers on the path input do nothing.
    WriteBytes(temp / "missing.txt", "there");
    load->L2R_TriggerId(2, 0);
    EXPECT_TRUE(watcher->triggers.empty());
}

TEST_F(TextFiles, BareNamesAndRelativePathsLieInTheSchematicFolder)
{
    EXPECT_EQ(Save("bare", "bare.txt"), (std::vector<int>{0}));
    EXPECT_EQ(ReadBytes(temp / "bare.txt"), "bare");
    EXPECT_EQ(Save("relative", "sub\\deeper\\rel.txt"), (std::vector<int>{0}));
    EXPECT_EQ(ReadBytes(temp / "sub/deeper/rel.txt"), "relative");
    EXPECT_EQ(Load("bare.txt").first, "bare");
    EXPECT_EQ(Load("sub/deeper/rel.txt").first, "relative");
}

TEST_F(TextFiles, ASaveMakesTheMissingFolders)
{
    EXPECT_EQ(Save("deep", temp / "a/b/c/deep.txt"), (std::vector<int>{0}));
    EXPECT_EQ(ReadBytes(temp / "a/b/c/deep.txt"), "deep");
}

TEST_F(TextFiles, ASaveNeedsMoreRoomThanTheText)
{
    const std::string text(5000000, 't');
    struct Case
    {
        uint64_t freeKilobytes;
        bool written;
    };
    // 5,000,000 bytes need more than 5001 kilobytes.
    for (Case c : {Case{4000, false}, Case{5001, false}, Case{5002, true}, Case{6000, true}})
    {
        std::filesystem::remove(temp / "big.txt");
        ScopedFreeSpace space(c.freeKilobytes);
        EXPECT_EQ(Save(text, temp / "big.txt").size(), c.written ? 1u : 0u) << c.freeKilobytes;
        EXPECT_EQ(std::filesystem::exists(temp / "big.txt"), c.written) << c.freeKilobytes;
    }
}

TEST_F(TextFiles, ASaveThatCannotOpenTheFileFiresNothing)
{
    std::filesystem::create_directory(temp / "folder.txt");
    EXPECT_TRUE(Save("text", temp / "folder.txt").empty());
}

} // namespace text_file_test

// Text files loaded and saved byte for byte, their paths taken in the schematic's folder, and
// a save that finds too little room writing nothing.
#include "support/ComponentFixture.h"
#include "support/ManualGuiLoop.h"
#include "support/SlowStepProbe.h"
#include "support/TempFolder.h"

#include "platform/sys/GuiPass.h"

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

// The GUI thread runs when the test pumps it.
class TextFiles : protected ManualGuiLoop, public ComponentFixture
{
protected:
    void SetUp() override { schematic.synth.m_schematicPath = temp / "schematic.vmt"; }

    // The trigger in a pass; the file is read or written after it, and the outputs fire in the
    // next pass.
    static void Trigger(CInst* component, int32_t passId, int input)
    {
        {
            platform::GuiPassScope pass;
            component->L2R_TriggerId(passId, input);
        }
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }

    // Loads the file named by the text; the text and which outputs fired.
    std::pair<std::string, std::vector<int>> Load(const std::string& pathText)
    {
        auto* load = Add<CInstTextLoad>();
        Source(load, 0, kCtString)->stringValue = pathText;
        RecordingInst* watcher = Watch(load);
        Trigger(load, 1, 1);
        return {load->R2L_GetString(2, 0), TriggeredInputs(watcher)};
    }
    // Saves the text under the path; which outputs fired.
    std::vector<int> Save(const std::string& text, const std::string& pathText)
    {
        auto* save = Add<CInstTextSave>();
        Source(save, 0, kCtString)->stringValue = text;
        Source(save, 1, kCtString)->stringValue = pathText;
        RecordingInst* watcher = Watch(save);
        Trigger(save, 1, 2);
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
    Trigger(load, 1, 1);
    EXPECT_EQ(load->m_text, "");
    EXPECT_TRUE(watcher->triggers.empty());
    // Triggers on the path input do nothing.
    WriteBytes(temp / "missing.txt", "there");
    Trigger(load, 2, 0);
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

// The file is read, or written, after the pass that asked, with the audio mutex free, and the
// outputs fire in a later pass.
TEST_F(TextFiles, TheFileIsReadAndWrittenOutsideThePass)
{
    WriteBytes(temp / "in.txt", "text");
    auto* load = Add<CInstTextLoad>();
    Source(load, 0, kCtString)->stringValue = temp / "in.txt";
    auto* save = Add<CInstTextSave>();
    Source(save, 0, kCtString)->stringValue = "saved";
    Source(save, 1, kCtString)->stringValue = temp / "out.txt";
    RecordingInst* loaded = Watch(load);
    RecordingInst* saved = Watch(save);
    ScopedSlowStepProbe probe;
    {
        platform::GuiPassScope pass;
        load->L2R_TriggerId(1, 1);
        save->L2R_TriggerId(1, 2);
    }
    EXPECT_TRUE(probe.Steps().empty());
    EXPECT_EQ(load->m_text, "");
    EXPECT_FALSE(std::filesystem::exists(temp / "out.txt"));
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("text file"));
    EXPECT_TRUE(probe.RanOutsideTheMutex("text save"));
    EXPECT_EQ(ReadBytes(temp / "out.txt"), "saved");
    EXPECT_TRUE(loaded->triggers.empty());
    EXPECT_TRUE(saved->triggers.empty());
    platform::GuiThread::Get().Pump();
    EXPECT_EQ(load->m_text, "text");
    EXPECT_EQ(TriggeredInputs(loaded), (std::vector<int>{0, 1}));
    EXPECT_EQ(TriggeredInputs(saved), std::vector<int>{0});
}

} // namespace text_file_test

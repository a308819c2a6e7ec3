/*
 * Runs the built container tool as a separate process and checks its append, list and extract
 * commands through exit statuses, printed output and the files left on disk. The first test also
 * reads the appended file with CContainerReader, so the tool's writing and the engine's reading
 * must agree on the format. Each test works in its own TempFolder and builds its inputs there
 * first.
 */
#include "engine/ContainerReader.h"

#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The macro must expand to a string literal, since it is joined to the path at compile time.
const std::string kTool = VELMORANT_BINARY_DIR "/tools/velmorant-container";

ProgramRun RunTool(const std::vector<std::string>& args)
{
    return RunProgram(kTool, args);
}

} // namespace

TEST(ContainerTool, AppendedContainerReadsBackEntryForEntry)
{
    TempFolder temp;
    WriteBytes(temp / "plugin.so", Bytes("plug-in image"));
    WriteBytes(temp / "schematic", Bytes("PK schematic"));
    WriteBytes(temp / "module.vq64", Bytes("module"));
    WriteBytes(temp / "readme", Bytes("read me"));
    ProgramRun append =
        RunTool({"append", temp / "plugin.so", temp / "out.so", "--schematic", temp / "schematic",
                 "--sdk-module", temp / "module.vq64", "--file", "docs\\readme.txt",
                 temp / "readme", "--entry", "raw.bin", "9", "1", temp / "readme"});
    ASSERT_EQ(append.status, 0);
    std::vector<uint8_t> out = ReadBytes(temp / "out.so");
    // The plug-in's own 13 bytes must stay unchanged at the front, with the entries' data after
    // them.
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 13), Bytes("plug-in image"));

    ProgramRun list = RunTool({"list", temp / "out.so"});
    ASSERT_EQ(list.status, 0);
    // Columns are the memory flag, kind, offset, length and name, with the last appended entry
    // first. Offsets count from the file's start: 13 bytes of image, then 13 + 12 = 25, 25 + 6 =
    // 31 and 31 + 7 = 38.
    EXPECT_EQ(list.output, "1\t9\t38\t7\traw.bin\n"
                           "0\t3\t31\t7\tdocs\\readme.txt\n"
                           "1\t1\t25\t6\tmodule.vq64\n"
                           "1\t0\t13\t12\tmod.vqx\n");

    CContainerReader reader;
    ASSERT_TRUE(reader.Read(temp / "out.so", temp / "extracted"));
    // Only the three entries listed with a leading 1 stay in memory; the one with 0 is written
    // under the extraction folder, its backslash turned into a directory separator.
    ASSERT_EQ(reader.m_memoryEntries.size(), 3u);
    EXPECT_EQ(reader.m_memoryEntries[0].m_bytes, Bytes("read me"));
    EXPECT_EQ(reader.m_memoryEntries[1].m_name, "module.vq64");
    EXPECT_EQ(reader.m_memoryEntries[1].m_bytes, Bytes("module"));
    EXPECT_EQ(reader.m_memoryEntries[2].m_name, "mod.vqx");
    EXPECT_EQ(reader.m_memoryEntries[2].m_bytes, Bytes("PK schematic"));
    EXPECT_EQ(ReadBytes(temp / "extracted/docs/readme.txt"), Bytes("read me"));

    ASSERT_EQ(RunTool({"extract", temp / "out.so", temp / "all"}).status, 0);
    EXPECT_EQ(ReadBytes(temp / "all/mod.vqx"), Bytes("PK schematic"));
    EXPECT_EQ(ReadBytes(temp / "all/docs/readme.txt"), Bytes("read me"));
    ASSERT_EQ(RunTool({"extract", temp / "out.so", temp / "one", "module.vq64"}).status, 0);
    EXPECT_EQ(ReadBytes(temp / "one/module.vq64"), Bytes("module"));
    // Naming an entry limits the extraction to it.
    EXPECT_FALSE(std::filesystem::exists(temp / "one/mod.vqx"));
    EXPECT_NE(RunTool({"extract", temp / "out.so", temp / "none", "missing"}).status, 0);
}

TEST(ContainerTool, ExtractRefusesNamesThatLeaveTheFolder)
{
    TempFolder temp;
    WriteBytes(temp / "plugin.so", Bytes("plug-in"));
    WriteBytes(temp / "data", Bytes("evil"));
    ASSERT_EQ(RunTool({"append", temp / "plugin.so", temp / "out.so", "--entry", "../escaped", "3",
                       "0", temp / "data", "--file", "kept", temp / "data"})
                  .status,
              0);
    // The run must fail as a whole, yet the acceptable entry is still written. From the folder x,
    // "../escaped" would land directly in temp, which the next checks cover along with the
    // folder's parent.
    EXPECT_NE(RunTool({"extract", temp / "out.so", temp / "x"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(temp / "x/kept"));
    EXPECT_FALSE(std::filesystem::exists(temp / "escaped"));
    EXPECT_FALSE(std::filesystem::exists(temp.Parent() + "/escaped"));
}

TEST(ContainerTool, ReportsFilesWithoutContainerAndBadArguments)
{
    TempFolder temp;
    WriteBytes(temp / "plain.so", Bytes("plain"));
    // Status 1 reports a file without a container, while 2 marks a command line the tool can't
    // use.
    EXPECT_EQ(RunTool({"list", temp / "plain.so"}).status, 1);
    EXPECT_EQ(RunTool({"append", temp / "plain.so", temp / "out.so"}).status, 2); // no entries
    EXPECT_FALSE(std::filesystem::exists(temp / "out.so"));
    EXPECT_EQ(RunTool({"append", temp / "plain.so", temp / "out.so", "--bogus"}).status, 2);
    EXPECT_EQ(RunTool({"frobnicate"}).status, 2);
}

/*
 * Checks loading a shared library from bytes in memory, finding its exports and freeing it. The
 * loading tests share one fixture library read from disk, and read the last error right after the
 * call that sets it. The final test packs the same library into a container twice, scrambled and
 * plain, and checks which of the two the container reader loads.
 */
#include "engine/MemoryDll.h"

#include "engine/ContainerEntry.h"
#include "engine/ContainerReader.h"

#include "engine/ContainerBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

std::vector<uint8_t> FixtureImage()
{
    std::vector<uint8_t> image = ReadBytes(VELMORANT_MEMORY_LIBRARY_FIXTURE);
    // An ASSERT cannot be used in a function that returns a value, so a missing fixture is
    // recorded here and the caller goes on with an empty image.
    EXPECT_FALSE(image.empty());
    return image;
}

} // namespace

TEST(MemoryDll, LoadsAnImageFromMemoryAndRunsItsInitialisers)
{
    std::vector<uint8_t> image = FixtureImage();
    CMemoryDll* dll = LoadMemoryDll(image.data(), image.size(), "fixture");
    ASSERT_NE(dll, nullptr);
    EXPECT_EQ(GetMemoryDllLastError(), kErrorSuccess);
    // With the bytes zeroed, the lookups and the call below work only if the loader kept its own
    // copy.
    image.assign(image.size(), 0); // the caller may free the image

    auto add = reinterpret_cast<int (*)(int, int)>(GetMemoryDllProc(dll, "FixtureAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    // This export is data, so the lookup gives the address of the variable itself.
    auto* counter = static_cast<int*>(GetMemoryDllProc(dll, "FixtureCounter"));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(*counter, 42);
    FreeMemoryDll(dll);
}

TEST(MemoryDll, FindsExportsWithoutRegardToCaseInTableOrder)
{
    std::vector<uint8_t> image = FixtureImage();
    CMemoryDll* dll = LoadMemoryDll(image.data(), image.size());
    ASSERT_NE(dll, nullptr);
    EXPECT_EQ(GetMemoryDllProc(dll, "fixtureadd"), GetMemoryDllProc(dll, "FixtureAdd"));
    EXPECT_NE(GetMemoryDllProc(dll, "FIXTUREADD"), nullptr);
    // Two exports differ only in case: one answers both spellings.
    EXPECT_EQ(GetMemoryDllProc(dll, "fixtureLower"), GetMemoryDllProc(dll, "FIXTURELOWER"));

    EXPECT_EQ(GetMemoryDllProc(dll, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetMemoryDllLastError(), kErrorProcNotFound);
    EXPECT_EQ(GetMemoryDllProc(dll, "FixtureStart"), nullptr); // not exported
    // A null library finds nothing, and freeing null below is allowed.
    EXPECT_EQ(GetMemoryDllProc(nullptr, "FixtureAdd"), nullptr);
    FreeMemoryDll(dll);
    FreeMemoryDll(nullptr);
}

TEST(MemoryDll, ImagesThatAreNoLoadableLibraryFail)
{
    std::vector<uint8_t> image = FixtureImage();
    std::vector<uint8_t> wrongMachine = image;
    // Only the machine field of the ELF header changes; the magic bytes before it stay valid, so
    // this case gets past a check of those alone.
    wrongMachine[18] = 3; // EM_386
    // 200 bytes keep the whole ELF header but lose most of what it points to, so this fails later
    // than the other cases and with a different error.
    std::vector<uint8_t> truncated(image.begin(), image.begin() + 200);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t error;
    };
    const Case cases[] = {
        {"not ELF", Bytes("MZ this is no library"), kErrorBadExeFormat},
        {"empty", {}, kErrorBadExeFormat},
        {"32-bit machine", wrongMachine, kErrorBadExeFormat},
        {"truncated", truncated, kErrorModNotFound},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LoadMemoryDll(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
        EXPECT_EQ(GetMemoryDllLastError(), c.error) << c.what;
    }
}

TEST(MemoryDll, ReplacingIconResourcesDoesNothing)
{
    // Neither path exists, yet the answer is true: the call reports success without touching a
    // file.
    EXPECT_TRUE(ReplaceIconResource("/no/such/file", "/no/such/icon.ico"));
}

TEST(ContainerReader, LoadsUnscrambledLibrariesAndNotScrambledOnes)
{
    TempFolder temp;
    ContainerBytes container(Bytes("plug-in"));
    container.AddEntry(kContainerKindDll, 5, "scrambled.so", FixtureImage(), true);
    // The number given here, 6, comes back as the entry's m_type.
    container.AddEntry(kContainerKindDll, 6, "plain.so", FixtureImage(), false);
    WriteBytes(temp / "out.so", container.Finish());

    CContainerReader reader;
    ASSERT_TRUE(reader.Read(temp / "out.so", temp.Path()));
    ASSERT_EQ(reader.m_dllEntries.size(), 2u);
    // The entries come back in the reverse of the order they were added, so the plain library is
    // first.
    EXPECT_EQ(reader.m_dllEntries[0].m_name, "plain.so");
    EXPECT_EQ(reader.m_dllEntries[0].m_type, 6);
    ASSERT_NE(reader.m_dllEntries[0].m_module, nullptr);
    EXPECT_NE(GetMemoryDllProc(reader.m_dllEntries[0].m_module, "FixtureAdd"), nullptr);
    EXPECT_EQ(reader.m_dllEntries[1].m_name, "scrambled.so");
    // A scrambled library is still listed by name, with no module, so users of the list must check
    // for null.
    EXPECT_EQ(reader.m_dllEntries[1].m_module, nullptr);
    FreeMemoryDll(reader.m_dllEntries[0].m_module);
}

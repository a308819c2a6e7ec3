/*
 * Takes a shared library through CLoadableDll from three sources: a path opened by the system
 * loader, a path whose bytes are read into memory first, and an image the caller already holds.
 * Each source has to give the same answers, with GetProc null before Load, a callable function
 * after it and null again after Unload. Sources that cannot be loaded must fail in Load and leave
 * the object unloaded.
 */
#include "primitives/system/LoadableDll.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{

const std::string kFixture = VELMORANT_MEMORY_LIBRARY_FIXTURE;

// A file that cannot be opened gives an empty vector, not an error, so the caller checks for that
// before it uses the bytes.
std::vector<uint8_t> ReadImage(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

using AddFunction = int (*)(int, int);

} // namespace

TEST(LoadableDll, LoadsFromTheFileFromItsBytesOrFromAnImage)
{
    const std::vector<uint8_t> image = ReadImage(kFixture);
    ASSERT_FALSE(image.empty());
    CLoadableDll fromFile(kFixture, false);
    CLoadableDll readIntoMemory(kFixture, true);
    CLoadableDll fromImage(image.data(), image.size());
    for (CLoadableDll* dll : {&fromFile, &readIntoMemory, &fromImage})
    {
        EXPECT_EQ(dll->GetProc("FixtureAdd"), nullptr);
        ASSERT_TRUE(dll->Load());
        EXPECT_EQ(dll->IsLoadedFromMemory(), dll != &fromFile);
        auto add = reinterpret_cast<AddFunction>(dll->GetProc("FixtureAdd"));
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add(2, 3), 5);
        EXPECT_EQ(dll->GetProc("NoSuchFunction"), nullptr);
        dll->Unload();
        EXPECT_FALSE(dll->IsLoaded());
        EXPECT_FALSE(dll->IsLoadedFromMemory());
        EXPECT_EQ(dll->GetProc("FixtureAdd"), nullptr);
    }
}

TEST(LoadableDll, MissingFilesAndBadImagesLoadNothing)
{
    TempFolder temp;
    // Seven bytes that begin like a Windows executable but end long before a full header, tried
    // below both as a file and as an image.
    const std::vector<uint8_t> notALibrary = {'M', 'Z', 0, 0, 1, 2, 3};
    std::ofstream(temp / "pe.dll", std::ios::binary)
        .write(reinterpret_cast<const char*>(notALibrary.data()),
               std::streamsize(notALibrary.size()));
    CLoadableDll missing(temp / "missing.so", true);
    CLoadableDll missingByLoader(temp / "missing.so", false);
    CLoadableDll folder(temp.Path(), true);
    CLoadableDll pe(temp / "pe.dll", true);
    CLoadableDll image(notALibrary.data(), notALibrary.size());
    for (CLoadableDll* dll : {&missing, &missingByLoader, &folder, &pe, &image})
    {
        EXPECT_FALSE(dll->Load());
        EXPECT_FALSE(dll->IsLoaded());
        EXPECT_EQ(dll->GetProc("FixtureAdd"), nullptr);
    }
}

TEST(LoadableDll, LoadsAPathWithAnAccentedCharacter)
{
    // The system's text is Windows-1252 (0xE9 is e acute); the file is named in UTF-8.
    TempFolder temp;
    std::filesystem::copy_file(kFixture, temp / "caf\xC3\xA9.so");
    for (bool readIntoMemory : {false, true})
    {
        // The single byte E9 has to become the pair C3 A9 on both routes; passed on unchanged it
        // would name a file that does not exist.
        CLoadableDll dll(temp.Path() + "/caf\xE9.so", readIntoMemory);
        ASSERT_TRUE(dll.Load()) << readIntoMemory;
        auto add = reinterpret_cast<AddFunction>(dll.GetProc("FixtureAdd"));
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add(2, 3), 5);
    }
}

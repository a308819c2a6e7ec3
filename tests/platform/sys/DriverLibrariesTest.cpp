/*
 * Loads driver libraries by name, as whole sets and as companions, and checks which place answers.
 * The places are steered by scoped objects: one points the override folder somewhere, another
 * hides the system's places, and their effect reaches the loader without being passed to it. A
 * test therefore has to create them before it asks, and what it expects changes again when they go
 * out of scope. The fakes put in the override folder stand for vendor libraries that the machine
 * need not have.
 */
#include "platform/sys/DriverLibraries.h"
#include "platform/sys/ModulePath.h"
#include "support/DriverLibraryFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

using platform::DriverLibraryAvailability;
using platform::DriverLibrarySet;

using FakeName = const char* (*)();

TEST(DriverLibraries, ALibraryInTheOverrideFolderIsLoadedFromThere)
{
    ScopedDriverLibraryFolder fakes;
    // One plain file name and one with folders in it: a name may lead down into subfolders of the
    // override folder.
    for (const char* name : {"libftd2xx.so", "vlc/plugins/codec/libavcodec_plugin.so"})
    {
        platform::LibraryHandle library = platform::LoadDriverLibrary(name);
        ASSERT_NE(library, nullptr) << name;
        // The real library may be installed too, so a handle alone proves little. The marker
        // symbol and its answer show that the fake was opened.
        auto fake = reinterpret_cast<FakeName>(
            platform::FindLibrarySymbol(library, "velmorant_fake_driver_library"));
        ASSERT_NE(fake, nullptr) << name;
        EXPECT_STREQ(fake(), "fake");
        // Freed only after the last call, since the function pointer leads into the library.
        platform::FreeSharedLibrary(library);
    }
}

TEST(DriverLibraries, ALibraryFoundNowhereDoesNotLoad)
{
    ScopedDriverLibraryFolder nothing(ScopedDriverLibraryFolder::EmptyFolder());
    EXPECT_EQ(platform::LoadDriverLibrary("libm3api.so.2"), nullptr);
    // Ximea is also a set that loads with the fakes in the test of all sets, so here it fails for
    // want of its library.
    EXPECT_FALSE(platform::LoadDriverLibrarySet(DriverLibrarySet::Ximea));
}

TEST(DriverLibraries, NamesCannotLeaveTheirFolders)
{
    ScopedDriverLibraryFolder fakes;
    EXPECT_EQ(platform::LoadDriverLibrary("../fake-drivers/libftd2xx.so"), nullptr);
    EXPECT_EQ(platform::LoadDriverLibrary(""), nullptr);
}

TEST(DriverLibraries, EverySetLoadsWithItsFakesUnlessItHasNoLinuxLibrary)
{
    ScopedDriverLibraryFolder fakes;
    struct Case
    {
        DriverLibrarySet set;
        DriverLibraryAvailability availability;
    };
    // NotOnLinux sets must fail even with the fakes in place. A Companion set loads like a
    // Loadable one.
    const Case cases[] = {
        {DriverLibrarySet::Dmx, DriverLibraryAvailability::Loadable},
        {DriverLibrarySet::LabJack, DriverLibraryAvailability::Loadable},
        {DriverLibrarySet::Netvox, DriverLibraryAvailability::NotOnLinux},
        {DriverLibrarySet::OpenCv, DriverLibraryAvailability::Companion},
        {DriverLibrarySet::Owl, DriverLibraryAvailability::NotOnLinux},
        {DriverLibrarySet::Phidgets, DriverLibraryAvailability::Loadable},
        {DriverLibrarySet::VlcAudio, DriverLibraryAvailability::Loadable},
        {DriverLibrarySet::VlcVideo, DriverLibraryAvailability::Loadable},
        {DriverLibrarySet::GameController, DriverLibraryAvailability::Loadable},
        {DriverLibrarySet::Wiimote, DriverLibraryAvailability::Loadable},
        {DriverLibrarySet::Ximea, DriverLibraryAvailability::Loadable},
        {DriverLibrarySet::MeasurementComputing, DriverLibraryAvailability::Loadable},
        {DriverLibrarySet::Curl, DriverLibraryAvailability::Loadable},
        {DriverLibrarySet::Hidapi, DriverLibraryAvailability::Loadable},
    };
    for (const Case& c : cases)
    {
        const auto& info = platform::GetDriverLibrarySet(c.set);
        EXPECT_EQ(info.set, c.set);
        EXPECT_EQ(info.availability, c.availability) << static_cast<int>(c.set);
        // Compares two truth values, so it catches a loadable set without names as well as a set
        // that is not on Linux but still has some.
        EXPECT_EQ(info.names.empty(), c.availability == DriverLibraryAvailability::NotOnLinux);
        EXPECT_EQ(platform::LoadDriverLibrarySet(c.set),
                  c.availability != DriverLibraryAvailability::NotOnLinux)
            << static_cast<int>(c.set);
    }
}

TEST(DriverLibraries, ASetIsNotSearchedForAtEveryAskAndALibraryPutInPlaceIsFoundLater)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "velmorant-drivers-arriving";
    // A folder left by a run that broke off could already hold the library, and the asks below
    // would then succeed too early.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ScopedDriverLibraryFolder arriving(folder.string());
    // Without this an installed library could answer in place of the missing one.
    ScopedHiddenSystemDriverLibraries hidden;
    // A component triggered on every block asks each time: an absent set is not looked for
    // again at once.
    const uint64_t before = platform::CountDriverLibrarySetSearches();
    for (int ask = 0; ask < 1000; ++ask)
        ASSERT_FALSE(platform::LoadDriverLibrarySet(DriverLibrarySet::Ximea));
    // A thousand asks may cost two searches at most, which leaves room for one repeat during the
    // loop.
    EXPECT_LE(platform::CountDriverLibrarySetSearches() - before, 2u);
    // The library installed meanwhile is found by a later ask.
    std::filesystem::copy_file(std::filesystem::path(VELMORANT_FAKE_DRIVER_FOLDER) /
                                   "libm3api.so.2",
                               folder / "libm3api.so.2");
    // The last failure may still be the answer just after the copy, so the set is asked repeatedly
    // until it loads.
    EXPECT_TRUE(WaitFor([] { return platform::LoadDriverLibrarySet(DriverLibrarySet::Ximea); }));
    // A set that loaded answers without a search.
    const uint64_t loaded = platform::CountDriverLibrarySetSearches();
    for (int ask = 0; ask < 1000; ++ask)
        ASSERT_TRUE(platform::LoadDriverLibrarySet(DriverLibrarySet::Ximea));
    // Exact this time: after a success not even one more search is allowed.
    EXPECT_EQ(platform::CountDriverLibrarySetSearches(), loaded);
    std::filesystem::remove_all(folder);
}

TEST(DriverLibraries, HiddenSystemLibrariesLeaveOnlyTheOverrideFolder)
{
    ScopedDriverLibraryFolder nothing(ScopedDriverLibraryFolder::EmptyFolder());
    // A library every machine has.
    EXPECT_NE(platform::LoadDriverLibrary("libc.so.6"), nullptr);
    {
        ScopedHiddenSystemDriverLibraries hidden;
        // The C library is already mapped into this process, so a plain dlopen of its name would
        // succeed. Null shows that hiding also stops that route.
        EXPECT_EQ(platform::LoadDriverLibrary("libc.so.6"), nullptr);
        // Replaces the empty override folder while hiding is still on, so the set can only come
        // from the fakes.
        ScopedDriverLibraryFolder fakes;
        EXPECT_TRUE(platform::LoadDriverLibrarySet(DriverLibrarySet::GameController));
    }
    EXPECT_NE(platform::LoadDriverLibrary("libc.so.6"), nullptr);
}

TEST(DriverLibraries, ACompanionIsFoundBesideTheProgramThenInTheInstalledFolder)
{
    const std::vector<std::string> folders = platform::GetCompanionFolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], std::filesystem::path(platform::GetOwnModulePath()).parent_path());
    // True when the path ends in the ten characters of "/velmorant". For "/usr/lib/velmorant", 18
    // characters long, the last match is at 8, which is 18 - 10.
    EXPECT_EQ(folders[1].rfind("/velmorant"), folders[1].size() - 10);
    // The build puts the companions beside the test programs.
    platform::LibraryHandle companion = platform::LoadCompanionLibrary("VelmorantVision.so");
    ASSERT_NE(companion, nullptr);
    EXPECT_NE(platform::FindLibrarySymbol(companion, "VelmorantVisionLibrary"), nullptr);
    // Loading again gives the same handle, not a second copy.
    EXPECT_EQ(platform::LoadCompanionLibrary("VelmorantVision.so"), companion);
}

TEST(DriverLibraries, ACompanionOfAnotherBuildIsPassedOver)
{
    // The override folder holds one under the vision companion's name; the next folder's is
    // taken.
    ScopedDriverLibraryFolder other(VELMORANT_OTHER_BUILD_COMPANION_FOLDER);
    platform::LibraryHandle companion = platform::LoadCompanionLibrary("VelmorantVision.so");
    ASSERT_NE(companion, nullptr);
    EXPECT_NE(platform::FindLibrarySymbol(companion, "VelmorantVisionLibrary"), nullptr);
    // Now the companion of the other build is the only one left, and it is not taken even as a
    // last resort.
    ScopedHiddenSystemDriverLibraries hidden;
    EXPECT_EQ(platform::LoadCompanionLibrary("VelmorantVision.so"), nullptr);
}

TEST(DriverLibraries, AMissingCompanionFailsItsSet)
{
    ScopedDriverLibraryFolder nothing(ScopedDriverLibraryFolder::EmptyFolder());
    EXPECT_TRUE(platform::LoadDriverLibrarySet(DriverLibrarySet::OpenCv));
    {
        ScopedHiddenSystemDriverLibraries hidden;
        // The set loaded a moment ago, yet that success must not outlast the change of places.
        EXPECT_FALSE(platform::LoadDriverLibrarySet(DriverLibrarySet::OpenCv));
    }
    // The failure must not linger either. This ask succeeds at once, without the waiting that a
    // library copied in later needs.
    EXPECT_TRUE(platform::LoadDriverLibrarySet(DriverLibrarySet::OpenCv));
    // Stricter than for driver libraries: a companion's name may not lead into a subfolder either.
    for (const char* name : {"", "../VelmorantVision.so", "tests/VelmorantVision.so"})
        EXPECT_EQ(platform::LoadCompanionLibrary(name), nullptr) << name;
}

} // namespace

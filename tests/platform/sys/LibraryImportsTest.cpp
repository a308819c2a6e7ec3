/*
 * Loads a fixture library and redirects its imports of getpid and environ to fakes through
 * platform::RedirectLibraryImports. Two functions of the fixture report what it sees through those
 * imports, and the test compares that with what the process itself sees. The values the slots held
 * before are then written back by a second redirect. The library is named by its file name, and a
 * name that is not loaded must change nothing.
 */
#include "platform/sys/LibraryImports.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>

namespace
{

const std::string kFixtureName =
    std::filesystem::path(VELMORANT_IMPORTING_LIBRARY_FIXTURE).filename().string();

int FakeProcessId()
{
    return 4242;
}

// An environment without entries: just the null pointer that ends the list.
char* g_fakeEntries[] = {nullptr};
// The slot of an imported variable holds the variable's address, so the redirect needs a char**
// variable to point at, not the array itself.
char** g_fakeEnvironment = g_fakeEntries;

// The fixture library, loaded for the test and left loaded: its slots stay rewritten only as
// long as the test says.
class LibraryImports : public testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW fills the function slots at load, so the value saved from the getpid slot is
        // the real function.
        m_library = dlopen(VELMORANT_IMPORTING_LIBRARY_FIXTURE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        m_processId = reinterpret_cast<int (*)()>(dlsym(m_library, "FixtureProcessId"));
        m_environment = reinterpret_cast<char** (*)()>(dlsym(m_library, "FixtureEnvironment"));
        ASSERT_NE(m_processId, nullptr);
        ASSERT_NE(m_environment, nullptr);
    }

    void* m_library = nullptr;
    int (*m_processId)() = nullptr;
    char** (*m_environment)() = nullptr;
};

TEST_F(LibraryImports, RedirectedImportsReachTheReplacementsInThatLibraryAlone)
{
    platform::ImportRedirect redirects[] = {
        {"getpid", reinterpret_cast<void*>(&FakeProcessId), nullptr},
        {"environ", &g_fakeEnvironment, nullptr},
    };
    ASSERT_TRUE(platform::RedirectLibraryImports(kFixtureName.c_str(), redirects));
    EXPECT_EQ(redirects[0].slotsRewritten, 1);
    EXPECT_EQ(redirects[1].slotsRewritten, 1);
    EXPECT_EQ(m_processId(), 4242);
    EXPECT_EQ(m_environment(), g_fakeEnvironment);
    // The process and its other libraries keep the real ones.
    EXPECT_NE(getpid(), 4242);
    EXPECT_NE(environ, g_fakeEnvironment);

    // What the slots held first puts them back.
    platform::ImportRedirect back[] = {
        {"getpid", redirects[0].original, nullptr},
        {"environ", redirects[1].original, nullptr},
    };
    // The library stays loaded between tests, so a slot left redirected would still be in force
    // for a later test that expects the real process id.
    ASSERT_TRUE(platform::RedirectLibraryImports(kFixtureName.c_str(), back));
    // The value handed back is what the slot held just before this call, here the fake.
    EXPECT_EQ(back[0].original, reinterpret_cast<void*>(&FakeProcessId));
    EXPECT_EQ(m_processId(), getpid());
    EXPECT_EQ(m_environment(), environ);
}

TEST_F(LibraryImports, ALibraryThatIsNotLoadedRewritesNothing)
{
    platform::ImportRedirect redirects[] = {
        {"getpid", reinterpret_cast<void*>(&FakeProcessId), nullptr},
    };
    EXPECT_FALSE(platform::RedirectLibraryImports("libvelmorant-not-loaded.so", redirects));
    EXPECT_EQ(redirects[0].slotsRewritten, 0);
    EXPECT_EQ(m_processId(), getpid());
}

} // namespace

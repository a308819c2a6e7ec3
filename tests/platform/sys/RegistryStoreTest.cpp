/*
 * Exercises a registry kept in a text file, with each test working in its own temporary folder
 * that is deleted afterwards. Data written through one store object must be readable through
 * another one opened on the same path, so the file is the state they share. The tests cover a file
 * that does not exist, values and their kinds across instances, lines that do not parse, and
 * several threads writing at once. Reads mostly go through a helper that turns any failure into a
 * marker text.
 */
#include "platform/sys/RegistryStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using platform::RegistryRoot;
using platform::RegistryStore;

namespace
{

class RegistryStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velmorant-store-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        m_folder = mkdtemp(pattern);
        m_path = m_folder + "/registry.txt";
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Gives the raw bytes as text, embedded zeros included, and "missing" for any result other
    // than success, so a test value must not itself be "missing".
    std::string ReadText(RegistryStore& store, const char* key, const char* name)
    {
        uint32_t type = 0;
        std::vector<uint8_t> data;
        if (store.QueryValue(RegistryRoot::CurrentUser, key, name, type, data) !=
            platform::kRegistryOk)
            return "missing";
        return std::string(data.begin(), data.end());
    }

    std::string m_folder;
    std::string m_path;
};

} // namespace

TEST_F(RegistryStoreTest, MissingFileIsAnEmptyStore)
{
    RegistryStore store(m_path);
    EXPECT_EQ(store.OpenKey(RegistryRoot::CurrentUser, "Software", false),
              platform::kRegistryNotFound);
    EXPECT_EQ(store.OpenKey(RegistryRoot::CurrentUser, "", false), platform::kRegistryOk);
    // Looking up keys without the create flag must leave the disk untouched.
    EXPECT_FALSE(std::filesystem::exists(m_path));
}

TEST_F(RegistryStoreTest, ValuesSurviveAnotherInstanceAndKeepTheirKind)
{
    {
        // The inner scope destroys the writing store first, so what the second one finds can only
        // have come from the file.
        RegistryStore store(m_path);
        ASSERT_EQ(store.OpenKey(RegistryRoot::CurrentUser, "A\\B", true), platform::kRegistryOk);
        ASSERT_EQ(store.SetValue(RegistryRoot::CurrentUser, "A\\B", "v", platform::kRegQword,
                                 "12345678", 8),
                  0);
    }
    RegistryStore store(m_path);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    // The key and the name are asked for in the other case than they were written in, since
    // lookups ignore case.
    ASSERT_EQ(store.QueryValue(RegistryRoot::CurrentUser, "a\\b", "V", type, data),
              platform::kRegistryOk);
    EXPECT_EQ(type, platform::kRegQword);
    EXPECT_EQ(std::string(data.begin(), data.end()), "12345678");
    // Creating "A\B" also created its parent "A".
    EXPECT_EQ(store.OpenKey(RegistryRoot::CurrentUser, "A", false), platform::kRegistryOk);
}

TEST_F(RegistryStoreTest, DamagedLinesAreSkipped)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the store reads the file.
    std::ofstream(m_path) << "Velmorant registry 1\n"
                          << "[HKEY_CURRENT_USER\\K]\n"
                          << "good=3:6F6B\n"
                          << "bad=3:6F6\n"
                          << "noType=:00\n"
                          << "garbage line\n"
                          << "[broken\n"
                          << "later=1:782100\n";
    RegistryStore store(m_path);
    EXPECT_EQ(ReadText(store, "K", "good"), "ok");
    // 6F6 has an odd number of hex digits and the value is dropped, while 6F6B above decodes to
    // "ok".
    EXPECT_EQ(ReadText(store, "K", "bad"), "missing");
    EXPECT_EQ(ReadText(store, "K", "noType"), "missing");
    // The broken header does not end the section, so this value still belongs to K. The explicit
    // length 3 keeps the final zero byte in the comparison.
    EXPECT_EQ(ReadText(store, "K", "later"), std::string("x!\0", 3));
}

TEST_F(RegistryStoreTest, ConcurrentWritersLoseNothing)
{
    RegistryStore setup(m_path);
    ASSERT_EQ(setup.OpenKey(RegistryRoot::CurrentUser, "K", true), 0);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back(
            [this, t]
            {
                // Each thread has a store of its own, so the writers meet only in the file; one
                // that saved a stale copy would wipe out another's values.
                RegistryStore store(m_path);
                for (int i = 0; i < 10; ++i)
                {
                    std::string name = std::to_string(t) + "-" + std::to_string(i);
                    store.SetValue(RegistryRoot::CurrentUser, "K", name, platform::kRegSz,
                                   name.c_str(), name.size());
                }
            });
    for (std::thread& writer : writers)
        writer.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i)
        {
            std::string name = std::to_string(t) + "-" + std::to_string(i);
            // The reading store was opened before the writes, so it must notice what other
            // instances changed.
            EXPECT_EQ(ReadText(setup, "K", name.c_str()), name);
        }
}

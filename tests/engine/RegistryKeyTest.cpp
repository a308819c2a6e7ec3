/*
 * Checks CRegistryKey against a store file in temporary user folders. The fixture redirects the
 * folders, opens one key path with creation allowed, and the tests then write and read values
 * through that key. Where a value has to look like another program's work, a separate
 * RegistryStore on the same registry.txt sets its type and byte count directly. The persistence
 * test at the end does without the fixture, because it must choose its own config folder before a
 * key is opened.
 */
#include "engine/RegistryKey.h"

#include "ScopedUserFolders.h"
#include "engine/Paths.h"
#include "support/EnvironmentVariable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

using platform::RegistryRoot;

namespace
{

constexpr const char* kKey = "Software\\Sorvantique\\Velmorant";

class RegistryKeyTest : public ::testing::Test
{
protected:
    // A failed assertion here makes the framework skip the test body, so no test runs on a key
    // that was not opened.
    void SetUp() override { ASSERT_TRUE(m_key.SetKeyPath(kKey, true)); }

    // Must stay above m_key: members are built in this order and destroyed in reverse, so the key
    // lives entirely within the redirected folders.
    ScopedUserFolders m_folders;
    CRegistryKey m_key;
};

} // namespace

TEST_F(RegistryKeyTest, NumbersRoundTripAsBinary)
{
    EXPECT_TRUE(m_key.WriteBinaryInt("Int", -12345));
    EXPECT_EQ(m_key.ReadInt("Int", 0), -12345);
    EXPECT_EQ(m_key.ReadDword("Int", 0), -12345);
    EXPECT_EQ(m_key.GetValueType("Int"), platform::kRegBinary);
    EXPECT_TRUE(m_key.WriteBinaryDouble("Double", 2.5));
    // 2.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(m_key.ReadDouble("Double", 0.0), 2.5);
    // Longer than 4 bytes: an integer read gives the default.
    EXPECT_EQ(m_key.ReadInt("Double", 77), 77);
    EXPECT_EQ(m_key.ReadInt("Missing", 5), 5);
    EXPECT_EQ(m_key.GetValueType("Missing"), 0);
}

TEST_F(RegistryKeyTest, DwordFromAnotherProgramReadsTheSame)
{
    // The fixture has already opened m_key, so the reads below must notice a change made through a
    // different store object.
    platform::RegistryStore store(GetRegistryFolder() + "/registry.txt");
    const int32_t value = 4242;
    ASSERT_EQ(
        store.SetValue(RegistryRoot::CurrentUser, kKey, "Dword", platform::kRegDword, &value, 4),
        0);
    EXPECT_EQ(m_key.ReadInt("Dword", 0), 4242);
    EXPECT_EQ(m_key.ReadDword("Dword", 0), 4242);
    EXPECT_EQ(m_key.GetValueType("Dword"), platform::kRegDword);
}

TEST_F(RegistryKeyTest, StringsUpTo254Characters)
{
    EXPECT_TRUE(m_key.WriteString("Text", "hello"));
    EXPECT_EQ(m_key.ReadString("Text", "d"), "hello");
    EXPECT_EQ(m_key.GetValueType("Text"), platform::kRegSz);
    // 254 characters and the terminating NUL make 255 bytes, the longest text WriteString takes.
    const std::string longest(254, 'x');
    EXPECT_TRUE(m_key.WriteString("Long", longest));
    EXPECT_EQ(m_key.ReadString("Long", "d"), longest);
    EXPECT_FALSE(m_key.WriteString("Long", longest + "x"));
    // The refused write of 255 characters must leave the earlier value whole, neither cut short
    // nor removed.
    EXPECT_EQ(m_key.ReadString("Long", "d"), longest);
    // A binary value is no text.
    m_key.WriteBinaryInt("Bin", 1);
    EXPECT_EQ(m_key.ReadString("Bin", "default"), "default");
    EXPECT_EQ(m_key.ReadString("Missing", "default"), "default");
}

TEST_F(RegistryKeyTest, OverlongStringFromAnotherProgramReadsAsDefault)
{
    platform::RegistryStore store(GetRegistryFolder() + "/registry.txt");
    // With its NUL this text takes 256 bytes, one more than the longest that WriteString accepts,
    // so the read has to fall back to the default.
    std::string text(255, 'y');
    ASSERT_EQ(store.SetValue(RegistryRoot::CurrentUser, kKey, "Over", platform::kRegSz,
                             text.c_str(), 256),
              0);
    EXPECT_EQ(m_key.ReadString("Over", "default"), "default");
    // A text stored without its terminating NUL ends with its data.
    ASSERT_EQ(
        store.SetValue(RegistryRoot::CurrentUser, kKey, "Bare", platform::kRegExpandSz, "abc", 3),
        0);
    EXPECT_EQ(m_key.ReadString("Bare", "default"), "abc");
}

TEST_F(RegistryKeyTest, RootKeysAccepted)
{
    struct Case
    {
        RegistryRoot root;
        bool accepted;
    } cases[] = {
        {RegistryRoot::ClassesRoot, true},      {RegistryRoot::CurrentUser, true},
        {RegistryRoot::LocalMachine, true},     {RegistryRoot::Users, true},
        {RegistryRoot::CurrentConfig, false},   {RegistryRoot::PerformanceData, false},
        {static_cast<RegistryRoot>(12), false},
    };
    for (const Case& c : cases)
    {
        CRegistryKey key;
        // Starting from Users shows that a refused root changes nothing: after CurrentConfig is
        // turned down, GetRootKey still gives Users.
        key.SetRootKey(RegistryRoot::Users);
        EXPECT_EQ(key.SetRootKey(c.root), c.accepted);
        EXPECT_EQ(key.GetRootKey(), c.accepted ? c.root : RegistryRoot::Users);
    }
}

TEST_F(RegistryKeyTest, FailedKeyPathKeepsThePreviousOne)
{
    m_key.WriteBinaryInt("Here", 9);
    // With false as the second argument a missing path is not created, so the call fails and m_key
    // stays on kKey for the reads and writes below.
    EXPECT_FALSE(m_key.SetKeyPath("Software\\Nowhere", false));
    EXPECT_EQ(m_key.GetLastError(), platform::kRegistryNotFound);
    EXPECT_EQ(m_key.GetKeyPath(), kKey);
    EXPECT_EQ(m_key.ReadInt("Here", 0), 9);
    EXPECT_TRUE(m_key.WriteBinaryInt("Also", 3));
    EXPECT_EQ(m_key.ReadInt("Also", 0), 3);
}

TEST_F(RegistryKeyTest, KeysAreCreatedWithParentsAndNamesIgnoreCase)
{
    CRegistryKey other;
    // SetUp created the whole of kKey, so its parent can be opened without creation, here in
    // another mix of cases.
    EXPECT_TRUE(other.SetKeyPath("software\\SORVANTIQUE", false, true));
    EXPECT_TRUE(other.SetKeyPath("SOFTWARE\\sorvantique\\velmorant", false));
    m_key.WriteBinaryInt("Mixed Case", 4);
    EXPECT_EQ(other.ReadInt("mixed case", 0), 4);
    // The same path under another root is another key.
    CRegistryKey machine;
    machine.SetRootKey(RegistryRoot::LocalMachine);
    EXPECT_FALSE(machine.SetKeyPath(kKey, false));
    EXPECT_TRUE(other.SetKeyPath("", false));
    EXPECT_EQ(other.GetKeyPath(), "");
}

TEST_F(RegistryKeyTest, WritesUnderAMissingKeyFail)
{
    CRegistryKey key;
    EXPECT_FALSE(key.SetKeyPath("Software\\Missing", false));
    // No key path: the root itself takes the value.
    EXPECT_TRUE(key.WriteBinaryInt("AtRoot", 1));
    EXPECT_EQ(key.ReadInt("AtRoot", 0), 1);
}

TEST_F(RegistryKeyTest, StoreFileIsPrivateAndFlushesWithoutLazyWrite)
{
    m_key.SetLazyWrite(false);
    EXPECT_TRUE(m_key.WriteString("Flushed", "yes"));
    struct stat info;
    // The key is still open at this point, so the file has to exist without waiting for the key's
    // destruction.
    ASSERT_EQ(stat((GetRegistryFolder() + "/registry.txt").c_str(), &info), 0);
    // st_mode also holds the file type; the mask leaves the permission bits, and 0600 lets the
    // owner alone read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(m_key.ReadString("Flushed", ""), "yes");
}

TEST_F(RegistryKeyTest, WindowsTextsAndOddNamesRoundTrip)
{
    // The name holds characters that a text file could take for its own syntax, and the byte E9,
    // which is not valid UTF-8 on its own.
    const std::string name = "Name with = [brackets] %20 and \xE9";
    const std::string text = "C:\\temp\\caf\xE9\tx";
    EXPECT_TRUE(m_key.WriteString(name, text));
    EXPECT_EQ(m_key.ReadString(name, ""), text);
}

TEST(RegistryKeyFolder, SettingsPersistBelowAFolderWithANonAsciiName)
{
    ScopedUserFolders folders;
    // "ren\xC3\xA9" is the UTF-8 name on disk; the system path reads it as Windows-1252 text.
    const std::string config = folders.Root() + "/ren\xC3\xA9";
    // Declared after folders, so it overrides their config folder and is destroyed before them.
    ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", config);
    {
        CRegistryKey key;
        ASSERT_TRUE(key.SetKeyPath(kKey, true));
        key.SetLazyWrite(false);
        EXPECT_TRUE(key.WriteString("Kept", "yes"));
        EXPECT_TRUE(key.WriteBinaryInt("Number", 7));
    }
    EXPECT_TRUE(std::filesystem::exists(config + "/velmorant/registry.txt"));
    CRegistryKey again;
    // Creation is off, so this succeeds only if the key from the block above is still found after
    // that object is gone.
    ASSERT_TRUE(again.SetKeyPath(kKey, false));
    EXPECT_EQ(again.ReadString("Kept", "default"), "yes");
    EXPECT_EQ(again.ReadInt("Number", 0), 7);
}

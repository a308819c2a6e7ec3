/*
 * Checks the lookup between component types and shortcut keys in both directions, with the
 * built-in defaults and with a settings file that takes their place. The bindings outlive a single
 * test, so the fixture resets them before and after each one. A test writes its file before its
 * first query, because in run mode 0 that query loads the bindings and later changes to the file
 * go unnoticed.
 */
#include "editor/support/toolbox/QuickKeys.h"

#include "engine/Paths.h"
#include "engine/ScopedUserFolders.h"
#include "platform/ProcessState.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Key(-1) is the answer for a type that has no quick key.
CShortcut Key(int32_t key, uint8_t shift = 0, uint8_t ctrl = 0, uint8_t alt = 0)
{
    return CShortcut{key, shift, ctrl, alt};
}

class QuickKeys : public testing::Test
{
protected:
    QuickKeys() { ResetQuickKeys(); }
    ~QuickKeys() override { ResetQuickKeys(); }

    void WriteFile(const std::string& text)
    {
        CreateFolderPath(GetSettingsFolder());
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(WriteTextFile(GetQuickKeysPath(), text));
    }

    // Being a member, it is set up before the constructor's reset and outlives the destructor's,
    // so both run with the scoped folders in place.
    ScopedUserFolders m_folders;
};

} // namespace

TEST_F(QuickKeys, WithoutAFileTheDefaultsAnswer)
{
    EXPECT_EQ(GetQuickKeysFileName(), "quick.setting");
    EXPECT_EQ(GetQuickKeysPath(), GetSettingsFolder() + "/quick.setting");
    EXPECT_EQ(GetQuickKeyForType(236), Key('A'));
    EXPECT_EQ(GetQuickKeyForType(17), Key('Z'));
    EXPECT_EQ(GetQuickKeyForType(5), Key(-1));
    EXPECT_EQ(FindTypeForQuickKey(Key('M')), 1);
    // Modifiers take part in the match: M is bound, CTRL+M is not.
    EXPECT_EQ(FindTypeForQuickKey(Key('M', 0, 1)), -1);
    EXPECT_EQ(FindTypeForQuickKey(Key('H')), -1);
}

TEST_F(QuickKeys, AFileReplacesTheDefaultsByItsLineRules)
{
    WriteFile("236=A\n"
              "406=b\r\n"
              "  29 = ctrl+d  \n"
              "abc=Q\n"
              "1200=W\n"
              "1199=X\n"
              "-1=Y\n"
              "99999999999999999999=K\n"
              "no equals sign\n"
              "=V\n"
              "88=\n"
              "300=A+B\n"
              "301=A\n"
              "236=U\n");
    EXPECT_EQ(GetQuickKeyForType(236), Key('A'));         // the first line of a type wins
    EXPECT_EQ(GetQuickKeyForType(406), Key('B'));         // upper-cased before parsing
    EXPECT_EQ(GetQuickKeyForType(29), Key('D', 0, 1));
    EXPECT_EQ(GetQuickKeyForType(0), Key('Q'));           // no digits read as 0
    EXPECT_EQ(FindTypeForQuickKey(Key('W')), -1);         // 1200 is out of range
    EXPECT_EQ(GetQuickKeyForType(1199), Key('X'));
    EXPECT_EQ(FindTypeForQuickKey(Key('Y')), -1);
    // A number too long for a type id neither wraps nor clamps to a usable type.
    EXPECT_EQ(FindTypeForQuickKey(Key('K')), -1);
    EXPECT_EQ(FindTypeForQuickKey(Key('V')), -1);
    EXPECT_EQ(GetQuickKeyForType(88), Key(-1));           // not in the file: no default either
    // A+B names two keys, which parses to no key.
    EXPECT_EQ(GetQuickKeyForType(300), Key(-1));
    EXPECT_EQ(FindTypeForQuickKey(Key('A')), 236);        // the first binding of a key wins
    EXPECT_EQ(FindTypeForQuickKey(Key('D')), -1);         // CTRL+D and D differ
    EXPECT_EQ(GetQuickKeyForType(17), Key(-1));
}

TEST_F(QuickKeys, AnEmptyFileLeavesNoQuickKeysAndALaterChangeIsNotRead)
{
    WriteFile("");
    EXPECT_EQ(GetQuickKeyForType(236), Key(-1));
    WriteFile("236=A\n");
    EXPECT_EQ(GetQuickKeyForType(236), Key(-1));
}

TEST_F(QuickKeys, OtherRunModesNeverReadTheFile)
{
    WriteFile("236=Z\n");
    SetRunMode(2);
    EXPECT_EQ(GetQuickKeyForType(236), Key('A'));
    // The file gives Z to 236, yet the default owner 17 still answers.
    EXPECT_EQ(FindTypeForQuickKey(Key('Z')), 17);
    SetRunMode(0);
    // The loaded flag stayed clear: back in run mode 0 the file is read.
    EXPECT_EQ(GetQuickKeyForType(236), Key('Z'));
}

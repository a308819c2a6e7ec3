// The users' settings files: read once per process in run mode 0 from the "Settings" folder of
// the user data folder, with the text rules of the settings files, and never read in the
// other run modes.
#include "style/SchematicStyle.h"
#include "style/StyleSettings.h"
#include "style/UiStyle.h"

#include "engine/Paths.h"
#include "engine/ScopedUserFolders.h"
#include "platform/ProcessState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace
{

constexpr int32_t kBackground = 1;
// Has to equal the built-in colour of id 1: the cases where a line is refused or no file is read
// compare against it.
constexpr uint32_t kBackgroundDefault = 0xffd8d8d8;
constexpr int32_t kGridMajor = 3;
constexpr int32_t kGridMinor = 4;
constexpr int32_t kGridEnd = 5;
constexpr int32_t kSelectionBorder = 9;
// In the built-in table this entry refers to kSelectionBorder, which the cases on table references
// rely on.
constexpr int32_t kSelectionResizeHandle = 10;
constexpr int32_t kLinkWidth = 752;

class StyleSettingsFile : public testing::Test
{
protected:
    // Both styles outlive a single test and keep what they once read, so they are reset before the
    // test as well as after it; otherwise an earlier lookup would keep this test's file from being
    // read.
    void SetUp() override { ResetBoth(); }
    void TearDown() override { ResetBoth(); }

    static void ResetBoth()
    {
        GetSchematicStyle().ResetForTest();
        GetUiStyle().ResetForTest();
    }

    // Has to run before the first lookup of a test, since that lookup reads the file. It returns
    // void because ASSERT_TRUE needs that, and a failed write ends only this helper.
    static void Write(const char* fileName, const std::string& text)
    {
        CreateFolderPath(GetSettingsFolder());
        ASSERT_TRUE(WriteTextFile(GetSettingsFolder() + "/" + fileName, text));
    }

    ScopedUserFolders m_folders;
};

// What one id reads after a file was taken: its colour, its size and where it came from.
struct Reading
{
    int32_t id;
    uint32_t colour;
    float size;
    // The entry named by the line in the file or by the built-in table, -1 when the value is the
    // entry's own.
    int32_t aliasId;
};

struct FileCase
{
    const char* what;
    const char* text;
    std::vector<Reading> readings;
};

// References in a file resolve among the file's own lines, in either order. ColorGridMajor =
// ColorGridMinor gives 0xff808080 with source 4 when the file also sets ColorGridMinor; without
// that line both keep their built-in colours and the source stays -1. Built-in references do not
// pick up file values either: setting id 9 to 0xff000000 leaves id 10 at 0xffffffff, still naming
// 9. A refused line leaves the default, but a size that is no number is accepted as 0.
const FileCase kSchematicFileCases[] = {
    {"eight digits", "ColorBackground = #ff000000", {{kBackground, 0xff000000, 0, -1}}},
    {"six digits are opaque", "ColorBackground = #102030", {{kBackground, 0xff102030, 0, -1}}},
    {"no blanks around the sign", "ColorBackground=#01020304", {{kBackground, 0x01020304, 0, -1}}},
    {"wrong number of digits",
     "ColorBackground = #12345",
     {{kBackground, kBackgroundDefault, 0, -1}}},
    {"no number sign", "ColorBackground = ff000000", {{kBackground, kBackgroundDefault, 0, -1}}},
    {"names are case-sensitive",
     "colorbackground = #ff000000",
     {{kBackground, kBackgroundDefault, 0, -1}}},
    {"unknown names are skipped",
     "NoSuchEntry = #ff000000\nColorBackground = #ff000001",
     {{kBackground, 0xff000001, 0, -1}}},
    {"alias of another kind is refused",
     "ColorBackground = FloatLinkWidth",
     {{kBackground, kBackgroundDefault, 0, -1}, {kLinkWidth, 0, 0.25f, -1}}},
    {"alias of the same kind",
     "ColorGridMajor = ColorGridMinor\nColorGridMinor = #ff808080",
     {{kGridMajor, 0xff808080, 0, kGridMinor}, {kGridMinor, 0xff808080, 0, -1}}},
    {"alias to an entry the file does not set",
     "ColorGridMajor = ColorGridMinor",
     {{kGridMajor, 0xffc0c0c0, 0, -1}, {kGridMinor, 0xffcdcdcd, 0, -1}}},
    {"failed lines keep the default and the others apply",
     "ColorBackground = #zz\r\nColorGridEnd = #01020304\r\n",
     {{kBackground, kBackgroundDefault, 0, -1}, {kGridEnd, 0x01020304, 0, -1}}},
    {"lines without a value are skipped",
     "ColorBackground\nColorBackground =\n= #ff000000",
     {{kBackground, kBackgroundDefault, 0, -1}}},
    {"table references keep the built-in value",
     "ColorActiveSelectionBorder = #ff000000",
     {{kSelectionBorder, 0xff000000, 0, -1},
      {kSelectionResizeHandle, 0xffffffff, 0, kSelectionBorder}}},
    {"a reference entry takes a value of its resolved kind",
     "ColorActiveSelectionResizeHandle = #ff112233",
     {{kSelectionResizeHandle, 0xff112233, 0, -1}, {kSelectionBorder, 0xffffffff, 0, -1}}},
    {"sizes", "FloatLinkWidth = 0.5", {{kLinkWidth, 0, 0.5f, -1}}},
    {"sizes without a number read 0", "FloatLinkWidth = wide", {{kLinkWidth, 0, 0, -1}}},
    {"a size alias of a size",
     "FloatLinkWidth = FloatActiveSelection\nFloatActiveSelection = 0.75",
     {{kLinkWidth, 0, 0.75f, 12}}},
};

class SchematicSettingsFile : public StyleSettingsFile, public testing::WithParamInterface<FileCase>
{
};

TEST_P(SchematicSettingsFile, AppliesItsLinesInRunModeZero)
{
    const FileCase& c = GetParam();
    Write("schematic.setting", c.text);
    // The first lookup in this loop loads the file; later ones read what was kept. An entry whose
    // line was refused still counts as set, through its default.
    for (const Reading& reading : c.readings)
    {
        const CConfigValue* value = GetSchematicSetting(reading.id);
        SCOPED_TRACE(reading.id);
        EXPECT_TRUE(value->isSet);
        EXPECT_EQ(value->colour, reading.colour);
        EXPECT_EQ(value->floatValue, reading.size);
        EXPECT_EQ(value->aliasId, reading.aliasId);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, SchematicSettingsFile, testing::ValuesIn(kSchematicFileCases));

TEST_F(StyleSettingsFile, LiveInTheSettingsFolderOfTheUserData)
{
    const std::string folder = m_folders.Root() + "/data/velmorant/Settings";
    EXPECT_EQ(GetSchematicSettingsPath(), folder + "/schematic.setting");
    EXPECT_EQ(GetUiSettingsPath(), folder + "/ui.setting");
}

TEST_F(StyleSettingsFile, UiFileAppliesToTheUiTable)
{
    // The second line gives 703 a source in the file, 700, in place of the 702 it names in the
    // table, so both its colour and its source id change.
    Write("ui.setting", "ColorTooltipBackground = #ff010203\n"
                        "ColorTooltipTitle = ColorTooltipBackground\n"
                        "FloatSequencerClipCorner = 2.5\n");
    EXPECT_EQ(GetUiSetting(700)->colour, 0xff010203u);
    EXPECT_EQ(GetUiSetting(703)->colour, 0xff010203u);
    EXPECT_EQ(GetUiSetting(703)->aliasId, 700);
    EXPECT_EQ(GetUiSetting(136)->floatValue, 2.5f);
    // 702, which 703 names in the table, keeps its built-in value.
    EXPECT_EQ(GetUiSetting(702)->colour, 0xff202020u);
    // The schematic table does not read the UI file.
    EXPECT_EQ(GetSchematicSetting(kBackground)->colour, kBackgroundDefault);
}

TEST_F(StyleSettingsFile, IsReadOnceAndLaterChangesWaitForTheNextProcess)
{
    Write("schematic.setting", "ColorBackground = #ff000000");
    // This lookup does the one read, so it has to come before the file is rewritten.
    EXPECT_EQ(GetSchematicSetting(kBackground)->colour, 0xff000000u);
    Write("schematic.setting", "ColorBackground = #ffffffff");
    // An explicit load after the first read does not take the new text either, nor does removing
    // the folder below bring the defaults back.
    LoadSchematicSettings();
    EXPECT_EQ(GetSchematicSetting(kBackground)->colour, 0xff000000u);
    std::filesystem::remove_all(GetSettingsFolder());
    EXPECT_EQ(GetSchematicSetting(kBackground)->colour, 0xff000000u);
}

TEST_F(StyleSettingsFile, MissingFolderLeavesTheDefaults)
{
    // Looking up the folder's path does not create it; if it existed, the test would not cover the
    // missing folder.
    ASSERT_FALSE(IsDirectory(GetSettingsFolder()));
    EXPECT_EQ(GetSchematicSetting(kBackground)->colour, kBackgroundDefault);
    EXPECT_EQ(GetUiSetting(0)->colour, 0xfff0f0f0u);
    // GetSettings holds only what came from the file, so an unset entry here shows that the colour
    // above is the built-in one.
    EXPECT_FALSE(GetSchematicStyle().GetSettings().GetValue(kBackground, false).isSet);
}

TEST_F(StyleSettingsFile, HasNoEffectOutsideRunModeZero)
{
    // Both files are valid and would change the checked entries in run mode 0, so a default read
    // below shows that the mode kept them out.
    Write("schematic.setting", "ColorBackground = #ff000000");
    Write("ui.setting", "ColorNoSchematicBackground = #ff000000");
    // Nothing is reset between the modes, so a file taken in one of them would still show in the
    // next.
    for (int mode : {1, 2, 3})
    {
        SetRunMode(mode);
        for (int call = 0; call < 3; ++call)
        {
            EXPECT_EQ(GetSchematicSetting(kBackground)->colour, kBackgroundDefault) << mode;
            EXPECT_EQ(GetUiSetting(0)->colour, 0xfff0f0f0u) << mode;
        }
        // The explicit loads have to respect the run mode too, not just the lookups; the checks
        // after them look at the file's own values, where a default cannot hide a read.
        LoadSchematicSettings();
        LoadUiSettings();
        EXPECT_FALSE(GetSchematicStyle().GetSettings().GetValue(kBackground, false).isSet);
        EXPECT_FALSE(GetUiStyle().GetSettings().GetValue(0, false).isSet);
    }
}

TEST_F(StyleSettingsFile, FirstCallsFromTwoThreadsReadTheFileOnce)
{
    Write("schematic.setting", "ColorBackground = #ff000000");
    // Each thread writes its own element and both are joined before the checks, so the test itself
    // needs no lock.
    uint32_t seen[2] = {};
    std::thread first([&] { seen[0] = GetSchematicSetting(kBackground)->colour; });
    // Either thread may come first. The other must not get the default colour 0xffd8d8d8 while the
    // load is still under way, so both have to see 0xff000000.
    std::thread second([&] { seen[1] = GetSchematicSetting(kBackground)->colour; });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], 0xff000000u);
    EXPECT_EQ(seen[1], 0xff000000u);
}

} // namespace

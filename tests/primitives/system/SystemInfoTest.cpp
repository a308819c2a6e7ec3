// Folders, fonts and time: the folder numbers, the application folder per run mode, the font
// list read again only after a trigger, and the time fields kept and stored.
#include "support/ComponentFixture.h"

#include "engine/Paths.h"
#include "engine/ScopedUserFolders.h"
#include "platform/ProcessState.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "primitives/system/InstSystemFolders.h"
#include "primitives/system/InstSystemFonts.h"
#include "primitives/system/InstSystemTime.h"

#include <ctime>

namespace system_info_test
{

class SystemInfo : public ComponentFixture
{
protected:
    // Tests here change the run mode, which is process state and would otherwise carry over into
    // the next test.
    void TearDown() override { platform::ResetProcessState(); }

    ScopedUserFolders folders;
};

// Folders ----------------------------------------------------------------------------------------

TEST_F(SystemInfo, FolderOutputsFollowTheUsersFolders)
{
    auto* component = Add<CInstSystemFolders>();
    RecordingInst* number = Source(component, 0, kCtInt);
    EXPECT_EQ(component->R2L_GetString(1, 0), GetDocumentsFolder());
    EXPECT_EQ(component->R2L_GetString(1, 1), GetAppDataFolder());
    EXPECT_TRUE(IsDirectory(component->R2L_GetString(1, 0)));
    struct Case
    {
        int32_t number;
        std::string expected;
    };
    // 5 and 26 must match outputs 0 and 1, and unknown numbers, large or negative, give an empty
    // string. The number -1 is absent because it selects the application folder, tested below.
    for (const Case& c : {Case{5, GetDocumentsFolder()}, Case{26, GetAppDataFolder()},
                          Case{13, GetShellFolder(13)}, Case{999, ""}, Case{-2, ""}})
    {
        // The first argument stays 2 while the number changes, so output 2 has to follow its input
        // at each request and not keep an earlier answer.
        number->intValue = c.number;
        EXPECT_EQ(component->R2L_GetString(2, 2), c.expected) << c.number;
    }
    // Only outputs 0 to 2 exist; an index past them gives an empty string.
    EXPECT_EQ(component->R2L_GetString(3, 3), "");
}

TEST_F(SystemInfo, TheApplicationFolderIsEmptyInThePlugIn)
{
    auto* component = Add<CInstSystemFolders>();
    Source(component, 0, kCtInt)->intValue = -1;
    SetRunMode(0);
    EXPECT_EQ(component->R2L_GetString(1, 2), GetAppFolder());
    // Without this check, an empty application folder would make both run modes look alike and the
    // test would prove nothing.
    EXPECT_FALSE(GetAppFolder().empty());
    SetRunMode(2);
    EXPECT_EQ(component->R2L_GetString(2, 2), "");
}

TEST_F(SystemInfo, FolderTriggersKeepOrMakeTheirPassIds)
{
    auto* component = Add<CInstSystemFolders>();
    RecordingInst* watcher = Watch(component);
    // Only output 2 depends on the number at input 0, so a trigger there fires that output alone
    // and passes on its id, 77.
    component->L2R_TriggerId(77, 0);
    ASSERT_EQ(watcher->triggers.size(), 1u);
    EXPECT_EQ(watcher->triggers[0].index, 2);
    EXPECT_EQ(watcher->triggers[0].passId, 77);
    watcher->triggers.clear();
    // UpdateOutputs fires all three outputs under one newly made pass id.
    component->UpdateOutputs();
    ASSERT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(watcher->triggers[0].passId, watcher->triggers[2].passId);
    EXPECT_NE(watcher->triggers[0].passId, 77);
}

// Fonts ------------------------------------------------------------------------------------------

TEST_F(SystemInfo, TheFontListIsReadAgainOnlyAfterATrigger)
{
    auto* component = Add<CInstSystemFonts>();
    RecordingInst* watcher = Watch(component);
    const std::vector<std::string> installed = EnumerateFontFamilyNames();
    // An empty list is also the state after a trigger, so with no fonts installed the refill at
    // the end could not be told from a list that was not read.
    ASSERT_FALSE(installed.empty());
    EXPECT_EQ(*component->R2L_GetStringArray(1, 0), installed);
    // A list that changed since is not seen until the next trigger.
    component->m_fonts = {"Listed Before"};
    EXPECT_EQ(*component->R2L_GetStringArray(2, 0), (CInst::StringArray{"Listed Before"}));
    // The trigger only empties the kept list and passes on its id; the fonts are read again at the
    // next request for the output.
    component->L2R_TriggerId(9, 0);
    EXPECT_TRUE(component->m_fonts.empty());
    ASSERT_EQ(watcher->triggers.size(), 1u);
    EXPECT_EQ(watcher->triggers[0].passId, 9);
    EXPECT_EQ(*component->R2L_GetStringArray(3, 0), installed);
}

// Time -------------------------------------------------------------------------------------------

TEST_F(SystemInfo, ATriggerReadsTheClockAndFiresTheEightOutputsInOrder)
{
    auto* component = Add<CInstSystemTime>();
    // Zeroed so that the values checked below must come from the trigger.
    component->m_time = {};
    RecordingInst* watcher = Watch(component);
    // The clock is read on both sides of the trigger, so a change of day in between can be
    // noticed.
    const std::time_t before = std::time(nullptr);
    component->L2R_TriggerId(5, 0);
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (const RecordingInst::Delivery& delivery : watcher->triggers)
        EXPECT_EQ(delivery.passId, 5);

    std::tm local = {};
    localtime_r(&before, &local);
    std::tm localAfter = {};
    localtime_r(&after, &localAfter);
    // The day fields match the clock unless midnight passed during the call.
    if (local.tm_mday == localAfter.tm_mday)
    {
        EXPECT_EQ(component->R2L_GetInt(1, 0), local.tm_wday);
        EXPECT_EQ(component->R2L_GetInt(1, 1), local.tm_mday);
        // The tm structure counts months from 0 and years from 1900: December 2026 is 11 and 126
        // there, but 12 and 2026 at the outputs. Weekdays count from Sunday as 0 in both.
        EXPECT_EQ(component->R2L_GetInt(1, 2), local.tm_mon + 1);
        EXPECT_EQ(component->R2L_GetInt(1, 3), local.tm_year + 1900);
    }
    // The time of day moves on between the readings, so only upper limits are checked. The limit
    // for seconds leaves room for 60, a leap second.
    EXPECT_LT(component->R2L_GetInt(1, 4), 24);
    EXPECT_LT(component->R2L_GetInt(1, 5), 60);
    EXPECT_LT(component->R2L_GetInt(1, 6), 61);
    EXPECT_LT(component->R2L_GetInt(1, 7), 1000);
    // Indexes on either side of the eight outputs give 0.
    EXPECT_EQ(component->R2L_GetInt(1, 8), 0);
    EXPECT_EQ(component->R2L_GetInt(1, -1), 0);
    // Other inputs do nothing.
    watcher->triggers.clear();
    component->L2R_TriggerId(6, 1);
    EXPECT_TRUE(watcher->triggers.empty());
}

TEST_F(SystemInfo, TheTimeIsStoredAsEightShortsAndShownAfterLoading)
{
    auto* saved = Add<CInstSystemTime>();
    // Tuesday 2026-12-15 23:59:58.999
    saved->m_time = {2, 15, 12, 2026, 23, 59, 58, 999};
    const std::vector<uint8_t> bytes = SaveData(saved);
    // Each field takes two bytes, the low one first: 2026 is 0x07EA and is stored as EA 07, 999 is
    // 0x03E7 and is stored as E7 03. Saved data depends on this order and width.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0, 15, 0, 12, 0, 0xEA, 0x07, 23, 0, 59, 0, 58, 0,
                                           0xE7, 0x03}));
    auto* loaded = Add<CInstSystemTime>();
    // No trigger is sent to the loaded component, so the values it shows come from the bytes and
    // not from the clock.
    LoadData(loaded, bytes, 200);
    const int32_t expected[] = {2, 15, 12, 2026, 23, 59, 58, 999};
    for (int output = 0; output < 8; ++output)
        EXPECT_EQ(loaded->R2L_GetInt(1, output), expected[output]) << output;
}

} // namespace system_info_test

// The driver library searches of the hardware components run outside every pass:
// a step asked for before a search has answered searches after its pass and goes on in a later
// one, as far as its library's check, whose message shows when the library is absent.
#include "hardware/LibrarySearch.h"

#include "hardware/DriverChecks.h"
#include "hardware/controllers/InstXBox360.h"
#include "hardware/dmx/InstDMX.h"
#include "hardware/emacsys/InstEmacsys.h"
#include "hardware/labjack/InstLabJack.h"
#include "hardware/mcdaq/InstMCDAQ.h"
#include "hardware/phidgets/InstPhidgetsOutputBoards.h"
#include "platform/Log.h"
#include "platform/sys/GuiPass.h"
#include "registry/ConnectorTypes.h"
#include "support/ComponentFixture.h"
#include "support/DriverLibraryFolder.h"
#include "support/ManualGuiLoop.h"
#include "support/SlowStepProbe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{

using platform::DriverLibrarySet;

class LibrarySearch : protected ManualGuiLoop, public ComponentFixture
{
protected:
    LibrarySearch()
    {
        ResetDriverCheckMessages();
        platform::TakeRecordedMessageBoxes();
    }
    ~LibrarySearch() override
    {
        ResetDriverCheckMessages();
        platform::TakeRecordedMessageBoxes();
    }

    ScopedHiddenSystemDriverLibraries hidden;
};

TEST_F(LibrarySearch, AStepBeforeTheSearchAnsweredSearchesAfterItsPassAndGoesOnInALaterOne)
{
    struct Case
    {
        const char* name;
        DriverLibrarySet set;
        // The component, and the step of a pass that needs the library.
        std::function<CInst*()> add;
        std::function<void(CInst*)> step;
        // The check whose message the step shows once it goes on; none for a library without
        // one.
        std::optional<DriverCheck> check;
    };
    auto trigger = [](int input) {
        return [input](CInst* component)
        { component->L2R_TriggerId(component->NewPassId(), input); };
    };
    const Case cases[] = {
        {"dmx", DriverLibrarySet::Dmx, [this] { return Add<CInstDMX>(); }, trigger(1),
         DriverCheck::Dmx},
        {"labjack", DriverLibrarySet::LabJack, [this] { return Add<CInstLabJack>(); }, trigger(0),
         DriverCheck::LabJack},
        {"xbox", DriverLibrarySet::GameController,
         [this]
         {
             CInst* pad = Add<CInstXBox360>();
             Source(pad, 1, kCtBoolean)->boolValue = true;
             return pad;
         },
         trigger(1), DriverCheck::XInput},
        {"phidgets", DriverLibrarySet::Phidgets, [this] { return Add<CInstPhidgetsLED>(); },
         trigger(CInstPhidgets::kInConnect), DriverCheck::Phidgets},
        {"emacsys", DriverLibrarySet::Hidapi, [this] { return Add<CInstEmacsys>(); }, trigger(0),
         DriverCheck::Hid},
        {"mcdaq", DriverLibrarySet::MeasurementComputing,
         [this] { return Add<CInstMCDAQ1208FS>(); }, trigger(CInstMCDAQ::kInApply), std::nullopt},
    };
    for (const Case& c : cases)
    {
        CInst* component = c.add();
        // Another search, which finds nothing: no earlier answer holds.
        TempFolder empty;
        const ScopedDriverLibraryFolder fresh(empty.Path());
        ASSERT_FALSE(platform::IsDriverLibrarySetAnswered(c.set)) << c.name;
        ScopedSlowStepProbe probe;
        const uint64_t searches = platform::CountDriverLibrarySetSearches();
        {
            platform::GuiPassScope pass;
            c.step(component);
        }
        EXPECT_EQ(platform::CountDriverLibrarySetSearches(), searches) << c.name;
        PumpGuiUntilIdle();
        EXPECT_GT(platform::CountDriverLibrarySetSearches(), searches) << c.name;
        EXPECT_TRUE(platform::IsDriverLibrarySetAnswered(c.set)) << c.name;
        EXPECT_TRUE(probe.RanOutsideTheMutex("library search")) << c.name;
        std::vector<std::string> shown;
        for (const platform::RecordedMessageBox& box : platform::TakeRecordedMessageBoxes())
            shown.push_back(box.text);
        EXPECT_EQ(shown, c.check ? std::vector<std::string>{GetDriverCheckMessage(*c.check)}
                                 : std::vector<std::string>{})
            << c.name;
    }
}

// Steps asked for before the answer run in the order asked, a step of the same key as the last
// one waiting taking its place; a step run after the answer that asks again goes on.
TEST_F(LibrarySearch, StepsWaitingForTheSearchRunInOrderTheNewestOfAKeyReplacingTheLast)
{
    CInst* owner = Add<CInstDMX>();
    CLibrarySearchOutsidePass search(DriverLibrarySet::Dmx);
    TempFolder empty;
    const ScopedDriverLibraryFolder fresh(empty.Path());
    std::vector<std::string> ran;
    auto ask = [&](int key, std::string name)
    {
        return search.Answered(owner->GetSynth(), key,
                               [&, key, name]
                               {
                                   ran.push_back(name);
                                   EXPECT_TRUE(search.Answered(owner->GetSynth(), key, {}));
                               });
    };
    {
        platform::GuiPassScope pass;
        EXPECT_FALSE(ask(1, "a"));
        EXPECT_FALSE(ask(2, "b"));
        EXPECT_FALSE(ask(2, "c"));
        EXPECT_FALSE(ask(1, "d"));
    }
    PumpGuiUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "c", "d"}));
    // Answered now: a step goes on at once.
    platform::GuiPassScope pass;
    EXPECT_TRUE(ask(1, "e"));
}

} // namespace

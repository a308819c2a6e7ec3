/*
 * Runs a CInstOWL component against an in-memory bridge that answers from a table and logs each
 * method it is asked for. The fixture installs the fake system before adding the component, then
 * links a source to its selected input and a watcher to its outputs. A test fills the table,
 * triggers start or read, and compares the outputs, the status and the log. Table and log belong
 * to the system, so an answer changed between two triggers reaches a bridge that already exists,
 * and a second bridge carries on the same log.
 */
#include "hardware/owl/InstOWL.h"

#include "hardware/DriverChecks.h"

#include "platform/Log.h"
#include "support/ComponentFixture.h"
#include "support/ManualGuiLoop.h"
#include "support/PaintReads.h"
#include "support/ShownMessageBoxes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

// Answers the methods from a table; the calls are logged by name.
class FakeOwlBridge final : public IOwlBridge
{
public:
    // Keeps references, not copies: the table and the log must still exist whenever Invoke runs.
    FakeOwlBridge(std::map<std::string, OwlValue>& answers, std::vector<std::string>& log)
        : m_answers(answers), m_log(log)
    {
    }
    int32_t Invoke(const std::string& method, OwlValue& result) override
    {
        m_log.push_back(method);
        auto found = m_answers.find(method);
        // A method without an entry fails with -1 and leaves the result untouched, yet it is
        // already logged. Tests make a call fail by leaving its answer out.
        if (found == m_answers.end())
            return -1;
        result = found->second;
        return 0;
    }

private:
    std::map<std::string, OwlValue>& m_answers;
    std::vector<std::string>& m_log;
};

class FakeOwlSystem final : public IOwlSystem
{
public:
    bool CheckLibraries(bool, bool) override { return true; }
    int32_t CreateBridge(std::unique_ptr<IOwlBridge>& bridge) override
    {
        // Counted before the failure check, so refused attempts count as well.
        ++created;
        if (createFailure != 0)
            return createFailure;
        bridge = std::make_unique<FakeOwlBridge>(answers, log);
        return 0;
    }

    std::map<std::string, OwlValue> answers;
    std::vector<std::string> log;
    int32_t createFailure = 0;
    int created = 0;
};

// The bases are built in this order and destroyed in reverse, so the GUI loop exists for the whole
// life of the component fixture.
class OwlTest : private ManualGuiLoop, public ComponentFixture
{
protected:
    OwlTest()
    {
        SetOwlSystem(&system);
        // Drops boxes recorded by earlier tests, so that a test counting boxes sees its own alone.
        platform::TakeRecordedMessageBoxes();
        owl = Add<CInstOWL>();
        selected = Source(owl, CInstOWL::kInSelected, kCtInt);
        watcher = Watch(owl);
    }
    // The system is a member and dies with the fixture, so the global pointer to it has to go
    // first.
    ~OwlTest() override { SetOwlSystem(nullptr); }

    void Trigger(int input) { owl->L2R_TriggerId(owl->NewPassId(), input); }
    void StartConnected(const std::string& query)
    {
        // The first two calls answer through their number, the query through its text. The entries
        // stay in the table, so later reads get them too until a test replaces them.
        system.answers["init"] = {1, ""};
        system.answers["available"] = {1, ""};
        system.answers["query"] = {0, query};
        Trigger(CInstOWL::kInStart);
    }
    std::vector<int32_t> Ids() { return *owl->R2L_GetIntArray(0, CInstOWL::kOutIds); }
    std::vector<float> Values() { return *owl->R2L_GetFloatArray(0, CInstOWL::kOutValues); }
    float Selected() { return owl->R2L_GetFloat(0, CInstOWL::kOutSelected); }

    FakeOwlSystem system;
    CInstOWL* owl = nullptr;
    RecordingInst* selected = nullptr;
    RecordingInst* watcher = nullptr;
};

// The query text is a count followed by id and value pairs: "2,5,1.5,9,2.25" means two pairs, 5
// with 1.5 and 9 with 2.25.
TEST_F(OwlTest, QueryGivesIdsValuesAndTheSelectedValue)
{
    StartConnected("2,5,1.5,9,2.25");
    EXPECT_TRUE(owl->R2L_GetBoolean(0, CInstOWL::kOutStarted));
    EXPECT_EQ(owl->GetStatus(), "Started");
    selected->intValue = 9;
    Trigger(CInstOWL::kInRead);
    EXPECT_EQ(owl->GetStatus(), "Connected - Data read successfully");
    EXPECT_EQ(Ids(), (std::vector<int32_t>{5, 9}));
    EXPECT_EQ(Values(), (std::vector<float>{1.5f, 2.25f}));
    EXPECT_FLOAT_EQ(Selected(), 2.25f);
    // No pair has the id 0, and the output then gives the first value, 1.5.
    selected->intValue = 0;
    Trigger(CInstOWL::kInSelected);
    EXPECT_FLOAT_EQ(Selected(), 1.5f);
    // A start asks all three methods, a read only the last two. The trigger on the selected input
    // adds no call: it works on the values already read.
    EXPECT_EQ(system.log,
              (std::vector<std::string>{"init", "available", "query", "available", "query"}));
}

// A start and a read change the outputs under the audio mutex: a paint, which never waits for
// it, answers its earlier copy while it is busy.
TEST_F(OwlTest, APaintKeepsItsCopyWhileTheAudioMutexIsBusy)
{
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth, {[this]
                          {
                              // Named copies, because ArrayText takes a pointer and Ids and Values
                              // return temporaries.
                              const std::vector<int32_t> ids = Ids();
                              const std::vector<float> values = Values();
                              return std::to_string(owl->R2L_GetBoolean(0, CInstOWL::kOutStarted)) +
                                     owl->R2L_GetString(0, CInstOWL::kOutStatus) + ArrayText(&ids) +
                                     ArrayText(&values) + std::to_string(Selected());
                          },
                          [this]
                          {
                              StartConnected("2,5,1.5,9,2.25");
                              selected->intValue = 9;
                              Trigger(CInstOWL::kInRead);
                          }});
}

TEST_F(OwlTest, CountsBeyondThePairsStopAtTheLastCompleteOne)
{
    struct Case
    {
        const char* text;
        std::vector<int32_t> ids;
    };
    // The count is an upper limit and the pairs present are the other. "3,1,0.5,2" loses id 2,
    // which has no value; a count too large for 32 bits still gives its one pair; a negative count
    // gives none; and "1,7,2,8,3" stops after id 7.
    const Case cases[] = {
        {"3,1,0.5,2,0.75", {1, 2}},
        {"3,1,0.5,2", {1}},
        {"99999999999,4,1", {4}},
        {"-2,4,1", {}},
        {"1", {}},
        {"1,7,2,8,3", {7}},
    };
    for (const Case& c : cases)
    {
        // The same component serves all cases, so a case that expects no ids also shows that those
        // of the case before are gone.
        StartConnected(c.text);
        Trigger(CInstOWL::kInRead);
        EXPECT_EQ(Ids(), c.ids) << c.text;
        EXPECT_EQ(Values().size(), c.ids.size()) << c.text;
    }
}

TEST_F(OwlTest, WaitingAndNotConnectedStatuses)
{
    StartConnected("0");
    Trigger(CInstOWL::kInRead);
    EXPECT_EQ(owl->GetStatus(), "Connected - Waiting for OWL data");
    EXPECT_TRUE(Ids().empty());
    system.answers["query"] = {0, ""};
    Trigger(CInstOWL::kInRead);
    EXPECT_EQ(owl->GetStatus(), "Connected - Waiting for OWL data");
    // Here the call succeeds and answers 0, unlike a missing entry, which makes the call itself
    // fail.
    system.answers["available"] = {0, ""};
    Trigger(CInstOWL::kInRead);
    EXPECT_EQ(owl->GetStatus(), "Not Connected");
}

TEST_F(OwlTest, ReadBeforeStartShowsNotConnectedAndTriggersTheOutputs)
{
    Trigger(CInstOWL::kInRead);
    EXPECT_EQ(owl->GetStatus(), "Not Connected");
    EXPECT_EQ(system.created, 0);
    // The connected flag did not change: every output but the started flag.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(OwlTest, FailedCallsDropTheBridgeAndShowTheStatus)
{
    system.answers["init"] = {1, ""};
    Trigger(CInstOWL::kInStart);
    // "available" is missing: the call fails while started.
    Trigger(CInstOWL::kInRead);
    EXPECT_EQ(owl->GetStatus(), "Not Connected");
    EXPECT_TRUE(Ids().empty());
    system.answers["available"] = {1, ""};
    system.answers["query"] = {0, "1,3,4.5"};
    Trigger(CInstOWL::kInRead);
    // The last read had no new start before it: a bridge dropped after a failed call is made again
    // on demand, which brings the count to two.
    EXPECT_EQ(system.created, 2);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3}));
}

TEST_F(OwlTest, BridgeThatCannotBeMadeShowsTheMessage)
{
    system.createFailure = kOwlBridgeNotCreated;
    Trigger(CInstOWL::kInStart);
    EXPECT_EQ(owl->GetStatus(), "OWL DLLs Missing");
    EXPECT_FALSE(owl->R2L_GetBoolean(0, CInstOWL::kOutStarted));
    const auto boxes = platform::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "OWL DLLs Missing");
}

TEST_F(OwlTest, WithoutAnEngineTriggersDoNothing)
{
    // This component is never added to the schematic, so the test deletes it itself.
    auto* loose = new CInstOWL(nullptr, {0, 0});
    loose->L2R_TriggerId(1, CInstOWL::kInStart);
    EXPECT_EQ(loose->GetStatus(), "Not Started");
    EXPECT_EQ(system.created, 0);
    delete loose;
}

using OwlLinuxTest = OwlTest;

TEST_F(OwlLinuxTest, LinuxCheckFailsWithOneMessage)
{
    SetOwlSystem(nullptr);
    // Two starts show a single message, so what was shown before is forgotten first; otherwise an
    // earlier test could have used it up.
    ResetDriverCheckMessages();
    Trigger(CInstOWL::kInStart);
    Trigger(CInstOWL::kInStart);
    EXPECT_EQ(owl->GetStatus(), "Not Started");
    EXPECT_EQ(TakeShownMessageBoxes(1).size(), 1u);
    std::unique_ptr<IOwlBridge> bridge;
    EXPECT_EQ(GetOwlSystem().CreateBridge(bridge), kOwlNoRuntime);
    EXPECT_EQ(bridge, nullptr);
}

} // namespace

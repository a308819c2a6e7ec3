/*
 * Checks how events travel from components to the GUI loop: a posted event waits in one shared
 * queue, whichever thread posted it, until a timer tick hands it to OnSyncEvent of its component.
 * Time stands on a manual clock, so in most tests delivery happens when the test advances it and
 * pumps the loop. A recording component writes its arrivals into a log shared with the others, and
 * the tests compare that log with the order of posting. The queue outlives each test, so the
 * fixture empties it before and after. Counts of live handles and blocks show who owns what once a
 * component is gone.
 */
#include "primitives/system/SyncEventQueue.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/LockWaiters.h"
#include "primitives/system/InstSync.h"
#include "primitives/system/SyncEvent.h"
#include "primitives/system/SyncHandle.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using platform::GuiThread;

// Records every event it receives as "name:id=value".
class RecordingSync : public CInstSync
{
public:
    // The log is kept by reference and must outlive the component. Sharing one log lets a test see
    // the order across components.
    RecordingSync(std::string name, std::vector<std::string>& log)
        : CInstSync(0, nullptr, {0, 0}), m_name(std::move(name)), m_log(log)
    {
    }

    void PostInt(int32_t value, int32_t id = 0)
    {
        PostSyncEvent(std::make_unique<SyncEventInt>(value, id));
    }

    // The line is written before onEvent runs, so an event whose handler throws still shows in the
    // log. Kinds other than int and string are logged as "?".
    void OnSyncEvent(SyncEvent& event) override
    {
        std::string value = "?";
        if (int32_t* number = event.GetInt())
            value = std::to_string(*number);
        else if (std::string* text = event.GetString())
            value = *text;
        m_log.push_back(m_name + ":" + std::to_string(event.m_id) + "=" + value);
        if (onEvent)
            onEvent(event);
    }

    std::function<void(SyncEvent&)> onEvent;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

// Counts the blocks alive, so that a test sees who freed one.
class CountedBlock : public SyncBlock
{
public:
    explicit CountedBlock(int& alive) : m_alive(alive) { ++m_alive; }
    ~CountedBlock() override { --m_alive; }

private:
    int& m_alive;
};

class SyncEventQueueTest : public ::testing::Test
{
protected:
    // Runs after the members are built and, in the destructor, before they go, so both calls to
    // Clear happen under the manual clock and GUI thread.
    SyncEventQueueTest() { Queue().Clear(); }
    ~SyncEventQueueTest() override { Queue().Clear(); }

    static CSyncEventQueue& Queue() { return CSyncEventQueue::Get(); }

    // One period of the queue's timer passes on the GUI loop.
    void Tick()
    {
        // Advancing the clock only makes the timer due; the pump is what runs it.
        m_clock.Advance(CSyncEventQueue::kPeriodMilliseconds);
        GuiThread::Get().Pump();
    }

    // Declared before the scope, which takes a reference to it, and so destroyed after it.
    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_scope{m_clock};
    std::vector<std::string> m_log;
};

using Log = std::vector<std::string>;

TEST(SyncEventKinds, EachKindAnswersOnlyItsOwnAccessor)
{
    int alive = 0;
    struct Case
    {
        const char* name;
        std::unique_ptr<SyncEvent> event;
        // Position of the one accessor that must answer, in the order of the answers array below.
        int answering;
    };
    SyncSpatialRecord record{};
    record[79] = 7;
    Case cases[] = {
        {"float", std::make_unique<SyncEventFloat>(0.5f, 1), 0},
        {"int", std::make_unique<SyncEventInt>(-3, 2), 1},
        {"bool", std::make_unique<SyncEventBool>(true, 3), 2},
        {"string", std::make_unique<SyncEventString>("text", 4), 3},
        {"spatial", std::make_unique<SyncEventSpatial>(record, 5), 4},
        {"block", std::make_unique<SyncEventBlock>(std::make_unique<CountedBlock>(alive), 6), 5},
    };
    for (Case& c : cases)
    {
        SyncEvent& event = *c.event;
        const bool answers[] = {event.GetFloat() != nullptr,   event.GetInt() != nullptr,
                                event.GetBool() != nullptr,    event.GetString() != nullptr,
                                event.GetSpatial() != nullptr, event.GetBlock() != nullptr};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(answers[i], i == c.answering) << c.name << " accessor " << i;
        // An event is bound to a component's handle by posting, so one that was merely built has
        // none.
        EXPECT_EQ(event.m_handle, nullptr) << c.name;
    }
    EXPECT_EQ(*cases[0].event->GetFloat(), 0.5f);
    EXPECT_EQ(*cases[1].event->GetInt(), -3);
    EXPECT_TRUE(*cases[2].event->GetBool());
    EXPECT_EQ(*cases[3].event->GetString(), "text");
    EXPECT_EQ((*cases[4].event->GetSpatial())[79], 7);
    EXPECT_EQ(cases[5].event->m_id, 6);
    // Asking for the block does not take it: the event still owns it.
    EXPECT_EQ(alive, 1);
}

TEST_F(SyncEventQueueTest, EventsWaitForTheNextTickOfTheGuiLoop)
{
    RecordingSync component("a", m_log);
    component.PostInt(1);
    EXPECT_EQ(Queue().GetCount(), 1u);
    EXPECT_TRUE(GuiThread::Get().HasTimer(Queue().GetTimerId()));

    // One millisecond short of the period, to show that the pump alone delivers nothing early.
    m_clock.Advance(CSyncEventQueue::kPeriodMilliseconds - 1);
    GuiThread::Get().Pump();
    EXPECT_TRUE(m_log.empty());

    m_clock.Advance(1);
    GuiThread::Get().Pump();
    EXPECT_EQ(m_log, (Log{"a:0=1"}));
    EXPECT_EQ(Queue().GetCount(), 0u);
}

TEST_F(SyncEventQueueTest, EventsOfTwoComponentsInterleaveInPostingOrder)
{
    RecordingSync a("a", m_log);
    RecordingSync b("b", m_log);
    a.PostInt(1, 10);
    b.PostSyncEvent(std::make_unique<SyncEventString>("x", 20));
    a.PostInt(2, 11);
    b.PostInt(3, 21);
    Tick();
    EXPECT_EQ(m_log, (Log{"a:10=1", "b:20=x", "a:11=2", "b:21=3"}));
}

TEST_F(SyncEventQueueTest, EventsPostedFromSeveralThreadsArriveInPostingOrderInOnePass)
{
    RecordingSync component("c", m_log);
    // The test's own lock makes the order of posting known: each post takes the next number.
    std::mutex order;
    // Guarded by the order mutex, like the post itself. If the lock covered only the counter,
    // another thread could post the next number first and the log would be out of order.
    int32_t next = 0;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back(
            [&, t]()
            {
                for (int i = 0; i < kPerThread; ++i)
                {
                    std::lock_guard lock(order);
                    component.PostInt(next++, t);
                }
            });
    for (std::thread& poster : posters)
        poster.join();

    Tick();
    ASSERT_EQ(m_log.size(), static_cast<size_t>(kThreads * kPerThread));
    // The text after "=" is the number taken at posting, so it must equal the position in the log;
    // the id before it only tells the thread.
    for (size_t i = 0; i < m_log.size(); ++i)
        EXPECT_EQ(m_log[i].substr(m_log[i].find('=') + 1), std::to_string(i));
}

TEST_F(SyncEventQueueTest, EventsAccumulateUntilTheLoopRunsAndAllArriveInOrder)
{
    RecordingSync component("c", m_log);
    // All 5,000 events belong to one component and none is lost, so they stay within what one
    // component may have waiting.
    for (int32_t i = 0; i < 5000; ++i)
        component.PostInt(i);
    EXPECT_EQ(Queue().GetCount(), 5000u);
    Tick();
    ASSERT_EQ(m_log.size(), 5000u);
    EXPECT_EQ(m_log.front(), "c:0=0");
    EXPECT_EQ(m_log.back(), "c:0=4999");
}

// While nothing delivers, a component posting past its bound loses its oldest values; its
// notice, of which no newer one waits, and the other component's events stay.
TEST_F(SyncEventQueueTest, PastItsBoundAComponentKeepsItsNoticesAndNewestValues)
{
    const int32_t bound = int32_t(CSyncEventQueue::kMaxWaitingPerComponent);
    constexpr int32_t kNotice = 1;
    constexpr int32_t kValue = 0;
    RecordingSync a("a", m_log);
    RecordingSync b("b", m_log);
    // Posted first, so it is the oldest event of all and would go first if age alone decided. It
    // is kept because no later event of a has its id.
    a.PostInt(-1, kNotice);
    b.PostInt(7, kValue);
    // The loop includes the bound, so a posts that many values plus one, on top of its notice.
    for (int32_t value = 0; value <= bound; ++value)
        a.PostInt(value, kValue);
    // At most the bound for a, plus the single event of b.
    EXPECT_LE(Queue().GetCount(), size_t(bound) + 1);
    Tick();
    // The quarter dropped was of the oldest values.
    const int32_t firstKept = bound / 4;
    // The notice, the event of b and the values left after the drop. With a bound of 8, values 0
    // to 8 would be posted, 0 and 1 dropped, and 2 + 9 - 2 = 9 lines logged.
    ASSERT_EQ(m_log.size(), size_t(2 + bound + 1 - firstKept));
    EXPECT_EQ(m_log[0], "a:1=-1");
    EXPECT_EQ(m_log[1], "b:0=7");
    EXPECT_EQ(m_log[2], "a:0=" + std::to_string(firstKept));
    EXPECT_EQ(m_log.back(), "a:0=" + std::to_string(bound));
    EXPECT_EQ(Queue().GetCount(), 0u);
}

TEST_F(SyncEventQueueTest, AnEventAHandlerPostsArrivesInTheSamePassAfterThoseQueuedBefore)
{
    RecordingSync a("a", m_log);
    RecordingSync b("b", m_log);
    // Only id 1 posts again. The new event has id 9, so the pass comes to an end.
    a.onEvent = [&](SyncEvent& event)
    {
        if (event.m_id == 1)
            a.PostInt(99, 9);
    };
    a.PostInt(1, 1);
    b.PostInt(2, 2);
    a.PostInt(3, 3);
    // Called directly, without the clock. The result counts the event posted during the pass along
    // with the three queued before it.
    EXPECT_EQ(Queue().DeliverAll(), 4);
    EXPECT_EQ(m_log, (Log{"a:1=1", "b:2=2", "a:3=3", "a:9=99"}));
    EXPECT_EQ(Queue().GetCount(), 0u);
}

TEST_F(SyncEventQueueTest, AComponentDeletedWithEventsQueuedGetsNoneAndItsHandleGoesWithTheLast)
{
    // Taken as a base, since the assertions are about the change and not the absolute number.
    const int32_t handlesBefore = CSyncHandle::GetLiveCount();
    auto doomed = std::make_unique<RecordingSync>("doomed", m_log);
    RecordingSync other("other", m_log);
    CSyncHandle* handle = doomed->m_syncHandle;
    doomed->PostInt(1);
    doomed->PostInt(2);
    other.PostInt(5);
    doomed->PostInt(3);
    // One reference from the component and one from each of its three waiting events.
    EXPECT_EQ(handle->GetRefCount(), 4);

    doomed.reset();
    // The three waiting events keep the handle.
    EXPECT_EQ(CSyncHandle::GetLiveCount(), handlesBefore + 2);
    Tick();
    EXPECT_EQ(m_log, (Log{"other:0=5"}));
    // With the last event of the deleted component gone, its handle is freed and only the one of
    // other remains.
    EXPECT_EQ(CSyncHandle::GetLiveCount(), handlesBefore + 1);
}

TEST_F(SyncEventQueueTest, AComponentAHandlerDeletesGetsNoneOfItsEventsLaterInThePass)
{
    auto victim = std::make_unique<RecordingSync>("victim", m_log);
    RecordingSync killer("killer", m_log);
    // The victim's first event has already been delivered and its second is still queued, so the
    // pass must check again for each event whether the component lives.
    killer.onEvent = [&](SyncEvent&) { victim.reset(); };
    victim->PostInt(1);
    killer.PostInt(2);
    victim->PostInt(3);
    Tick();
    EXPECT_EQ(m_log, (Log{"victim:0=1", "killer:0=2"}));
}

TEST_F(SyncEventQueueTest, ABlockIsFreedWithAnEventNobodyReceivesAndKeptByAHandlerThatTakesIt)
{
    int alive = 0;
    std::unique_ptr<SyncBlock> kept;
    {
        auto doomed = std::make_unique<RecordingSync>("doomed", m_log);
        // The event owns the block, and its component is deleted before any tick, so only the
        // queue can free it.
        doomed->PostSyncEvent(
            std::make_unique<SyncEventBlock>(std::make_unique<CountedBlock>(alive), 4));
        doomed.reset();
    }
    RecordingSync taker("taker", m_log);
    // Moving the pointer out leaves the event empty, so destroying the event no longer frees the
    // block.
    taker.onEvent = [&](SyncEvent& event) { kept = std::move(*event.GetBlock()); };
    taker.PostSyncEvent(std::make_unique<SyncEventBlock>(std::make_unique<CountedBlock>(alive), 4));
    EXPECT_EQ(alive, 2);
    Tick();
    // The block nobody received is gone, and the one left is held by kept.
    EXPECT_EQ(alive, 1);
    EXPECT_NE(kept, nullptr);
    kept.reset();
    EXPECT_EQ(alive, 0);
}

TEST_F(SyncEventQueueTest, AHandlerThatStopsAThreadBusyPostingReturnsAtOnce)
{
    RecordingSync component("device", m_log);
    // Guards go, stop and posted, which the handler and the device thread share.
    std::mutex mutex;
    std::condition_variable changed;
    bool go = false;
    bool stop = false;
    int32_t posted = 0;
    // The device thread posts one event when told, then keeps posting until it is stopped.
    std::thread device(
        [&]()
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&]() { return go; });
            while (!stop)
            {
                // The lock is released while posting, so the handler can take it in the meantime.
                lock.unlock();
                component.PostInt(0, 1);
                lock.lock();
                ++posted;
                changed.notify_all();
            }
        });
    // This works only if the queue holds no lock of its own during a handler: the device thread
    // has to get through PostInt while the handler waits for it, or both would wait forever.
    component.onEvent = [&](SyncEvent& event)
    {
        // Events from the device thread have id 1 and go no further, as the waiting and joining
        // may happen only once.
        if (event.m_id != 0)
            return;
        std::unique_lock lock(mutex);
        go = true;
        changed.notify_all();
        // The thread posts while this handler runs...
        changed.wait(lock, [&]() { return posted >= 3; });
        // ...and can be stopped and joined from here.
        stop = true;
        // Released before the join, because the thread needs the mutex to see stop and leave its
        // loop.
        lock.unlock();
        device.join();
    };
    component.PostInt(7, 0);
    Tick();
    EXPECT_FALSE(device.joinable());
    // Read without the mutex, which the finished join allows.
    EXPECT_GE(posted, 3);
    // The events the thread posted during the pass arrived in the same pass.
    EXPECT_EQ(m_log.size(), static_cast<size_t>(1 + posted));
    EXPECT_EQ(Queue().GetCount(), 0u);
}

// While a thread waits for the GUI lock, a pass delivers for its time and leaves the rest, in
// order and ahead of later events, to the next pass; without one, a pass delivers everything.
TEST_F(SyncEventQueueTest, APassStopsAfterItsTimeWhileAThreadWaitsForTheGuiLock)
{
    const int perPass = int(CSyncEventQueue::kPassMilliseconds);
    for (bool waiting : {true, false})
    {
        SCOPED_TRACE(waiting ? "a thread waits" : "none waits");
        m_log.clear();
        RecordingSync component("c", m_log);
        // Each delivery takes a millisecond.
        component.onEvent = [&](SyncEvent&) { m_clock.Advance(1); };
        for (int32_t i = 0; i < 3 * perPass; ++i)
            component.PostInt(i);
        // The test's thread holds the GUI lock, as the GUI thread does for its pass.
        std::unique_lock<RankedMutex> held(GuiThread::Get().GetGuiMutex());
        std::thread waiter;
        if (waiting)
        {
            // Blocks until the test's thread lets go of the GUI lock at the end of the round.
            waiter = std::thread([] { std::lock_guard lock(GuiThread::Get().GetGuiMutex()); });
            // The thread may start late, so the test spins until it is counted as waiting; a tick
            // before that would deliver everything.
            while (lockorder::CountWaiting(lockorder::kGuiRank) == 0)
                std::this_thread::yield();
        }
        Tick();
        EXPECT_EQ(m_log.size(), size_t(waiting ? perPass : 3 * perPass));
        // Posted behind the leftovers, so its value must come last in the log.
        component.PostInt(3 * perPass);
        // With a thread waiting, 2 * perPass + 1 events are left: two full passes and a third for
        // the last one.
        Tick();
        Tick();
        Tick();
        ASSERT_EQ(m_log.size(), size_t(3 * perPass + 1));
        for (size_t i = 0; i < m_log.size(); ++i)
            EXPECT_EQ(m_log[i], "c:0=" + std::to_string(i));
        // Must come before the join, as the waiter can end only after getting this lock.
        held.unlock();
        if (waiter.joinable())
            waiter.join();
    }
}

TEST_F(SyncEventQueueTest, ClearedEventsReachNoComponent)
{
    const int32_t handlesBefore = CSyncHandle::GetLiveCount();
    {
        RecordingSync component("c", m_log);
        component.PostInt(1);
        component.PostInt(2);
        // The component is still alive here, so the empty log is due to Clear and not to a deleted
        // receiver.
        Queue().Clear();
        Tick();
    }
    EXPECT_TRUE(m_log.empty());
    // Holds only if the cleared events gave up their references to the handle as well.
    EXPECT_EQ(CSyncHandle::GetLiveCount(), handlesBefore);
}

TEST_F(SyncEventQueueTest, AHandlerThatThrowsDoesNotStopTheEventsBehindIt)
{
    RecordingSync component("c", m_log);
    component.onEvent = [](SyncEvent& event)
    {
        if (event.m_id == 1)
            throw std::runtime_error("handler failed");
    };
    component.PostInt(1, 1);
    component.PostInt(2, 2);
    Tick();
    // The failing event is in the log because it is written before the handler throws; the second
    // line shows that the same pass went on.
    EXPECT_EQ(m_log, (Log{"c:1=1", "c:2=2"}));
}

} // namespace

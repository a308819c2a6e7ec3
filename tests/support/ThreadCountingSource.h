#pragma once
// A source whose one output answers every value request and counts the requests made on the
// GUI thread and on other threads: a test of which thread does a component's work links it to
// an input that the work reads. Two threads trigger the component at once while the GUI
// thread ticks.

#include "support/ManualGuiLoop.h"

#include "graph/ConnectorOut.h"
#include "graph/GraphFixture.h"
#include "graph/Inst.h"
#include "platform/draw/Bitmap.h"
#include "platform/sys/GuiThread.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class ThreadCountingSource : public CInst
{
public:
    ThreadCountingSource(CInstCustom* parent, int type) : CInst(0, parent, {0, 0})
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
        m_outputs.back()->SetType(type);
    }

    bool R2L_GetBoolean(int32_t, int) override { return Count(boolean); }
    int32_t R2L_GetInt(int32_t, int) override { return Count(integer); }
    float R2L_GetFloat(int32_t, int) override { return Count(0.0f); }
    std::string R2L_GetString(int32_t, int) override { return Count(text); }
    platform::Bitmap* R2L_GetBitmap(int32_t, int) override { return Count(bitmap.get()); }
    void* R2L_GetImage(int32_t, int) override { return Count(nullptr); }

    bool boolean = false;
    int32_t integer = 0;
    std::string text;
    std::unique_ptr<platform::Bitmap> bitmap;
    std::atomic<int> guiThreadReads{0};
    std::atomic<int> otherThreadReads{0};

private:
    template <typename T> T Count(T answer)
    {
        (platform::GuiThread::Get().IsGuiThread() ? guiThreadReads : otherThreadReads).fetch_add(1);
        return answer;
    }
};

// Two threads (standing for the host's user-interface thread and a script's thread) trigger the
// input until they have sent the count between them, for at most a minute, while the test's
// thread runs the GUI thread's ticks; a last tick follows. Answers the triggers sent.
inline int TriggerFromTwoThreadsWhileTicking(ManualGuiLoop& loop, CInst* component, int input,
                                             int count)
{
    std::atomic<bool> stop{false};
    std::atomic<int> triggers{0};
    auto trigger = [&]
    {
        while (!stop.load())
        {
            component->L2R_TriggerId(component->NewPassId(), input);
            triggers.fetch_add(1);
        }
    };
    std::thread host(trigger), script(trigger);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (triggers.load() < count && std::chrono::steady_clock::now() < deadline)
        loop.TickGuiThread();
    stop.store(true);
    host.join();
    script.join();
    loop.TickGuiThread();
    return triggers.load();
}

// A component type whose work belongs to the GUI thread: the input whose trigger starts the
// work, and an input the work reads.
struct GuiThreadWorkCase
{
    int16_t typeId;
    int trigger;
    int read;
};

// Makes the component through the factory with a counting source on the input read, which
// prepare sets up, and expects that triggers of two other threads at once reach the work on
// the GUI thread alone.
inline void ExpectWorkOnTheGuiThreadAlone(ManualGuiLoop& loop, TestSchematic& schematic,
                                          const GuiThreadWorkCase& c,
                                          const std::function<void(ThreadCountingSource&)>& prepare)
{
    SCOPED_TRACE(c.typeId);
    CInst* component = CreateInstById(c.typeId, schematic.root, {0, 0});
    ASSERT_NE(component, nullptr);
    schematic.root->m_content->AddComponent(component);
    auto* source = new ThreadCountingSource(schematic.root, component->GetInput(c.read)->GetType());
    prepare(*source);
    schematic.root->m_content->AddComponent(source);
    schematic.Link(source, 0, component, c.read);

    EXPECT_GE(TriggerFromTwoThreadsWhileTicking(loop, component, c.trigger, 4000), 4000);
    EXPECT_EQ(source->otherThreadReads.load(), 0);
    EXPECT_GT(source->guiThreadReads.load(), 0);
}

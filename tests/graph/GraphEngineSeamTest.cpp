/*
 * Drives the engine through the seam by which it reaches the component graph and checks what
 * arrives at the components. Events are queued on the synth, one sample is rendered on a manual
 * clock, and test components record the handler calls and triggers that follow. Other tests put
 * questions to the seam directly, or check that a panel's visibility and a module's connectors
 * follow what the engine does.
 */
#include "GraphFixture.h"
#include "ModuleGuiFixture.h"

#include "engine/GraphSeam.h"
#include "engine/GuiTimedEvent.h"
#include "engine/TimedEvent.h"
#include "engine/TimedEventScheduler.h"
#include "graph/GraphEngineSeam.h"
#include "graph/InstAllIn.h"
#include "graph/InstCustom.h"
#include "platform/sys/Timer.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Writes each timed event down as its kind name and index, so that one string comparison checks
// both.
class EventInst : public RecordingInst
{
public:
    using RecordingInst::RecordingInst;
    void T_Event(CTimedEventBase* event, int index) override
    {
        events.push_back(event->GetKindName() + " " + std::to_string(index));
    }
    // Answers with itself, so a test can tell which component a view request reached.
    CInst* R2L_GetView(int32_t, int) override { return this; }
    std::vector<std::string> events;
};

// Rendering a block needs a renderer, but these tests look only at events, so both calls do
// nothing.
class NoRendering : public IBlockRenderer
{
public:
    void RenderSample(int32_t) override {}
    void RenderTail(int32_t, int32_t) override {}
};

// An engine with a manual clock and timer, and a root module in it.
class SeamTest : public ::testing::Test
{
protected:
    SeamTest()
        : m_synth(m_clock, std::make_unique<platform::ManualTimer>()),
          m_root(new CInstCustom(1, nullptr, {0, 0}, &m_synth))
    {
    }
    // The body runs before the members are destroyed, so the root module goes while its engine
    // still exists.
    ~SeamTest() override { delete m_root; }

    EventInst* Add(int inputs, int outputs, int type)
    {
        auto* component = new EventInst(m_root, inputs, outputs, type);
        m_root->m_content->AddComponent(component);
        return component;
    }
    void Link(CInst* from, int o, CInst* to, int i)
    {
        auto* link = new CLink(m_root);
        link->SetOutConnector(from->m_outputs[o]);
        link->SetInConnector(to->m_inputs[i]);
        m_root->m_content->AddLink(link);
    }
    // One sample is enough for the events queued in these tests to be delivered.
    void RenderOneSample()
    {
        NoRendering renderer;
        m_synth.m_scheduler->RenderBlock(1, renderer);
    }

    // The order of these members matters: the synth is built on the clock, and the root on the
    // synth.
    platform::ManualClock m_clock{1000};
    CSynth m_synth;
    CInstCustom* m_root;
};

TEST_F(SeamTest, TheGraphAnswersTheEngineByDefault)
{
    EXPECT_EQ(&GetEngineGraphSeam(), &GetComponentGraphSeam());
    IEngineGraphSeam fake;
    IEngineGraphSeam* previous = SetEngineGraphSeam(&fake);
    EXPECT_EQ(previous, &GetComponentGraphSeam());
    EXPECT_EQ(&GetEngineGraphSeam(), &fake);
    // Null selects the graph's own seam again. This must happen before the local fake goes out of
    // scope, or the engine would keep a dangling pointer.
    SetEngineGraphSeam(nullptr);
    EXPECT_EQ(&GetEngineGraphSeam(), &GetComponentGraphSeam());
}

TEST_F(SeamTest, QueuedEventReachesItsComponentsTimedEventHandler)
{
    EventInst* target = Add(0, 0, kCtFloat);
    auto* event = new CTimedEventBase(target, 0.0);
    // The tag arrives as the index argument of T_Event, hence "None 3" below, where "None" is the
    // kind name of the plain base event.
    event->m_tag = 3;
    m_synth.ScheduleEvent(event);
    RenderOneSample();
    EXPECT_EQ(target->events, (std::vector<std::string>{"None 3"}));
}

TEST_F(SeamTest, QueuedEventOnAnOutputReachesEveryLinkedInput)
{
    EventInst* source = Add(0, 1, kCtString);
    EventInst* first = Add(2, 0, kCtString);
    EventInst* second = Add(1, 0, kCtString);
    // The links end at input 1 of one component and input 0 of the other, so the recorded index
    // shows that it is the input's and not that of the output, which is 0 for both.
    Link(source, 0, first, 1);
    Link(source, 0, second, 0);
    auto* event = new CTimedEventString(nullptr, 0.0);
    // The event has no target component; the output named here decides who receives it.
    event->m_connector = source->m_outputs[0];
    m_synth.ScheduleEvent(event);
    RenderOneSample();
    EXPECT_EQ(first->events, (std::vector<std::string>{"String 1"}));
    EXPECT_EQ(second->events, (std::vector<std::string>{"String 0"}));
    EXPECT_TRUE(source->events.empty());
}

TEST_F(SeamTest, QueuedTriggersFireOutputsAndInputsWithFreshPassIds)
{
    EventInst* source = Add(0, 1, kCtTrigger);
    EventInst* sink = Add(1, 0, kCtTrigger);
    Link(source, 0, sink, 0);

    auto* overOutput = new CTimedEventTrigger();
    // Fires the output, which passes the trigger over the link: one count at the output and one at
    // the input.
    overOutput->m_connector = source->m_outputs[0];
    m_synth.ScheduleEvent(overOutput);
    auto* atInput = new CTimedEventTrigger();
    // Fires the input directly. The sink thus counts 2 triggers in all, while the source's output
    // stays at 1.
    atInput->m_input = sink->m_inputs[0];
    m_synth.ScheduleEvent(atInput);
    RenderOneSample();

    ASSERT_EQ(sink->triggers.size(), 2u);
    // Two events must not share a pass id, or the second could not be told from the first.
    EXPECT_NE(sink->triggers[0].passId, sink->triggers[1].passId);
    EXPECT_EQ(source->m_outputs[0]->GetTriggerCount(), 1u);
    EXPECT_EQ(sink->m_inputs[0]->GetTriggerCount(), 2u);
}

TEST_F(SeamTest, ComponentAndConnectorQuestions)
{
    EventInst* source = Add(0, 2, kCtFloat);
    EventInst* sink = Add(1, 0, kCtView);
    // Output 1 is linked rather than 0, so that the index asked for below differs from a default
    // of zero.
    Link(source, 1, sink, 0);
    IEngineGraphSeam& seam = GetEngineGraphSeam();

    EXPECT_EQ(seam.GetEngine(source), &m_synth);
    EXPECT_EQ(seam.GetTypeId(source), source->GetTypeId());
    int32_t pass = seam.NewPassId(source);
    // Pass ids count up by one with each request.
    EXPECT_EQ(seam.NewPassId(source), pass + 1);
    EXPECT_EQ(seam.GetOwner(source->m_outputs[1]), source);
    EXPECT_EQ(seam.GetType(source->m_outputs[1]), kCtFloat);
    EXPECT_EQ(seam.GetIndex(source->m_outputs[1]), 1);
    EXPECT_EQ(seam.GetOwner(sink->m_inputs[0]), sink);
    // The view on an input is the component behind its first link.
    EXPECT_EQ(seam.GetView(sink->m_inputs[0], 0), source);

    // Null components and connectors answer nothing.
    EXPECT_EQ(seam.GetEngine(nullptr), nullptr);
    EXPECT_EQ(seam.GetTypeId(nullptr), -1);
    // The cast picks the overload for outputs, as a bare null would fit inputs as well.
    EXPECT_EQ(seam.GetOwner(static_cast<CConnectorOut*>(nullptr)), nullptr);
    EXPECT_EQ(seam.GetView(nullptr, 0), nullptr);
    // The top-level container is a module of type id 0 without parent at (10, 10).
    CInstCustom* container = seam.CreateRootContainer(&m_synth);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetTypeId(), 0);
    EXPECT_EQ(container->m_parent, nullptr);
    EXPECT_EQ(container->GetSynth(), &m_synth);
    EXPECT_EQ(container->m_x, 10);
    EXPECT_EQ(container->m_y, 10);
    // Made through the seam and given back through it; the fixture's root does not hold this
    // container.
    seam.DeleteRootContainer(container);
}

// A script's show-in-parent request reaches the panel behind the view input it names: the
// panel is shown or hidden in its parent, and its view is repainted.
TEST(GraphEngineSeamPanels, ShowInParentShowsAndHidesThePanel)
{
    PanelRig rig;
    ASSERT_TRUE(rig.gui->IsVisible());
    // The panel starts visible, so each of the three values changes its state, which gives the
    // three repaints counted below.
    for (int32_t show : {0, 1, 0})
    {
        CTimedEventSetShowInParent event(0.0, rig.sink, 0, 0, show);
        // Executed directly, without the scheduler.
        event.Execute();
        EXPECT_EQ(rig.gui->IsVisible(), show != 0) << "show " << show;
    }
    EXPECT_EQ(rig.parentView->invalidatedWhole, 3);
    // Any other component is left alone.
    GetEngineGraphSeam().SetShowInParent(rig.sink, 1);
    // Still hidden from the last pass, which ended with 0, although this request said 1.
    EXPECT_FALSE(rig.gui->IsVisible());
}

// The module the engine's window leaves arranges its connectors after its pin components.
TEST(GraphEngineSeamModules, LeavingAModuleBringsItsConnectorsUpToDate)
{
    TestSchematic schematic;
    CInstCustom* module = schematic.AddModule();
    for (int i = 0; i < 4; ++i)
        module->m_content->AddComponent(CreateModuleInputPin(3, module, {0, 2.0f * i}));
    const int32_t heightBefore = module->m_gridHeight;
    // Adding pins alone must not have grown the body to 10 yet, or the check after leaving would
    // prove nothing.
    ASSERT_LT(heightBefore, 10);
    // Entering the module changes nothing; the height moves only when another current module, here
    // none, replaces it.
    schematic.synth.SetCurrentModule(module);
    EXPECT_EQ(module->m_gridHeight, heightBefore);
    schematic.synth.SetCurrentModule(nullptr);
    // Four pins need a body of 2 * 4 + 2 rows.
    EXPECT_EQ(module->m_gridHeight, 10);
    // Each pin has become one input, and its index equals its place in the list.
    ASSERT_EQ(module->m_inputs.size(), 4u);
    for (size_t i = 0; i < module->m_inputs.size(); ++i)
        EXPECT_EQ(module->m_inputs[i]->GetIndex(), int32_t(i));
}

} // namespace

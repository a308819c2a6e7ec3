// Components the editor deletes from a running schematic: the engine is not closing meanwhile,
// so they leave the engine's lists and queues; nothing the engine walks later points at them.

#include "HandleFixture.h"

#include "editor/schematic/MouseEventInfo.h"
#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "engine/TimedEventScheduler.h"
#include "primitives/gui/InstMouseCapture.h"
#include "primitives/gui/InstMouseDrag.h"
#include "registry/FactoryTable.h"
#include "support/ManualGuiLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{

// Runs the steps in a child process: a use of freed memory ends it with the sanitizer's
// report, a failed check with code 2.
void ExpectCleanRun(const std::function<bool()>& steps)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(steps() ? 0 : 2), ::testing::ExitedWithCode(0), "");
}

// Deletes a component as the editor does: out of its module first, then freed.
void DeleteAsEditor(CInst* component)
{
    H(component).RemoveFromModule();
    H(component).DeleteInst();
}

// A box that notes, as it goes, whether the engine answered that it was closing.
class ClosingProbe : public BoxInst
{
public:
    ClosingProbe(CInstCustom* parent, bool& closing) : BoxInst(parent, 0, 0), m_closing(closing) {}
    ~ClosingProbe() override { m_closing = IsEngineClosing(); }

private:
    bool& m_closing;
};

TEST(EditorDeletion, TheEngineIsNotClosingWhileTheEditorDeletesAComponent)
{
    HandleSchematic s;
    bool closing = true;
    auto* probe = new ClosingProbe(s.root, closing);
    s.root->m_content->AddComponent(probe);
    DeleteAsEditor(probe);
    EXPECT_FALSE(closing);
    EXPECT_FALSE(s.synth.m_closing);
    EXPECT_FALSE(s.synth.m_deleting);
}

struct CaptureCase
{
    const char* name;
    // Makes the component take the mouse.
    std::function<void(CInst*)> take;
    int16_t typeId;
};

const CaptureCase kCaptureCases[] = {
    // Triggered as the GUI thread, which owns the capture, triggers it.
    {"mouse capture", [](CInst* component) { TriggerAsGuiThread(component, 1); },
     CInstMouseCapture::kTypeId},
    {"mouse drag",
     [](CInst* component)
     {
         CMouseEventInfo press(kMouseLeftDown, {1, 1}, 8);
         component->L2R_Mouse(component->NewPassId(), press, 0);
     },
     CInstMouseDrag::kTypeId},
};

TEST(EditorDeletion, ACaptureHolderDeletedWhileCapturingLeavesTheEngine)
{
    for (const CaptureCase& c : kCaptureCases)
    {
        SCOPED_TRACE(c.name);
        ExpectCleanRun(
            [&c]
            {
                HandleSchematic s;
                CInst* holder = CreateInstById(c.typeId, s.root, {4, 4});
                if (holder == nullptr)
                    return false;
                s.root->m_content->AddComponent(holder);
                c.take(holder);
                if (s.synth.m_mouseCaptures.size() != 1 || s.synth.m_capturingComponent != holder)
                    return false;
                DeleteAsEditor(holder);
                const bool left =
                    s.synth.m_mouseCaptures.empty() && s.synth.m_capturingComponent == nullptr;
                // The left button's release walks the list.
                s.synth.ReleaseMouseCaptures();
                return left;
            });
    }
}

TEST(EditorDeletion, EventsQueuedForADeletedComponentAreDropped)
{
    ExpectCleanRun(
        []
        {
            HandleSchematic s;
            BoxInst* box = s.Box(0, 1);
            BoxInst* target = s.Box(1, 0);
            s.Link(box, 0, target, 0);
            // One event for the component itself, one sent through its output.
            s.synth.ScheduleGuiEvent(new CTimedEventBase(box, s.synth.GetTime() - 1.0));
            auto* sent = new CTimedEventBase(nullptr, s.synth.GetTime() - 1.0);
            sent->m_connector = box->m_outputs[0];
            s.synth.ScheduleGuiEvent(sent);
            DeleteAsEditor(box);
            s.synth.m_scheduler->RunDueGuiEvents();
            return true;
        });
}

} // namespace

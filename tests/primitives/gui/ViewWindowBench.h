#pragma once
// A view window component on the offscreen window layer, fed by value sources, with two
// chain ends on its View output that record the mouse events reaching them.

#include "FrontPanelBench.h"
#include "graph/Link.h"
#include "primitives/gui/InstViewWindow.h"
#include "primitives/gui/draw/MouseTarget.h"
#include "support/ManualGuiLoop.h"

// Records the events and answers the position question with its cursor code (none for -1);
// draws its area in its colour.
class ViewEventSink : public FillSink
{
public:
    explicit ViewEventSink(CInstCustom* parent) : FillSink(parent) {}
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override
    {
        FillSink::L2R_Mouse(passId, event, index);
        kinds.push_back(event.m_kind);
        wheels.push_back(event.m_wheel);
    }
    CMouseTarget* L2R_GetMousePositionInfo(int32_t, platform::PointF, int) override
    {
        return target.m_code >= 0 ? &target : nullptr;
    }
    // Takes the mouse capture through its View input.
    void TakeCapture() { GetInput(0)->R2L_SetView(NewPassId()); }
    void ReleaseCapture() { GetInput(0)->R2L_ClearView(NewPassId()); }

    std::vector<int32_t> kinds;
    std::vector<float> wheels;
    CMouseTarget target;
};

class ViewWindowBench : protected ManualWindowLayer, public FrontPanelBench
{
protected:
    ViewWindowBench()
    {
        window = static_cast<CInstViewWindow*>(Make(CInstViewWindow::kTypeId));
        show = Feed(window, 0, B(true));
        width = Feed(window, 1, I(200));
        height = Feed(window, 2, I(100));
        Feed(window, 3, B(false));
        title = Feed(window, 4, S("View"));
        watcher = Watch(window);
        first = AddSink({1, 1, 2, 2}, 0xFF00FF00);
        second = AddSink({0, 0, 0, 0}, 0xFF0000FF);
    }
    ViewEventSink* AddSink(platform::RectF area, uint32_t argb)
    {
        auto* sink = new ViewEventSink(schematic.root);
        schematic.root->m_content->AddComponent(sink);
        sink->area = area;
        sink->colour = platform::Color(argb);
        schematic.Link(window, 0, sink, 0);
        return sink;
    }
    // As the GUI thread triggers it: the window is updated at once.
    void Update() { TriggerAsGuiThread(window, 0); }
    platform::WindowPoint Screen(int32_t x, int32_t y)
    {
        return window->GetWindow()->ClientToScreen({x, y});
    }
    platform::WindowSystem& System() { return platform::WindowSystem::Get(); }

    CInstViewWindow* window;
    ValueSource* show;
    ValueSource* width;
    ValueSource* height;
    ValueSource* title;
    RecordingInst* watcher;
    ViewEventSink* first;
    ViewEventSink* second;
};

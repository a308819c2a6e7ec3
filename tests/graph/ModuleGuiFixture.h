/*
 * Builds a small graph in which a module GUI sits between two recording components, so that a test
 * can call into the middle and read what came out at either end. Mouse, draw and position calls
 * run downstream through the GUI into ViewSink; capture, invalidation and area requests run
 * upstream into ParentView. PanelRig puts the components into a module's content before it links
 * them. SaveBytes and LoadBytes pass a component's record through memory.
 */
#pragma once
// Views around a module panel component: a parent view that feeds its View input and records
// the requests coming back upstream, and a sink that its View output feeds and that records
// the messages reaching it.

#include "GraphFixture.h"

#include "editor/schematic/GuiItemHandle.h"
#include "editor/schematic/SchematicWnd.h"
#include "graph/InstModuleGui.h"
#include "platform/Archive.h"
#include "platform/draw/RecordingGraphics.h"

#include <optional>

class ParentView : public CInst
{
public:
    explicit ParentView(CInstCustom* parent) : CInst(0, parent, {0, 0})
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
        m_outputs.back()->SetType(kCtView);
    }

    platform::RectF* R2L_GetViewArea(int32_t, int) override
    {
        // Hands out the address of the field, so a test that changes viewArea changes what the
        // next query sees. Null stands for a parent with no area to give.
        return hasViewArea ? &viewArea : nullptr;
    }
    void R2L_SetView(int32_t, CLink* link, int) override { setViews.push_back(link); }
    void R2L_ClearView(int32_t, int) override { ++clearViews; }
    void R2L_InvalidateView(int32_t, int) override { ++invalidatedWhole; }
    void R2L_InvalidateViewArea(int32_t, const platform::RectF& rect, int) override
    {
        invalidated.push_back(rect);
    }
    CSchematicControlArea* R2L_GetWndArea(int32_t, const platform::RectF& rect, float, int) override
    {
        wndAreaRequests.push_back(rect);
        return nullptr;
    }

    platform::RectF viewArea{0, 0, 100, 50};
    bool hasViewArea = true;
    std::vector<CLink*> setViews;
    int clearViews = 0;
    std::vector<platform::RectF> invalidated;
    int invalidatedWhole = 0;
    std::vector<platform::RectF> wndAreaRequests;
};

class ViewSink : public CInst
{
public:
    explicit ViewSink(CInstCustom* parent) : CInst(0, parent, {0, 0})
    {
        m_inputs.push_back(new CConnectorIn(this, 0, -1, 1));
        m_inputs.back()->SetType(kCtView);
    }

    struct MouseRecord
    {
        int32_t kind;
        platform::PointF point;
    };
    struct DrawRecord
    {
        int32_t passId;
        platform::PointF origin;
        platform::RectF clip;
        std::optional<platform::RectF> graphicsClip;
    };

    void L2R_Mouse(int32_t, CMouseEventInfo& event, int) override
    {
        // Copies the kind and point during the call, because the GUI shifts the event into panel
        // coordinates and puts the old point back afterwards.
        mouse.push_back({event.m_kind, event.m_point});
    }
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float,
                  const platform::RectF& clip, uint32_t, int) override
    {
        DrawRecord record{passId, origin, clip, std::nullopt};
        platform::RectF current;
        // The clip is read while the draw is running, since the GUI restores it on return. The
        // record stays empty for null graphics, an unlimited clip or a failed query, and does not
        // tell these apart.
        if (graphics != nullptr && !graphics->IsClipInfinite() &&
            graphics->GetClipBounds(&current) == platform::Ok)
            record.graphicsClip = current;
        draws.push_back(record);
    }
    CMouseTarget* L2R_GetMousePositionInfo(int32_t, platform::PointF point, int) override
    {
        positionQueries.push_back(point);
        return nullptr;
    }
    void L2R_ViewAreaChanged(int32_t, int) override { ++viewAreaChanges; }

    // Takes the mouse capture through its input, as a view does on a button press.
    void TakeCapture() { m_inputs[0]->R2L_SetView(NewPassId()); }
    void ReleaseCapture() { m_inputs[0]->R2L_ClearView(NewPassId()); }

    std::vector<MouseRecord> mouse;
    std::vector<DrawRecord> draws;
    std::vector<platform::PointF> positionQueries;
    int viewAreaChanges = 0;
};

// A module GUI in a module of the test schematic, fed by a parent view and feeding a sink.
struct PanelRig
{
    explicit PanelRig(int16_t typeId = kTypeIdModuleGuiPanel, bool registerWithModule = true)
    {
        module = schematic.AddModule();
        // With registerWithModule true the GUI enters the module's own list during construction,
        // before AddComponent; with false it is just a component in the content.
        gui = new CInstModuleGui(typeId, module, {0, 0}, registerWithModule);
        module->m_content->AddComponent(gui);
        parentView = new ParentView(module);
        module->m_content->AddComponent(parentView);
        sink = new ViewSink(module);
        module->m_content->AddComponent(sink);
        // Input 0 of the GUI is its parent view and output 0 feeds the sink. Inputs 1 and 2 stay
        // unlinked for the tests that need them.
        schematic.Link(parentView, 0, gui, 0);
        schematic.Link(gui, 0, sink, 0);
    }

    TestSchematic schematic;
    CInstCustom* module = nullptr;
    CInstModuleGui* gui = nullptr;
    ParentView* parentView = nullptr;
    ViewSink* sink = nullptr;
};

inline std::vector<uint8_t> SaveBytes(CInst& component)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    component.Save(archive);
    return file.GetBytes();
}

inline void LoadBytes(CInst& component, const std::vector<uint8_t>& bytes, int version)
{
    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    // The record does not carry its version, so the caller names the one to read it as.
    component.Load(archive, version);
}

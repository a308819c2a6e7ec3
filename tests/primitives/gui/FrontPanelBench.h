#pragma once
// A bench for the front-panel components: components made through the factory, value
// sources of every connector type, paint tools with a pen or a brush, and mouse events sent
// into a chain.

#include "GuiSource.h"
#include "ViewBench.h"
#include "editor/schematic/MouseEventInfo.h"
#include "platform/draw/Pen.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/flow/MathsBench.h"
#include "primitives/gui/draw/PaintTool.h"

// One Paint Tool output: a pen of the colour and width (grid units), or a solid brush.
class PaintToolSource : public CInst
{
public:
    PaintToolSource(CInstCustom* parent, uint32_t argb, float penWidth) : CInst(0, parent, {0, 0})
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
        m_outputs.back()->SetType(kCtPaintTool);
        if (penWidth > 0)
            tool.TakePen(std::make_unique<platform::Pen>(platform::Color(argb), penWidth));
        else
            tool.FromColor(argb);
    }
    CPaintTool* R2L_GetPaintTool(int32_t, int) override { return &tool; }

    CPaintTool tool;
};

class FrontPanelBench : public ViewBench
{
protected:
    CInst* Make(int typeId) { return AddById(schematic, typeId); }
    ValueSource* Feed(CInst* component, int input, Value value)
    {
        auto* source = new ValueSource(schematic.root, std::move(value));
        schematic.root->m_content->AddComponent(source);
        LinkNotified(schematic.root, source->GetOutput(0), component->GetInput(input));
        return source;
    }
    // A brush (penWidth 0) or a pen of the width in grid units at input 2.
    PaintToolSource* Paint(CInst* component, uint32_t argb, float penWidth = 0, int input = 2)
    {
        auto* source = new PaintToolSource(schematic.root, argb, penWidth);
        schematic.root->m_content->AddComponent(source);
        LinkNotified(schematic.root, source->GetOutput(0), component->GetInput(input));
        return source;
    }
    static CMouseEventInfo Event(int32_t kind, float x, float y)
    {
        return CMouseEventInfo(kind, {x, y}, 8);
    }
};

// The window layer offscreen in manual GUI mode on a test clock, for the life of a bench that
// derives from it first (so that it outlives the components and their windows).
struct ManualWindowLayer
{
    ManualWindowLayer() { platform::WindowSystem::Get().Reset(); }
    ~ManualWindowLayer()
    {
        platform::WindowSystem::Get().Reset();
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }
    void Pump()
    {
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }

    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope scope{clock};
};

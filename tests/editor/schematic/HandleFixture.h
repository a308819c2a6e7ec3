#pragma once
// Components for the handle, item-set and canvas tests: a box with a fixed rectangle at zoom 1
// and connectors made on demand, which records the connector-editor notifications, the mouse
// events and the edits that reach it.

#include "graph/GraphFixture.h"

#include "editor/schematic/InstHandle.h"
#include "editor/schematic/MouseEventInfo.h"

#include <string>
#include <vector>

class BoxInst : public RecordingInst
{
public:
    // The box's rectangle at zoom 1 is (x - 1, y, width, height) for a component at (x, y).
    BoxInst(CInstCustom* parent, int inputs, int outputs, float width = 6, float height = 4,
            int type = kCtFloat)
        : RecordingInst(parent, inputs, outputs, type), width(width), height(height)
    {
    }

    platform::RectF GetRect(float zoom) override
    {
        return {(m_x - 1 + offset.X) * zoom, (m_y + offset.Y) * zoom, width * zoom, height * zoom};
    }
    platform::RectF GetLabelRect(platform::PointF point) override
    {
        return {point.X - 1, point.Y - 1.5f, width, 2};
    }
    bool HasBodyControl() override { return bodyControl; }
    bool IsAllEdit() override { return allEdit; }
    void ApplyPropertyEdit() override { ++propertyEdits; }
    void OnMouse(CMouseEventInfo& event) override
    {
        events.push_back({event.m_kind, event.m_point, event.m_zoom, event.m_wheel, event.m_files});
        event.m_handled = takesMouse;
    }
    void OnInsertInput(int index) override
    {
        notes.push_back("insert in " + std::to_string(index));
    }
    void OnRemoveInput(int index) override
    {
        notes.push_back("remove in " + std::to_string(index));
    }
    void OnMoveInput(int from, int to) override
    {
        notes.push_back("move in " + std::to_string(from) + ">" + std::to_string(to));
    }
    void OnInsertOutput(int index) override
    {
        notes.push_back("insert out " + std::to_string(index));
    }
    void OnRemoveOutput(int index) override
    {
        notes.push_back("remove out " + std::to_string(index));
    }
    void OnMoveOutput(int from, int to) override
    {
        notes.push_back("move out " + std::to_string(from) + ">" + std::to_string(to));
    }

    struct Event
    {
        int32_t kind;
        platform::PointF point;
        float zoom;
        float wheel;
        std::vector<std::string> files;
    };
    float width;
    float height;
    // Moves the rectangle by fractions of a unit (to test rounding).
    platform::PointF offset;
    bool bodyControl = false;
    bool allEdit = false;
    bool takesMouse = false;
    int propertyEdits = 0;
    std::vector<Event> events;
    std::vector<std::string> notes;
};

// A test schematic that places boxes.
struct HandleSchematic : TestSchematic
{
    BoxInst* Box(int inputs, int outputs, uint16_t x = 0, uint16_t y = 0,
                 CInstCustom* module = nullptr)
    {
        CInstCustom* parent = module != nullptr ? module : root;
        auto* box = new BoxInst(parent, inputs, outputs);
        box->m_x = x;
        box->m_y = y;
        parent->m_content->AddComponent(box);
        return box;
    }
};

inline CInstHandle H(CInst* component)
{
    return CInstHandle(component);
}

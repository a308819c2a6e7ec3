#pragma once
// A component with one output of a data type that answers a value of the drawing types
// (colour, area, bitmap, colour matrix) as well as the plain ones, and counts the requests;
// linked to a component's input as the editor links.

#include "graph/GraphFixture.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Color.h"
#include "registry/FactoryTable.h"

#include <array>
#include <optional>

class GuiSource : public CInst
{
public:
    GuiSource(CInstCustom* parent, int type) : CInst(0, parent, {0, 0})
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
        m_outputs.back()->SetType(type);
    }
    platform::Color* R2L_GetColor(int32_t, int) override
    {
        ++requests;
        if (!colour)
            return nullptr;
        answeredColour = platform::Color(*colour);
        return &answeredColour;
    }
    platform::RectF* R2L_GetArea(int32_t, int) override { return area ? &*area : nullptr; }
    platform::Bitmap* R2L_GetBitmap(int32_t, int) override { return bitmap; }
    float* R2L_GetColorMatrix(int32_t, int) override
    {
        if (!hasMatrix)
            return nullptr;
        copy = matrix;
        return copy.data();
    }
    int32_t R2L_GetInt(int32_t, int) override { return intValue; }
    float R2L_GetFloat(int32_t, int) override { return floatValue; }
    std::string R2L_GetString(int32_t, int) override { return text; }
    platform::PointF R2L_GetPoint(int32_t, int) override { return point; }

    std::optional<uint32_t> colour;
    platform::Color answeredColour;
    std::optional<platform::RectF> area;
    platform::Bitmap* bitmap = nullptr;
    bool hasMatrix = false;
    std::array<float, 25> matrix{};
    std::array<float, 25> copy{};
    int32_t intValue = 0;
    float floatValue = 0;
    std::string text;
    platform::PointF point;
    int requests = 0;
};

// A source of the type linked to the component's input, the way the editor links.
inline GuiSource* LinkSource(TestSchematic& schematic, CInst* component, int input, int type)
{
    auto* source = new GuiSource(schematic.root, type);
    schematic.root->m_content->AddComponent(source);
    CLink* link = schematic.root->AddLink(source->GetOutput(0), component->GetInput(input));
    link->Disconnect(false);
    link->Connect(true);
    return source;
}

// A component of the type id made through the factory, placed in the root module.
inline CInst* AddById(TestSchematic& schematic, int typeId, platform::PointF position = {0, 0})
{
    CInst* component = CreateInstById(typeId, schematic.root, position);
    schematic.root->m_content->AddComponent(component);
    return component;
}

#pragma once
// Builds the module of a property control in code: its pins, its panel, the components that
// draw and answer, and the links between them; the record it saves is what a component's
// property item loads as its control.

#include "platform/draw/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class CInst;
class CInstCustom;
class CInstModuleGui;
class CConnectorIn;
class CConnectorOut;

class CControlModuleBuilder
{
public:
    explicit CControlModuleBuilder(const char* label);
    ~CControlModuleBuilder();

    // An input pin: its output 0 answers the owner's output (index - 1) as the type, pin 0 the
    // owner's label.
    CInst* AddInputPin(float y, int type);
    // An output pin: a trigger into it reports the control's value to the owner.
    CInst* AddOutputPin(float y);
    // The panel, of the area in grid units.
    CInstModuleGui* AddPanel(const platform::RectF& area);
    CInst* Add(int16_t typeId, float x, float y);
    void Connect(CConnectorOut* output, CConnectorIn* input);

    // The module's record as a resource stores it.
    std::vector<uint8_t> Record();

private:
    std::unique_ptr<CInstCustom> m_module;
};

// Registers the resource once per process with the record the builder function makes.
void RegisterControlResourceOnce(int resourceId, std::vector<uint8_t> (*build)());

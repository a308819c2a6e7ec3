#pragma once
// Builds the module of a property control in code: its pins, its panel, the components that
// draw and answer, and the links between them; the record it saves is what a component's
// property item loads as its control.

#include "platform/draw/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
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
    // The panel, of the area in grid units, fed by a "Properties" wireless in: the property
    // panel of the owner's module reaches the control through it.
    CInstModuleGui* AddPanel(const platform::RectF& area);
    CInst* Add(int16_t typeId, float x, float y);
    void Connect(CConnectorOut* output, CConnectorIn* input);

    // Parts the controls are made of. Positions (x, y) place them in the module's content.
    // The area of the panel's whole view.
    CConnectorOut* AddViewArea(CInstModuleGui* panel, float x, float y);
    // A component on the panel's view (its input 0) over the area (its input 1).
    CInst* AddOnView(CInstModuleGui* panel, CConnectorOut* area, int16_t typeId, float x, float y);
    // A left press within the area fires the returned output.
    CConnectorOut* AddPress(CInstModuleGui* panel, CConnectorOut* area, float x, float y);
    // A trigger from the output repaints the panel.
    void AddRepaint(CInstModuleGui* panel, CConnectorOut* trigger, float x, float y);
    // The text of the output drawn in opaque black over the area.
    void AddText(CInstModuleGui* panel, CConnectorOut* area, CConnectorOut* text, float x, float y);
    // Constants: a Float and a String edit holding the value.
    CConnectorOut* AddFloat(float value, float x, float y);
    CConnectorOut* AddString(const std::string& value, float x, float y);
    // The area (x, y, width, height) from Float outputs; an unlinked one is 0.
    CConnectorOut* AddArea(CConnectorOut* x, CConnectorOut* y, CConnectorOut* width,
                           CConnectorOut* height, float atX, float atY);

    // The module's record as a resource stores it.
    std::vector<uint8_t> Record();

private:
    CConnectorOut* AddEdit(int16_t typeId, const std::string& text, float x, float y);

    std::unique_ptr<CInstCustom> m_module;
};

// Registers the resource once per process with the record the builder function makes.
void RegisterControlResourceOnce(int resourceId, std::vector<uint8_t> (*build)());

// CSchematicWnd: read-out components: a component made beside a connector to show or edit its
// value, named after the connector and linked to it, when a dragged link end is released in
// empty space with Ctrl held.

#include "editor/schematic/SchematicWnd.h"

#include "editor/schematic/SchematicToolbox.h"
#include "graph/ModulePinRules.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstArea.h"
#include "primitives/gui/InstMultiLineEdit.h"
#include "primitives/gui/InstPoint.h"
#include "registry/ConnectorTypes.h"
#include "script/component/InstRubyEdit.h"

#include <algorithm>

namespace
{

// Codes at or below this make a module output pin of the type -code - kPinCodeBase.
constexpr int kPinCodeBase = 2000;

bool IsEditReadout(int typeId)
{
    return typeId == CInstAllEdit::kFloatTypeId || typeId == CInstAllEdit::kIntTypeId ||
           typeId == CInstAllEdit::kStringTypeId || typeId == CInstAllEdit::kBooleanTypeId ||
           typeId == CInstMultiLineEdit::kTypeId;
}

// The toolbox item of a negative read-out code; null for a code not in the table.
const char* ToolboxReadoutName(int code)
{
    switch (code)
    {
    case -kCtTrigger:
        return "Trigger Counter";
    case -kCtBitmap:
        return "Display Window";
    case -kCtPoly:
        return "Poly Readout";
    case -kCtMono4:
        return "Packed Mono Readout";
    case -kCtMonoBoolean:
        return "Mono Bool Readout";
    case -kCtMono:
    case -kCtStream:
        return "Mono Readout";
    default:
        return nullptr;
    }
}

} // namespace

int GetReadoutCode(int type)
{
    switch (type)
    {
    case kCtString:
        return CInstAllEdit::kStringTypeId;
    case kCtFloat:
        return CInstAllEdit::kFloatTypeId;
    case kCtInt:
        return CInstAllEdit::kIntTypeId;
    case kCtArea:
        return CInstAreaToFloat::kTypeId;
    case kCtBoolean:
        return CInstAllEdit::kBooleanTypeId;
    case kCtFloatArray:
    case kCtIntArray:
    case kCtPointArray:
    case kCtStringArray:
        return CInstMultiLineEdit::kTypeId;
    case kCtPoint:
        return CInstPointToFloat::kTypeId;
    case kCtPoly:
    case kCtMono:
    case kCtView:
    case kCtTrigger:
    case kCtBitmap:
    case kCtMono4:
    case kCtMonoBoolean:
    case kCtStream:
    case kCtValue:
        return -type;
    default:
        return 0;
    }
}

CInstHandle CSchematicWnd::CreateReadout(int code, platform::PointF position,
                                         const CInstHandle& module)
{
    const float scale = m_canvas.GetZoom();
    const CInstHandle target = module.IsNull() ? m_canvas.GetCurrentModule() : module;
    if (code > 0)
    {
        const float lift = IsEditReadout(code) ? 0 : 2 * scale;
        return m_canvas.CreateComponent({position.X, std::max(position.Y - lift, 0.0f)}, code,
                                        target);
    }
    if (code == -kCtView || code == -kCtValue)
    {
        const CInstHandle script =
            m_canvas.CreateComponent(position, CInstRubyEdit::kTypeId, target);
        script.SetConnectorType(0, -code);
        return script;
    }
    if (code <= -kPinCodeBase - 1)
    {
        // A module pin belongs inside a module: the top module has none.
        if (target.IsNull() || target.GetParent().IsNull())
            return CInstHandle();
        const CInstHandle pin = m_canvas.CreateComponent(position, kOutputPinTypeId, target);
        pin.SetConnectorType(0, -code - kPinCodeBase);
        return pin;
    }
    const char* name = ToolboxReadoutName(code);
    if (name == nullptr || m_toolbox == nullptr)
        return CInstHandle();
    CGOToolboxItem* item = m_toolbox->FindItemByName(name);
    if (item == nullptr)
        return CInstHandle();
    return m_canvas.CreateToolboxItem({position.X + scale, position.Y - scale}, item, target);
}

CInstHandle CSchematicWnd::CreateReadoutAt(platform::PointF point, float scale, int type,
                                           const std::string& name)
{
    const bool shift = platform::WindowSystem::Get().IsKeyDown(platform::kVkShift);
    const int code = shift ? -type - kPinCodeBase : GetReadoutCode(type);
    if (code == 0)
        return CInstHandle();
    const CInstHandle made = CreateReadout(code, {point.X, point.Y - scale}, CInstHandle());
    if (made.IsNull())
        return made;
    if (!name.empty())
        made.SetLabel(name);
    AddItems({made});
    return made;
}

void CSchematicWnd::RefreshReadoutPreview()
{
    m_readoutPreview = false;
    if (m_mouseMode != kModeNewLink ||
        !platform::WindowSystem::Get().IsKeyDown(platform::kVkControl))
        return;
    CInstHandle component;
    int number = -1;
    if (m_canvas.HitTestConnector(m_canvas.ClientToContent(m_linkEnd), component, number))
        return;
    m_readoutPreview = true;
}

// CSchematicWnd: read-out components: a component made beside a connector to show or edit its
// value, named after the connector and linked to it, when a dragged link end is released in
// empty space with Ctrl held.

#include "editor/schematic/SchematicWnd.h"

#include "editor/schematic/SchematicToolbox.h"
#include "graph/ConnectorBase.h"
#include "graph/InstCustom.h"
#include "graph/ModulePinRules.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstArea.h"
#include "primitives/gui/InstMultiLineEdit.h"
#include "primitives/gui/InstPoint.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "registry/ConnectorTypes.h"
#include "script/component/InstRubyEdit.h"

#include <algorithm>
#include <cmath>
#include <memory>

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

// Units a read-out's picture moves down in its preview, which starts four units above and left
// of the drag end: the picture then lies where a release there places the read-out (one unit
// above, the converters two more and modules one more), with room for the label above it.
float PreviewDrop(bool module, int typeId, int code)
{
    if (module)
        return 2;
    if (IsEditReadout(typeId) || typeId == CInstRubyEdit::kTypeId || code < 1)
        return 3;
    return 1;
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
        // A module pin belongs inside a module: none while the view shows the top module.
        const CInstHandle shown = m_canvas.GetCurrentModule();
        if (shown.IsNull() || shown.GetParent().IsNull())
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

std::unique_ptr<platform::Bitmap> CSchematicWnd::MakeReadoutPreview()
{
    CConnectorBase* source =
        m_linkFrom.IsNull() ? nullptr : m_linkFrom.GetConnector(m_linkFromNumber);
    if (source == nullptr || source->GetType() == 0)
        return nullptr;
    const int type = source->GetType();
    const int code = m_readoutPreviewShift ? -type - kPinCodeBase : GetReadoutCode(type);
    if (code == 0)
        return nullptr;
    // The read-out is made at the origin of a module that belongs to no schematic, drawn, and
    // goes with that module.
    const float scale = m_canvas.GetZoom();
    const auto scratch =
        std::make_unique<CInstCustom>(kModuleTypeCode, nullptr, platform::PointF{0, 0}, nullptr);
    const CInstHandle module(scratch.get());
    module.SetZoom(scale);
    const CInstHandle made = CreateReadout(code, {0, 0}, module);
    if (made.IsNull())
        return nullptr;
    if (!source->GetName().empty())
        made.SetLabel(source->GetName());
    const platform::RectF rect = made.GetRect(scale);
    auto bitmap = std::make_unique<platform::Bitmap>(int32_t(std::ceil(rect.Width + 4 * scale)),
                                                     int32_t(std::ceil(rect.Height + 4 * scale)),
                                                     platform::kPixelFormat32bppArgb);
    const float down = PreviewDrop(made.IsModule(), made.GetTypeId(), code);
    {
        std::unique_ptr<platform::Graphics> graphics = platform::Graphics::FromImage(bitmap.get());
        m_canvas.DrawDetachedModule(*graphics, module, {-3 * scale, -down * scale});
    }
    return bitmap;
}

platform::RectF CSchematicWnd::GetReadoutPreviewRect(platform::PointF end) const
{
    if (m_readoutPreview == nullptr)
        return {};
    const float scale = m_canvas.GetZoom();
    return {end.X - 4 * scale, end.Y - 4 * scale, float(m_readoutPreview->GetWidth()),
            float(m_readoutPreview->GetHeight())};
}

void CSchematicWnd::RefreshReadoutPreview()
{
    m_readoutPreviewShown = false;
    CInstHandle component;
    int number = -1;
    if (m_mouseMode == kModeNewLink &&
        !m_canvas.HitTestConnector(m_canvas.ClientToContent(m_linkEnd), component, number) &&
        platform::WindowSystem::Get().IsKeyDown(platform::kVkControl))
    {
        m_readoutPreviewShown = true;
        const bool shift = platform::WindowSystem::Get().IsKeyDown(platform::kVkShift);
        if (shift != m_readoutPreviewShift)
        {
            m_readoutPreviewShift = shift;
            if (m_readoutPreview != nullptr)
            {
                const float scale = m_canvas.GetZoom();
                RedrawArea(RoundRectOut({m_linkEnd.X - 4 * scale, m_linkEnd.Y - 4 * scale,
                                         float(m_readoutPreview->GetWidth()) + 2 * scale,
                                         float(m_readoutPreview->GetHeight()) + 4 * scale}),
                           0);
                m_readoutPreview.reset();
            }
        }
        if (m_readoutPreview == nullptr)
            m_readoutPreview = MakeReadoutPreview();
    }
    if (!m_readoutPreviewShown && m_mouseMode != kModeNewLink)
        m_readoutPreview.reset();
}

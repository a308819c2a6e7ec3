// The queries of CInstHandle: connectors, links, texts, geometry, module state, sync ids and
// wireless partners.

#include "editor/schematic/InstHandle.h"

#include "editor/schematic/LinkHandle.h"
#include "editor/schematic/UiFont.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>
#include <cmath>

namespace
{

// The font role of label measuring and its size per unit of scale.
constexpr int32_t kLabelFontRole = 7;
constexpr float kLabelFontScale = 1.1f;

// The first panel-kind view among the module's GUI components; null for none.
CInstModuleGui* FirstPanelKindView(CInstCustom* module)
{
    // Null entries in the list are skipped, and list order decides between several panel-kind
    // views.
    for (CInstModuleGui* view : module->m_guiList)
        if (view != nullptr && !view->IsPropertiesKind())
            return view;
    return nullptr;
}

// The partners of a wireless component: the outs feeding an in, the ins an out feeds.
std::vector<CInst*> WirelessPartners(CInst* component)
{
    std::vector<CInst*> partners;
    // A component of neither wireless kind leaves the list empty. The order built here is the
    // order that NextWirelessPartner, PreviousWirelessPartner and GetWirelessPartnerPosition step
    // and count by, so the three agree with one another.
    if (auto* in = dynamic_cast<CInstWirelessIn*>(component))
    {
        std::vector<CInstWirelessOut*> outs;
        in->AppendLinkedOuts(outs);
        partners.assign(outs.begin(), outs.end());
    }
    else if (auto* out = dynamic_cast<CInstWirelessOut*>(component))
    {
        partners.assign(out->GetIns().begin(), out->GetIns().end());
    }
    return partners;
}

// A part of an automatic panel of the module, while that panel is enabled.
template <typename Part>
CInstHandle AutoPart(CInstCustom* module, bool (CInstCustom::*enabled)(),
                     Part* (CInstCustom::*part)())
{
    // The enabled test runs before the part is asked for, so the getter is not called on a null
    // module or for a panel that is switched off; both cases give a null handle.
    if (module == nullptr || !(module->*enabled)())
        return CInstHandle();
    return CInstHandle((module->*part)());
}

} // namespace

// The module queries below start here. Null stands both for an empty handle and for a component
// that is no module, so one null test in the caller covers both.
CInstCustom* CInstHandle::AsModule() const
{
    if (m_component == nullptr || !m_component->IsModule())
        return nullptr;
    return dynamic_cast<CInstCustom*>(m_component);
}

int IndexOfHandle(const CInstHandle& handle, const std::vector<CInstHandle>& handles)
{
    // With duplicates in the list the lowest index wins.
    for (size_t i = 0; i < handles.size(); ++i)
        if (handles[i].IsSame(handle))
            return int(i);
    return -1;
}

bool InstHandleLessByPosition(const CInstHandle& a, const CInstHandle& b)
{
    // GetRect rounds to whole grid units, so the order compares rounded places: X values of 9.8
    // and 10.3 both become 10 and Y decides. Two items at the same rounded place compare as
    // equivalent, and a plain std::sort may leave them in either order.
    const platform::RectF ra = a.GetRect(1);
    const platform::RectF rb = b.GetRect(1);
    if (ra.X != rb.X)
        return ra.X < rb.X;
    return ra.Y < rb.Y;
}

// Connectors ----------------------------------------------------------------------------------

int CInstHandle::GetInputCount() const
{
    // An empty handle has zero inputs and zero outputs, so both index checks below fail for it.
    // Code that has passed one of those checks may therefore use m_component without a null test
    // of its own.
    return m_component != nullptr ? int(m_component->m_inputs.size()) : 0;
}

int CInstHandle::GetOutputCount() const
{
    return m_component != nullptr ? int(m_component->m_outputs.size()) : 0;
}

int CInstHandle::GetConnectorCount() const
{
    return GetInputCount() + GetOutputCount();
}

bool CInstHandle::IsValidInputIndex(int index) const
{
    return index >= 0 && index < GetInputCount();
}

bool CInstHandle::IsValidOutputIndex(int number) const
{
    // Connector numbers run through the inputs first and then the outputs. With 3 inputs and 2
    // outputs, 0 to 2 are inputs and 3 and 4 are outputs, while a plain output index such as 0 is
    // refused here.
    return number >= GetInputCount() && number < GetConnectorCount();
}

CConnectorBase* CInstHandle::GetConnector(int number) const
{
    if (IsValidInputIndex(number))
        return m_component->m_inputs[size_t(number)];
    // The input count is taken off to get the place in the output list: with 3 inputs, number 4 is
    // m_outputs[1].
    if (IsValidOutputIndex(number))
        return m_component->m_outputs[size_t(number - GetInputCount())];
    return nullptr;
}

int CInstHandle::GetInputType(int index) const
{
    // Type 0 is the answer for a number out of range, here and in the two queries that follow.
    return IsValidInputIndex(index) ? m_component->m_inputs[size_t(index)]->GetType() : 0;
}

int CInstHandle::GetOutputType(int number) const
{
    return IsValidOutputIndex(number) ? GetConnector(number)->GetType() : 0;
}

int CInstHandle::GetConnectorType(int number) const
{
    CConnectorBase* connector = GetConnector(number);
    return connector != nullptr ? connector->GetType() : 0;
}

std::vector<int> CInstHandle::GetConnectorTypes(int number) const
{
    std::vector<int> types;
    // The component counts its outputs from zero, so the number is converted before it is handed
    // over. The same conversion is made in the two permission queries below.
    if (IsValidInputIndex(number))
        m_component->GetInputTypes(types, number);
    else if (IsValidOutputIndex(number))
        m_component->GetOutputTypes(types, number - GetInputCount());
    return types;
}

bool CInstHandle::CanChangeConnectorType(int number) const
{
    if (IsValidInputIndex(number))
        return m_component->CanChangeInputType(number);
    if (IsValidOutputIndex(number))
        return m_component->CanChangeOutputType(number - GetInputCount());
    return false;
}

bool CInstHandle::CanEditConnector(int number) const
{
    if (IsValidInputIndex(number))
        return m_component->CanEditInput(number);
    if (IsValidOutputIndex(number))
        return m_component->CanEditOutput(number - GetInputCount());
    return false;
}

bool CInstHandle::HasEditableConnector() const
{
    // A negative index from either search means that the side has no editable connector.
    return m_component != nullptr && (m_component->GetFirstEditableInput() >= 0 ||
                                      m_component->GetFirstEditableOutput() >= 0);
}

bool CInstHandle::CanMoveConnector(int number, bool up) const
{
    // k is the place within the connector's own side and n the size of that side, so a move cannot
    // carry an input in among the outputs. With 3 inputs and 2 outputs, number 3 becomes k = 0 of
    // n = 2: it can go down but not up.
    int k = number;
    int n = GetInputCount();
    if (IsValidOutputIndex(number))
    {
        k = number - GetInputCount();
        n = GetOutputCount();
    }
    else if (!IsValidInputIndex(number))
    {
        return false;
    }
    return up ? k > 0 : k < n - 1;
}

std::string CInstHandle::GetConnectorName(int number) const
{
    // A module takes its connector names from the pins inside it rather than from the connectors.
    // The pin's caption wins, its label stands in when the caption is empty, and a missing pin
    // gives an empty name.
    if (CInstCustom* module = AsModule())
    {
        if (IsValidInputIndex(number))
        {
            CInstAllIn* pin = module->GetInputPin(number);
            if (pin == nullptr)
                return std::string();
            return pin->GetCaption().empty() ? pin->m_label : pin->GetCaption();
        }
        if (IsValidOutputIndex(number))
        {
            CInstAllOut* pin = module->GetOutputPin(number - GetInputCount());
            if (pin == nullptr)
                return std::string();
            return pin->GetCaption().empty() ? pin->m_label : pin->GetCaption();
        }
        // A number out of range ends here for a module; the connector's own name is not used as a
        // fallback.
        return std::string();
    }
    CConnectorBase* connector = GetConnector(number);
    return connector != nullptr ? connector->GetName() : std::string();
}

std::string CInstHandle::GetConnectorDisplayName(int number) const
{
    // For a module the display name is the same text as the name, since both come from the pin.
    if (AsModule() != nullptr)
        return GetConnectorName(number);
    CConnectorBase* connector = GetConnector(number);
    return connector != nullptr ? connector->GetDisplayName() : std::string();
}

platform::PointF CInstHandle::GetConnectorPosition(int number, float scale) const
{
    CConnectorBase* connector = GetConnector(number);
    if (connector == nullptr)
        return {};
    // Connectors keep their place in grid units, so the result is multiplied by the scale to match
    // the coordinates of the view.
    const platform::PointF position = connector->GetPosition();
    return {position.X * scale, position.Y * scale};
}

platform::RectF CInstHandle::GetConnectorRect(int number, float scale) const
{
    CConnectorBase* connector = GetConnector(number);
    if (connector == nullptr)
        return {};
    const platform::RectF rect = connector->GetRect();
    return {rect.X * scale, rect.Y * scale, rect.Width * scale, rect.Height * scale};
}

int CInstHandle::GetConnectorIndexAt(platform::PointF point, float scale) const
{
    // The point is brought back to grid units instead of scaling each rectangle up, so the scale
    // must not be zero.
    const platform::PointF grid{point.X / scale, point.Y / scale};
    // Inputs have the lower numbers, so where an input and an output overlap, the input is found.
    for (int number = 0; number < GetConnectorCount(); ++number)
    {
        CConnectorBase* connector = GetConnector(number);
        if (!connector->GetRect().Contains(grid))
            continue;
        // The first connector under the point decides, an invisible one included.
        return connector->GetType() == kCtInvisible ? -1 : number;
    }
    return -1;
}

CConnectorBase* CInstHandle::GetConnectorAt(platform::PointF point, float scale) const
{
    // A miss arrives as -1, which GetConnector turns into null.
    return GetConnector(GetConnectorIndexAt(point, scale));
}

// Links ---------------------------------------------------------------------------------------

bool CInstHandle::IsInputLinked(int index) const
{
    return IsValidInputIndex(index) && m_component->m_inputs[size_t(index)]->HasLinks();
}

bool CInstHandle::HasLink(int number, int position) const
{
    CConnectorBase* connector = GetConnector(number);
    // The cast turns a negative position into a huge number, so one comparison rejects both ends
    // of the range: -1 becomes 4294967295.
    return connector != nullptr && unsigned(position) < connector->m_links.size();
}

std::vector<CLink*> CInstHandle::GetConnectorLinks(int number) const
{
    CConnectorBase* connector = GetConnector(number);
    // The list is returned as a copy, so a caller can remove links from the connector while
    // walking it. The links themselves are not copied.
    return connector != nullptr ? connector->m_links : std::vector<CLink*>();
}

CLink* CInstHandle::GetNewestInputLink(int index) const
{
    // The link test has to come first, because back() on an empty list is undefined.
    if (!IsValidInputIndex(index) || !m_component->m_inputs[size_t(index)]->HasLinks())
        return nullptr;
    return m_component->m_inputs[size_t(index)]->m_links.back();
}

std::vector<CLinkHandle> CInstHandle::GetLinks(bool withInputs, bool withOutputs) const
{
    std::vector<CLinkHandle> links;
    if (m_component == nullptr)
        return links;
    if (withInputs)
        for (CConnectorIn* input : m_component->m_inputs)
            for (CLink* link : input->m_links)
                links.push_back(CLinkHandle(link));
    // A link from the component to itself sits in the lists of both its ends. It is skipped here
    // just when inputs were asked for too, so a call for outputs alone still returns it.
    if (withOutputs)
        for (CConnectorOut* output : m_component->m_outputs)
            for (CLink* link : output->m_links)
            {
                // A link into this same component is listed with the inputs already.
                if (withInputs && link->m_input != nullptr && link->m_input->m_owner == m_component)
                    continue;
                links.push_back(CLinkHandle(link));
            }
    return links;
}

CLink* CInstHandle::FindLinkFrom(int index, const CInstHandle& source, int sourceNumber) const
{
    // A position of zero or more also proves that the index is valid and the handle is not empty,
    // so the lookup below needs no further checks.
    const int position = GetLinkPosition(index, source, sourceNumber);
    return position >= 0 ? m_component->m_inputs[size_t(index)]->m_links[size_t(position)]
                         : nullptr;
}

int CInstHandle::GetLinkPosition(int index, const CInstHandle& source, int sourceNumber) const
{
    if (!IsValidInputIndex(index) || source.IsNull())
        return -1;
    // The position counts within the links of this one input. If several links come from the same
    // output, the first is reported.
    const std::vector<CLink*>& links = m_component->m_inputs[size_t(index)]->m_links;
    for (size_t position = 0; position < links.size(); ++position)
    {
        // A link without an output end is passed over. Both the source component and the output
        // must match, and sourceNumber has to use the same numbering as the link's GetOutIndex.
        CLink* link = links[position];
        if (link->m_output != nullptr && link->m_output->m_owner == source.m_component &&
            link->GetOutIndex() == sourceNumber)
            return int(position);
    }
    return -1;
}

// Texts ---------------------------------------------------------------------------------------

std::string CInstHandle::GetName() const
{
    return m_component != nullptr ? m_component->GetName() : std::string();
}

std::string CInstHandle::GetHelpText() const
{
    return m_component != nullptr ? m_component->GetHelpText() : std::string();
}

std::string CInstHandle::GetCaption() const
{
    if (m_component == nullptr)
        return std::string();
    // Pins of these two kinds alone supply a second text; for other components the pointer stays
    // null and the label is the whole caption.
    const std::string* text = nullptr;
    if (auto* in = dynamic_cast<CInstAllIn*>(m_component))
        text = &in->GetCaption();
    else if (auto* out = dynamic_cast<CInstAllOut*>(m_component))
        text = &out->GetCaption();
    if (text == nullptr || text->empty())
        return m_component->m_label;
    // The marker text stands for an empty second line: the separator is added with nothing after
    // it. The separator is a backslash followed by the letter n, two characters and not a line
    // break.
    if (*text == "<0>")
        return m_component->m_label + "\\n";
    return m_component->m_label + "\\n" + *text;
}

// Geometry and hit tests ------------------------------------------------------------------------

platform::RectF CInstHandle::GetRect(float scale) const
{
    if (m_component == nullptr)
        return {};
    const platform::RectF rect = m_component->GetRect(1);
    // Rounding comes before scaling, so the body keeps to whole grid units at any zoom: an X of
    // 2.6 at scale 8 gives 24, not 20.8. Scaling first would let the edges drift off the grid.
    return {std::round(rect.X) * scale, std::round(rect.Y) * scale, std::round(rect.Width) * scale,
            std::round(rect.Height) * scale};
}

platform::RectF CInstHandle::GetPanelArea(float scale) const
{
    CInstCustom* module = AsModule();
    if (module == nullptr)
        return {};
    const platform::RectF area = module->GetGuiArea();
    return {area.X * scale, area.Y * scale, area.Width * scale, area.Height * scale};
}

platform::RectF CInstHandle::GetLabelArea(const platform::Graphics& graphics, float scale) const
{
    if (m_component == nullptr)
        return {};
    // Measuring takes a non-const Graphics, while this query promises its callers a const one.
    auto& measuring = const_cast<platform::Graphics&>(graphics);
    const std::unique_ptr<platform::Font> font =
        CreateUiFont(kLabelFontRole, scale * kLabelFontScale);
    // The height is measured on a fixed word, so it does not depend on the label and is there for
    // an empty one too.
    const float lineHeight = MeasureTextRect(measuring, "Dummy", font.get(), 1000).Height;
    const platform::RectF label =
        m_component->GetLabelRect({float(m_component->m_x), float(m_component->m_y)});
    // The area is 1.4 lines high and begins 0.3 lines above the label. With a line height of 10
    // and a label top at 100 it runs from 97 to 111. An empty label keeps this area with the width
    // the component gives.
    platform::RectF area{label.X * scale, label.Y * scale - 0.3f * lineHeight, label.Width * scale,
                         1.4f * lineHeight};
    if (!m_component->m_label.empty())
    {
        const float width =
            MeasureTextRect(measuring, m_component->m_label, font.get(), 1000).Width;
        // Text wider than the label rectangle spreads equally to both sides: a text of 60 over a
        // rectangle of 40 moves the left edge by 10. Narrower text leaves the left edge alone,
        // since the difference is cut off at zero.
        area.X = label.X * scale - std::max(0.0f, width - label.Width * scale) / 2;
        // The extra 0.6 of a line height is added on the right alone, as X is already fixed.
        area.Width = width + 0.6f * lineHeight;
    }
    return area;
}

bool CInstHandle::HitTestLabel(const platform::Graphics& graphics, platform::PointF point,
                               float scale) const
{
    // Labels can be hit just in the editing run mode; testing that first also spares the font and
    // text measuring.
    if (m_component == nullptr || !IsEditingRunMode())
        return false;
    return GetLabelArea(graphics, scale).Contains(point);
}

bool CInstHandle::HitTestPanel(platform::PointF point, float scale) const
{
    if (m_component == nullptr || !IsEditingRunMode())
        return false;
    // The component expects the point in grid units from its own origin. A point of (96, 40) at
    // scale 8 with the component at (10, 3) becomes (2, 2).
    return m_component->HitTestPanel(
        {point.X / scale - m_component->m_x, point.Y / scale - m_component->m_y}, scale);
}

platform::RectF CInstHandle::GetPropertiesButtonRect(float scale) const
{
    CInstCustom* module = AsModule();
    if (module == nullptr || !module->HasPropertiesGui())
        return {};
    const platform::RectF rect = GetRect(scale);
    // The button is two grid units square and ends one unit short of the right edge. At scale 8, a
    // body from 80 to 240 has its button from 216 to 232. The free unit in the corner is where
    // HitTestResizeHandle looks, so widening either area would make them overlap.
    const float right = rect.X + rect.Width - scale;
    const float bottom = rect.Y + rect.Height;
    return {right - 2 * scale, bottom - 2 * scale, 2 * scale, 2 * scale};
}

bool CInstHandle::HitTestPropertiesButton(platform::PointF point, float scale) const
{
    const platform::RectF button = GetPropertiesButtonRect(scale);
    // The width test rejects the empty rectangle that stands for no button.
    return button.Width > 0 && button.Contains(point);
}

bool CInstHandle::HitTestResizeHandle(platform::PointF point, float scale) const
{
    if (m_component == nullptr || !m_component->HasBodyControl())
        return false;
    const platform::RectF rect = GetRect(scale);
    // The area is the last grid unit in the bottom right corner and reaches one unit of view
    // coordinates past both edges, so a press right on the border still counts.
    return platform::RectF{rect.X + rect.Width - scale, rect.Y + rect.Height - scale, scale + 1,
                           scale + 1}
        .Contains(point);
}

CMouseTarget* CInstHandle::GetMouseTargetAt(platform::PointF point, float scale) const
{
    if (m_component == nullptr)
        return nullptr;
    return m_component->GetMouseTarget(
        {point.X / scale - m_component->m_x, point.Y / scale - m_component->m_y});
}

void CInstHandle::DrawAt(platform::Graphics& graphics, platform::PointF offset, float zoom,
                         const platform::RectF* clip, uint32_t flags) const
{
    if (m_component == nullptr)
        return;
    // Smoothing stays off until this object goes out of scope, which covers the whole drawing.
    CSmoothingScope smoothing(graphics, false);
    graphics.TranslateTransform(-offset.X, -offset.Y);
    m_component->Draw(&graphics, zoom, clip, flags);
    // The shift is undone by the opposite shift instead of a saved state, so the caller's
    // transform comes back as long as Draw leaves the transform as it found it.
    graphics.TranslateTransform(offset.X, offset.Y);
}

// Front-panel items -----------------------------------------------------------------------------

bool CInstHandle::HitTestGuiItems(platform::PointF point) const
{
    if (m_component == nullptr)
        return false;
    std::vector<platform::RectF> areas;
    m_component->GetGuiItemAreas(areas);
    return std::any_of(areas.begin(), areas.end(),
                       [point](const platform::RectF& area) { return area.Contains(point); });
}

platform::RectF CInstHandle::GetGuiItemsBounds() const
{
    platform::RectF bounds;
    if (m_component != nullptr)
        m_component->GetGuiItemBounds(bounds);
    return bounds;
}

bool CInstHandle::IsShownInView(const CInstHandle& view) const
{
    // The cast gives null for an empty view handle as well as for a component of another kind, and
    // both answer false.
    auto* moduleGui = dynamic_cast<CInstModuleGui*>(view.m_component);
    return m_component != nullptr && moduleGui != nullptr && m_component->HasGuiItem(moduleGui);
}

bool CInstHandle::HasSeveralGuiItems() const
{
    if (m_component == nullptr)
        return false;
    std::vector<platform::RectF> areas;
    m_component->GetGuiItemAreas(areas);
    return areas.size() >= 2;
}

// Module queries --------------------------------------------------------------------------------

bool CInstHandle::HasPanelView() const
{
    CInstCustom* module = AsModule();
    return module != nullptr && module->m_currentGui != nullptr;
}

bool CInstHandle::HasPanelGuis() const
{
    CInstCustom* module = AsModule();
    return module != nullptr && module->CountPanelGuis() > 0;
}

bool CInstHandle::HasPropertiesGui() const
{
    CInstCustom* module = AsModule();
    return module != nullptr && module->HasPropertiesGui();
}

bool CInstHandle::IsPropertiesView() const
{
    CInstCustom* module = AsModule();
    return module != nullptr && module->IsGuiPropertiesKind();
}

bool CInstHandle::ShowsNoPanel() const
{
    CInstCustom* module = AsModule();
    if (module == nullptr)
        return false;
    // While the current view is of the properties kind, m_currentGui says nothing about the panel,
    // so m_panelGui is asked instead.
    return module->IsGuiPropertiesKind() ? module->m_panelGui == nullptr
                                         : module->m_currentGui == nullptr;
}

bool CInstHandle::DrawsPanelFrame() const
{
    CInstCustom* module = AsModule();
    if (module == nullptr)
        return false;
    // A module without a current view counts as drawing its frame; with one, the view decides.
    return module->m_currentGui == nullptr || module->m_currentGui->HasBodyBackground();
}

bool CInstHandle::HasPanelEdgeFlag(uint8_t bits) const
{
    CInstCustom* module = AsModule();
    return module != nullptr && module->m_currentGui != nullptr &&
           module->m_currentGui->TestEdgeFlags(bits);
}

bool CInstHandle::UsesAutoGui() const
{
    CInstCustom* module = AsModule();
    return module != nullptr && module->UsesAutoGui();
}

bool CInstHandle::UsesAutoProperties() const
{
    CInstCustom* module = AsModule();
    return module != nullptr && module->UsesAutoProperties();
}

bool CInstHandle::HasAutoGui() const
{
    CInstCustom* module = AsModule();
    // Both conditions are needed here, whereas UsesAutoGui reports the first alone and GetAutoGui
    // tests just the second.
    return module != nullptr && module->UsesAutoGui() && module->IsAutoGuiEnabled();
}

bool CInstHandle::HasAutoProperties() const
{
    CInstCustom* module = AsModule();
    return module != nullptr && module->UsesAutoProperties() && module->IsAutoPropertiesEnabled();
}

CInstHandle CInstHandle::GetAutoGui() const
{
    return AutoPart(AsModule(), &CInstCustom::IsAutoGuiEnabled, &CInstCustom::GetAutoGui);
}

CInstHandle CInstHandle::GetAutoGuiWirelessIn() const
{
    return AutoPart(AsModule(), &CInstCustom::IsAutoGuiEnabled, &CInstCustom::GetAutoGuiWirelessIn);
}

CInstHandle CInstHandle::GetAutoGuiWirelessOut() const
{
    return AutoPart(AsModule(), &CInstCustom::IsAutoGuiEnabled,
                    &CInstCustom::GetAutoGuiWirelessOut);
}

CInstHandle CInstHandle::GetAutoPropertiesGui() const
{
    return AutoPart(AsModule(), &CInstCustom::IsAutoPropertiesEnabled,
                    &CInstCustom::GetAutoPropertiesGui);
}

CInstHandle CInstHandle::GetAutoPropertiesWirelessOut() const
{
    return AutoPart(AsModule(), &CInstCustom::IsAutoPropertiesEnabled,
                    &CInstCustom::GetAutoPropertiesWirelessOut);
}

bool CInstHandle::HasOnlyAudioMidiPins() const
{
    CInstCustom* module = AsModule();
    return module != nullptr && module->HasOnlyAudioMidiPins();
}

bool CInstHandle::HasGrandparentWirelessOut() const
{
    CInstCustom* module = AsModule();
    return module != nullptr && module->HasGrandparentWirelessOut();
}

bool CInstHandle::IsShownInParent() const
{
    CInstCustom* module = AsModule();
    // The first panel-kind view decides alone; a later one that is visible does not change the
    // answer.
    CInstModuleGui* view = module != nullptr ? FirstPanelKindView(module) : nullptr;
    return view != nullptr && view->IsVisible();
}

bool CInstHandle::IsPropertiesPinned() const
{
    CInstCustom* module = AsModule();
    return module != nullptr && module->m_propertyViewPinned;
}

bool CInstHandle::IsPanelFixed() const
{
    CInstCustom* module = AsModule();
    // The panel is movable just when a module has a current view and panel editing is on; a handle
    // that is no module counts as fixed.
    return module == nullptr || module->m_currentGui == nullptr || !module->m_panelEditing;
}

float CInstHandle::GetZoom() const
{
    CInstCustom* module = AsModule();
    // The fallback is not zero, so a caller can divide by the zoom even when the handle is no
    // module.
    return module != nullptr ? module->m_zoom : 8.0f;
}

platform::PointF CInstHandle::GetViewOrigin() const
{
    CInstCustom* module = AsModule();
    if (module == nullptr)
        return {};
    return {module->m_viewOriginX, module->m_viewOriginY};
}

// Sync ids ---------------------------------------------------------------------------------------

int CInstHandle::GetSyncId() const
{
    CInstCustom* module = AsModule();
    return module != nullptr ? module->m_sharedId : 0;
}

int CInstHandle::GetSyncCount() const
{
    CInstCustom* module = AsModule();
    // Ids start at 1; zero and negative values mean that the module has no sync id.
    if (module == nullptr || module->m_sharedId < 1)
        return 0;
    CSynth* synth = module->GetSynth();
    // Without a synth to count in, the module itself is the one known holder of its id.
    return synth != nullptr ? synth->GetModuleSyncCount(module->m_sharedId) : 1;
}

bool CInstHandle::IsSynced() const
{
    CInstCustom* module = AsModule();
    return module != nullptr && module->IsSharedIdInUse(nullptr);
}

bool CInstHandle::IsSyncedWith(const CInstHandle& other) const
{
    const int id = GetSyncId();
    // The test for a positive id matters because GetSyncId gives 0 for modules without an id, and
    // two of those would otherwise pass as synced. A module with an id compares as synced with
    // itself.
    return id > 0 && other.IsModule() && other.GetSyncId() == id;
}

bool CInstHandle::SharesSyncIdWithin(const std::vector<CInstHandle>& items) const
{
    CInstCustom* module = AsModule();
    if (module == nullptr)
        return false;
    for (const CInstHandle& item : items)
        if (CInstCustom* tree = item.AsModule())
            return module->IsSharedIdInUse(tree);
    return false;
}

CInstHandle CInstHandle::FindSyncedModule() const
{
    // The walk starts at this component and climbs through the parents, so a synced module finds
    // itself and an inner component finds the nearest synced module around it. It ends when
    // GetParent gives a null handle.
    for (CInstHandle at = *this; !at.IsNull(); at = at.GetParent())
        if (at.IsSynced())
            return CInstHandle(at.m_component);
    return CInstHandle();
}

// Wireless partners
// --------------------------------------------------------------------------------

CInstHandle CInstHandle::NextWirelessPartner(const CInstHandle& current) const
{
    // The steps form a ring of this component followed by its partners. With partners A and B,
    // stepping from this component gives A, then B, then this component again.
    if (!IsWireless())
        return CInstHandle();
    const std::vector<CInst*> partners = WirelessPartners(m_component);
    // With no partners the ring holds this component alone, so the step stays on it whatever
    // current is.
    if (partners.empty())
        return CInstHandle(m_component);
    if (current.m_component == m_component)
        return CInstHandle(partners.front());
    // The partners are collected anew at each call, so a current that has since lost its
    // connection is not found and gives a null handle.
    auto found = std::find(partners.begin(), partners.end(), current.m_component);
    if (found == partners.end())
        return CInstHandle();
    return CInstHandle(found + 1 == partners.end() ? m_component : *(found + 1));
}

CInstHandle CInstHandle::PreviousWirelessPartner(const CInstHandle& current) const
{
    if (!IsWireless())
        return CInstHandle();
    // This runs the same ring backwards: from this component to the last partner, and from the
    // first partner back to this component.
    const std::vector<CInst*> partners = WirelessPartners(m_component);
    if (partners.empty())
        return CInstHandle(m_component);
    if (current.m_component == m_component)
        return CInstHandle(partners.back());
    auto found = std::find(partners.begin(), partners.end(), current.m_component);
    if (found == partners.end())
        return CInstHandle();
    return CInstHandle(found == partners.begin() ? m_component : *(found - 1));
}

int CInstHandle::GetWirelessPartnerPosition(const CInstHandle& current, int& count,
                                            bool& receiver) const
{
    // Both results are set before the first return, so the caller can read them even when the
    // answer is -1.
    count = 0;
    receiver = false;
    if (!IsWireless())
        return -1;
    receiver = GetTypeId() == kTypeIdWirelessIn;
    const std::vector<CInst*> partners = WirelessPartners(m_component);
    count = int(partners.size());
    // Position 0 is this component and the partners follow from 1, while count leaves this
    // component out. With two partners, count is 2 and the positions run from 0 to 2.
    if (current.m_component == m_component)
        return 0;
    auto found = std::find(partners.begin(), partners.end(), current.m_component);
    // For a wireless component, -1 means that current is not in the ring, and count still holds
    // the number of partners.
    return found == partners.end() ? -1 : 1 + int(found - partners.begin());
}

/*
 * Connects a module's front panel to the panel or window around it and to the views linked to its
 * first output. Messages from the parent side are shifted into panel coordinates and passed to
 * output 0; requests from the views below are shifted back and go out through input 0, or to the
 * schematic where the module's body is shown. The view rectangle lies inside the body, and its
 * size is also the panel's size. Layout changes are announced below, where anchored panels adjust
 * and announce theirs in turn. A stored pass id keeps many of the messages from being handled
 * twice.
 */
#include "graph/InstModuleGui.h"

#include "editor/schematic/GuiItemHandle.h"
#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/InstWirelessOut.h"
#include "graph/Link.h"
#include "graph/StoredGeometry.h"
#include "platform/Archive.h"
#include "platform/StringTable.h"
#include "platform/draw/Graphics.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr unsigned kPanelNameId = 23496;
constexpr unsigned kPanelHelpId = 23495;
constexpr unsigned kPropertiesNameId = 23498;
constexpr unsigned kPropertiesHelpId = 23497;
// Rectangles this thin or thinner count as empty.
constexpr float kEmptyExtent = 1.0f / 8388608.0f;
// From this format version on the body size is stored as floats and the anchor byte follows.
constexpr int kFloatBodyVersion = 155;
// The anchor byte and the fit byte share one layout: four edge bits, then a flag bit. An anchor
// byte of 0x13 means the edge bits 0x03 with a rectangle following.
constexpr uint8_t kEdgeBits = 0x0F;
// Anchor byte: an anchor rectangle follows. Fit byte: the panel has no body background.
constexpr uint8_t kFlagBit = 0x10;
// At this zoom the clip needs no extra pixel around the panel.
constexpr float kExactZoom = 8.0f;

// Halves go to the even neighbour.
float RoundHalfEven(float value)
{
    // nearbyint follows the current rounding mode; in the default one 2.5 becomes 2 and 3.5
    // becomes 4.
    return std::nearbyint(value);
}

void WriteRect(platform::Archive& archive, const platform::RectF& rect)
{
    archive << rect.X << rect.Y << rect.Width << rect.Height;
}

} // namespace

CInstModuleGui::CInstModuleGui(int16_t typeId, CInstCustom* module, platform::PointF position,
                               bool registerWithModule)
    : CInst(typeId, module, position), m_controlArea(this)
{
    bool properties = GetTypeId() == kTypeIdModuleGuiProperties;
    m_bodyWidth = properties ? 20.0f : 6.0f;
    m_bodyHeight = properties ? 8.0f : 3.0f;
    // A panel built without registration stays out of the module's list until Attach, which adds
    // it in either case.
    if (registerWithModule && module != nullptr)
        module->AddModuleGui(this);
}

CInstModuleGui::~CInstModuleGui()
{
    if (m_parent != nullptr)
        m_parent->RemoveModuleGui(this);
}

std::string CInstModuleGui::GetName()
{
    return platform::LoadResourceString(IsPropertiesKind() ? kPropertiesNameId : kPanelNameId);
}

std::string CInstModuleGui::GetHelpText()
{
    return platform::LoadResourceString(IsPropertiesKind() ? kPropertiesHelpId : kPanelHelpId);
}

// Saved data -------------------------------------------------------------------------------------

void CInstModuleGui::Load(platform::Archive& archive, int version)
{
    // Fields have to be read in exactly the order Save writes them, since optional parts are
    // announced only by the bytes before them. Save writes the layout of the newer branch, with
    // float sizes and an anchor byte.
    m_panelX = ReadStoredGridValue(archive);
    m_panelY = ReadStoredGridValue(archive);
    if (version >= kFloatBodyVersion)
    {
        m_bodyWidth = ReadStoredGridValue(archive);
        m_bodyHeight = ReadStoredGridValue(archive);
        uint8_t anchorByte = archive.Get<uint8_t>();
        m_anchorEdges.m_edges = anchorByte & kEdgeBits;
        if ((anchorByte & kFlagBit) != 0)
            SetAnchor(ReadStoredGridRect(archive));
    }
    else
    {
        m_bodyWidth = static_cast<float>(ReadStoredGridInt(archive));
        m_bodyHeight = static_cast<float>(ReadStoredGridInt(archive));
    }
    uint8_t fitByte = archive.Get<uint8_t>();
    m_fitEdges.m_edges = fitByte & kEdgeBits;
    // The flag is kept as the last known state of input 2, against which L2R_TriggerId later
    // compares the input's value.
    m_backgroundInput = (fitByte & kFlagBit) != 0;
    if (m_fitEdges.m_edges != platform::RectEdgeBool::kAll)
        m_viewRect = ReadStoredGridRect(archive);
    else if (m_backgroundInput)
        m_viewRect = {-1.0f, 0.0f, m_bodyWidth - 2.0f, m_bodyHeight};
    else
    {
        // With all edges fitting, no rectangle is stored and the size follows from the body less
        // its margins: a body of 20 by 8 gives a view of 16 by 6.
        m_viewRect.Width = m_bodyWidth - 4.0f;
        m_viewRect.Height = m_bodyHeight - 2.0f;
    }
    m_visible = archive.Get<uint8_t>() != 0;
}

void CInstModuleGui::Save(platform::Archive& archive)
{
    archive << m_panelX << m_panelY << m_bodyWidth << m_bodyHeight;
    auto anchorByte = static_cast<uint8_t>((m_anchorEdges.m_edges & kEdgeBits) |
                                           (m_anchor != nullptr ? kFlagBit : 0));
    archive << anchorByte;
    if (m_anchor != nullptr)
        WriteRect(archive, *m_anchor);
    // The flag comes from the input's present value and not from m_backgroundInput. The properties
    // kind always has a background, so its flag stays clear.
    auto fitByte = static_cast<uint8_t>((m_fitEdges.m_edges & kEdgeBits) |
                                        (HasBodyBackground() ? 0 : kFlagBit));
    archive << fitByte;
    if (m_fitEdges.m_edges != platform::RectEdgeBool::kAll)
        WriteRect(archive, m_viewRect);
    archive << static_cast<uint8_t>(m_visible ? 1 : 0);
}

// Attachment -------------------------------------------------------------------------------------

void CInstModuleGui::Detach()
{
    CInst::Detach();
    if (m_parent != nullptr)
        m_parent->RemoveModuleGui(this);
}

void CInstModuleGui::Attach()
{
    CInst::Attach();
    if (m_parent != nullptr)
        m_parent->AddModuleGui(this);
}

// Queries
// ------------------------------------------------------------------------------------------

bool CInstModuleGui::IsPropertiesKind()
{
    return GetTypeId() == kTypeIdModuleGuiProperties;
}

bool CInstModuleGui::WantsMouseMoves()
{
    // A linked input 1 decides, even when it says false; the default counts only while the input
    // is missing or unlinked.
    CConnectorIn* input = GetInput(1);
    if (input != nullptr && input->HasLinks())
        return input->GetBoolean(NewPassId());
    return m_mouseMoveDefault;
}

bool CInstModuleGui::HasBodyBackground()
{
    if (IsPropertiesKind())
        return true;
    // A true value at input 2 switches the background off, so a missing input means the panel has
    // one.
    CConnectorIn* input = GetInput(2);
    return !(input != nullptr && input->GetBoolean(NewPassId()));
}

bool CInstModuleGui::IsOutputUnlinked()
{
    CConnectorOut* output = GetOutput(0);
    return output == nullptr || !output->HasLinks();
}

bool CInstModuleGui::HitTestPanel(platform::PointF point, float)
{
    return m_viewRect.Contains(point);
}

CInst* CInstModuleGui::R2L_GetView(int32_t, int)
{
    return this;
}

platform::RectF CInstModuleGui::GetPanelArea()
{
    if (m_parent == nullptr)
        return {};
    // The place comes from the panel position in the parent view, but the size from the view
    // rectangle inside the body, so resizing the view resizes the panel too.
    return {m_panelX, m_panelY, m_viewRect.Width, m_viewRect.Height};
}

platform::RectF* CInstModuleGui::R2L_GetViewArea(int32_t, int)
{
    // The pointer leads to a member that the next call overwrites and that lives as long as the
    // panel; a caller that needs the value longer has to copy it.
    m_viewArea = GetPanelArea();
    return &m_viewArea;
}

void CInstModuleGui::SetAnchor(const platform::RectF& anchor)
{
    if (m_anchor == nullptr)
        m_anchor = std::make_unique<platform::RectF>();
    *m_anchor = anchor;
}

CMouseTarget* CInstModuleGui::GetMousePositionInfoAt(platform::PointF point)
{
    CConnectorOut* output = GetOutput(0);
    return output != nullptr ? output->L2R_GetMousePositionInfo(NewPassId(), point) : nullptr;
}

bool CInstModuleGui::CollectGuiItems(std::vector<CGuiItemHandle>& items)
{
    CConnectorOut* output = GetOutput(0);
    if (GetSynth() != nullptr && output != nullptr)
        output->L2R_GetGuiItems(NewPassId(), items);
    // Entries the caller had in the list before the call count as well, so the answer speaks for
    // this panel only if the list came in empty.
    return !items.empty();
}

// Layout -----------------------------------------------------------------------------------------

CInstModuleGui::Margins CInstModuleGui::GetMargins()
{
    // The margins are left, top, right and bottom. With a background they take 4 from the width
    // and 2 from the height. Without one the view starts one unit left of the body and is as wide
    // as the body when all edges fit.
    if (HasBodyBackground())
        return {1.0f, 1.0f, 3.0f, 1.0f};
    return {-1.0f, 0.0f, 1.0f, 0.0f};
}

bool CInstModuleGui::IsCurrentGuiOfModule()
{
    return m_parent != nullptr && m_parent->m_currentGui == this;
}

void CInstModuleGui::NotifyViewAreaChanged()
{
    CSynth* synth = GetSynth();
    CConnectorOut* output = GetOutput(0);
    // Nothing is announced before the engine is marked ready, so layout steps taken earlier do not
    // set the anchored panels below in motion.
    if (synth != nullptr && synth->m_ready && output != nullptr)
        output->L2R_ViewAreaChanged(NewPassId());
}

void CInstModuleGui::ClampViewRect()
{
    Margins margins = GetMargins();
    platform::RectF& view = m_viewRect;
    // A view reaching over the near margin is trimmed, not shifted: with a left margin of 1, X -2
    // and width 10 become X 1 and width 7, and the right edge stays at 8.
    if (view.X < margins.left)
    {
        view.Width -= margins.left - view.X;
        view.X = margins.left;
    }
    if (view.Y < margins.top)
    {
        view.Height -= margins.top - view.Y;
        view.Y = margins.top;
    }
    // Next the view is pulled back from the far margin, keeping its size. If it is larger than the
    // room, this can push it past the near margin again.
    view.X = std::min(view.X, m_bodyWidth - margins.right - view.Width);
    view.Y = std::min(view.Y, m_bodyHeight - margins.bottom - view.Height);
    // The size is cut to the room left and never falls below 1, however small the body is.
    view.Width = std::max(std::min(view.Width, m_bodyWidth - margins.right - view.X), 1.0f);
    view.Height = std::max(std::min(view.Height, m_bodyHeight - margins.bottom - view.Y), 1.0f);
}

void CInstModuleGui::UpdateFitFlags()
{
    Margins margins = GetMargins();
    const platform::RectF& view = m_viewRect;
    // An edge fits only when it meets its margin exactly, as there is no tolerance. In a body 20
    // wide with a right margin of 3, a view at 1 with width 16 ends at 17 and fits.
    m_fitEdges.Set(platform::RectEdgeBool::kLeft, view.X == margins.left);
    m_fitEdges.Set(platform::RectEdgeBool::kTop, view.Y == margins.top);
    m_fitEdges.Set(platform::RectEdgeBool::kRight,
                   view.X + view.Width == m_bodyWidth - margins.right);
    m_fitEdges.Set(platform::RectEdgeBool::kBottom,
                   view.Y + view.Height == m_bodyHeight - margins.bottom);
}

void CInstModuleGui::SetViewRect(const platform::RectF& rect, bool notify)
{
    m_viewRect = {RoundHalfEven(rect.X), RoundHalfEven(rect.Y), RoundHalfEven(rect.Width),
                  RoundHalfEven(rect.Height)};
    ClampViewRect();
    // The second run trims a view that the first pulled past the near margin. In a body 20 wide
    // with margins 1 and 3, X 1 and width 30 become X -13 and width 30, then X 1 and width 16.
    ClampViewRect();
    // Without notify the fit edges keep their former state as well, and the next UpdateLayout
    // works from them.
    if (!notify)
        return;
    UpdateFitFlags();
    NotifyViewAreaChanged();
}

void CInstModuleGui::UpdateLayout()
{
    Margins margins = GetMargins();
    platform::RectF& view = m_viewRect;
    // Near edges come first because the far edges are computed from the new X and Y. Moving a near
    // edge changes the size by the same amount, so the far edge stays where it was unless it fits
    // too.
    if (m_fitEdges.Test(platform::RectEdgeBool::kLeft))
    {
        view.Width += view.X - margins.left;
        view.X = margins.left;
    }
    if (m_fitEdges.Test(platform::RectEdgeBool::kTop))
    {
        view.Height += view.Y - margins.top;
        view.Y = margins.top;
    }
    if (m_fitEdges.Test(platform::RectEdgeBool::kRight))
        view.Width = m_bodyWidth - view.X - margins.right;
    if (m_fitEdges.Test(platform::RectEdgeBool::kBottom))
        view.Height = m_bodyHeight - view.Y - margins.bottom;
    ClampViewRect();
    NotifyViewAreaChanged();
}

bool CInstModuleGui::SetPanelArea(bool captureAnchor, const platform::RectF& area)
{
    bool moved = m_panelX != area.X || m_panelY != area.Y;
    if (moved)
    {
        m_panelX = area.X;
        m_panelY = area.Y;
    }
    if (m_viewRect.Width != area.Width || m_viewRect.Height != area.Height)
    {
        m_viewRect.Width = area.Width;
        // An unchanged area returns false below, without a new layout or any announcement. A panel
        // that only moved goes through the full path.
        m_viewRect.Height = area.Height;
    }
    else if (!moved)
        return false;
    Margins margins = GetMargins();
    // The body is fitted around the view, the reverse of UpdateLayout: a view at X 1 with width 16
    // and a right margin of 3 needs a body 20 wide.
    m_bodyWidth = m_viewRect.Width + m_viewRect.X + margins.right;
    m_bodyHeight = m_viewRect.Height + m_viewRect.Y + margins.bottom;
    // With no edge marked as fitting, UpdateLayout leaves the new size alone apart from clamping
    // it. UpdateFitFlags sets the marks again afterwards from the final rectangles.
    m_fitEdges.m_edges = 0;
    if (IsCurrentGuiOfModule())
        m_parent->RelayoutAfterGuiChange();
    else
        UpdateLayout();
    UpdateFitFlags();
    // A caller that is following the anchor passes false. Capturing then would replace the
    // reference with a result that may have been held at the minimum extent, and the panel could
    // not return to its former size.
    if (captureAnchor)
        CaptureAnchor();
    else if (CSynth* synth = GetSynth())
        synth->OnModuleGuiResized(this);
    return true;
}

void CInstModuleGui::SetEdgeFlags(bool refresh, uint8_t bits, bool on)
{
    m_anchorEdges.Set(bits, on);
    // Recapturing measures the offsets anew from the present place, so the changed edge bits take
    // effect from where the panel is now.
    if (refresh)
        CaptureAnchor();
}

platform::RectF* CInstModuleGui::GetParentViewArea()
{
    CConnectorIn* input = GetInput(0);
    // Null when input 0 is missing or when nothing upstream gives an area; both callers then leave
    // the panel where it is.
    return input != nullptr ? input->R2L_GetViewArea(NewPassId()) : nullptr;
}

void CInstModuleGui::CaptureAnchor()
{
    // The old anchor goes first, so without a parent view the panel ends up with none and ignores
    // later changes of the view.
    m_anchor.reset();
    platform::RectF* parentView = GetParentViewArea();
    if (parentView == nullptr)
        return;
    // The offset is measured from the parent's far edge: a panel at 80 with width 15 in a parent
    // 100 wide stores offset -20 and extent 15.
    SetAnchor({m_panelX - parentView->Width, m_panelY - parentView->Height, m_viewRect.Width,
               m_viewRect.Height});
}

void CInstModuleGui::L2R_ViewAreaChanged(int32_t, int)
{
    if (m_anchor == nullptr)
        return;
    platform::RectF* parentView = GetParentViewArea();
    if (parentView == nullptr)
        return;
    const platform::RectF anchor = *m_anchor;
    const platform::RectF view = *parentView;
    platform::RectF area = GetPanelArea();
    const platform::RectF before = area;

    // One axis: the near edge bit, the far edge bit, the panel's place and extent on the axis,
    // the anchor's offset and extent, and the parent view's extent.
    auto follow = [](bool nearEdge, bool farEdge, float& place, float& extent, float offset,
                     float anchorExtent, float viewExtent)
    {
        // Both edges keep their distance to the parent's far edge, so the panel moves and keeps
        // its size: with offset -20, a parent growing from 100 to 110 moves the place from 80 to
        // 90.
        if (nearEdge && farEdge)
            place = viewExtent + offset;
        else if (nearEdge)
        {
            float oldPlace = place;
            float oldExtent = extent;
            // Only the near edge follows, and the far edge stays. With place 80, extent 15 and a
            // parent now 110 wide, the near edge goes to 90 and the extent shrinks to 5, ending at
            // 95 as before. The place is derived from the limited extent, so the far edge holds
            // even at the minimum of 1.
            extent = std::max(place + extent - (viewExtent + offset), 1.0f);
            place = oldPlace + oldExtent - extent;
        }
        else if (farEdge)
            extent = std::max(offset + anchorExtent + viewExtent - place, 1.0f);
    };
    // The axes are handled apart, and an axis with neither bit stays as it is. With the far bit
    // alone the place is fixed and the extent follows: -20 + 15 + 110 - 80 gives 25.
    follow(m_anchorEdges.Test(platform::RectEdgeBool::kLeft),
           m_anchorEdges.Test(platform::RectEdgeBool::kRight), area.X, area.Width, anchor.X,
           anchor.Width, view.Width);
    follow(m_anchorEdges.Test(platform::RectEdgeBool::kTop),
           m_anchorEdges.Test(platform::RectEdgeBool::kBottom), area.Y, area.Height, anchor.Y,
           anchor.Height, view.Height);
    // Only a real change goes on, which ends the chain of announcements at panels that stay the
    // same.
    if (!(area == before))
        SetPanelArea(false, area);
}

// Messages from the parent side
// --------------------------------------------------------------------

void CInstModuleGui::L2R_TriggerId(int32_t, int index)
{
    if (index != 2 || m_handOver.Defer(*this, index))
        return;
    CConnectorIn* input = GetInput(2);
    bool value = input != nullptr && input->GetBoolean(NewPassId());
    // An unchanged value needs no work. A changed one can switch the margins, so the view has to
    // be fitted into the body again.
    if (value == m_backgroundInput)
        return;
    m_backgroundInput = value;
    UpdateLayout();
}

void CInstModuleGui::L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int)
{
    if (passId == m_lastMessagePassId)
        return;
    m_lastMessagePassId = passId;
    // The search ends at this panel: it adds itself and does not ask the views below. A hidden
    // panel still uses up the pass id.
    if (m_visible)
        items.emplace_back(this);
}

void CInstModuleGui::L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs, int)
{
    // Visibility plays no part here, so the wireless outs below a hidden panel are still found.
    if (passId == m_lastMessagePassId)
        return;
    m_lastMessagePassId = passId;
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_GetWirelessOuts(passId, outs);
}

void CInstModuleGui::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int)
{
    if (!m_visible || passId == m_lastMessagePassId)
        return;
    m_lastMessagePassId = passId;
    // The point is shifted in the caller's own event and put back at the end, since the caller may
    // go on using it. For a panel at (25, 15), the point (30, 20) arrives below as (5, 5).
    const platform::PointF saved = event.m_point;
    event.m_point.X -= m_panelX;
    event.m_point.Y -= m_panelY;
    CConnectorOut* output = GetOutput(0);
    switch (event.m_kind)
    {
    // Captured events go through the capturing link alone and without a bounds test, so a drag
    // goes on when the pointer leaves the panel.
    case kMouseCaptureEnded:
    case kMouseCapturedMove:
        // The capture link is one of the output's links; one deleted since it took the
        // capture is no longer there.
        if (m_captureLink != nullptr && output != nullptr)
        {
            const std::vector<CLink*>& links = output->GetLinks();
            if (std::find(links.begin(), links.end(), m_captureLink) != links.end())
                m_captureLink->L2R_Mouse(passId, event);
        }
        break;
    // Moves are passed on without a bounds test too, so views below also learn of a pointer
    // outside the panel, provided the panel wants moves at all.
    case kMouseMove:
        if (output != nullptr && WantsMouseMoves())
            output->L2R_Mouse(passId, event);
        break;
    case kMouseDragEnter:
    case kMouseDragOver:
        if (output != nullptr)
            output->L2R_Mouse(passId, event);
        break;
    default:
        // The far edges are excluded: a panel 10 wide takes 0 up to just under 10.
        if (output != nullptr && event.m_point.X >= 0 && event.m_point.X < m_viewRect.Width &&
            event.m_point.Y >= 0 && event.m_point.Y < m_viewRect.Height)
            output->L2R_Mouse(passId, event);
        break;
    }
    event.m_point = saved;
}

void CInstModuleGui::OnMouse(CMouseEventInfo& event)
{
    CSynth* synth = GetSynth();
    if (synth == nullptr || m_parent == nullptr)
        return;
    // Set before the filter for moves and before the event goes below, so that a view asking for a
    // window area during the event gets one on the schematic and not in the parent panel.
    synth->m_activePanelGui = this;
    if (event.m_kind == kMouseMove && !WantsMouseMoves())
        return;
    CConnectorOut* output = GetOutput(0);
    if (output == nullptr)
        return;
    const platform::PointF saved = event.m_point;
    // The point arrives in coordinates of the level that holds the module; taking off the module's
    // position and the view's place in the body gives panel coordinates.
    event.m_point.X -= m_parent->GetX() + m_viewRect.X;
    event.m_point.Y -= m_parent->GetY() + m_viewRect.Y;
    output->L2R_Mouse(NewPassId(), event);
    event.m_point = saved;
}

CMouseTarget* CInstModuleGui::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point, int)
{
    if (!m_visible || passId == m_lastMessagePassId)
        return nullptr;
    m_lastMessagePassId = passId;
    platform::PointF inPanel{point.X - m_panelX, point.Y - m_panelY};
    // Both ends included, unlike the mouse events.
    if (inPanel.X < 0 || inPanel.X > m_viewRect.Width || inPanel.Y < 0 ||
        inPanel.Y > m_viewRect.Height)
        return nullptr;
    CConnectorOut* output = GetOutput(0);
    return output != nullptr ? output->L2R_GetMousePositionInfo(passId, inPanel) : nullptr;
}

void CInstModuleGui::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                              float zoom, const platform::RectF& clip, uint32_t flags, int)
{
    if (!m_visible)
        return;
    // Without an engine the pass id is not compared, so repeated drawing is filtered only when
    // there is one.
    if (GetSynth() != nullptr && passId == m_lastMessagePassId)
        return;
    m_lastMessagePassId = passId;
    platform::RectF area = GetPanelArea();
    // The area is scaled to pixels of the parent view, in which the clip is given as well. At zoom
    // 8 a panel at 2 with width 10 covers 16 to 96, and a clip from 40 to 200 leaves 40 to 96.
    const platform::RectF scaled{area.X * zoom, area.Y * zoom, area.Width * zoom,
                                 area.Height * zoom};
    const platform::RectF visible = platform::IntersectRects(scaled, clip);
    if (visible.Width <= kEmptyExtent || visible.Height <= kEmptyExtent)
        return;
    CConnectorOut* output = GetOutput(0);
    if (output == nullptr)
        return;

    platform::Region savedClip;
    // The graphics may be null; the message then still goes below, just without any clipping.
    // Otherwise the present clip is saved here and restored after the drawing, so the narrowing
    // ends with this panel.
    if (graphics != nullptr)
    {
        graphics->GetClip(&savedClip);
        platform::RectF narrow{visible.X - origin.X, visible.Y - origin.Y, visible.Width,
                               visible.Height};
        // Off the native zoom the edges of the panel's drawing may spill by a pixel.
        if (zoom != kExactZoom)
            narrow = {narrow.X - 1.0f, narrow.Y - 1.0f, narrow.Width + 2.0f, narrow.Height + 2.0f};
        narrow.Width += 1.0f;
        narrow.Height += 1.0f;
        graphics->IntersectClip(narrow);
    }
    // Origin and clip are both moved by the panel's scaled place, so the views below can draw as
    // if the panel began at zero. With the panel at 16, a visible part starting at 40 becomes a
    // clip starting at 24.
    const platform::PointF panelOrigin{origin.X - scaled.X, origin.Y - scaled.Y};
    const platform::RectF panelClip{visible.X - scaled.X, visible.Y - scaled.Y, visible.Width,
                                    visible.Height};
    output->L2R_Draw(passId, graphics, panelOrigin, zoom, panelClip, flags);
    if (graphics != nullptr)
        graphics->SetClip(&savedClip);
}

// Requests from the views below
// --------------------------------------------------------------------

void CInstModuleGui::R2L_SetView(int32_t passId, CLink* link, int)
{
    // Remembers which link asked, so that L2R_Mouse can send captured events down that link alone.
    // Passing the request on lets the panels above record their own links, which forms the whole
    // way back.
    m_captureLink = link;
    if (CConnectorIn* input = GetInput(0))
        input->R2L_SetView(passId);
}

void CInstModuleGui::R2L_ClearView(int32_t passId, int)
{
    m_captureLink = nullptr;
    if (CConnectorIn* input = GetInput(0))
        input->R2L_ClearView(passId);
}

void CInstModuleGui::R2L_InvalidateView(int32_t passId, int index)
{
    // The rectangle is in panel coordinates, so the whole panel starts at zero wherever it lies in
    // the parent.
    R2L_InvalidateViewArea(passId, {0.0f, 0.0f, m_viewRect.Width, m_viewRect.Height}, index);
}

void CInstModuleGui::R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int)
{
    CSynth* synth = GetSynth();
    if (synth == nullptr || rect.Width <= kEmptyExtent || rect.Height <= kEmptyExtent)
        return;
    // Two places may show the panel: the parent view, reached through input 0, and the module's
    // body on the schematic. Being hidden stops only the first, as the part below does not test
    // m_visible.
    if (m_visible)
    {
        if (CConnectorIn* input = GetInput(0))
            input->R2L_InvalidateViewArea(
                passId, {rect.X + m_panelX, rect.Y + m_panelY, rect.Width, rect.Height});
    }
    CInstCustom* module = m_parent;
    // The body is redrawn only when its module lies on the level being shown, this is the module's
    // current GUI and no update is in progress.
    if (synth->m_schematicWnd == nullptr || module == nullptr || module->m_parent == nullptr ||
        module->m_parent != synth->m_currentModule || synth->m_updateNesting >= 1 ||
        module->m_currentGui != this)
        return;
    const platform::RectF moved{rect.X + m_viewRect.X, rect.Y + m_viewRect.Y, rect.Width,
                                rect.Height};
    // In body coordinates the part is cut to the view: with a view at (1, 1) of 16 by 6, a
    // rectangle at (10, 4) of 10 by 5 moves to (11, 5) and shrinks to 6 by 2.
    const platform::RectF part = platform::IntersectRects(moved, m_viewRect);
    if (part.Width > kEmptyExtent && part.Height > kEmptyExtent)
        synth->InvalidateModuleRect(module, part, true);
}

CSchematicControlArea* CInstModuleGui::R2L_GetWndArea(int32_t passId, const platform::RectF& rect,
                                                      float scale, int)
{
    CSynth* synth = GetSynth();
    if (synth == nullptr)
        return nullptr;
    // The parent side is asked first, unless this panel received the latest mouse event from the
    // schematic. If nothing upstream gives an area, the schematic is tried next.
    if (synth->m_activePanelGui != this)
    {
        CConnectorIn* input = GetInput(0);
        CSchematicControlArea* upstream =
            input != nullptr
                ? input->R2L_GetWndArea(
                      passId, {rect.X + m_panelX, rect.Y + m_panelY, rect.Width, rect.Height},
                      scale)
                : nullptr;
        if (upstream != nullptr)
            return upstream;
    }
    CInstCustom* module = m_parent;
    if (synth->m_schematicWnd == nullptr || module == nullptr || module->m_parent == nullptr ||
        module->m_parent != synth->m_currentModule)
        return nullptr;
    CInstCustom* shown = module->m_parent;
    const float zoom = shown->m_zoom;
    // Module position, view place and rectangle are added up before the zoom, and the scroll
    // origin is taken off in pixels: (10 + 1 + 4) * 8 - 20 gives 100.
    const platform::RectF area{
        (module->GetX() + rect.X + m_viewRect.X) * zoom - shown->m_viewOriginX,
        (module->GetY() + rect.Y + m_viewRect.Y) * zoom - shown->m_viewOriginY, rect.Width * zoom,
        rect.Height * zoom};
    m_controlArea.SetParent(synth->m_schematicWnd->GetControlParent());
    m_controlArea.SetRect(area);
    m_controlArea.SetScale(scale);
    // The panel has a single control area, so a later request moves the one handed out before.
    return &m_controlArea;
}

bool CInstModuleGui::CollectWirelessIns(std::vector<CInstWirelessIn*>& ins, CInstWirelessOut*& out)
{
    CConnectorOut* output = GetOutput(0);
    if (GetSynth() == nullptr || output == nullptr)
        return false;
    std::vector<CInstWirelessOut*> outs;
    output->L2R_GetWirelessOuts(NewPassId(), outs);
    // Groups exist only while the view feeds exactly one wireless out.
    if (outs.size() != 1)
        return false;
    // The out is set only past the test for exactly one; on the earlier returns the caller's
    // pointer stays as it was. It is also set when the out has no ins and the result is false.
    out = outs.front();
    ins.insert(ins.end(), out->GetIns().begin(), out->GetIns().end());
    return !ins.empty();
}

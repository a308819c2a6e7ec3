/*
 * Proposes links, blinks them on a window timer and turns them into add-link actions when the
 * count runs out. Search and PreviewLinkSelected fill the candidates through Show; OnTimer counts
 * down and repaints, and at zero Commit passes each link to Apply. The flag m_atOnce decides there
 * whether the window runs the action or it is dispatched and queued for TakeQueuedActions.
 * Candidates are held across timer ticks, so Draw, GetBounds and Commit check each one against the
 * module on show.
 */
#include "editor/schematic/AutoLinks.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/support/undo/SchematicLinkActions.h"
#include "engine/Preferences.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "style/SchematicStyle.h"

#include <algorithm>

CAutoLinks::CAutoLinks(CSchematicWnd& window) : m_window(window) {}

void CAutoLinks::Search(const CInstHandle& component)
{
    const CPreferences& preferences = GetPreferences();
    if (!preferences.m_enableAutoLink)
        return;
    // A countdown still running for earlier candidates would otherwise commit the new ones too
    // soon, or commit them although m_autoComplete is off.
    StopTimer();
    const CSchematicCanvas& canvas = m_window.GetCanvas();
    CLinkHandle replace;
    std::vector<CLinkRef> candidates;
    if (!canvas.FindInsertIntoLink(component, replace, candidates))
        candidates =
            canvas.GetAutoLinkCandidates(component, float(preferences.m_autoLinkProximity));
    Show(std::move(candidates), replace, kBlinksAfterMove);
    // The lower bound of 1 also keeps a negative delay from turning into a huge unsigned period.
    if (preferences.m_autoComplete)
        m_window.SetTimer(kTimerId, uint32_t(std::max(preferences.m_completeDelay, 1)));
}

bool CAutoLinks::PreviewLinkSelected()
{
    const size_t before = m_candidates.size();
    Show(m_window.GetCanvas().GetLinkSelectedPlan(), CLinkHandle(), kBlinksLinkSelected);
    return m_candidates.size() != before;
}

// Starts no timer: without one the candidates stay at this count, neither blinking nor being made.
void CAutoLinks::Show(std::vector<CLinkRef> candidates, const CLinkHandle& replace, int32_t blinks)
{
    m_candidates = std::move(candidates);
    m_replace = replace;
    m_shown = true;
    m_blink = blinks;
}

void CAutoLinks::StartLinkSelected()
{
    m_atOnce = true;
    m_window.SetTimer(kTimerId, kBlinkMilliseconds);
}

void CAutoLinks::Cancel()
{
    // Actions in m_queued stay, since they have already been dispatched and still need to reach
    // TakeQueuedActions.
    StopTimer();
    m_shown = false;
    m_blink = 0;
    m_candidates.clear();
    m_replace = CLinkHandle();
}

void CAutoLinks::StopTimer()
{
    m_window.KillTimer(kTimerId);
}

void CAutoLinks::OnTimer()
{
    StopTimer();
    if (!m_shown)
        return;
    // A count of 6 repaints at 5, 4, 3, 2 and 1 and commits on the sixth tick, so links appear 500
    // ms after the first tick. The timer is set anew each time because the first period may be the
    // completion delay.
    if (--m_blink > 0)
    {
        if (!m_candidates.empty())
            m_window.RedrawArea(GetBounds(), 0);
        m_window.SetTimer(kTimerId, kBlinkMilliseconds);
        return;
    }
    // A replaced link is gone: the window must not keep it as the hovered link.
    if (Commit())
        m_window.DropStaleHover();
}

void CAutoLinks::Apply(std::unique_ptr<CSchematicAction> action)
{
    if (m_atOnce)
    {
        m_window.RunAction(std::move(action));
        return;
    }
    // The links of a move follow the move's own step on the undo list, when the move ends.
    action->Dispatch(kActionDo, 0);
    m_queued.push_back(std::move(action));
}

bool CAutoLinks::Commit()
{
    // Cleared before any action runs, so a repaint during the commit no longer draws the
    // candidates.
    m_shown = false;
    m_blink = 0;
    CSchematicCanvas& canvas = m_window.GetCanvas();
    // The schematic may have changed under the candidates: what left the shown module is
    // skipped.
    const bool replaced = !m_replace.IsNull() && canvas.ShowsLink(m_replace);
    if (replaced)
    {
        // The area is taken while the link still exists, then widened by one grid unit on each
        // side: at zoom 10, {100, 50, 80, 30} becomes {90, 40, 100, 50}.
        const float zoom = canvas.GetZoom();
        platform::RectF area = canvas.ContentRectToClient(m_replace.GetBounds(zoom));
        area = {area.X - zoom, area.Y - zoom, area.Width + 2 * zoom, area.Height + 2 * zoom};
        Apply(std::make_unique<CSchematicActionDeleteLink>(&canvas, CLinkRef(m_replace.Get())));
        m_window.RedrawArea(area, 0);
    }
    m_replace = CLinkHandle();
    std::vector<CLinkRef> handled;
    for (const CLinkRef& candidate : m_candidates)
    {
        if (!IsInShownModule(candidate) ||
            std::any_of(handled.begin(), handled.end(),
                        [&](const CLinkRef& done) { return done.IsSame(candidate); }))
            continue;
        handled.push_back(candidate);
        Apply(std::make_unique<CSchematicActionAddLink>(&canvas, candidate, true));
    }
    m_candidates.clear();
    if (!handled.empty())
    {
        m_atOnce = false;
        m_window.RedrawSelection();
    }
    return replaced;
}

bool CAutoLinks::IsInShownModule(const CLinkRef& link) const
{
    const CSchematicCanvas& canvas = m_window.GetCanvas();
    return canvas.ShowsComponent(link.m_outComponent) && canvas.ShowsComponent(link.m_inComponent);
}

void CAutoLinks::GetEnds(const CLinkRef& link, platform::PointF& from, platform::PointF& to) const
{
    const CSchematicCanvas& canvas = m_window.GetCanvas();
    const float zoom = canvas.GetZoom();
    from =
        canvas.ContentToClient(link.m_outComponent.GetConnectorPosition(link.GetOutNumber(), zoom));
    to = canvas.ContentToClient(link.m_inComponent.GetConnectorPosition(link.m_inIndex, zoom));
}

void CAutoLinks::Draw(platform::Graphics& graphics) const
{
    if (!m_shown)
        return;
    const float width = GetSchematicFloat(kStyleLinkWidth) * m_window.GetCanvas().GetZoom();
    // Parity of the count makes the blink: 6, 4 and 2 flash, 5, 3 and 1 show the link's own
    // colour.
    const bool flash = m_blink % 2 == 0;
    for (const CLinkRef& candidate : m_candidates)
    {
        if (!IsInShownModule(candidate))
            continue;
        platform::PointF from, to;
        GetEnds(candidate, from, to);
        platform::Pen pen(platform::Color(flash ? GetSchematicColour(kStyleLinkAutoCreateFlash)
                                                : candidate.GetColour(0)),
                          width);
        if (flash)
            pen.SetDashStyle(platform::DashStyle::Dash);
        graphics.DrawLine(&pen, from, to);
    }
}

platform::RectF CAutoLinks::GetBounds() const
{
    const float zoom = m_window.GetCanvas().GetZoom();
    platform::RectF bounds;
    bool first = true;
    for (const CLinkRef& candidate : m_candidates)
    {
        if (!IsInShownModule(candidate))
            continue;
        platform::PointF from, to;
        GetEnds(candidate, from, to);
        // Width or height is negative when the input lies left of or above the output, hence the
        // normalising before the padding.
        platform::RectF area{from.X, from.Y, to.X - from.X, to.Y - from.Y};
        NormalizeRectF(area);
        // Half a grid unit on each side gives a level line, whose height is 0, an area of height
        // zoom to repaint.
        area = {area.X - zoom / 2, area.Y - zoom / 2, area.Width + zoom, area.Height + zoom};
        // The first area is taken as it is, so the default rectangle at the origin does not join
        // the union.
        bounds = first ? area : UnionRectF(bounds, area);
        first = false;
    }
    return bounds;
}

std::vector<std::unique_ptr<CSchematicAction>> CAutoLinks::TakeQueuedActions()
{
    std::vector<std::unique_ptr<CSchematicAction>> queued;
    // The swap empties the queue, so each action is handed out once.
    queued.swap(m_queued);
    return queued;
}

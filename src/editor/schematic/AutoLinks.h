#pragma once
// The links the schematic window proposes by itself: after a single component is moved or
// dropped (into a link under it, or to neighbours whose connector rows line up) and for the
// quick action "Link Selected". The candidates blink on the window's timer 1 and are made when
// the count reaches zero: each link at once as an undo step of its own, or (during a move)
// applied now and queued to be run after the move's own step.

#include "editor/schematic/InstHandle.h"
#include "editor/schematic/LinkHandle.h"
#include "editor/schematic/LinkRef.h"
#include "platform/draw/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSchematicAction;
class CSchematicWnd;

namespace platform
{
class Graphics;
}

class CAutoLinks
{
public:
    // The window timer that counts the blinks down, and its period after the first tick.
    static constexpr uint32_t kTimerId = 1;
    static constexpr uint32_t kBlinkMilliseconds = 100;
    // Blinks before the links are made: after a move, and for "Link Selected".
    static constexpr int32_t kBlinksAfterMove = 6;
    static constexpr int32_t kBlinksLinkSelected = 4;

    explicit CAutoLinks(CSchematicWnd& window);
    CAutoLinks(const CAutoLinks&) = delete;
    CAutoLinks& operator=(const CAutoLinks&) = delete;

    // A single component was moved or dropped: the link it can be inserted into, else the
    // links to its neighbours within the "Auto Link Proximity". With "Auto Complete" on, the
    // countdown starts after the "Complete Delay". Nothing while "Enable Auto Link" is off.
    void Search(const CInstHandle& component);
    // The pointer rests on "Link Selected": its plan is shown; true when the number of
    // candidates changed.
    bool PreviewLinkSelected();
    // Shows the candidates (and the link they replace) for the number of blinks.
    void Show(std::vector<CLinkRef> candidates, const CLinkHandle& replace, int32_t blinks);
    // "Link Selected" was clicked: the candidates are made after the blinks, each at once.
    void StartLinkSelected();
    // Drops the candidates and stops the countdown.
    void Cancel();
    // One tick of the window's timer kTimerId.
    void OnTimer();
    // Makes the candidates (a link under a dropped component is deleted first); a candidate
    // listed twice is made once, one whose components left the shown module not at all. True when a
    // link was replaced: the window forgets it as the hovered link.
    bool Commit();

    // Draws the candidates in the shown module while they are shown: dashed in the flash colour on
    // even counts, solid in the link's own colour on odd counts.
    void Draw(platform::Graphics& graphics) const;
    // The client rectangle that covers every candidate; empty without candidates.
    platform::RectF GetBounds() const;

    // The actions applied during a move, for the move to run after its own step.
    std::vector<std::unique_ptr<CSchematicAction>> TakeQueuedActions();

    bool IsShown() const { return m_shown; }
    int32_t GetBlinkCount() const { return m_blink; }
    bool IsAtOnce() const { return m_atOnce; }
    const std::vector<CLinkRef>& GetCandidates() const { return m_candidates; }
    const CLinkHandle& GetLinkToReplace() const { return m_replace; }

private:
    // Runs the action at once or applies and queues it.
    void Apply(std::unique_ptr<CSchematicAction> action);
    void StopTimer();
    // Both of the candidate's components are still in the module the window shows.
    bool IsInShownModule(const CLinkRef& link) const;
    // The candidate's two connector positions in client pixels.
    void GetEnds(const CLinkRef& link, platform::PointF& from, platform::PointF& to) const;

    CSchematicWnd& m_window;
    bool m_shown = false;
    int32_t m_blink = 0;
    bool m_atOnce = false;
    std::vector<CLinkRef> m_candidates;
    CLinkHandle m_replace;
    std::vector<std::unique_ptr<CSchematicAction>> m_queued;
};

// The sequencer view's layout without a window: the settings bar, timeline and rows, scroll
// limits, markers, the play cursor's invalid rectangle and the selection across removals.

#include "media/sequencer/SeqView.h"
#include "SeqTrackTest.h"
#include "media/sequencer/SeqTrackMidi.h"
#include "media/sequencer/SeqTrackStream.h"

namespace
{

// Drives one view of 800 x 300 by changing the geometry, the tracks or the sequencer, running the
// matching update and reading back rectangles, flags and return values. Nothing is painted, so the
// expected numbers follow from the layout alone. The endpoints belong to the test bodies and die
// before the fixture's view, so each removal reaches a view that still exists.
class SeqViewTest : public SeqTrackFixture
{
protected:
    SeqViewTest() { view.Layout({0, 0, 800, 300}); }
    // The caller owns the endpoint, and resetting it is how the tests below remove a track while
    // the view watches.
    std::unique_ptr<TestSeqEndpoint> Endpoint(std::unique_ptr<CSeqTrack> track)
    {
        return std::make_unique<TestSeqEndpoint>(synth, std::move(track));
    }

    CSeqView view{*synth.m_sequencer};
};

} // namespace

TEST_F(SeqViewTest, BarTimelineAndRowsStackFromTheTop)
{
    view.GetGeometry().m_unitTrackHeight = 60.0f;
    auto a = Endpoint(std::make_unique<CSeqTrackMidi>());
    auto b = Endpoint(std::make_unique<CSeqTrackStream>());
    auto c = Endpoint(std::make_unique<CSeqTrackPresetFloat>());
    // A factor of 0.1 would give 6 pixels at a unit height of 60; the row gets the smallest
    // height, 24.
    b->GetTrack()->m_height = 0.1f;
    c->GetTrack()->SetFlags(0); // hidden
    a->GetTrack()->m_height = 1.5f;
    EXPECT_TRUE(view.Layout());
    // The result tells whether the layout changed, so a second call with the same input must
    // answer false.
    EXPECT_FALSE(view.Layout());
    EXPECT_EQ(view.GetSettingsBar(), (platform::RectF{0, 0, 800, 30}));
    EXPECT_EQ(view.GetTimeline(), (platform::RectF{0, 30, 800, 16}));
    EXPECT_EQ(view.GetRuler(), (platform::RectF{200, 30, 600, 16}));
    EXPECT_EQ(view.GetTracksArea(), (platform::RectF{0, 46, 800, 254}));
    const auto& rows = view.GetRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].track, a->GetTrack());
    EXPECT_EQ(rows[0].rect, (platform::RectF{0, 46, 800, 90}));
    EXPECT_EQ(rows[1].rect, (platform::RectF{0, 136, 800, 24}));
    // Scrolled down one unit height: the first row leaves the view.
    EXPECT_TRUE(view.ClampScroll(0.0, 1.5f));
    view.Layout();
    // The scroll counts in unit heights, not rows: 1.5 x 60 = 90 pixels. The first row then ends
    // at -44 + 90 = 46, exactly where the tracks area begins, and touching that edge does not
    // count as in view.
    EXPECT_EQ(view.GetRows()[0].rect.Y, 46.0f - 90.0f);
    EXPECT_FALSE(view.GetRows()[0].inView);
    EXPECT_TRUE(view.GetRows()[1].inView);
}

TEST_F(SeqViewTest, TheSettingsBarGroupsLieFromTheRightEdge)
{
    const SeqSettingsLayout& bar = view.GetSettingsLayout();
    // The group ends at 780, 20 pixels short of the right edge, and the tempo group ends at 645,
    // 20 pixels before this one.
    EXPECT_EQ(bar.timeSignature.rect, (platform::RectF{665, 2, 115, 26}));
    EXPECT_EQ(bar.timeSignature.box, (platform::RectF{720, 4, 60, 22}));
    EXPECT_EQ(bar.timeSignature.caption.Width, 50.0f);
    EXPECT_EQ(bar.tempo.rect, (platform::RectF{550, 2, 95, 26}));
    // Centred while the tempo group leaves room, else left of it.
    EXPECT_EQ(bar.transport.X, 346.0f);
    view.Layout({0, 0, 1200, 300});
    // Centred means the middle less 54 pixels: 400 - 54 = 346 before, 600 - 54 = 546 here.
    EXPECT_EQ(view.GetSettingsLayout().transport.X, 546.0f);
    EXPECT_EQ(view.GetSettingsLayout().toggles[2].X, 546.0f + 52.0f);
}

TEST_F(SeqViewTest, ScrollingStopsAtTheLastRowAndAtTheSongStart)
{
    view.GetGeometry().m_unitTrackHeight = 50.0f;
    auto a = Endpoint(std::make_unique<CSeqTrackMidi>());
    auto b = Endpoint(std::make_unique<CSeqTrackMidi>());
    auto c = Endpoint(std::make_unique<CSeqTrackMidi>());
    view.Layout();
    // Three rows one unit high can scroll by two, which brings the last row to the top.
    EXPECT_EQ(view.GetRowScrollLimit(), 2.0f);
    EXPECT_TRUE(view.ClampScroll(-3.0, 7.0f));
    EXPECT_EQ(view.GetGeometry().m_firstBeat, 0.0);
    EXPECT_EQ(view.GetGeometry().m_firstRow, 2.0f);
    // Clamping gives beat 0 and row 2 again, so nothing moved and the answer is false.
    EXPECT_FALSE(view.ClampScroll(-1.0, 2.0f));
    // Beats have a lower limit only; even a million is kept as it is.
    EXPECT_TRUE(view.ClampScroll(1e6, 1.0f));
    EXPECT_EQ(view.GetGeometry().m_firstBeat, 1e6);
}

TEST_F(SeqViewTest, MarkersFollowTheLoopAndThePlayCursorInvalidatesItsTrail)
{
    CSequencer& sequencer = Sequencer();
    // A beat is 22,050 samples here, so the markers belong at 200 + 2 x 40 = 280 and 200 + 4 x 40
    // = 360.
    sequencer.SetLoop(22050 * 2, 22050 * 4); // beats 2 to 4
    view.GetGeometry().m_pixelsPerBeat = 40.0f;
    view.GetGeometry().m_headerWidth = 200.0f;
    EXPECT_TRUE(view.UpdateLoopMarkers());
    EXPECT_EQ(view.GetLoopStart().rect.X, 280.0f);
    EXPECT_EQ(view.GetLoopEnd().rect.X, 360.0f);
    EXPECT_TRUE(view.GetLoopStart().visible);
    EXPECT_FALSE(view.GetLoopStart().disabled);
    sequencer.EnableLoop(false);
    EXPECT_TRUE(view.UpdateLoopMarkers());
    EXPECT_TRUE(view.GetLoopEnd().disabled);
    // An empty loop hides the markers, while a loop that is merely switched off keeps them, shown
    // as disabled.
    sequencer.SetLoop(0, 0);
    view.UpdateLoopMarkers();
    EXPECT_FALSE(view.GetLoopStart().visible);

    view.UpdatePlayCursor();
    // Taking the area also empties it, so the next take holds only the move that follows.
    view.TakeInvalidOverlay();
    sequencer.SetPosition(22050 / 2 + 100); // beat 0.5045...: x 220.18
    EXPECT_TRUE(view.UpdatePlayCursor());
    EXPECT_EQ(view.GetPlayCursor().rect.X, 220.0f);
    const platform::RectF dirty = view.TakeInvalidOverlay();
    // The area spans 199 to 223: the old cursor at 200 and the new one at 220, with a margin
    // around them.
    EXPECT_EQ(dirty.X, 199.0f);
    EXPECT_EQ(dirty.Width, 24.0f);
    EXPECT_EQ(dirty.Y, 30.0f);
    EXPECT_FALSE(view.UpdatePlayCursor());
    EXPECT_EQ(view.TakeInvalidOverlay().Width, 0.0f);
}

TEST_F(SeqViewTest, RemovingTheSelectedTracksEndpointClearsTheSelection)
{
    auto a = Endpoint(std::make_unique<CSeqTrackMidi>());
    auto b = Endpoint(std::make_unique<CSeqTrackMidi>());
    int redraws = 0;
    // Set after both endpoints exist, so their arrival is not counted. The hook refers to a local
    // counter, which must outlive every endpoint that can still cause a redraw; c is declared
    // later and so goes first.
    view.SetRedrawHook([&redraws] { ++redraws; });
    view.SetSelectedTrack(b->GetTrack());
    a.reset();
    EXPECT_EQ(view.GetSelectedTrack(), b->GetTrack());
    EXPECT_EQ(redraws, 1);
    b.reset();
    EXPECT_EQ(view.GetSelectedTrack(), nullptr);
    EXPECT_EQ(redraws, 2);
    // A change that moves nothing draws nothing.
    auto c = Endpoint(std::make_unique<CSeqTrackMidi>());
    EXPECT_EQ(redraws, 3);
    view.OnTrackChanged(c.get());
    EXPECT_EQ(redraws, 3);
}

TEST_F(SeqViewTest, TrackChangesWaitWhileTheEngineLoads)
{
    auto a = Endpoint(std::make_unique<CSeqTrackMidi>());
    view.SetSelectedTrack(a->GetTrack());
    synth.m_loading = true;
    a->GetTrack()->m_height = 3.0f;
    view.OnTrackChanged(a.get());
    // The new factor of 3 is not applied while loading: the row keeps its 40 pixels.
    EXPECT_EQ(view.GetRows()[0].rect.Height, 40.0f);
    a.reset();
    EXPECT_EQ(view.GetSelectedTrack(), nullptr);
    // No layout, but the removed track's row is gone: nothing draws a deleted track.
    EXPECT_TRUE(view.GetRows().empty());
    synth.m_loading = false;
}

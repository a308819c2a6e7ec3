// The sequencer view's drawing: clip boxes, title bars and the previews of the three media
// kinds, and an offscreen render of a small song whose pixels are checked at places computed
// from the layout (headers, lanes, grid lines, clips, the play cursor), with the back buffers
// repainting only what the play cursor left and reached.

#include "SeqViewSong.h"
#include "graph/DrawingFixture.h"
#include "media/sequencer/GOSeqTrackControls.h"
#include "media/sequencer/SeqClipFloat.h"
#include "media/sequencer/SeqClipMidi.h"
#include "media/sequencer/SeqClipWave.h"
#include "media/sequencer/SeqTrackMidi.h"
#include "media/sequencer/SeqTrackStream.h"
#include "media/sequencer/SeqView.h"
#include "media/sequencer/SharedFloat.h"
#include "media/sequencer/SharedMidi.h"
#include "media/sequencer/SharedWave.h"
#include "primitives/gui/draw/DrawColors.h"
#include "style/UiStyle.h"

#include <cmath>

namespace
{

uint32_t Ui(int32_t id)
{
    return GetUiSetting(id)->colour;
}

// A colour with alpha laid over an opaque one.
uint32_t Over(uint32_t top, uint32_t below)
{
    const double alpha = double(top >> 24) / 255.0;
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const double a = double((top >> shift) & 0xFF);
        const double b = double((below >> shift) & 0xFF);
        result |= uint32_t(std::lround(a * alpha + b * (1.0 - alpha))) << shift;
    }
    return result;
}

// The small song in a view 800 x 300.
class SeqViewDrawTest : public SeqTrackFixture
{
protected:
    SeqViewDrawTest()
    {
        view.GetGeometry().m_unitTrackHeight = 60.0f;
        view.Layout({0, 0, 800, 300});
    }

    CSeqView view{*synth.m_sequencer};
    SeqViewSong song{synth};
    std::unique_ptr<TestSeqEndpoint>& audio = song.audio;
    std::unique_ptr<TestSeqEndpoint>& midi = song.midi;
    std::unique_ptr<TestSeqEndpoint>& automation = song.automation;
    CSeqClipWave* waveClip = song.waveClip;
    CSeqClipMidi* midiClip = song.midiClip;
    CSeqClipFloat* floatClip = song.floatClip;
};

} // namespace

TEST_F(SeqViewDrawTest, ClipsSitInTheirLaneAtTheirBeats)
{
    EXPECT_EQ(waveClip->GetScreenRect(), (platform::RectF{240, 47, 80, 56}));
    EXPECT_EQ(midiClip->GetScreenRect(), (platform::RectF{360, 107, 160, 56}));
    EXPECT_EQ(waveClip->GetTitleHeight(), 12.0f);
    view.GetGeometry().m_firstBeat = 2.0;
    EXPECT_EQ(midiClip->GetScreenRect().X, 280.0f);
    // Rows of 42 pixels or less have no title bar.
    view.GetGeometry().m_unitTrackHeight = 42.0f;
    view.Layout();
    EXPECT_EQ(waveClip->GetTitleHeight(), 0.0f);
    // Without a view a clip has no place.
    CSeqView* none = nullptr;
    Sequencer().SetView(none);
    EXPECT_EQ(waveClip->GetScreenRect(), (platform::RectF{}));
    Sequencer().SetView(&view);
}

TEST_F(SeqViewDrawTest, ClipColoursFollowTheColourIndexAndTheSelection)
{
    const uint32_t c = Ui(kUiStyleSequencerClipColour + 8);
    CSeqClip::Colours colours = waveClip->GetColours();
    EXPECT_EQ(colours.fill >> 24, 0x33u);
    EXPECT_EQ(colours.fill & 0xFFFFFFu, c & 0xFFFFFFu);
    EXPECT_EQ(colours.titleBar >> 24, 0x66u);
    EXPECT_EQ(colours.outline >> 24, 0x7Fu);
    EXPECT_EQ(colours.titleText, 0xA0000000u);
    waveClip->m_selected = true;
    waveClip->m_colour = 0;
    colours = waveClip->GetColours();
    EXPECT_EQ(colours.outline, 0xFFFFFFFFu);
    EXPECT_EQ(colours.fill & 0xFFFFFFu, Ui(kUiStyleSequencerClipColour) & 0xFFFFFFu);
}

TEST_F(SeqViewDrawTest, PreviewsShowTheWaveTheNotesAndTheAutomation)
{
    // The wave: +-0.5 fills the middle half of the picture black, the rest stays clear.
    const platform::Bitmap* wave = waveClip->RenderPreview(0.0, 2.0, 80, 44);
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(drawtest::Near(wave->GetPixel(40, 15), 0xFF000000u, 4));
    EXPECT_TRUE(drawtest::Near(wave->GetPixel(40, 28), 0xFF000000u, 4));
    EXPECT_EQ(wave->GetPixel(40, 5) >> 24, 0u);
    EXPECT_EQ(wave->GetPixel(40, 40) >> 24, 0u);

    // Notes: 5 notes span 10 rows; C4 lies in row 7 (of 0 to 9), two beats of four wide.
    const platform::Bitmap* notes = midiClip->RenderPreview(0.0, 4.0, 160, 44);
    ASSERT_NE(notes, nullptr);
    // top = floor(0.7 x 38) + 3 = 29, height ceil(0.1 x 38) = 4; left 0, width 80.
    EXPECT_EQ(notes->GetPixel(20, 30), 0xFF000000u);
    EXPECT_EQ(notes->GetPixel(79, 31), 0xFF000000u);
    EXPECT_EQ(notes->GetPixel(20, 20) >> 24, 0u);
    // E4 from beat 2: four rows up.
    EXPECT_EQ(notes->GetPixel(120, 30 - 15) >> 24, 0xFFu);
    EXPECT_EQ(notes->GetPixel(120, 30) >> 24, 0u);
    // Cached for the same size and range, made again for another.
    EXPECT_EQ(midiClip->RenderPreview(0.0, 4.0, 160, 44), notes);
    const platform::Bitmap* narrow = midiClip->RenderPreview(0.0, 4.0, 80, 44);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->GetWidth(), 80);
    EXPECT_EQ(midiClip->RenderPreview(1.0, 1.0, 80, 44), nullptr);
    EXPECT_EQ(midiClip->RenderPreview(0.0, 4.0, 0, 44), nullptr);

    // Automation at 0.5: a line 2 pixels wide across the middle (y 22, smoothed).
    const platform::Bitmap* line = floatClip->RenderPreview(0.0, 4.0, 160, 44);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(drawtest::Near(line->GetPixel(80, 22), 0xFF000000u, 8));
    EXPECT_GT(line->GetPixel(80, 21) >> 24, 0x40u);
    EXPECT_EQ(line->GetPixel(80, 10) >> 24, 0u);

    // No medium, no preview.
    auto empty = audio->GetTrack()->CreateClip(0);
    EXPECT_EQ(empty->RenderPreview(0.0, 1.0, 10, 10), nullptr);
}

TEST_F(SeqViewDrawTest, AnOffscreenRenderShowsHeadersLanesGridClipsAndThePlayCursor)
{
    view.SetSelectedTrack(midi->GetTrack());
    automation->GetTrack()->SetFlags(CSeqTrack::kShown | CSeqTrack::kMute);
    Sequencer().SetPosition(224910); // 10.2 beats: x = 608
    view.UpdatePlayCursor();
    view.InvalidateAll();
    Canvas canvas(800, 300);
    view.Paint(canvas.graphics, false);
    auto expect = [&canvas](int x, int y, uint32_t colour, const char* what)
    {
        EXPECT_TRUE(drawtest::Near(canvas.At(float(x), float(y)), colour, 3))
            << what << " at " << x << ", " << y << ": " << std::hex << canvas.At(float(x), float(y))
            << " for " << colour;
    };
    const uint32_t lane = Ui(42);
    // Headers: audible, selected, muted.
    expect(100, 100, Ui(80), "audio header");
    expect(100, 160, Ui(81), "selected MIDI header");
    expect(100, 220, Ui(82), "muted automation header");
    expect(199, 100, Ui(83), "header's right border");
    // Lanes: background, selected background, the mute overlay, bottom border.
    expect(710, 100, lane, "audio lane");
    expect(530, 150, Ui(43), "selected MIDI lane");
    expect(710, 220, Over(Ui(47), lane), "muted automation lane");
    expect(710, 105, Ui(44), "audio lane's bottom border");
    expect(799, 105, Ui(44), "bottom border at the right edge");
    // The grid: a main line every bar (beat 4 at 360), sub lines every half beat (380).
    expect(360, 100, Ui(45), "main grid line");
    expect(380, 100, Ui(46), "sub grid line");
    // The audio clip: fill over the lane, title bar over that, the wave black.
    const CSeqClip::Colours clip = waveClip->GetColours();
    expect(250, 100, Over(clip.fill, lane), "clip fill");
    expect(250, 52, Over(clip.titleBar, Over(clip.fill, lane)), "clip title bar");
    expect(280, 81, 0xFF000000u, "wave");
    // The MIDI clip's first note: content top 119 + 29.
    expect(380, 149, 0xFF000000u, "note");
    // The automation line at content top 179 + 22, under the mute overlay.
    expect(610, 201, Over(Ui(47), 0xFF000000u), "automation line");
    // The play cursor over the audio lane; the editor background below the last row.
    expect(608, 90, Over(Ui(100), lane), "play cursor");
    expect(400, 260, Ui(41), "editor background");
    expect(10, 10, Ui(48), "settings bar");
}

TEST_F(SeqViewDrawTest, MovingThePlayCursorRepaintsOnlyItsTrail)
{
    Sequencer().SetPosition(224910); // x = 608
    view.UpdatePlayCursor();
    view.InvalidateAll();
    Canvas first(800, 300);
    view.Paint(first.graphics, false);
    ASSERT_NE(view.GetLanesBuffer(), nullptr);

    Sequencer().SetPosition(22050 * 11); // x = 640
    EXPECT_TRUE(view.UpdatePlayCursor());
    Canvas part(800, 300);
    view.Paint(part.graphics, true);
    const uint32_t lane = Ui(42);
    EXPECT_TRUE(drawtest::Near(part.At(640, 90), Over(Ui(100), Ui(46)), 3));
    EXPECT_TRUE(drawtest::Near(part.At(608, 90), lane, 3));
    // Outside the trail nothing was copied.
    EXPECT_EQ(part.At(100, 100), Canvas::kWhite);
    EXPECT_EQ(part.At(710, 100), Canvas::kWhite);
    // The whole copy shows the same as before except at the two cursor places.
    Canvas whole(800, 300);
    view.Paint(whole.graphics, false);
    EXPECT_EQ(whole.At(100, 100), first.At(100, 100));
    EXPECT_EQ(whole.At(608, 90), first.At(710, 90));
}

TEST_F(SeqViewDrawTest, ValueWidgetsAndRecordingClipsDrawOnTheOverlay)
{
    CGOSeqTrackValue* led = midi->GetTrack()->GetControls().GetValueWidget();
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(led->GetRect(), (platform::RectF{178, 108, 18, 18}));
    led->SetValue(1.0f);
    view.InvalidateAll();
    Canvas canvas(800, 300);
    view.Paint(canvas.graphics, false);
    EXPECT_TRUE(drawtest::Near(canvas.At(187, 117), Ui(97), 3));
    // The lanes layer has no value widget.
    const platform::Bitmap* lanes = view.GetLanesBuffer();
    EXPECT_FALSE(drawtest::Near(lanes->GetPixel(187, 117), Ui(97), 30));
}

TEST_F(SeqViewDrawTest, ARecordingClipDrawsFromItsCopiedFrame)
{
    TestSeqEndpoint recorder(synth, std::make_unique<CSeqTrackStream>());
    CSeqTrack& track = *recorder.GetTrack();
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    for (int frame = 0; frame < 128; ++frame)
        recorder.ring.insert(recorder.ring.end(), {0.5f, -0.5f, 0.5f, 0.0f});
    Sequencer().Start();
    Block(128);
    CSeqClip* clip = track.GetRecordingClip();
    ASSERT_NE(clip, nullptr);
    clip->SetLengthInBeats(2.0);
    view.Layout();
    const CSeqClip::Frame frame = clip->GetFrame();
    EXPECT_EQ(frame.name, clip->m_name);
    EXPECT_EQ(frame.rect, clip->GetScreenRect());
    EXPECT_GT(frame.title, 0.0f);
    // The same pixels as the clip drawing itself: box, title bar and name, no content.
    Canvas copied(800, 300);
    Canvas direct(800, 300);
    track.DrawRecordingClip(copied.graphics);
    clip->Draw(direct.graphics);
    EXPECT_TRUE(copied.HasInk());
    EXPECT_EQ(copied.picture.GetPixels(), direct.picture.GetPixels());
}

TEST_F(SeqViewDrawTest, AClipZoomedFarInRendersOnlyTheVisiblePartOfItsPreview)
{
    // 20,000 pixels a beat: the two-beat wave clip is 40,000 pixels wide; the lane shows
    // beats 1.5 to 1.53 across its 600 pixels.
    view.GetGeometry().m_pixelsPerBeat = 20000.0f;
    view.GetGeometry().m_firstBeat = 1.5;
    view.Layout();
    Canvas canvas(800, 300);
    waveClip->Draw(canvas.graphics);
    const platform::Bitmap* preview = waveClip->GetCachedPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetWidth(), 600);
    EXPECT_EQ(preview->GetHeight(), 44);
    // The picture starts at the lane's left edge (the view's column 200 is its column 0): its
    // opaque centre line lies across the content's middle, the wave's samples (about one a
    // column) above it.
    EXPECT_EQ(canvas.At(500, 47 + 12 + 22), preview->GetPixel(300, 22));
    bool wave = false;
    for (int y = 0; y < 22; ++y)
        wave = wave || (preview->GetPixel(300, y) >> 24) > 0x20u;
    EXPECT_TRUE(wave);
    // Scrolled to the clip's end, the picture is the part up to it.
    view.GetGeometry().m_firstBeat = 3.0 - 100.0 / 20000.0;
    view.Layout();
    waveClip->Draw(canvas.graphics);
    ASSERT_NE(waveClip->GetCachedPreview(), nullptr);
    EXPECT_EQ(waveClip->GetCachedPreview()->GetWidth(), 100);
}

// The sequencer view's items and edits on the small song (rows at 46, 106 and 166, 60 high,
// header 200 wide, 40 pixels a beat): what the settings bar and the timeline answer to a
// point, the clip on top, moving, cutting, selecting and deleting clips, moving and showing
// tracks, and the area a recording track hands the window, which then repaints only that.

#include "SeqViewSong.h"
#include "engine/MidiMessage.h"
#include "graph/DrawingFixture.h"
#include "media/sequencer/SeqView.h"
#include "media/sequencer/SeqViewWindow.h"
#include "platform/sys/GuiThread.h"
#include "style/UiStyle.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

namespace
{

class SeqViewEditsTest : public SeqTrackFixture
{
protected:
    SeqViewEditsTest()
    {
        view.GetGeometry().m_unitTrackHeight = 60.0f;
        view.Layout({0, 0, 800, 300});
    }
    static platform::PointF Centre(const platform::RectF& rect)
    {
        return {rect.X + rect.Width / 2.0f, rect.Y + rect.Height / 2.0f};
    }
    std::vector<CSeqTrack*> Order() const
    {
        std::vector<CSeqTrack*> tracks;
        for (const CSeqView::Row& row : view.GetRows())
            tracks.push_back(row.track);
        return tracks;
    }

    CSeqView view{*synth.m_sequencer};
    SeqViewSong song{synth};
    CSeqTrack* audio = song.audio->GetTrack();
    CSeqTrack* midi = song.midi->GetTrack();
    CSeqTrack* automation = song.automation->GetTrack();
};

} // namespace

TEST_F(SeqViewEditsTest, TheBarAndTheTimelineAnswerTheirItems)
{
    const SeqSettingsLayout& bar = view.GetSettingsLayout();
    const platform::RectF& signature = bar.timeSignature.box;
    const struct
    {
        platform::PointF point;
        SeqViewItem item;
    } cases[] = {
        {Centre(bar.toggles[0]), SeqViewItem::Play},
        {Centre(bar.toggles[1]), SeqViewItem::Stop},
        {Centre(bar.toggles[2]), SeqViewItem::Loop},
        {Centre(bar.tempo.box), SeqViewItem::Tempo},
        {{signature.X + 5.0f, Centre(signature).Y}, SeqViewItem::Numerator},
        {{signature.X + signature.Width - 5.0f, Centre(signature).Y}, SeqViewItem::Denominator},
        {Centre(bar.tempo.caption), SeqViewItem::None},
        {{10.0f, 38.0f}, SeqViewItem::Snap},
        {{180.0f, 38.0f}, SeqViewItem::ShowHidden},
        {{100.0f, 38.0f}, SeqViewItem::None},
        {{500.0f, 38.0f}, SeqViewItem::Ruler},
        {{500.0f, 100.0f}, SeqViewItem::None},
    };
    for (const auto& test : cases)
        EXPECT_EQ(view.ItemAt(test.point), test.item) << test.point.X << ", " << test.point.Y;
}

TEST_F(SeqViewEditsTest, TheClipOnTopIsTheFirstSelectedThenTheFirstListed)
{
    EXPECT_EQ(view.ClipAt({300, 80}), song.waveClip);
    EXPECT_EQ(view.ClipAt({340, 80}), nullptr);
    EXPECT_EQ(view.ClipAt({100, 80}), nullptr);
    EXPECT_EQ(view.ClipAt({300, 20}), nullptr);
    CSeqClipMidi& later = SeqViewSong::Add<CSeqClipMidi>(*midi, 1, 5.0, 2.0);
    EXPECT_EQ(view.ClipAt({420, 130}), song.midiClip);
    later.m_selected = true;
    EXPECT_EQ(view.ClipAt({420, 130}), &later);
}

TEST_F(SeqViewEditsTest, MovedClipsKeepTheirDistanceAndStopAtTheSongStart)
{
    int redraws = 0;
    view.SetRedrawHook([&redraws] { ++redraws; });
    const std::vector<CSeqView::ClipStart> moved = {{song.midiClip, 4.0}, {song.floatClip, 8.0}};
    EXPECT_TRUE(view.MoveClips(moved, 1.5));
    EXPECT_EQ(song.midiClip->GetPosition(), 5.5);
    EXPECT_EQ(song.floatClip->GetPosition(), 9.5);
    EXPECT_TRUE(view.MoveClips(moved, -6.0));
    EXPECT_EQ(song.midiClip->GetPosition(), 0.0);
    EXPECT_EQ(song.floatClip->GetPosition(), 4.0);
    EXPECT_EQ(redraws, 2);
    EXPECT_FALSE(view.MoveClips(moved, -9.0));
    EXPECT_EQ(redraws, 2);
    // The song's tracks go after this test's count: they redraw no more into it.
    view.SetRedrawHook({});
}

TEST_F(SeqViewEditsTest, ACutLeavesTwoClipsThatPlayTheSameMedium)
{
    CSeqClipMidi& clip = *song.midiClip;
    clip.m_colour = 3;
    EXPECT_EQ(view.CutMarkerAt(clip, 7.0), (platform::RectF{479, 107, 2, 56}));
    EXPECT_EQ(view.CutMarkerAt(clip, 8.0).Width, 0.0f);
    EXPECT_FALSE(view.CutClip(clip, 4.0));
    EXPECT_FALSE(view.CutClip(clip, 8.0));
    ASSERT_TRUE(view.CutClip(clip, 6.0));
    ASSERT_EQ(midi->GetClips().size(), 2u);
    const CSeqClip& rest = *midi->GetClips()[1];
    EXPECT_EQ(clip.GetLengthInBeats(), 2.0);
    EXPECT_EQ(rest.GetPosition(), 6.0);
    EXPECT_EQ(rest.GetLengthInBeats(), 2.0);
    EXPECT_EQ(rest.GetOffset(), 2.0);
    EXPECT_EQ(rest.GetMedia(), clip.GetMedia());
    EXPECT_EQ(rest.m_colour, 3);
    EXPECT_EQ(rest.m_name, "Chords");

    // The audio clip keeps its length in samples: the rest is one beat of 22,050.
    ASSERT_TRUE(view.CutClip(*song.waveClip, 2.0));
    const CSeqClip& tail = *audio->GetClips()[1];
    EXPECT_EQ(tail.GetLength().unit, 0);
    EXPECT_EQ(tail.GetLengthInSamples(), 22050.0);
    EXPECT_EQ(tail.GetOffset(), 1.0);
}

TEST_F(SeqViewEditsTest, ASelectionTakesWhatItHoldsOrWhatItTouches)
{
    // Over the audio clip's end and the MIDI clip's start.
    view.SelectClipsIn({300, 60, 100, 80}, false);
    EXPECT_TRUE(song.waveClip->m_selected);
    EXPECT_TRUE(song.midiClip->m_selected);
    EXPECT_FALSE(song.floatClip->m_selected);
    view.SelectClipsIn({300, 60, 100, 80}, true);
    EXPECT_FALSE(song.waveClip->m_selected);
    EXPECT_FALSE(song.midiClip->m_selected);
    // Around the audio clip's box (240 to 320, 47 to 103).
    view.SelectClipsIn({230, 40, 100, 70}, true);
    EXPECT_TRUE(song.waveClip->m_selected);
    EXPECT_FALSE(song.midiClip->m_selected);

    song.floatClip->m_selected = true;
    EXPECT_EQ(view.DeleteSelectedClips(), 2u);
    EXPECT_TRUE(audio->GetClips().empty());
    EXPECT_TRUE(automation->GetClips().empty());
    EXPECT_EQ(midi->GetClips().size(), 1u);
    EXPECT_EQ(view.DeleteSelectedClips(), 0u);
}

TEST_F(SeqViewEditsTest, ATrackDroppedOnARowLandsBeforeOrAfterIt)
{
    const struct
    {
        float y;
        CSeqTrack* target;
        bool after;
    } cases[] = {
        {10, audio, false}, {50, audio, false},      {80, audio, true},
        {120, midi, false}, {200, automation, true}, {290, automation, true},
    };
    for (const auto& test : cases)
    {
        bool after = false;
        EXPECT_EQ(view.DropTargetAt({100, test.y}, after), test.target) << test.y;
        EXPECT_EQ(after, test.after) << test.y;
    }
    EXPECT_TRUE(view.MoveTrack(*automation, *audio, false));
    EXPECT_EQ(Order(), (std::vector<CSeqTrack*>{automation, audio, midi}));
    EXPECT_EQ(automation->GetRect().Y, 46.0f);
    EXPECT_TRUE(view.MoveTrack(*automation, *midi, true));
    EXPECT_EQ(Order(), (std::vector<CSeqTrack*>{audio, midi, automation}));
    EXPECT_FALSE(view.MoveTrack(*midi, *midi, true));
}

TEST_F(SeqViewEditsTest, HiddenTracksComeBack)
{
    midi->SetFlags(midi->GetState() & ~CSeqTrack::kShown);
    view.Layout();
    EXPECT_EQ(Order(), (std::vector<CSeqTrack*>{audio, automation}));
    EXPECT_TRUE(view.ShowHiddenTracks());
    EXPECT_EQ(Order(), (std::vector<CSeqTrack*>{audio, midi, automation}));
    EXPECT_FALSE(view.ShowHiddenTracks());
}

TEST_F(SeqViewEditsTest, ARecordingTrackHandsOverTheAreaItTouchedOnce)
{
    // A fourth row, 226 to 286, records a note from beat 4 for one beat.
    TestSeqEndpoint recorder(synth, std::make_unique<CSeqTrackMidi>());
    CSeqTrack& track = *recorder.GetTrack();
    view.Layout();
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    // The first block jumps; the note comes after it, at beat 4.
    Sequencer().SetPosition(22050 * 3);
    Sequencer().Start();
    Block(22050);
    track.RecordMidi(CMidiMessage::FromShortMessage(0x90, 60, 100));
    EXPECT_EQ(track.TakeDirtyRect(false).Width, 0.0f);
    Block(22050);
    const platform::RectF expected{359, 226, 42, 58};
    EXPECT_EQ(track.TakeDirtyRect(false), expected);
    EXPECT_EQ(track.TakeDirtyRect(true), expected);
    EXPECT_EQ(track.TakeDirtyRect(true).Width, 0.0f);
    Block(22050);
    EXPECT_EQ(track.TakeDirtyRect(true), (platform::RectF{359, 226, 82, 58}));
}

TEST_F(SeqViewEditsTest, TakingTheAreaWhileRecordingKeepsNoBlockFromPlaying)
{
    // The render thread only tries the sequencer's lock and skips a block it cannot take, so
    // every block renders only when taking the area never holds that lock.
    TestSeqEndpoint recorder(synth, std::make_unique<CSeqTrackMidi>());
    CSeqTrack& track = *recorder.GetTrack();
    view.Layout();
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    Sequencer().SetPosition(22050 * 3);
    Sequencer().Start();
    Block(22050);
    track.RecordMidi(CMidiMessage::FromShortMessage(0x90, 60, 100));
    const uint64_t start = Sequencer().GetPosition();
    // Enough blocks that every one of them overlaps a take of the area many times over.
    constexpr int kBlocks = 2000;
    constexpr int32_t kSamples = 32;
    std::atomic<bool> done{false};
    std::thread render(
        [&]
        {
            for (int i = 0; i < kBlocks; ++i)
                Block(kSamples);
            done.store(true, std::memory_order_release);
        });
    float left = std::numeric_limits<float>::max();
    float right = std::numeric_limits<float>::lowest();
    int taken = 0;
    const auto take = [&]
    {
        const platform::RectF area = track.TakeDirtyRect(true);
        if (area.Width <= 0.0f)
            return;
        ++taken;
        EXPECT_EQ(area.Y, 226.0f);
        EXPECT_EQ(area.Height, 58.0f);
        left = std::min(left, area.X);
        right = std::max(right, area.X + area.Width);
    };
    {
        // As the window's timer, on the GUI thread: the track preparations wait meanwhile.
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        while (!done.load(std::memory_order_acquire))
            take();
    }
    render.join();
    take();
    EXPECT_EQ(Sequencer().GetPosition(), start + uint64_t(kBlocks) * kSamples);
    EXPECT_GT(taken, 0);
    // Together the areas cover the recording from beat 4 to where the playback stopped.
    EXPECT_EQ(left, 359.0f);
    EXPECT_EQ(right,
              view.GetGeometry().BeatToX(double(Sequencer().GetPosition()) / 22050.0) + 1.0f);
}

TEST_F(SeqViewEditsTest, TheWindowRepaintsOnlyWhatTheRecordingTouched)
{
    view.SetRedrawHook({});
    CSeqViewWindow window(Sequencer());
    CSeqView& shown = window.GetView();
    shown.GetGeometry().m_unitTrackHeight = 60.0f;
    TestSeqEndpoint recorder(synth, std::make_unique<CSeqTrackMidi>());
    CSeqTrack& track = *recorder.GetTrack();
    shown.Layout({0, 0, 800, 300});
    Canvas first(800, 300);
    shown.Paint(first.graphics, false);

    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    Sequencer().SetPosition(22050 * 3);
    Sequencer().Start();
    Block(22050);
    track.RecordMidi(CMidiMessage::FromShortMessage(0x90, 60, 100));
    Block(22050);
    // The play cursor has moved already: only the recording is left to repaint.
    shown.UpdatePlayCursor();
    shown.TakeInvalidOverlay();
    window.UpdateValues();
    EXPECT_EQ(shown.TakeInvalidLanes().Width, 0.0f);
    const platform::RectF dirty{359, 226, 42, 58};
    EXPECT_EQ(shown.TakeInvalidOverlay(), dirty);
    shown.InvalidateOverlay(dirty);
    Canvas part(800, 300);
    shown.Paint(part.graphics, true);
    // The recording's box is copied; nothing outside the area is.
    EXPECT_NE(part.At(380, 260), Canvas::kWhite);
    EXPECT_NE(part.At(380, 260), first.At(380, 260));
    EXPECT_EQ(part.At(380, 290), Canvas::kWhite);
    EXPECT_EQ(part.At(420, 260), Canvas::kWhite);
    EXPECT_EQ(part.At(300, 80), Canvas::kWhite);
    Sequencer().Stop();
}

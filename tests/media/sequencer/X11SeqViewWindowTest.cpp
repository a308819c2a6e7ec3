// The sequencer view's window on a virtual X server: it shows what the view renders offscreen,
// an injected click on a mute button mutes that track (the button pressed while held), a
// click on a lane selects its track, a removed track's held button is let go, the wheel
// scrolls the rows, the command 1853 lays the view out again, and the gestures move tracks
// and clips, cut, select and delete clips, and drive the transport and the snap switch.

#include "SeqViewSong.h"
#include "graph/DrawingFixture.h"
#include "media/sequencer/GOSeqTrackControls.h"
#include "media/sequencer/SeqViewWindow.h"
#include "platform/ui/X11TestSupport.h"
#include "style/UiStyle.h"

// Xlib's macros come after every header of ours; this file is compiled on its own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

using testsupport::ChannelDistance;
using testsupport::X11BackendTest;

namespace
{

// The window at (20, 100), 600 x 300 (the screen is 640 x 480), over the small song.
class X11SeqViewWindowTest : public X11BackendTest
{
protected:
    void SetUp() override
    {
        X11BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window = std::make_unique<CSeqViewWindow>(*synth.m_sequencer);
        window->GetView().GetGeometry().m_unitTrackHeight = 60.0f;
        ASSERT_TRUE(window->Open(0, {kLeft, kTop, kLeft + kWidth, kTop + kHeight}));
        Settle();
    }
    void TearDown() override
    {
        window.reset();
        X11BackendTest::TearDown();
    }

    // The window's pixels as the X server has them, once what is marked is painted.
    std::vector<uint32_t> Screenshot()
    {
        for (int i = 0; i < 10 && window->NeedsPaint(); ++i)
            Settle();
        const unsigned long xWindow = m_backend->GetXWindow(window->GetHandle());
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_client, xWindow, &attributes);
        EXPECT_EQ(attributes.map_state, IsViewable);
        EXPECT_EQ(attributes.width, kWidth);
        EXPECT_EQ(attributes.height, kHeight);
        if (attributes.map_state != IsViewable || attributes.width < kWidth ||
            attributes.height < kHeight)
            return {};
        XImage* shot = XGetImage(m_client, xWindow, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        if (shot == nullptr)
            return pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels.push_back(uint32_t(XGetPixel(shot, x, y)) | 0xFF000000u);
        XDestroyImage(shot);
        return pixels;
    }
    void Click(int x, int y, unsigned button = 1)
    {
        XTestFakeMotionEvent(m_client, -1, kLeft + x, kTop + y, CurrentTime);
        XTestFakeButtonEvent(m_client, button, True, CurrentTime);
        XSync(m_client, False);
        Settle();
        XTestFakeButtonEvent(m_client, button, False, CurrentTime);
        XSync(m_client, False);
        Settle();
    }

    void Move(int x, int y)
    {
        XTestFakeMotionEvent(m_client, -1, kLeft + x, kTop + y, CurrentTime);
        XSync(m_client, False);
        Settle();
    }
    void Button(bool down)
    {
        XTestFakeButtonEvent(m_client, 1, down ? True : False, CurrentTime);
        XSync(m_client, False);
        Settle();
    }
    // Pressed at the first point, moved in steps to the last, released.
    void Drag(int x0, int y0, int x1, int y1)
    {
        Move(x0, y0);
        Button(true);
        for (int step = 1; step <= 4; ++step)
            Move(x0 + (x1 - x0) * step / 4, y0 + (y1 - y0) * step / 4);
        Button(false);
    }
    void Key(unsigned long keysym, bool down)
    {
        XTestFakeKeyEvent(m_client, XKeysymToKeycode(m_client, keysym), down ? True : False,
                          CurrentTime);
        XSync(m_client, False);
        Settle();
    }
    std::vector<double> Starts(CSeqTrack& track)
    {
        std::vector<double> starts;
        for (const auto& clip : track.GetClips())
            starts.push_back(clip->GetPosition());
        return starts;
    }
    void ClickAt(const platform::RectF& rect)
    {
        Click(int(rect.X + rect.Width / 2.0f), int(rect.Y + rect.Height / 2.0f));
    }

    static constexpr int kLeft = 20;
    static constexpr int kTop = 100;
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 300;
    static uint32_t At(const std::vector<uint32_t>& shot, int x, int y)
    {
        return shot[size_t(y) * kWidth + size_t(x)];
    }

    CSynth synth;
    SeqViewSong song{synth};
    std::unique_ptr<CSeqViewWindow> window;
};

} // namespace

TEST_F(X11SeqViewWindowTest, TheWindowShowsTheOffscreenRender)
{
    const std::vector<uint32_t> shot = Screenshot();
    ASSERT_EQ(shot.size(), size_t(kWidth) * kHeight);
    Canvas render(kWidth, kHeight);
    window->GetView().Paint(render.graphics, false);
    uint32_t worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            worst = std::max(worst, ChannelDistance(At(shot, x, y), render.picture.GetPixel(x, y)));
    EXPECT_LE(worst, 2u);
    // Places computed from the layout: the audio header, its lane, the wave.
    EXPECT_LE(ChannelDistance(At(shot, 100, 100), GetUiSetting(80)->colour), 2u);
    EXPECT_LE(ChannelDistance(At(shot, 590, 100), GetUiSetting(42)->colour), 2u);
    EXPECT_LE(ChannelDistance(At(shot, 280, 81), 0xFF000000u), 2u);
}

TEST_F(X11SeqViewWindowTest, AClickOnAMuteButtonMutesThatTrack)
{
    // The audio row's mute button: x 26 to 40, y 50 to 64.
    XTestFakeMotionEvent(m_client, -1, kLeft + 33, kTop + 57, CurrentTime);
    XSync(m_client, False);
    Settle();
    CGOSeqTrackButton& mute =
        song.audio->GetTrack()->GetControls().GetTitle().GetButton(CGOSeqTrackButton::kMute);
    EXPECT_EQ(window->GetHotButton(), &mute);
    EXPECT_TRUE(mute.IsHover());
    XTestFakeButtonEvent(m_client, 1, True, CurrentTime);
    XSync(m_client, False);
    Settle();
    EXPECT_TRUE(mute.IsPressed());
    EXPECT_FALSE(song.audio->GetTrack()->IsMuted());
    XTestFakeButtonEvent(m_client, 1, False, CurrentTime);
    XSync(m_client, False);
    Settle();
    EXPECT_FALSE(mute.IsPressed());
    EXPECT_TRUE(song.audio->GetTrack()->IsMuted());
    EXPECT_FALSE(song.midi->GetTrack()->IsMuted());
    // The header shows the muted background now.
    const std::vector<uint32_t> shot = Screenshot();
    ASSERT_FALSE(shot.empty());
    EXPECT_LE(ChannelDistance(At(shot, 100, 100), GetUiSetting(82)->colour), 2u)
        << std::hex << At(shot, 100, 100) << " " << window->GetSurface().GetPixel(100, 100);
    // Again: unmuted.
    Click(33, 57);
    EXPECT_FALSE(song.audio->GetTrack()->IsMuted());
}

TEST_F(X11SeqViewWindowTest, ARemovedTracksHeldButtonAndDraggedClipAreLetGo)
{
    // The audio row's mute button hot and pressed, then the track goes.
    XTestFakeMotionEvent(m_client, -1, kLeft + 33, kTop + 57, CurrentTime);
    XSync(m_client, False);
    Settle();
    XTestFakeButtonEvent(m_client, 1, True, CurrentTime);
    XSync(m_client, False);
    Settle();
    ASSERT_NE(window->GetPressedButton(), nullptr);
    ASSERT_NE(window->GetHotButton(), nullptr);
    song.audio.reset();
    EXPECT_EQ(window->GetHotButton(), nullptr);
    EXPECT_EQ(window->GetPressedButton(), nullptr);
    // Moving, releasing and leaving touch no button of the removed track.
    XTestFakeMotionEvent(m_client, -1, kLeft + 300, kTop + 250, CurrentTime);
    XTestFakeButtonEvent(m_client, 1, False, CurrentTime);
    XTestFakeMotionEvent(m_client, -1, 630, 20, CurrentTime);
    XSync(m_client, False);
    Settle();
    EXPECT_EQ(window->GetPressedButton(), nullptr);
    EXPECT_FALSE(song.midi->GetTrack()->IsMuted());
    // A clip being dragged (the MIDI row is the first now) goes with its track.
    Move(400, 80);
    Button(true);
    Move(440, 80);
    EXPECT_EQ(window->GetGesture(), CSeqViewWindow::Gesture::MoveClips);
    song.midi.reset();
    EXPECT_EQ(window->GetGesture(), CSeqViewWindow::Gesture::Idle);
    Move(480, 80);
    Button(false);
    EXPECT_EQ(song.automation->GetTrack()->GetClips()[0]->GetPosition(), 8.0);
}

TEST_F(X11SeqViewWindowTest, ALaneClickSelectsTheWheelScrollsAndTheCommandLaysOut)
{
    Click(590, 150);
    EXPECT_EQ(window->GetView().GetSelectedTrack(), song.midi->GetTrack());
    const std::vector<uint32_t> shot = Screenshot();
    ASSERT_FALSE(shot.empty());
    EXPECT_LE(ChannelDistance(At(shot, 100, 150), GetUiSetting(81)->colour), 2u);
    // One notch down scrolls one row.
    Click(590, 150, 5);
    EXPECT_EQ(window->GetView().GetGeometry().m_firstRow, 1.0f);
    EXPECT_EQ(window->GetView().GetRows()[0].rect.Y, 46.0f - 60.0f);
    // A recording listed: the view is laid out again on the GUI thread.
    window->GetView().GetGeometry().m_unitTrackHeight = 30.0f;
    window->GetView().OnRecordingListed();
    Settle();
    EXPECT_EQ(window->GetView().GetRows()[1].rect.Height, 30.0f);
}

TEST_F(X11SeqViewWindowTest, GesturesMoveCutSelectDeleteAndDriveTheTransport)
{
    CSeqView& view = window->GetView();
    CSeqTrack& audio = *song.audio->GetTrack();
    CSeqTrack& midi = *song.midi->GetTrack();
    CSeqTrack& automation = *song.automation->GetTrack();
    auto order = [&view]
    {
        std::vector<CSeqTrack*> tracks;
        for (const CSeqView::Row& row : view.GetRows())
            tracks.push_back(row.track);
        return tracks;
    };

    // The automation header (below its title) dragged into the audio row's upper half: the
    // drop bar shows while dragging, the track lands first.
    Move(100, 200);
    Button(true);
    Move(100, 150);
    Move(100, 60);
    EXPECT_EQ(view.m_dragMode, CSeqView::kDragMoveTrack);
    EXPECT_EQ(view.m_dropTrack, &audio);
    EXPECT_FALSE(view.m_dropAfter);
    Button(false);
    EXPECT_EQ(order(), (std::vector<CSeqTrack*>{&automation, &audio, &midi}));
    EXPECT_EQ(view.m_dragMode, 0);
    EXPECT_EQ(view.GetSelectedTrack(), &automation);

    // The MIDI clip, now in the last row (166 to 226), dragged a beat and a little to the
    // right: it snaps to beat 5.
    Drag(400, 200, 445, 200);
    EXPECT_EQ(Starts(midi), (std::vector<double>{5.0}));
    EXPECT_TRUE(song.midiClip->m_selected);

    // With Alt held the cut marker follows the pointer over the clip; a click cuts at beat 7.
    Key(XK_Alt_L, true);
    Move(481, 200);
    EXPECT_EQ(view.m_cutMarker, (platform::RectF{479, 167, 2, 56}));
    Button(true);
    Button(false);
    Key(XK_Alt_L, false);
    EXPECT_EQ(Starts(midi), (std::vector<double>{5.0, 7.0}));

    // Right to left over the second piece only: it is selected and Delete deletes it.
    Drag(575, 175, 530, 180);
    ASSERT_EQ(midi.GetClips().size(), 2u);
    EXPECT_FALSE(midi.GetClips()[0]->m_selected);
    EXPECT_TRUE(midi.GetClips()[1]->m_selected);
    Key(XK_Delete, true);
    Key(XK_Delete, false);
    EXPECT_EQ(Starts(midi), (std::vector<double>{5.0}));

    // The transport toggles, the snap switch and the ruler.
    CSequencer& sequencer = *synth.m_sequencer;
    const SeqSettingsLayout& bar = view.GetSettingsLayout();
    ClickAt(bar.toggles[0]);
    EXPECT_TRUE(sequencer.IsRunning());
    ClickAt(bar.toggles[1]);
    EXPECT_FALSE(sequencer.IsRunning());
    const bool loop = sequencer.IsLoopEnabled();
    ClickAt(bar.toggles[2]);
    EXPECT_NE(sequencer.IsLoopEnabled(), loop);
    ClickAt(view.GetSnapItem());
    EXPECT_FALSE(view.GetGeometry().m_snap);
    Click(420, 38);
    EXPECT_EQ(sequencer.GetPosition(), uint64_t(22050 * 11 / 2));
    EXPECT_EQ(view.GetPlayCursor().rect.X, 420.0f);
    // With Shift the dragged range, beats 2 to 4, becomes the loop.
    sequencer.EnableLoop(false);
    Key(XK_Shift_L, true);
    Drag(360, 38, 280, 38);
    Key(XK_Shift_L, false);
    EXPECT_EQ(sequencer.GetLoopStartInBeats(), 2.0);
    EXPECT_EQ(sequencer.GetLoopEndInBeats(), 4.0);
    EXPECT_TRUE(sequencer.IsLoopEnabled());
    EXPECT_TRUE(view.GetLoopStart().visible);
    EXPECT_EQ(view.GetLoopEnd().rect.X, 360.0f);

    // The wheel: up over the tempo, down over the denominator.
    const double tempo = sequencer.GetTempo();
    const platform::RectF& box = bar.tempo.box;
    Click(int(box.X + box.Width / 2.0f), int(box.Y + box.Height / 2.0f), 4);
    EXPECT_EQ(sequencer.GetTempo(), tempo + 1.0);
    const platform::RectF& signature = bar.timeSignature.box;
    Click(int(signature.X + signature.Width - 5.0f), int(signature.Y + 5.0f), 5);
    Click(int(signature.X + 5.0f), int(signature.Y + 5.0f), 4);
    EXPECT_EQ(sequencer.GetTimeSignature(), std::make_pair(5, 2));
}

// The track header widgets: the title's items by width, the layout of the three variants, hit
// tests, the value widgets' arcs and fills, and the colours that follow selection and flags,
// checked on pixels of an offscreen picture.

#include "media/sequencer/GOSeqTrackControls.h"
#include "SeqTrackTest.h"
#include "editor/support/graphics/GOSingleLineText.h"
#include "graph/DrawingFixture.h"
#include "media/sequencer/SeqTrackMidi.h"
#include "media/sequencer/SeqTrackStream.h"
#include "media/sequencer/SeqView.h"
#include "style/UiStyle.h"

namespace
{

// Each test builds an endpoint first and its widgets from that endpoint's track afterwards. Locals
// are destroyed in reverse order, so the widgets go before the track they were built on.
class GOSeqTrackControlsTest : public SeqTrackFixture
{
protected:
    // Ownership of the track moves into the endpoint, so the returned pointer has to stay in scope
    // for as long as a test uses the track or a widget made from it.
    std::unique_ptr<TestSeqEndpoint> Endpoint(std::unique_ptr<CSeqTrack> track)
    {
        return std::make_unique<TestSeqEndpoint>(synth, std::move(track));
    }
    // The controls report their background as a setting id, while a canvas gives pixels; this
    // looks up the colour an id stands for so the two can be compared.
    static uint32_t Colour(int32_t id) { return GetUiSetting(id)->colour; }
};

} // namespace

TEST_F(GOSeqTrackControlsTest, TitleItemsAppearAboveSixtyPixels)
{
    // Width 60 is the last one that hides the icon and buttons, and 61 the first that shows them,
    // so the two rectangles below pin the limit from both sides.
    auto endpoint = Endpoint(std::make_unique<CSeqTrackMidi>());
    CGOSeqTrackTitle title(*endpoint->GetTrack());
    title.SetRect({10, 20, 60, 16});
    EXPECT_FALSE(title.GetIcon().IsVisible());
    EXPECT_FALSE(title.GetButton(CGOSeqTrackButton::kMute).IsVisible());
    // The hidden icon takes 0 pixels and 1 after it, the hidden buttons their 14 each, then
    // the text starts 3 pixels on.
    EXPECT_EQ(title.GetIcon().GetRect(), (platform::RectF{10, 28, 0, 0}));
    EXPECT_EQ(title.GetButton(CGOSeqTrackButton::kMute).GetRect(),
              (platform::RectF{11, 21, 14, 14}));
    // Three hidden buttons from x 11 end at 11 + 42 = 53, and 3 more gives 56. The title's right
    // edge is 70, which leaves the text 14 pixels.
    EXPECT_EQ(title.GetText().GetRect(), (platform::RectF{56, 20, 14, 16}));
    // The point lies inside the mute button's rectangle, 11 to 25 across, yet a hidden button must
    // not take the hit.
    EXPECT_EQ(title.HitTest({12, 25}), nullptr);
    EXPECT_TRUE(title.SetRect({10, 20, 61, 16}));
    EXPECT_TRUE(title.GetIcon().IsVisible());
    // Icon 16 / 0.8 = 20 pixels, then three buttons of 14, then the text 3 pixels on.
    EXPECT_EQ(title.GetIcon().GetRect(), (platform::RectF{10, 18, 20, 20}));
    EXPECT_EQ(title.GetButton(CGOSeqTrackButton::kMute).GetRect(),
              (platform::RectF{31, 21, 14, 14}));
    EXPECT_EQ(title.GetButton(CGOSeqTrackButton::kRecord).GetRect().X, 59.0f);
    EXPECT_EQ(title.GetText().GetRect().X, 76.0f);
    // The buttons start at 31, 45 and 59, so x 46 falls just inside the second one.
    EXPECT_EQ(title.HitTest({46, 25}), &title.GetButton(CGOSeqTrackButton::kSolo));
    EXPECT_EQ(title.HitTest({15, 25}), nullptr); // the icon takes no hits
    // Setting the rectangle it already has reports no change.
    EXPECT_FALSE(title.SetRect({10, 20, 61, 16}));
}

TEST_F(GOSeqTrackControlsTest, VariantsFollowTheTrackKindAndLayOutTheirValueWidget)
{
    auto midi = Endpoint(std::make_unique<CSeqTrackMidi>());
    auto audio = Endpoint(std::make_unique<CSeqTrackStream>());
    auto automation = Endpoint(std::make_unique<CSeqTrackPresetFloat>());
    auto led = CGOSeqTrackControls::Create(*midi->GetTrack());
    auto meter = CGOSeqTrackControls::Create(*audio->GetTrack());
    auto knob = CGOSeqTrackControls::Create(*automation->GetTrack());
    EXPECT_EQ(led->GetValueWidget()->GetKind(), CGOSeqTrackLed::kKind);
    EXPECT_EQ(meter->GetValueWidget()->GetKind(), CGOSeqTrackMeter::kKind);
    EXPECT_EQ(knob->GetValueWidget()->GetKind(), CGOSeqTrackKnob::kKind);
    led->SetRect({0, 100, 200, 40});
    // The LED keeps 4 pixels to the right edge (178 + 18 = 196 of 200), and the title ends at 174,
    // 4 pixels before it.
    EXPECT_EQ(led->GetValueWidget()->GetRect(), (platform::RectF{178, 102, 18, 18}));
    EXPECT_EQ(led->GetTitle().GetRect(), (platform::RectF{5, 102, 169, 16}));
    meter->SetRect({0, 100, 200, 40});
    // The meter takes the row's height less 3 pixels at top and bottom, 40 - 6 = 34, where the LED
    // stays a square of 18.
    EXPECT_EQ(meter->GetValueWidget()->GetRect(), (platform::RectF{179, 103, 16, 34}));
    EXPECT_EQ(meter->GetTitle().GetRect(), (platform::RectF{5, 103, 169, 16}));
    // A row of 24: the title is 18 high at its bottom.
    meter->SetRect({0, 0, 200, 24});
    EXPECT_EQ(meter->GetTitle().GetRect(), (platform::RectF{5, 3, 169, 16}));
    knob->SetRect({0, 0, 200, 18});
    EXPECT_EQ(knob->GetTitle().GetRect(), (platform::RectF{5, 2, 169, 14}));
    // Hits: the value widget, a button, else the group.
    EXPECT_EQ(led->HitTest({180, 110}), led->GetValueWidget());
    // The title starts at x 5, so its mute button spans 26 to 40 after the 20 pixel icon and the 1
    // pixel gap; the sum here is 30.
    EXPECT_EQ(led->HitTest({7 + 20 + 1 + 2, 110}),
              &led->GetTitle().GetButton(CGOSeqTrackButton::kMute));
    // Below the title, which ends at y 118, but still inside the row; the next point is above the
    // row's top and hits nothing.
    EXPECT_EQ(led->HitTest({150, 135}), led.get());
    EXPECT_EQ(led->HitTest({150, 95}), nullptr);
}

TEST_F(GOSeqTrackControlsTest, ValuesDriveTheArcAndTheMeterFill)
{
    auto endpoint = Endpoint(std::make_unique<CSeqTrackPresetFloat>());
    CGOSeqTrackKnob knob(*endpoint->GetTrack());
    EXPECT_TRUE(knob.SetValue(1.5f));
    EXPECT_FALSE(knob.SetValue(1.5f));
    // The sweep is 270 degrees times the value, held to the range 0 to 1: 1.5 gives the full 270,
    // -1 gives 0 and 0.5 gives 135.
    EXPECT_EQ(knob.GetSweep(), 270.0);
    knob.SetValue(-1.0f);
    EXPECT_EQ(knob.GetSweep(), 0.0);
    knob.SetValue(0.5f);
    EXPECT_EQ(knob.GetSweep(), 135.0);
    // With true the expected numbers fit a decibel scale from -60 to +6: 1.0 is 0 dB, so 60 / 66 =
    // 0.909; 0.001 is -60 dB, so 0; 2.0 is just over +6 dB and is held at 1. Zero has no finite
    // logarithm and must still give 0. With false the value passes through unchanged.
    EXPECT_NEAR(CGOSeqTrackMeter::Fill(1.0, true), 0.909, 1e-3);
    EXPECT_EQ(CGOSeqTrackMeter::Fill(0.001, true), 0.0);
    EXPECT_EQ(CGOSeqTrackMeter::Fill(2.0, true), 1.0);
    EXPECT_EQ(CGOSeqTrackMeter::Fill(0.0, true), 0.0);
    EXPECT_EQ(CGOSeqTrackMeter::Fill(0.3, false), 0.3);
}

TEST_F(GOSeqTrackControlsTest, BackgroundsAndButtonColoursFollowSelectionAndFlags)
{
    auto endpoint = Endpoint(std::make_unique<CSeqTrackMidi>());
    CSeqTrack& track = *endpoint->GetTrack();
    auto controls = CGOSeqTrackControls::Create(track);
    controls->SetRect({0, 0, 200, 40});
    const int32_t normal = controls->GetBackgroundColour();
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kMute);
    const int32_t muted = controls->GetBackgroundColour();
    EXPECT_NE(muted, normal);
    CSeqView view(Sequencer());
    view.SetSelectedTrack(&track);
    const int32_t selected = controls->GetBackgroundColour();
    EXPECT_NE(selected, muted);
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kSolo);
    // Selection outranks the flags: the background stays the selected one when mute gives way to
    // solo.
    EXPECT_EQ(controls->GetBackgroundColour(), selected);
    CGOSeqTrackButton& solo = controls->GetTitle().GetButton(CGOSeqTrackButton::kSolo);
    CGOSeqTrackButton& mute = controls->GetTitle().GetButton(CGOSeqTrackButton::kMute);
    EXPECT_TRUE(solo.IsChecked());
    EXPECT_FALSE(mute.IsChecked());
    // Colour sets come 9 to a button, with the checked look 3 into a button's group and the
    // pressed look 6 into it. Mute is unchecked here and so gives the start of its own group.
    EXPECT_EQ(solo.GetColourSet(), mute.GetColourSet() + 9 + 3);
    solo.SetPressed(true);
    // Solo is still checked, but pressed replaces the checked offset instead of adding to it: 6,
    // not 9.
    EXPECT_EQ(solo.GetColourSet(), mute.GetColourSet() + 9 + 6);

    // On pixels: the selected background, then the muted one of an unselected track.
    Canvas canvas(220, 60);
    controls->Draw(&canvas.graphics, 1.0f, {0, 0});
    // The point is below the title and left of the value widget, so only background is drawn
    // there.
    EXPECT_TRUE(drawtest::Near(canvas.At(100, 30), Colour(selected), 2));
    EXPECT_TRUE(drawtest::Near(canvas.At(100, 39), Colour(84), 2)); // bottom border
    view.SetSelectedTrack(nullptr);
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kMute);
    controls->Draw(&canvas.graphics, 1.0f, {0, 0});
    EXPECT_TRUE(drawtest::Near(canvas.At(100, 30), Colour(muted), 2));
}

TEST_F(GOSeqTrackControlsTest, TheMeterFillsFromItsBottomAndTheLedLightsUp)
{
    auto audio = Endpoint(std::make_unique<CSeqTrackStream>());
    CGOSeqTrackMeter meter(*audio->GetTrack(), true);
    meter.SetRect({10, 10, 16, 102});
    // The value 1.0 tells the two scales apart: a linear meter would fill all 100 pixels and cover
    // y 15, which is expected to show background.
    meter.SetValue(1.0f);
    Canvas canvas(40, 120);
    meter.Draw(&canvas.graphics, 1.0f, {0, 0});
    // Inner height 100: 90.9 filled from y 20.1 down; above it the background.
    EXPECT_TRUE(drawtest::Near(canvas.At(18, 15), GetUiSetting(86)->colour, 2));
    EXPECT_TRUE(drawtest::Near(canvas.At(18, 105), GetUiSetting(91)->colour, 8));
    EXPECT_FALSE(drawtest::Near(canvas.At(18, 25), GetUiSetting(86)->colour, 8));

    auto midi = Endpoint(std::make_unique<CSeqTrackMidi>());
    CGOSeqTrackLed led(*midi->GetTrack());
    led.SetRect({0, 0, 18, 18});
    Canvas dark(20, 20);
    led.Draw(&dark.graphics, 1.0f, {0, 0});
    EXPECT_TRUE(drawtest::Near(dark.At(9, 9), GetUiSetting(96)->colour, 2));
    // The same canvas is drawn over, so the lit colour has to cover the dark one.
    led.SetValue(1.0f);
    led.Draw(&dark.graphics, 1.0f, {0, 0});
    EXPECT_TRUE(drawtest::Near(dark.At(9, 9), GetUiSetting(97)->colour, 2));
}

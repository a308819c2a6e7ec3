/*
 * Exercises the brush components from linked inputs to painted pixels. Tests add a brush to the
 * fixture's schematic, link sources to its inputs by index, and fire a trigger, which makes the
 * brush rebuild its paint tool from those inputs. The result is then judged by the tool's kind and
 * by pixels sampled from a small picture filled with it. Other tests cover the order of rebuild
 * and outgoing trigger, saving and reloading, and triggers from two threads at once.
 */
#include "GuiSource.h"
#include "platform/draw/DrawTestSupport.h"
#include "support/ComponentFixture.h"

#include "engine/AudioEngineLock.h"
#include "engine/CentralTicker.h"
#include "platform/draw/Graphics.h"
#include "platform/sys/GuiThread.h"
#include "primitives/gui/InstBrush.h"
#include "registry/FactoryTable.h"
#include "support/ManualGuiLoop.h"

#include <functional>
#include <thread>

namespace brush_components_test
{

// Colours are packed as 0xAARRGGBB, so kBlack is opaque while kClear has zero alpha as well as
// zero colour.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kClear = 0x00000000u;
// Gradients blend across pixels: probes near their ends are within this of the end colours.
constexpr int kGradientTolerance = 40;
// Texels are sampled with smoothing: their middles blend a little with their neighbours.
constexpr int kTexelBlend = 40;

class BrushComponents : public ComponentFixture
{
protected:
    CInstBrushBase* Make(int typeId)
    {
        // The cast is unchecked, so typeId must belong to a component derived from CInstBrushBase.
        return static_cast<CInstBrushBase*>(AddById(schematic, typeId));
    }
    void Colour(CInst* brush, int input, uint32_t argb)
    {
        // The value is written to the source after it is linked, so callers set up their inputs
        // first and trigger the brush afterwards.
        LinkSource(schematic, brush, input, kCtColour)->colour = argb;
    }
    void Area(CInst* brush, int input, platform::RectF area)
    {
        LinkSource(schematic, brush, input, kCtArea)->area = area;
    }
    void Text(CInst* brush, int input, const std::string& text)
    {
        LinkSource(schematic, brush, input, kCtString)->text = text;
    }
    // The brush's paint tool filling a 32 x 16 picture at the zoom (pixels per grid unit).
    static platform::Bitmap Filled(CInstBrushBase* brush, float zoom)
    {
        platform::Bitmap picture = drawtest::Picture(32, 16);
        platform::Graphics graphics(&picture);
        // When no scaled brush comes back the fill is skipped, and the picture is returned as it
        // was created.
        if (std::unique_ptr<platform::Brush> scaled =
                brush->R2L_GetPaintTool(1, 0)->MakeScaledBrush({0, 0}, zoom))
            graphics.FillRectangle(scaled.get(), 0, 0, 32, 16);
        return picture;
    }
};

TEST_F(BrushComponents, ASolidBrushFillsWithItsColour)
{
    CInstBrushBase* brush = Make(CInstBrushSolid::kTypeId);
    Colour(brush, 0, kRed);
    brush->L2R_TriggerId(1, 0);
    EXPECT_EQ(brush->m_paintTool.Read()->GetKind(), CPaintTool::kSolidBrush);
    EXPECT_TRUE(drawtest::Near(Filled(brush, 4).GetPixel(16, 8), kRed));
}

TEST_F(BrushComponents, AnUnlinkedColourIsOpaqueBlack)
{
    CInstBrushBase* brush = Make(CInstBrushSolid::kTypeId);
    brush->L2R_TriggerId(1, 0);
    EXPECT_TRUE(drawtest::Near(Filled(brush, 4).GetPixel(16, 8), kBlack));
}

TEST_F(BrushComponents, ALinearGradientRunsAcrossItsArea)
{
    CInstBrushBase* brush = Make(CInstBrushLinearGradient::kTypeId);
    Colour(brush, 0, kRed);
    Colour(brush, 1, kBlue);
    // At zoom 4 this area of 8 x 4 grid units covers 32 x 16 pixels, exactly the test picture.
    // Pixel 1 is therefore about 1/32 of the way from red to blue, pixel 30 is close to the blue
    // end, and pixel 16 is the even mix 0xFF800080.
    Area(brush, 2, {0, 0, 8, 4});
    brush->L2R_TriggerId(1, 0);
    EXPECT_EQ(brush->m_paintTool.Read()->GetKind(), CPaintTool::kLinearGradientBrush);
    const platform::Bitmap picture = Filled(brush, 4);
    EXPECT_TRUE(drawtest::Near(picture.GetPixel(1, 8), kRed, kGradientTolerance));
    EXPECT_TRUE(drawtest::Near(picture.GetPixel(30, 8), kBlue, kGradientTolerance));
    EXPECT_TRUE(drawtest::Near(picture.GetPixel(16, 8), 0xFF800080u, kGradientTolerance));
}

TEST_F(BrushComponents, GradientsWithoutAnAreaOfSomeSizeAreSolid)
{
    struct Case
    {
        int typeId;
        // An empty optional leaves input 2 unlinked, which is a different case from a linked area
        // whose width or height is zero.
        std::optional<platform::RectF> area;
    };
    const Case cases[] = {
        {CInstBrushLinearGradient::kTypeId, std::nullopt},
        {CInstBrushLinearGradient::kTypeId, platform::RectF{0, 0, 0, 4}},
        {CInstBrushRadialGradient::kTypeId, std::nullopt},
        {CInstBrushRadialGradient::kTypeId, platform::RectF{0, 0, 8, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typeId);
        CInstBrushBase* brush = Make(c.typeId);
        Colour(brush, 0, kRed);
        Colour(brush, 1, kBlue);
        if (c.area)
            Area(brush, 2, *c.area);
        brush->L2R_TriggerId(1, 0);
        EXPECT_EQ(brush->m_paintTool.Read()->GetKind(), CPaintTool::kSolidBrush);
        // The solid fallback takes the first colour, from input 0; blue on input 1 has no effect.
        EXPECT_TRUE(drawtest::Near(Filled(brush, 4).GetPixel(16, 8), kRed));
    }
}

TEST_F(BrushComponents, ARadialGradientFillsItsEllipseOrRectangle)
{
    struct Case
    {
        const char* shape;
        // Tells whether pixel (1, 1) is fully opaque. The ellipse inscribed in the 32 x 16 picture
        // has its centre at (16, 8) and radii 16 and 8, which leaves that pixel outside it,
        // whereas a rectangle reaches into the corner.
        bool cornerPainted;
    };
    for (const Case& c : {Case{"", false}, Case{"Rectangle", true}, Case{"RECT", true}})
    {
        SCOPED_TRACE(c.shape);
        CInstBrushBase* brush = Make(CInstBrushRadialGradient::kTypeId);
        Colour(brush, 0, kWhite);
        Colour(brush, 1, kBlack);
        Area(brush, 2, {0, 0, 8, 4});
        Text(brush, 3, c.shape);
        brush->L2R_TriggerId(1, 0);
        EXPECT_EQ(brush->m_paintTool.Read()->GetKind(), CPaintTool::kPathGradientBrush);
        const platform::Bitmap picture = Filled(brush, 4);
        EXPECT_TRUE(drawtest::Near(picture.GetPixel(16, 8), kWhite, kGradientTolerance));
        EXPECT_EQ(drawtest::Alpha(picture, 1, 1) == 255, c.cornerPainted);
    }
}

TEST_F(BrushComponents, ARadialGradientTakesItsCentrePointOnlyWhenLinked)
{
    CInstBrushBase* brush = Make(CInstBrushRadialGradient::kTypeId);
    Colour(brush, 0, kWhite);
    Colour(brush, 1, kBlack);
    Area(brush, 2, {0, 0, 8, 4});
    Text(brush, 3, "rect");
    // The centre (1, 2) is in grid units, so at zoom 4 it lands on pixel (4, 8). The middle of the
    // area, (16, 8), is where the unlinked gradient is white; here it must have darkened towards
    // the edge colour.
    LinkSource(schematic, brush, 4, kCtFloat)->floatValue = 1;
    LinkSource(schematic, brush, 5, kCtFloat)->floatValue = 2;
    brush->L2R_TriggerId(1, 0);
    const platform::Bitmap picture = Filled(brush, 4);
    EXPECT_TRUE(drawtest::Near(picture.GetPixel(4, 8), kWhite, kGradientTolerance));
    EXPECT_FALSE(drawtest::Near(picture.GetPixel(16, 8), kWhite, kGradientTolerance));
}

TEST_F(BrushComponents, AHatchWithOnlyAForegroundIsTransparentBetweenItsLines)
{
    CInstBrushBase* brush = Make(CInstBrushHatch::kTypeId);
    // Input 1 stays unlinked, so the hatch gets a foreground colour and nothing for the gaps.
    Colour(brush, 0, kRed);
    Text(brush, 2, "LargeCheckerBoard");
    brush->L2R_TriggerId(1, 0);
    EXPECT_EQ(brush->m_paintTool.Read()->GetKind(), CPaintTool::kHatchBrush);
    const platform::Bitmap picture = Filled(brush, 4);
    int red = 0;
    int clear = 0;
    for (uint32_t pixel : picture.GetPixels())
    {
        red += drawtest::Near(pixel, kRed) ? 1 : 0;
        clear += pixel == kClear ? 1 : 0;
    }
    // The sum reaches 512 only if no pixel has a third colour, such as a blended edge or an opaque
    // background. The two checks after it rule out a picture that is all red or all clear.
    EXPECT_EQ(red + clear, 32 * 16);
    EXPECT_GT(red, 0);
    EXPECT_GT(clear, 0);
}

TEST_F(BrushComponents, ATextureRepeatsItsBitmapAndIsEmptyWithoutOne)
{
    platform::Bitmap checker(2, 2);
    checker.SetPixel(0, 0, kRed);
    checker.SetPixel(1, 0, kBlue);
    checker.SetPixel(0, 1, kWhite);
    checker.SetPixel(1, 1, kBlack);
    CInstBrushBase* brush = Make(CInstBrushTexture::kTypeId);
    GuiSource* bitmap = LinkSource(schematic, brush, 0, kCtBitmap);
    // The source holds a bare pointer to the local bitmap, which has to stay alive while the brush
    // may still read it.
    bitmap->bitmap = &checker;
    brush->L2R_TriggerId(1, 0);
    EXPECT_EQ(brush->m_paintTool.Read()->GetKind(), CPaintTool::kTextureBrush);
    // Zoom 64: one texel is 8 pixels.
    const platform::Bitmap picture = Filled(brush, 64);
    EXPECT_TRUE(drawtest::Near(picture.GetPixel(4, 4), kRed, kTexelBlend));
    EXPECT_TRUE(drawtest::Near(picture.GetPixel(12, 4), kBlue, kTexelBlend));
    EXPECT_TRUE(drawtest::Near(picture.GetPixel(4, 12), kWhite, kTexelBlend));
    // The 2 x 2 bitmap spans 16 pixels, so x = 20 falls in the second repeat, at 20 - 16 = 4, and
    // shows the red texel again.
    EXPECT_TRUE(drawtest::Near(picture.GetPixel(20, 4), kRed, kTexelBlend));

    // Removing the bitmap and triggering again must discard the tool built earlier, not leave the
    // old texture in place.
    bitmap->bitmap = nullptr;
    brush->L2R_TriggerId(2, 0);
    EXPECT_EQ(brush->m_paintTool.Read()->GetKind(), CPaintTool::kNone);
    EXPECT_EQ(brush->R2L_GetPaintTool(3, 0)->GetBrush(), nullptr);
}

TEST_F(BrushComponents, ATriggerRebuildsThenFiresWithItsPassId)
{
    CInstBrushBase* brush = Make(CInstBrushSolid::kTypeId);
    GuiSource* colour = LinkSource(schematic, brush, 0, kCtColour);
    colour->colour = kRed;
    RecordingInst* watcher = Watch(brush);
    uint32_t seen = 0;
    // The colour is read inside the callback because that is what proves the order: the new brush
    // must already be in place when the trigger reaches the watcher. Reading it after
    // L2R_TriggerId returns would pass in either order.
    watcher->onTrigger = [&](int32_t, int)
    {
        auto* solid = static_cast<platform::SolidBrush*>(brush->m_paintTool.Read()->GetBrush());
        seen = solid->GetColor().GetValue();
    };
    brush->L2R_TriggerId(12, 0);
    ASSERT_EQ(watcher->triggers.size(), 1u);
    EXPECT_EQ(watcher->triggers[0].passId, 12);
    EXPECT_EQ(seen, kRed);
}

TEST_F(BrushComponents, AReloadedBrushAnswersBeforeAnyTrigger)
{
    CInstBrushBase* brush = Make(CInstBrushLinearGradient::kTypeId);
    Colour(brush, 0, kRed);
    Colour(brush, 1, kBlue);
    Area(brush, 2, {0, 0, 8, 4});
    brush->L2R_TriggerId(1, 0);
    const std::vector<uint8_t> stored = SaveData(brush);

    CInstBrushBase* reloaded = Make(CInstBrushLinearGradient::kTypeId);
    // Nothing is linked to the reloaded brush and it is never triggered, so its colours and area
    // can only come from the stored data.
    LoadData(reloaded, stored, 170);
    EXPECT_EQ(reloaded->R2L_GetPaintTool(1, 0)->GetKind(), CPaintTool::kLinearGradientBrush);
    const platform::Bitmap picture = Filled(reloaded, 4);
    EXPECT_TRUE(drawtest::Near(picture.GetPixel(1, 8), kRed, kGradientTolerance));
    // Saving again must give identical bytes, even after the brush has been asked for its tool and
    // painted with.
    EXPECT_EQ(SaveData(reloaded), stored);
}

// A brush triggered by a tick of the GUI thread and by a block of the audio thread at once
// (a timer and host MIDI driving the same gradient) builds its brush in one pass at a time:
// neither frees the brush the other is building or replacing.
class TickTrigger : public IWindowsTicker<10>
{
public:
    explicit TickTrigger(CInst* target) : m_target(target) {}
    // Each tick takes a new pass id, as the audio side of the test does, so no two triggers are
    // presented as the same pass.
    void Tick() override { m_target->L2R_TriggerId(m_target->NewPassId(), 0); }

private:
    // Not owned; the target must outlive this ticker's registration.
    CInst* m_target;
};

TEST_F(BrushComponents, AGradientTriggeredByAGuiTickAndABlockAtOnceBuildsOneAtATime)
{
    for (int typeId : {CInstBrushLinearGradient::kTypeId, CInstBrushRadialGradient::kTypeId})
    {
        SCOPED_TRACE(typeId);
        CInstBrushBase* brush = Make(typeId);
        Colour(brush, 0, kRed);
        Colour(brush, 1, kBlue);
        Area(brush, 2, {0, 0, 8, 4});
        platform::ManualClock clock{1000};
        platform::ManualGuiThreadScope manual(clock);
        TickTrigger ticker(brush);
        CentralTicker<IWindowsTicker<10>>::Get().Add(&ticker);
        constexpr int kRounds = 2000;
        // Ticks run on this second thread while the loop below plays the audio block on the test's
        // own thread.
        std::thread gui = TickGuiThreadAside(clock, kRounds);
        for (int round = 0; round < kRounds; ++round)
        {
            {
                // The inner scope releases the engine lock before the yield, so it is held only
                // for the trigger and the other thread gets a chance to run between rounds.
                AudioEngineGuard block;
                brush->L2R_TriggerId(brush->NewPassId(), 1);
            }
            std::this_thread::yield();
        }
        // Joining comes first so that no tick is in progress when the ticker is removed. The
        // removal must in turn happen in each pass of the outer loop, because the ticker is a
        // local and the central list would otherwise keep a pointer to a destroyed object.
        gui.join();
        CentralTicker<IWindowsTicker<10>>::Get().Remove(&ticker);
        EXPECT_EQ(brush->m_paintTool.Read()->GetKind(), typeId == CInstBrushLinearGradient::kTypeId
                                                            ? CPaintTool::kLinearGradientBrush
                                                            : CPaintTool::kPathGradientBrush);
    }
}

} // namespace brush_components_test

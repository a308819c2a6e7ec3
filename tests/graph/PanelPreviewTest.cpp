// A module's panel rendered into its preview bitmap and drawn at the module's place; the
// bitmap cache and when the plug-in frees it.

#include "DrawingFixture.h"
#include "ModuleGuiFixture.h"

#include "platform/draw/Brush.h"

namespace panel_preview_test
{

// The alpha byte is 0xff, so a painted pixel is opaque and can be told from a cleared one by alpha
// alone.
constexpr uint32_t kPanel = 0xff2040c0;
constexpr float kZoom = 10;

// A view below the panel that paints all it is asked to.
class PaintingView : public ViewSink
{
public:
    using ViewSink::ViewSink;
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override
    {
        // The base call comes before the check of paint, so a draw request is counted in draws
        // even when nothing is painted.
        ViewSink::L2R_Draw(passId, graphics, origin, zoom, clip, flags, index);
        if (!paint)
            return;
        const platform::SolidBrush brush{platform::Color(kPanel)};
        // Filling the clip rather than a fixed area makes the coloured pixels show exactly which
        // part was requested.
        graphics->FillRectangle(&brush, clip);
    }

    bool paint = true;
};

class PanelPreview : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        platform::GetProcessState().drawComponentLabels = false;
        m_module = m_schematic.AddModule();
        m_module->m_x = 5;
        m_module->m_y = 5;
        m_gui = new CInstModuleGui(kTypeIdModuleGuiPanel, m_module, {0, 0}, true);
        m_module->m_content->AddComponent(m_gui);
        m_view = new PaintingView(m_module);
        m_module->m_content->AddComponent(m_view);
        m_schematic.Link(m_gui, 0, m_view, 0);
        m_gui->SetBodySize(12, 8);
        // The view rectangle leaves one unit of body on every side: 1 + 10 + 1 = 12 wide and 1 + 6
        // + 1 = 8 high.
        m_gui->SetViewRect({1, 1, 10, 6}, false);
        m_gui->SetPanelArea(false, {0, 0, 10, 6});
    }
    void TearDown() override
    {
        // Run mode outlives a test, and TearDown also runs after a failed assertion, so the mode 2
        // set by the plug-in test can't leak into later tests.
        SetRunMode(0);
        DrawingTest::TearDown();
    }

    TestSchematic m_schematic;
    CInstCustom* m_module = nullptr;
    CInstModuleGui* m_gui = nullptr;
    PaintingView* m_view = nullptr;
};

TEST_F(PanelPreview, PanelRendersIntoItsPreviewAndDrawsAtTheModulesPlace)
{
    Canvas canvas;
    m_module->Draw(&canvas.graphics, kZoom, nullptr, 0);
    const platform::Bitmap* preview = m_gui->GetPreviewBitmap(0);
    ASSERT_NE(preview, nullptr);
    // The size comes from the view rectangle, not the body: 10 x 10 = 100 pixels wide and 6 x 10 =
    // 60 high.
    EXPECT_EQ(preview->GetWidth(), 100);
    EXPECT_EQ(preview->GetHeight(), 60);
    ASSERT_EQ(m_view->draws.size(), 1u);
    // The clip starts at 0, 0 because the view is drawn in the bitmap's own pixels, not the
    // canvas's.
    EXPECT_EQ(m_view->draws[0].clip, (platform::RectF{0, 0, 100, 60}));
    // The panel at ((5 + 1) zoom, (5 + 1) zoom), 100 x 60 pixels.
    EXPECT_TRUE(drawtest::Near(canvas.At(61, 61), kPanel, 8));
    // The panel covers x 60 to 160 and y 60 to 120. The samples sit about two pixels inside or
    // outside those edges.
    EXPECT_TRUE(drawtest::Near(canvas.At(158, 118), kPanel, 8));
    EXPECT_FALSE(drawtest::Near(canvas.At(162, 90), kPanel, 8));
    EXPECT_FALSE(drawtest::Near(canvas.At(110, 122), kPanel, 8));
}

TEST_F(PanelPreview, KeptPreviewServesUntilItsSizeChangesOrARenderIsForced)
{
    Canvas canvas;
    m_module->Draw(&canvas.graphics, kZoom, nullptr, 0);
    m_module->Draw(&canvas.graphics, kZoom, nullptr, 0);
    EXPECT_EQ(m_view->draws.size(), 1u);
    m_module->Draw(&canvas.graphics, kZoom, nullptr, CInstModuleGui::kPreviewForceRender);
    EXPECT_EQ(m_view->draws.size(), 2u);
    // Zoom 12 needs 120 pixels of width where the kept preview has 100, so the view is drawn again
    // without the force flag.
    m_module->Draw(&canvas.graphics, 12, nullptr, 0);
    EXPECT_EQ(m_view->draws.size(), 3u);
    EXPECT_EQ(m_gui->GetPreviewBitmap(0)->GetWidth(), 120);
    m_gui->ClearPreviewCache();
    EXPECT_EQ(m_gui->GetPreviewBitmap(0), nullptr);
    EXPECT_EQ(m_gui->GetPreviewBitmap(1), nullptr);
}

TEST_F(PanelPreview, ClipDrawsOnlyItsPartOfThePanel)
{
    Canvas canvas;
    // The left half of the panel, relative to its corner.
    const platform::RectF half{0, 0, 50, 60};
    // The place is in grid units, the module's 5 plus the view's offset of 1, while the clip is in
    // pixels. The clip thus covers canvas x 60 to 110: 70 is inside it, and 130 is on the panel
    // but outside it.
    m_gui->DrawPanelPreview({6, 6}, &canvas.graphics, kZoom, &half, 0);
    EXPECT_TRUE(drawtest::Near(canvas.At(70, 90), kPanel, 8));
    EXPECT_EQ(canvas.At(130, 90), Canvas::kWhite);
    // Through the module, a clip in the canvas's pixels.
    Canvas through;
    const platform::RectF right{120, 0, 80, 200};
    // The clipped draw above leaves a preview of the same size, which would otherwise serve the
    // next draw without a new rendering.
    m_gui->ClearPreviewCache();
    m_module->Draw(&through.graphics, kZoom, &right, 0);
    // The clip starts at canvas x 120, so 140 is painted, while 100 lies on the panel but left of
    // the clip.
    EXPECT_TRUE(drawtest::Near(through.At(140, 90), kPanel, 8));
    EXPECT_FALSE(drawtest::Near(through.At(100, 90), kPanel, 8));
}

TEST_F(PanelPreview, SecondSlotServesWhenAskedAndNoRenderingIsKept)
{
    const platform::RectF whole{0, 0, 100, 60};
    platform::Bitmap* second =
        m_gui->RenderPanelBitmap(kZoom, 100, 60, whole, CInstModuleGui::kPreviewSecondBitmap);
    EXPECT_EQ(second, m_gui->GetPreviewBitmap(1));
    EXPECT_EQ(m_gui->GetPreviewBitmap(0), nullptr);
    // A kept rendering answers at once, of whatever size.
    EXPECT_EQ(m_gui->RenderPanelBitmap(kZoom, 30, 30, whole, CInstModuleGui::kPreviewSecondBitmap),
              second);
    // Without the flag the first slot is filled, although the second already holds a bitmap.
    platform::Bitmap* first = m_gui->RenderPanelBitmap(kZoom, 100, 60, whole, 0);
    EXPECT_EQ(first, m_gui->GetPreviewBitmap(0));
    // The first slot takes precedence once filled: the flag that returned the second bitmap before
    // now returns the first.
    EXPECT_EQ(m_gui->RenderPanelBitmap(kZoom, 100, 60, whole, CInstModuleGui::kPreviewSecondBitmap),
              first);
}

TEST_F(PanelPreview, ForcedRenderClearsTheClipToTransparentWhite)
{
    const platform::RectF whole{0, 0, 100, 60};
    platform::Bitmap* bitmap = m_gui->RenderPanelBitmap(kZoom, 100, 60, whole, 0);
    m_gui->RenderPanelBitmap(kZoom, 100, 60, whole, 0);
    EXPECT_EQ(m_view->draws.size(), 1u);
    // The view paints nothing now: the forced part is cleared, the rest kept.
    m_view->paint = false;
    // The pointer taken earlier is read after this call, so a forced render of unchanged size has
    // to reuse the kept bitmap. Pixel 20 lies in the cleared left half, 80 in the untouched right
    // half.
    m_gui->RenderPanelBitmap(kZoom, 100, 60, {0, 0, 50, 60}, CInstModuleGui::kPreviewForceRender);
    EXPECT_EQ(bitmap->GetPixel(20, 20) >> 24, 0u);
    EXPECT_NE(bitmap->GetPixel(80, 20) >> 24, 0u);
}

TEST_F(PanelPreview, PluginFreesPreviewsOfModulesOutsideTheShownOne)
{
    SetRunMode(2);
    m_schematic.synth.m_currentModule = m_schematic.root;
    Canvas canvas;
    m_module->Draw(&canvas.graphics, kZoom, nullptr, 0);
    EXPECT_NE(m_gui->GetPreviewBitmap(0), nullptr);
    EXPECT_TRUE(drawtest::Near(canvas.At(61, 61), kPanel, 8));

    CInstCustom* other = m_schematic.AddModule();
    m_schematic.synth.m_currentModule = other;
    // With the cache emptied, the next draw has to render the panel, paint it on the canvas and
    // leave no preview behind.
    m_gui->ClearPreviewCache();
    Canvas elsewhere;
    m_module->Draw(&elsewhere.graphics, kZoom, nullptr, 0);
    EXPECT_TRUE(drawtest::Near(elsewhere.At(61, 61), kPanel, 8));
    EXPECT_EQ(m_gui->GetPreviewBitmap(0), nullptr);
    // The editor keeps them.
    SetRunMode(0);
    // The current module is still the other one, so the run mode alone decides that the preview is
    // kept.
    m_module->Draw(&elsewhere.graphics, kZoom, nullptr, 0);
    EXPECT_NE(m_gui->GetPreviewBitmap(0), nullptr);
}

} // namespace panel_preview_test

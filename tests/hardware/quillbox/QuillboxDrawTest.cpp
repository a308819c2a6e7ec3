// The "! Click" badge of a stalled board and of a refused module, drawn offscreen with colours
// of our own from the user's style settings: the tab's fill, outline and text, and the body
// around it, at pixels computed from the badge's layout.
#include "hardware/quillbox/InstQbxModules.h"
#include "hardware/quillbox/InstQuillbox.h"

#include "FakeHidQuillbox.h"
#include "engine/Paths.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Synth.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "registry/PrimitiveSymbol.h"
#include "style/SchematicStyle.h"
#include "style/StyleSettings.h"
#include "support/ComponentFixture.h"
#include "support/ManualGuiLoop.h"
#include "support/PixelDistance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr uint32_t kPaper = 0xffffffff;
constexpr uint32_t kBody = 0xff203040;
constexpr uint32_t kBadgeFill = 0xff0000ff;
constexpr uint32_t kBadgeOutline = 0xffff0000;
constexpr uint32_t kBadgeText = 0xff00ff00;
constexpr float kZoom = 16;
constexpr platform::PointF kPosition{1, 1};
constexpr uint32_t kTolerance = 40;

class QuillboxDrawTest : private ManualGuiLoop, protected FakeHidQuillboxFirst, public ComponentFixture
{
protected:
    void SetUp() override
    {
        GetSchematicStyle().ResetForTest();
        CreateFolderPath(GetSettingsFolder());
        ASSERT_TRUE(WriteTextFile(GetSchematicSettingsPath(),
                                  "ColorPrimitiveBackground = #ff203040\n"
                                  "ColorPrimitiveErrorBadgeBackground = #ff0000ff\n"
                                  "ColorPrimitiveErrorBadgeBorder = #ffff0000\n"
                                  "ColorPrimitiveErrorBadgeText = #ff00ff00\n"));
    }
    void TearDown() override { GetSchematicStyle().ResetForTest(); }

    // The component drawn at the position on white paper.
    static platform::Bitmap Draw(CInst& component)
    {
        const platform::RectF body = component.GetSymbol()->GetBody();
        platform::Bitmap picture(static_cast<int>((body.Width + 4) * kZoom),
                                 static_cast<int>((body.Height + 4) * kZoom),
                                 platform::kPixelFormat32bppArgb);
        platform::Graphics graphics(&picture);
        graphics.Clear(platform::Color(kPaper));
        component.DrawAt(&graphics, kPosition, kZoom, nullptr, 0);
        return picture;
    }
    static uint32_t Pixel(platform::Bitmap& picture, float x, float y)
    {
        return picture.GetPixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    }
    // The badge's colours at points of its layout, and the body's beside it.
    static void ExpectBadge(CInst& component)
    {
        platform::Bitmap picture = Draw(component);
        const platform::RectF body = component.GetSymbol()->GetBody();
        const float z = kZoom;
        const float x0 = kPosition.X * z;
        const float y0 = (kPosition.Y + body.Height - 2) * z;
        // Inside the tab, right of its text and clear of its outline.
        EXPECT_LE(testsupport::ChannelDistance(Pixel(picture, x0 + 5 * z, y0 + z), kBadgeFill),
                  kTolerance);
        // On the tab's right side, below the arc.
        EXPECT_LE(testsupport::ChannelDistance(Pixel(picture, x0 + 5.5f * z, y0 + 1.7f * z),
                                               kBadgeOutline),
                  kTolerance);
        // Above the tab: the body.
        EXPECT_LE(testsupport::ChannelDistance(Pixel(picture, x0 + 3 * z, y0 - 0.5f * z), kBody),
                  kTolerance);
        // The text in its box.
        int textPixels = 0;
        for (float y = y0 + 0.375f * z; y < y0 + 2 * z; ++y)
            for (float x = x0 + 0.75f * z; x < x0 + 5.5f * z; ++x)
                textPixels += testsupport::ChannelDistance(Pixel(picture, x, y), kBadgeText) <= 60;
        EXPECT_GT(textPixels, 30);
    }

    ScopedUserFolders m_folders;
};

TEST_F(QuillboxDrawTest, AStalledBoardAndARefusedModuleShowTheBadgeInTheStyleColours)
{
    auto* board = Add<CInstQuillbox>();
    TriggerInPassUntilIdle(board, 0);
    ASSERT_TRUE(board->IsConnected());
    auto* module = Add<CInstQbxRelay>();
    Source(module, 0, kCtInt)->intValue = 0x06000001;
    module->L2R_TriggerId(module->NewPassId(), 0);
    ASSERT_TRUE(module->HasError());
    ExpectBadge(*module);

    {
        platform::Bitmap plain = Draw(*board);
        const float y0 = (kPosition.Y + board->GetSymbol()->GetBody().Height - 2) * kZoom;
        EXPECT_LE(testsupport::ChannelDistance(
                      Pixel(plain, kPosition.X * kZoom + 5 * kZoom, y0 + kZoom), kBody),
                  kTolerance);
    }
    boards.SetStalled("/dev/alpha", true);
    ASSERT_TRUE(boards.WaitStalledRead("/dev/alpha"));
    for (int poll = 0; poll <= CInstQuillbox::kUsbStallPolls + 1; ++poll)
        board->Tick();
    ASSERT_TRUE(board->HasError());
    ExpectBadge(*board);
}

} // namespace

// A component's own repaint requests reach the offscreen window where the component stands:
// a value edit given a new value repaints its edit area, wherever the view is scrolled and
// at any zoom.

#include "OffscreenSchematicFixture.h"

#include "platform/draw/Bitmap.h"
#include "primitives/gui/InstAllEdit.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int16_t kFloatEditTypeId = 11;

struct ViewCase
{
    float zoom;
    float originX;
    float originY;
};

class ComponentRepaint : public OffscreenSchematicTest<CSchematicWnd>,
                         public ::testing::WithParamInterface<ViewCase>
{
protected:
    ComponentRepaint() : OffscreenSchematicTest(kWidth, kHeight) {}

    // Painted and unpainted pixels of a window rectangle of the screen.
    int32_t CountPainted(int32_t left, int32_t top, int32_t right, int32_t bottom) const
    {
        const platform::Bitmap& screen = window.GetSurface();
        int32_t painted = 0;
        for (int32_t y = std::max(top, 0); y < std::min(bottom, screen.GetHeight()); ++y)
            for (int32_t x = std::max(left, 0); x < std::min(right, screen.GetWidth()); ++x)
                painted += screen.GetPixel(x, y) != 0 ? 1 : 0;
        return painted;
    }
};

TEST_P(ComponentRepaint, ANewValueRepaintsTheEditAreaWhereTheEditStands)
{
    const ViewCase& view = GetParam();
    s.root->m_zoom = view.zoom;
    s.root->m_viewOriginX = view.originX;
    s.root->m_viewOriginY = view.originY;
    auto* edit =
        static_cast<CInstAllEdit*>(CreateInstById(kFloatEditTypeId, s.root, {40.0f, 30.0f}));
    ASSERT_NE(edit, nullptr);
    s.root->m_content->AddComponent(edit);
    RecordingInst* source = s.Add(0, 1);
    source->floatValue = 2.5f;
    s.Link(source, 0, edit, 0);
    const platform::RectF area = edit->GetEditAreaRect();
    ASSERT_GT(area.Width, 0.0f);
    // Nothing on the screen yet.
    ASSERT_EQ(CountPainted(0, 0, kWidth, kHeight), 0);

    source->m_outputs[0]->L2R_TriggerId(source->NewPassId());

    // The edit area in window pixels, from the component's corner at (40, 30).
    const float z = view.zoom;
    const auto left = int32_t(std::ceil((40 + area.X) * z - view.originX));
    const auto top = int32_t(std::ceil((30 + area.Y) * z - view.originY));
    const auto right = int32_t(std::floor((40 + area.X + area.Width) * z - view.originX));
    const auto bottom = int32_t(std::floor((30 + area.Y + area.Height) * z - view.originY));
    ASSERT_GT(right - left, 0);
    EXPECT_EQ(CountPainted(left, top, right, bottom), (right - left) * (bottom - top));
    // Nothing away from it: the region grows by at most a few pixels.
    const int32_t grown = 2 + int32_t(z / 8);
    EXPECT_EQ(CountPainted(0, 0, kWidth, kHeight),
              CountPainted(left - grown, top - grown, right + grown, bottom + grown));
}

INSTANTIATE_TEST_SUITE_P(ZoomsAndScrolls, ComponentRepaint,
                         ::testing::Values(ViewCase{8.0f, 0.0f, 0.0f},
                                           ViewCase{12.0f, 130.0f, 95.0f},
                                           ViewCase{5.0f, -20.0f, 12.0f}));

} // namespace

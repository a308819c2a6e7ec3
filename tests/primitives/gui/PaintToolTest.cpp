/*
 * Takes a paint tool through its states, from empty to a solid brush, a copy and a clear, reading
 * back its kind, brush and pen after the changes.
 */
#include "primitives/gui/PaintTool.h"

#include <gtest/gtest.h>

namespace
{

// Gives 0 when the tool has no brush or one that is not solid, because the cast yields null for
// both; otherwise the brush's colour as alpha, red, green and blue.
uint32_t SolidColour(const CPaintTool& tool)
{
    auto* brush = dynamic_cast<platform::SolidBrush*>(tool.GetBrush());
    return brush != nullptr ? brush->GetColor().GetValue() : 0;
}

TEST(PaintTool, StartsEmpty)
{
    CPaintTool tool;
    EXPECT_EQ(tool.GetKind(), CPaintTool::kNone);
    EXPECT_EQ(tool.GetPen(), nullptr);
    EXPECT_EQ(tool.GetBrush(), nullptr);
}

TEST(PaintTool, SolidBrushReplacesThePreviousOne)
{
    CPaintTool tool;
    tool.SetSolidBrush(0xFF112233u);
    EXPECT_EQ(tool.GetKind(), CPaintTool::kSolidBrush);
    EXPECT_EQ(SolidColour(tool), 0xFF112233u);
    tool.SetSolidBrush(0x00000000u);
    EXPECT_EQ(SolidColour(tool), 0x00000000u);
}

TEST(PaintTool, CopyClonesTheBrush)
{
    CPaintTool tool;
    tool.SetSolidBrush(0x80FF0000u);
    CPaintTool copy(tool);
    EXPECT_EQ(copy.GetKind(), CPaintTool::kSolidBrush);
    ASSERT_NE(copy.GetBrush(), nullptr);
    // Equal colours behind different pointers show that the copy has a brush object of its own and
    // does not share the first tool's.
    EXPECT_NE(copy.GetBrush(), tool.GetBrush());
    EXPECT_EQ(SolidColour(copy), 0x80FF0000u);

    CPaintTool empty;
    CPaintTool emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetKind(), CPaintTool::kNone);
    EXPECT_EQ(emptyCopy.GetBrush(), nullptr);
}

TEST(PaintTool, ClearFreesEverything)
{
    CPaintTool tool;
    tool.SetSolidBrush(0xFFFFFFFFu);
    tool.Clear();
    EXPECT_EQ(tool.GetKind(), CPaintTool::kNone);
    EXPECT_EQ(tool.GetBrush(), nullptr);
    EXPECT_EQ(tool.GetPen(), nullptr);
}

} // namespace

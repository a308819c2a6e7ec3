/*
 * Tests a module GUI through its two faces: the body in the schematic, with a preview of the view,
 * and the panel placed in the parent view. With a background the body is the panel plus 4 by 2
 * units. Mouse and draw calls enter at the GUI, are tested against the panel, shifted to its
 * origin and passed to the sink; requests from below get the panel's offset added on their way to
 * the parent. A pass id marks one walk through the graph, so a test that wants a second delivery
 * takes a new id.
 */
#include "ModuleGuiFixture.h"
#include "support/ManualGuiLoop.h"

#include <gtest/gtest.h>

namespace
{

using platform::RectF;

void ExpectRect(const RectF& actual, const RectF& expected)
{
    EXPECT_FLOAT_EQ(actual.X, expected.X);
    EXPECT_FLOAT_EQ(actual.Y, expected.Y);
    EXPECT_FLOAT_EQ(actual.Width, expected.Width);
    EXPECT_FLOAT_EQ(actual.Height, expected.Height);
}

// A GUI record as the format writes it: panel position, body size, anchor byte, fit byte, the
// view rectangle when the fit edges are not all set, and the visible byte.
std::vector<uint8_t> GuiRecord(float width, float height, uint8_t fitByte, const RectF* view)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    // The anchor byte is 0 and no anchor rectangle follows. The low four bits of the fit byte are
    // the edges; 0x10 marks a body without background.
    archive << 0.0f << 0.0f << width << height << static_cast<uint8_t>(0) << fitByte;
    // Leaving the view out while the low bits are not 15 makes a record that ends too early, which
    // ACutRecordFailsTheLoad relies on.
    if (view != nullptr)
        archive << view->X << view->Y << view->Width << view->Height;
    archive << static_cast<uint8_t>(1);
    return file.GetBytes();
}

TEST(ModuleGui, NewGuisTakeTheirKindsBodySizes)
{
    TestSchematic schematic;
    CInstModuleGui panel(kTypeIdModuleGuiPanel, nullptr, {0, 0}, false);
    CInstModuleGui properties(kTypeIdModuleGuiProperties, nullptr, {0, 0}, false);
    EXPECT_FALSE(panel.IsPropertiesKind());
    EXPECT_EQ(panel.GetBodyWidth(), 6.0f);
    EXPECT_EQ(panel.GetBodyHeight(), 3.0f);
    // The margins leave 6 - 4 = 2 by 3 - 2 = 1 for the view.
    ExpectRect(panel.GetViewRect(), {1, 1, 2, 1});
    EXPECT_EQ(panel.GetFitEdges(), 15);
    EXPECT_EQ(panel.GetAnchorEdges(), 0);
    EXPECT_TRUE(panel.IsVisible());
    EXPECT_EQ(panel.GetInputs().size(), 3u);
    EXPECT_EQ(panel.GetOutputs().size(), 1u);
    EXPECT_TRUE(properties.IsPropertiesKind());
    EXPECT_EQ(properties.GetBodyWidth(), 20.0f);
    EXPECT_EQ(properties.GetBodyHeight(), 8.0f);
    EXPECT_EQ(properties.GetInputs().size(), 2u);
    // Without a module the panel area reads as zero.
    ExpectRect(panel.GetPanelArea(), {0, 0, 0, 0});
}

TEST(ModuleGui, SetPanelAreaGrowsTheBodyWithThePanel)
{
    PanelRig rig(kTypeIdModuleGuiPanel, false);
    ASSERT_NE(rig.module->m_currentGui, rig.gui);
    EXPECT_TRUE(rig.gui->SetPanelArea(true, {10, 5, 30, 12}));
    EXPECT_EQ(rig.gui->GetBodyWidth(), 34.0f);
    EXPECT_EQ(rig.gui->GetBodyHeight(), 14.0f);
    ExpectRect(rig.gui->GetViewRect(), {1, 1, 30, 12});
    EXPECT_EQ(rig.gui->GetFitEdges(), 15);
    ExpectRect(rig.gui->GetPanelArea(), {10, 5, 30, 12});
    // The return value tells whether something changed, so the same area again gives false.
    EXPECT_FALSE(rig.gui->SetPanelArea(true, {10, 5, 30, 12}));
    // The anchor was taken against the parent's view area (100 x 50).
    ASSERT_NE(rig.gui->GetAnchor(), nullptr);
    // Measured from the far corner of the view area: 10 - 100 = -90 and 5 - 50 = -45, with the
    // panel's size kept.
    ExpectRect(*rig.gui->GetAnchor(), {-90, -45, 30, 12});
}

TEST(ModuleGui, WithoutBodyBackgroundTheBodyHasNoMargins)
{
    PanelRig rig(kTypeIdModuleGuiPanel, false);
    RecordingInst* noBackground = rig.schematic.Add(0, 1, kCtBoolean, rig.module);
    // Input 2 turns the background off when it reads true; a linked input that reads false leaves
    // it on.
    noBackground->boolValue = true;
    rig.schematic.Link(noBackground, 0, rig.gui, 2);
    EXPECT_FALSE(rig.gui->HasBodyBackground());
    rig.gui->SetViewRect({-1, 0, 2, 1}, false);
    // With a background the near limit is 1, so an X that stays at -1 shows that the other margins
    // are in use.
    ASSERT_EQ(rig.gui->GetViewRect().X, -1.0f);
    EXPECT_TRUE(rig.gui->SetPanelArea(false, {0, 0, 30, 12}));
    EXPECT_EQ(rig.gui->GetBodyWidth(), 30.0f);
    EXPECT_EQ(rig.gui->GetBodyHeight(), 12.0f);
}

TEST(ModuleGui, SetViewRectRoundsHalvesToEven)
{
    CInstModuleGui gui(kTypeIdModuleGuiPanel, nullptr, {0, 0}, false);
    // A body this large keeps clamping out of the result, so the numbers show rounding alone: 2.5
    // gives 2, where rounding halves up would give 3.
    gui.SetBodySize(100, 100);
    gui.SetViewRect({1.5f, 2.5f, 3.4f, 4.6f}, true);
    ExpectRect(gui.GetViewRect(), {2, 2, 3, 5});
}

TEST(ModuleGui, ClampingKeepsTheViewInsideTheBody)
{
    const RectF view{0, 0, 10, 10};
    CInstModuleGui once(kTypeIdModuleGuiPanel, nullptr, {0, 0}, false);
    // Loading with fit byte 0 takes the rectangle as written, even though 10 x 10 does not fit a 6
    // x 3 body.
    LoadBytes(once, GuiRecord(6, 3, 0, &view), 170);
    ExpectRect(once.GetViewRect(), view);
    once.ClampViewRect();
    // The near edges move from 0 to 1 with the far edges held at 10, which leaves 9 x 9. The far
    // edges may reach 6 - 3 = 3 and 3 - 1 = 2, so the view then shifts by -7 and -8 to (-6, -7).
    ExpectRect(once.GetViewRect(), {-6, -7, 9, 9});

    CInstModuleGui twice(kTypeIdModuleGuiPanel, nullptr, {0, 0}, false);
    twice.SetViewRect(view, false);
    // The same two steps on (-6, -7, 9, 9) bring the near edges to 1 with the far ones held at 3
    // and 2, which leaves 2 x 1 and needs no shift. One round is therefore not enough for an
    // oversized view.
    ExpectRect(twice.GetViewRect(), {1, 1, 2, 1});
}

TEST(ModuleGui, UpdateLayoutFitsTheMarkedEdgesToTheBody)
{
    CInstModuleGui gui(kTypeIdModuleGuiPanel, nullptr, {0, 0}, false);
    gui.SetBodySize(20, 10);
    gui.UpdateLayout();
    ExpectRect(gui.GetViewRect(), {1, 1, 16, 8});
    // Without fit edges the view keeps its size.
    gui.SetViewRect({4, 3, 5, 2}, true);
    // With true as the second argument the fit edges are worked out anew from the rectangle. It
    // starts past 1 and ends at x = 9 and y = 5, short of the limits 17 and 9, so no edge is
    // marked.
    EXPECT_EQ(gui.GetFitEdges(), 0);
    gui.SetBodySize(30, 20);
    gui.UpdateLayout();
    ExpectRect(gui.GetViewRect(), {4, 3, 5, 2});
}

// Mouse events -----------------------------------------------------------------------------------

struct MouseCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    int32_t kind;
    platform::PointF point;
    bool wantsMoves;
    bool reaches;
};

class ModuleGuiMouse : public testing::TestWithParam<MouseCase>
{
};

// Against the panel (10, 5, 30, 12), a press has to be inside, with the far edges excluded. Moves
// depend on whether they are wanted and not on position. Drag enter and drag over pass from
// outside, but a drop does not. A point outside can turn negative: (2, 2) arrives as (-8, -3).
TEST_P(ModuleGuiMouse, IsRoutedByKind)
{
    const MouseCase& c = GetParam();
    PanelRig rig;
    rig.gui->SetPanelArea(false, {10, 5, 30, 12});
    rig.gui->SetMouseMoveDefault(c.wantsMoves);
    CMouseEventInfo event(c.kind, c.point, 8);
    rig.gui->L2R_Mouse(rig.gui->NewPassId(), event, 0);
    ASSERT_EQ(rig.sink->mouse.size(), c.reaches ? 1u : 0u);
    if (c.reaches)
    {
        EXPECT_EQ(rig.sink->mouse[0].point.X, c.point.X - 10);
        EXPECT_EQ(rig.sink->mouse[0].point.Y, c.point.Y - 5);
    }
    // The event's position is put back.
    EXPECT_EQ(event.m_point, c.point);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ModuleGuiMouse,
    testing::Values(MouseCase{"LeftDownInside", kMouseLeftDown, {12, 6}, false, true},
                    MouseCase{"LeftDownOutside", kMouseLeftDown, {2, 6}, false, false},
                    MouseCase{"LeftDownAtTheFarCorner", kMouseLeftDown, {40, 17}, false, false},
                    MouseCase{"MoveOutsideWithoutMoves", kMouseMove, {2, 2}, false, false},
                    MouseCase{"MoveOutsideWithMoves", kMouseMove, {2, 2}, true, true},
                    MouseCase{"MoveInsideWithoutMoves", kMouseMove, {12, 6}, false, false},
                    MouseCase{"DragOverOutside", kMouseDragOver, {2, 2}, false, true},
                    MouseCase{"DragEnterOutside", kMouseDragEnter, {2, 2}, false, true},
                    MouseCase{"DropOutside", kMouseDrop, {2, 2}, false, false},
                    MouseCase{
                        "CapturedMoveWithoutCapture", kMouseCapturedMove, {12, 6}, false, false}),
    [](const testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

TEST(ModuleGui, MouseMovesFollowInputOneWhenLinked)
{
    PanelRig rig;
    RecordingInst* moves = rig.schematic.Add(0, 1, kCtBoolean, rig.module);
    rig.schematic.Link(moves, 0, rig.gui, 1);
    rig.gui->SetMouseMoveDefault(true);
    // A linked input 1 overrides the default even when it reads false.
    EXPECT_FALSE(rig.gui->WantsMouseMoves());
    moves->boolValue = true;
    EXPECT_TRUE(rig.gui->WantsMouseMoves());
}

TEST(ModuleGui, OneMousePassReachesThePanelOnce)
{
    PanelRig rig;
    rig.gui->SetPanelArea(false, {0, 0, 30, 12});
    CMouseEventInfo event(kMouseLeftDown, {1, 1}, 8);
    int32_t passId = rig.gui->NewPassId();
    rig.gui->L2R_Mouse(passId, event, 0);
    // The same pass id, so the GUI drops the repeat, as it would if two paths through the graph
    // led to it.
    rig.gui->L2R_Mouse(passId, event, 0);
    EXPECT_EQ(rig.sink->mouse.size(), 1u);
    rig.gui->SetVisible(false);
    // A fresh id, so that the hidden state and not the pass check is what stops the event.
    rig.gui->L2R_Mouse(rig.gui->NewPassId(), event, 0);
    EXPECT_EQ(rig.sink->mouse.size(), 1u);
}

TEST(ModuleGui, CaptureFollowsTheMarkedPath)
{
    PanelRig rig;
    rig.gui->SetPanelArea(false, {0, 0, 30, 12});
    // A second view on the same output shows that a capture picks one link and not the output as a
    // whole.
    auto* other = new ViewSink(rig.module);
    rig.module->m_content->AddComponent(other);
    rig.schematic.Link(rig.gui, 0, other, 0);

    rig.sink->TakeCapture();
    CLink* captureLink = rig.sink->m_inputs[0]->GetLinks().front();
    EXPECT_EQ(rig.gui->GetCaptureLink(), captureLink);
    // The request went on upstream through input 0.
    ASSERT_EQ(rig.parentView->setViews.size(), 1u);
    // The link changes on the way up: the parent is given the one between itself and the GUI, not
    // the one below the GUI.
    EXPECT_EQ(rig.parentView->setViews[0], rig.gui->m_inputs[0]->GetLinks().front());

    // Far outside the panel, the captured move reaches only the capturing view.
    CMouseEventInfo drag(kMouseCapturedMove, {100, 100}, 8);
    rig.gui->L2R_Mouse(rig.gui->NewPassId(), drag, 0);
    EXPECT_EQ(rig.sink->mouse.size(), 1u);
    EXPECT_TRUE(other->mouse.empty());

    rig.sink->ReleaseCapture();
    EXPECT_EQ(rig.gui->GetCaptureLink(), nullptr);
    EXPECT_EQ(rig.parentView->clearViews, 1);
    CMouseEventInfo ended(kMouseCaptureEnded, {100, 100}, 8);
    rig.gui->L2R_Mouse(rig.gui->NewPassId(), ended, 0);
    EXPECT_EQ(rig.sink->mouse.size(), 1u);
}

TEST(ModuleGui, ACaptureLinkDeletedSinceIsNotUsed)
{
    PanelRig rig;
    rig.sink->TakeCapture();
    // No release comes first, so the GUI still has a capture on record when the link goes and must
    // find out for itself before it delivers.
    rig.sink->m_inputs[0]->GetLinks().front()->Delete();
    CMouseEventInfo drag(kMouseCapturedMove, {1, 1}, 8);
    rig.gui->L2R_Mouse(rig.gui->NewPassId(), drag, 0);
    EXPECT_TRUE(rig.sink->mouse.empty());
}

TEST(ModuleGui, MousePositionQueriesIncludeTheFarEdges)
{
    PanelRig rig;
    rig.gui->SetPanelArea(false, {10, 5, 30, 12});
    // Unlike a button press, a position query accepts the far corner: (10 + 30, 5 + 12) = (40, 17)
    // maps to (30, 12). One unit further right falls outside.
    rig.gui->L2R_GetMousePositionInfo(rig.gui->NewPassId(), {40, 17}, 0);
    ASSERT_EQ(rig.sink->positionQueries.size(), 1u);
    EXPECT_EQ(rig.sink->positionQueries[0], (platform::PointF{30, 12}));
    rig.gui->L2R_GetMousePositionInfo(rig.gui->NewPassId(), {41, 17}, 0);
    EXPECT_EQ(rig.sink->positionQueries.size(), 1u);
}

TEST(ModuleGui, OnMouseNeedsAnEngine)
{
    // With no parent and no engine, both OnMouse calls have to return with the event unhandled.
    CInstCustom module(1, nullptr, {0, 0}, nullptr);
    auto* gui = new CInstModuleGui(kTypeIdModuleGuiPanel, &module, {0, 0}, true);
    module.m_content->AddComponent(gui);
    CMouseEventInfo event(kMouseLeftDown, {1, 1}, 8);
    gui->OnMouse(event);
    module.OnMouse(event);
    EXPECT_FALSE(event.m_handled);
}

TEST(ModuleGui, OnMouseOnTheBodyReachesThePanelRelativeToThePreview)
{
    PanelRig rig;
    rig.module->m_x = 20;
    rig.module->m_y = 10;
    rig.gui->SetPanelArea(false, {0, 0, 4, 1});
    ASSERT_EQ(rig.gui->GetViewRect(), (RectF{1, 1, 4, 1}));
    CMouseEventInfo event(kMouseLeftDown, {23, 11.5f}, 8);
    rig.module->OnMouse(event);
    EXPECT_EQ(rig.schematic.synth.m_activePanelGui, rig.gui);
    ASSERT_EQ(rig.sink->mouse.size(), 1u);
    // The event holds a schematic position. Taking off the module's (20, 10) and the view's (1, 1)
    // turns (23, 11.5) into (2, 0.5).
    EXPECT_EQ(rig.sink->mouse[0].point, (platform::PointF{2, 0.5f}));
    EXPECT_EQ(event.m_point, (platform::PointF{23, 11.5f}));
}

// Drawing ----------------------------------------------------------------------------------------

TEST(ModuleGui, DrawReachesThePanelOncePerPassWithAnEngine)
{
    PanelRig rig;
    rig.gui->SetPanelArea(false, {10, 5, 30, 12});
    platform::RecordingGraphics graphics;
    graphics.SetClip({0, 0, 1000, 1000});
    int32_t passId = rig.gui->NewPassId();
    rig.gui->L2R_Draw(passId, &graphics, {0, 0}, 8, {0, 0, 1000, 1000}, 0, 0);
    rig.gui->L2R_Draw(passId, &graphics, {0, 0}, 8, {0, 0, 1000, 1000}, 0, 0);
    ASSERT_EQ(rig.sink->draws.size(), 1u);
    const ViewSink::DrawRecord& draw = rig.sink->draws[0];
    // At 8 pixels per unit the panel starts at (80, 40) and measures 240 x 96. The origin moves
    // back by that start and the clip is given relative to the panel. On the target the clip runs
    // one pixel past the far edges, hence 241 x 97.
    EXPECT_EQ(draw.origin, (platform::PointF{-80, -40}));
    ExpectRect(draw.clip, {0, 0, 240, 96});
    ASSERT_TRUE(draw.graphicsClip.has_value());
    ExpectRect(*draw.graphicsClip, {80, 40, 241, 97});
    // The clip is put back.
    RectF clip;
    ASSERT_FALSE(graphics.IsClipInfinite());
    ASSERT_EQ(graphics.GetClipBounds(&clip), platform::Ok);
    ExpectRect(clip, {0, 0, 1000, 1000});
}

TEST(ModuleGui, DrawWithoutAnEngineReachesThePanelEveryTime)
{
    CInstCustom module(1, nullptr, {0, 0}, nullptr);
    auto* gui = new CInstModuleGui(kTypeIdModuleGuiPanel, &module, {0, 0}, true);
    module.m_content->AddComponent(gui);
    auto* sink = new ViewSink(&module);
    module.m_content->AddComponent(sink);
    CLink* link = module.AddLink(gui->m_outputs[0], sink->m_inputs[0]);
    ASSERT_NE(link, nullptr);
    gui->SetPanelArea(false, {0, 0, 10, 10});
    // Both calls use pass id 7. Without an engine the repeat is not dropped, and the null graphics
    // leaves the sink no clip to read.
    gui->L2R_Draw(7, nullptr, {0, 0}, 4, {0, 0, 100, 100}, 0, 0);
    gui->L2R_Draw(7, nullptr, {0, 0}, 4, {0, 0, 100, 100}, 0, 0);
    EXPECT_EQ(sink->draws.size(), 2u);
}

TEST(ModuleGui, DrawOffTheNativeZoomWidensTheClipByAPixel)
{
    PanelRig rig;
    rig.gui->SetPanelArea(false, {10, 5, 30, 12});
    platform::RecordingGraphics graphics;
    rig.gui->L2R_Draw(rig.gui->NewPassId(), &graphics, {5, 5}, 4, {50, 30, 20, 10}, 0, 0);
    ASSERT_EQ(rig.sink->draws.size(), 1u);
    // The requested clip less the origin is (45, 25, 20, 10). It grows by a pixel on each side
    // besides the extra far pixel, so it starts at (44, 24) and measures 20 + 2 + 1 = 23 by 10 + 2
    // + 1 = 13.
    ExpectRect(*rig.sink->draws[0].graphicsClip, {44, 24, 23, 13});
    // The clip passed to the sink is not widened: at zoom 4 the panel starts at (40, 20), so (50,
    // 30) becomes (10, 10).
    ExpectRect(rig.sink->draws[0].clip, {10, 10, 20, 10});
    // An unclipped target is left unclipped.
    EXPECT_TRUE(graphics.IsClipInfinite());
    // A clip that misses the panel draws nothing.
    rig.gui->L2R_Draw(rig.gui->NewPassId(), &graphics, {0, 0}, 4, {0, 0, 20, 20}, 0, 0);
    EXPECT_EQ(rig.sink->draws.size(), 1u);
}

// Requests from the views below
// --------------------------------------------------------------------

TEST(ModuleGui, ViewRequestsAreAnsweredInTheParentsCoordinates)
{
    PanelRig rig;
    rig.gui->SetPanelArea(false, {10, 5, 30, 12});
    EXPECT_EQ(rig.gui->R2L_GetView(1, 0), rig.gui);
    RectF* area = rig.gui->R2L_GetViewArea(1, 0);
    ASSERT_NE(area, nullptr);
    ExpectRect(*area, {10, 5, 30, 12});

    rig.gui->R2L_InvalidateView(rig.gui->NewPassId(), 0);
    ASSERT_EQ(rig.parentView->invalidated.size(), 1u);
    ExpectRect(rig.parentView->invalidated[0], {10, 5, 30, 12});
    // A rectangle of zero width covers nothing and is not sent up.
    rig.gui->R2L_InvalidateViewArea(rig.gui->NewPassId(), {1, 1, 0, 4}, 0);
    EXPECT_EQ(rig.parentView->invalidated.size(), 1u);

    EXPECT_EQ(rig.gui->R2L_GetWndArea(rig.gui->NewPassId(), {1, 2, 3, 4}, 1.0f, 0), nullptr);
    ASSERT_EQ(rig.parentView->wndAreaRequests.size(), 1u);
    ExpectRect(rig.parentView->wndAreaRequests[0], {11, 7, 3, 4});
}

TEST(ModuleGui, WndAreaOfTheActivePanelIsThePreviewInTheWindow)
{
    PanelRig rig;
    CSchematicWnd window;
    // The window, the module's parent as current module and this GUI as active panel are set up so
    // that the GUI answers for itself. In the test before, without them, the request went up to
    // the parent view.
    rig.schematic.synth.m_schematicWnd = &window;
    rig.schematic.synth.m_currentModule = rig.schematic.root;
    rig.schematic.synth.m_activePanelGui = rig.gui;
    rig.schematic.root->m_zoom = 8;
    rig.schematic.root->m_viewOriginX = 16;
    rig.schematic.root->m_viewOriginY = 8;
    rig.module->m_x = 10;
    rig.module->m_y = 20;
    rig.gui->SetPanelArea(false, {0, 0, 4, 1});
    CSchematicControlArea* area = rig.gui->R2L_GetWndArea(rig.gui->NewPassId(), {2, 3, 4, 5}, 2, 0);
    // Reset before the first ASSERT, which can leave the function. The window is destroyed before
    // the rig, whose engine would otherwise hold a dangling pointer.
    rig.schematic.synth.m_schematicWnd = nullptr;
    ASSERT_EQ(area, &rig.gui->GetControlArea());
    // Module position, requested offset and view margin add up in units, are multiplied by the
    // zoom and reduced by the view origin: 13 * 8 - 16 = 88 and 24 * 8 - 8 = 184. The scale is
    // stored but does not enter the size.
    ExpectRect(area->GetRect(), {(10 + 2 + 1) * 8 - 16, (20 + 3 + 1) * 8 - 8, 32, 40});
    EXPECT_EQ(area->GetScale(), 2.0f);
    EXPECT_EQ(area->GetParent(), window.GetControlParent());
    EXPECT_TRUE(rig.parentView->wndAreaRequests.empty());
}

TEST(ModuleGui, AnchoredEdgesFollowTheParentsViewArea)
{
    PanelRig rig;
    rig.gui->SetPanelArea(false, {10, 5, 30, 12});
    // Left and right together keep the width, so the panel moves: x goes from 10 to 30 when the
    // parent grows by 20.
    rig.gui->SetEdgeFlags(true, platform::RectEdgeBool::kLeft | platform::RectEdgeBool::kRight,
                          true);
    ASSERT_NE(rig.gui->GetAnchor(), nullptr);
    rig.parentView->viewArea.Width += 20;
    rig.gui->L2R_ViewAreaChanged(rig.gui->NewPassId(), 0);
    ExpectRect(rig.gui->GetPanelArea(), {30, 5, 30, 12});

    // The right edge alone: the panel widens.
    rig.gui->SetEdgeFlags(true, platform::RectEdgeBool::kLeft, false);
    rig.parentView->viewArea.Width += 5;
    rig.gui->L2R_ViewAreaChanged(rig.gui->NewPassId(), 0);
    // The left edge stays at 30 while the right goes from 60 to 65.
    ExpectRect(rig.gui->GetPanelArea(), {30, 5, 35, 12});

    // The top edge alone: the bottom stays and the top follows; the panel keeps one unit.
    rig.gui->SetEdgeFlags(true, platform::RectEdgeBool::kRight, false);
    rig.gui->SetEdgeFlags(true, platform::RectEdgeBool::kTop, true);
    rig.parentView->viewArea.Height += 40;
    rig.gui->L2R_ViewAreaChanged(rig.gui->NewPassId(), 0);
    // The parent grows from 50 to 90, which would take the top from 5 to 45, past the bottom at
    // 17. The top stops at 16 so that a height of 1 remains.
    ExpectRect(rig.gui->GetPanelArea(), {30, 16, 35, 1});
}

TEST(ModuleGui, WithoutParentViewAreaThereIsNoAnchor)
{
    PanelRig rig;
    rig.parentView->hasViewArea = false;
    // The flag is kept although no anchor can be measured, and the view change below has to cope
    // with the missing anchor.
    rig.gui->SetEdgeFlags(true, platform::RectEdgeBool::kRight, true);
    EXPECT_TRUE(rig.gui->TestEdgeFlags(platform::RectEdgeBool::kRight));
    EXPECT_EQ(rig.gui->GetAnchor(), nullptr);
    rig.gui->L2R_ViewAreaChanged(rig.gui->NewPassId(), 0);
}

TEST(ModuleGui, TheBackgroundTriggerRelaysTheLayout)
{
    PanelRig rig;
    RecordingInst* noBackground = rig.schematic.Add(0, 1, kCtBoolean, rig.module);
    rig.schematic.Link(noBackground, 0, rig.gui, 2);
    rig.gui->SetPanelArea(false, {0, 0, 10, 4});
    ExpectRect(rig.gui->GetViewRect(), {1, 1, 10, 4});
    noBackground->boolValue = true;
    // The panel's geometry is the GUI thread's.
    TriggerAsGuiThread(rig.gui, 2);
    // All fit edges set: the view moves to the margins of a body without background.
    ExpectRect(rig.gui->GetViewRect(), {-1, 0, 14, 6});
}

// Collections
// --------------------------------------------------------------------------------------

TEST(ModuleGui, GuiItemsCollectVisiblePanelsOncePerPass)
{
    PanelRig rig;
    std::vector<CGuiItemHandle> items;
    rig.gui->L2R_GetGuiItems(5, items, 0);
    rig.gui->L2R_GetGuiItems(5, items, 0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].GetModuleGui(), rig.gui);
    EXPECT_TRUE(items[0].GetChain().empty());
    rig.gui->SetVisible(false);
    // Pass 6 is new, so the missing item is due to the GUI being hidden.
    rig.gui->L2R_GetGuiItems(6, items, 0);
    EXPECT_EQ(items.size(), 1u);
}

// Saved data
// ---------------------------------------------------------------------------------------

TEST(ModuleGui, RecordsSaveBackByteForByte)
{
    PanelRig rig;
    rig.gui->SetPanelArea(false, {10, 5, 30, 12});
    // Ends short of the body's far limits, so the fit edges are not all set and the rectangle
    // itself goes into the record.
    rig.gui->SetViewRect({2, 2, 20, 6}, true);
    rig.gui->SetEdgeFlags(true, platform::RectEdgeBool::kRight, true);
    rig.gui->SetVisible(false);
    std::vector<uint8_t> bytes = SaveBytes(*rig.gui);

    // Without a module there is no parent view to measure from, so the copy's anchor has to come
    // from the record.
    CInstModuleGui copy(kTypeIdModuleGuiPanel, nullptr, {0, 0}, false);
    LoadBytes(copy, bytes, 170);
    EXPECT_EQ(SaveBytes(copy), bytes);
    ExpectRect(copy.GetViewRect(), rig.gui->GetViewRect());
    EXPECT_EQ(copy.GetAnchorEdges(), platform::RectEdgeBool::kRight);
    ASSERT_NE(copy.GetAnchor(), nullptr);
    ExpectRect(*copy.GetAnchor(), *rig.gui->GetAnchor());
    EXPECT_FALSE(copy.IsVisible());
}

TEST(ModuleGui, FittedViewsAreDerivedFromTheBodyOnLoad)
{
    CInstModuleGui withBackground(kTypeIdModuleGuiPanel, nullptr, {0, 0}, false);
    LoadBytes(withBackground, GuiRecord(20, 10, 0x0F, nullptr), 170);
    ExpectRect(withBackground.GetViewRect(), {1, 1, 16, 8});
    CInstModuleGui without(kTypeIdModuleGuiPanel, nullptr, {0, 0}, false);
    // The same four edges plus the bit for no background: X starts at -1, a width of 20 leaves 18,
    // and the height is used in full.
    LoadBytes(without, GuiRecord(20, 10, 0x1F, nullptr), 170);
    ExpectRect(without.GetViewRect(), {-1, 0, 18, 10});
}

TEST(ModuleGui, OldRecordsHoldTheBodyAsIntegersAndNoAnchorByte)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    // In this layout the fit byte follows the two integers directly. The layout of GuiRecord would
    // take the integers' bits as floats and the fit byte as the anchor byte.
    archive << 3.0f << 4.0f << static_cast<int32_t>(12) << static_cast<int32_t>(7)
            << static_cast<uint8_t>(0x0F) << static_cast<uint8_t>(1);
    CInstModuleGui gui(kTypeIdModuleGuiPanel, nullptr, {0, 0}, false);
    LoadBytes(gui, file.GetBytes(), 150);
    EXPECT_EQ(gui.GetBodyWidth(), 12.0f);
    EXPECT_EQ(gui.GetBodyHeight(), 7.0f);
    EXPECT_EQ(gui.GetPanelPosition(), (platform::PointF{3, 4}));
    EXPECT_EQ(gui.GetAnchor(), nullptr);
    ExpectRect(gui.GetViewRect(), {1, 1, 8, 5});
}

TEST(ModuleGui, ACutRecordFailsTheLoad)
{
    // Fit byte 0 announces a view rectangle, but a single byte follows, too little for its first
    // float.
    std::vector<uint8_t> bytes = GuiRecord(20, 10, 0, nullptr);
    CInstModuleGui gui(kTypeIdModuleGuiPanel, nullptr, {0, 0}, false);
    EXPECT_THROW(LoadBytes(gui, bytes, 170), platform::ArchiveException);
}

} // namespace

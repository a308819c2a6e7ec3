/*
 * Checks the script class GraphicsPath: figures built from script arrays, the bounds and points
 * they give, hit tests, widening, and paths passed as arguments to other script objects. The
 * snippets make their own paths and are judged by their result text. For the line cap the native
 * object is examined through GetScriptLineCap, to see which of the two paths it took.
 */
#include "script/ScriptTestSupport.h"

#include "platform/draw/CustomLineCap.h"
#include "script/classes/ScriptDrawing.h"

#include <gtest/gtest.h>

namespace
{

TEST(ScriptGraphicsPath, FollowsTheTable)
{
    // Arguments of the wrong shape mostly add nothing instead of raising: a rectangle of three
    // numbers or a line to 5 leaves the path empty, and addLines passes over the 'x' and keeps the
    // other 3 points. addRectangle without its argument does raise ArgumentError, whereas addLines
    // and isVisible accept an empty argument list.
    const ScriptCase cases[] = {
        {"GraphicsPath.new.getBounds", "[0.0, 0.0, 0.0, 0.0]"},
        {"p = GraphicsPath.new; p.addRectangle([1, 2, 3, 4]); p.getBounds", "[1.0, 2.0, 3.0, 4.0]"},
        {"p = GraphicsPath.new; p.addRectangle([1, 2, 3]); p.getPathData", "[]"},
        {"p = GraphicsPath.new; p.addLine([0, 0], [2, 1]); p.getPathData",
         "[[0.0, 0.0], [2.0, 1.0]]"},
        {"p = GraphicsPath.new; p.addLine([0, 0], 5); p.getPathData", "[]"},
        {"p = GraphicsPath.new; p.addLines([[0, 0], 'x', [1, 1], [2, 0]]); p.getPathData.size",
         "3"},
        {"p = GraphicsPath.new; p.addLines; p.addLines(5); p.addPolygon([]); p.getPathData", "[]"},
        {"p = GraphicsPath.new; p.addPolygon([[0, 0], [4, 0], [0, 4]]); p.getBounds",
         "[0.0, 0.0, 4.0, 4.0]"},
        {"p = GraphicsPath.new; p.addBeziers([[0, 0], [1, 1], [2, 1], [3, 0]]); "
         "p.getPathData.size",
         "4"},
        {"p = GraphicsPath.new; p.addCurve([[0, 0], [1, 1], [2, 0]], 0.5, 1); p.getPathData", "[]"},
        {"p = GraphicsPath.new; p.addCurve([[0, 0], [1, 1], [2, 0]]); p.getPathData.size", "7"},
        {"p = GraphicsPath.new; p.addCurve([[0, 0], [1, 1], [2, 0], [3, 1]], 1, 1, 0.5); "
         "p.getPathData.map { |x, y| [x.round(3), y.round(3)] }.values_at(0, -1)",
         "[[1.0, 1.0], [2.0, 0.0]]"},
        {"p = GraphicsPath.new; p.addClosedCurve([[0, 0], [4, 0], [2, 3]], 0); p.getBounds",
         "[0.0, 0.0, 4.0, 3.0]"},
        {"p = GraphicsPath.new; p.addEllipse([0, 0, 4, 2]); p.getBounds.map { |v| v.round(3) }",
         "[0.0, 0.0, 4.0, 2.0]"},
        {"p = GraphicsPath.new; p.addPie([0, 0, 4, 4], 0, 90); "
         "p.getBounds.map { |v| v.round(3) }",
         "[2.0, 2.0, 2.0, 2.0]"},
        {"p = GraphicsPath.new; p.addArc([0, 0, 4, 4], 0, 180); "
         "p.getBounds.map { |v| v.round(3) }",
         "[0.0, 2.0, 4.0, 2.0]"},
        {"a = GraphicsPath.new; a.addLine([0, 0], [1, 0]); b = GraphicsPath.new; "
         "b.addLine([5, 5], [6, 5]); a.addPath(b, false); a.addPath(7, true); a.getPathData.size",
         "4"},
        {"p = GraphicsPath.new; p.addEllipse([0, 0, 8, 8]); p.flatten(0.1); "
         "p.getPathData.size > 13",
         "True"},
        {"p = GraphicsPath.new; p.addRectangle([0, 0, 4, 4]); "
         "[p.isVisible([2, 2]), p.isVisible([5, 2]), p.isVisible, p.isVisible(3)]",
         "[true, false, false, false]"},
        {"p = GraphicsPath.new; p.addRectangle([0, 0, 4, 4]); "
         "[p.isOutlineVisible([0, 2], Pen.new), p.isOutlineVisible([2, 2], Pen.new), "
         "p.isOutlineVisible([0, 2], Brush.new), p.isOutlineVisible([0, 2])]",
         "[true, false, false, false]"},
        {"begin; GraphicsPath.new.addRectangle; rescue ArgumentError; 'count'; end", "count"},
        {"c = CustomLineCap.new(nil, nil, 1.5); c.setStrokeCaps('round', 'TRIANGLE'); "
         "c.setStrokeJoin('Bevel'); c.setWidthScale(2); c.class",
         "CustomLineCap"},
    };
    // The point counts come from Bezier pieces, which take three points each after the first: a
    // curve through 3 points has 2 pieces and 2 * 3 + 1 = 7 points. A whole ellipse has 4 pieces
    // and 13 points, so more than 13 shows that flattening took place. Angles run clockwise from
    // the right, so the arc from 0 to 180 fills the lower half, y from 2 to 4.
    ExpectScriptResults(cases);
}

// Arguments that take a path take objects of the class GraphicsPath itself only.
TEST(ScriptGraphicsPath, ASubclassOfGraphicsPathIsNoPathArgument)
{
    // Put before each row to give it o, an object of the subclass, and p, a plain path with one
    // line. After both are added to a path, a size of 2 means that only the line of p went in.
    // Running the class line again just reopens OwnPath.
    const std::string made = "class OwnPath < GraphicsPath; end; "
                             "o = OwnPath.new; o.addRectangle([1, 1, 2, 2]); "
                             "p = GraphicsPath.new; p.addLine([0, 0], [3, 0]); ";
    const ScriptCase cases[] = {
        {"a = GraphicsPath.new; a.addPath(o, false); a.addPath(p, false); a.getPathData.size",
         "2"},
        {"PathGradientBrush.new(o).inspect", "nil"},
        {"PathGradientBrush.new(p).class", "PathGradientBrush"},
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(EvaluateScript(made + c.code), c.expected) << c.code;

    // A cap given a subclass's object as its fill path takes the stroke path instead.
    bool hasFill = true;
    // Both flags start with the wrong answer, so the checks after the call fail unless the lambda
    // sets them.
    bool hasStroke = false;
    ASSERT_TRUE(RunOnInterpreter(
        [&]
        {
            int state = 0;
            ScriptValue cap = EvalScriptText(made + "CustomLineCap.new(o, p, 0)", &state);
            // A failed assertion here leaves only the lambda; the flags then keep their wrong
            // values for the checks below.
            ASSERT_EQ(state, 0);
            const platform::CustomLineCap* native = GetScriptLineCap(cap);
            ASSERT_NE(native, nullptr);
            hasFill = native->GetFillPath() != nullptr;
            hasStroke = native->GetStrokePath() != nullptr;
        }));
    EXPECT_FALSE(hasFill);
    EXPECT_TRUE(hasStroke);
}

TEST(ScriptGraphicsPath, WideningAddsHalfThePenAtEveryZoom)
{
    // A pen of width 1 (grid unit) widens the rectangle by half a unit on each side; the
    // bounds stay in grid units whatever the zoom of the pen's scaling.
    const std::string bounds = EvaluateScript(
        "p = GraphicsPath.new; p.addRectangle([1, 1, 4, 2]); p.widen(Pen.new(0, 1)); "
        "p.getBounds.map { |v| v.round(2) }");
    // Half the pen on each side: x and y go from 1 to 0.5, the width from 4 to 5 and the height
    // from 2 to 3.
    EXPECT_EQ(bounds, "[0.5, 0.5, 5.0, 3.0]");
    // A brush in place of the pen, or no argument, leaves the path as it was.
    EXPECT_EQ(EvaluateScript("p = GraphicsPath.new; p.addRectangle([1, 1, 4, 2]); "
                             "p.widen(Brush.new); p.widen; p.getBounds"),
              "[1.0, 1.0, 4.0, 2.0]");
}

} // namespace

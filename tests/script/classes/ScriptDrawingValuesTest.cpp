/*
 * Checks the drawing values that scripts create, both as scripts see them and as the native
 * objects behind them. The table tests evaluate Ruby lines and compare texts, mostly the field
 * list that _dump gives, so a row covers argument parsing, defaults and formatting together. What
 * the dump doesn't show, such as trimming, caps, wrap modes and blends, is read from the native
 * object, for pens and brushes through a CPaintTool filled by ToolOf. The last tests take paint
 * tools into scripts and back, and repeat the dumps under another locale.
 */
#include "platform/draw/Pen.h"
#include "platform/draw/StringFormat.h"
#include "platform/draw/TextureBrush.h"
#include "primitives/gui/draw/PaintTool.h"
#include "primitives/gui/draw/PtGradientBrushes.h"
#include "script/ScriptTestSupport.h"
#include "script/classes/ScriptDrawing.h"

#include <gtest/gtest.h>

#include <clocale>

namespace
{

// Pins how argument counts and types map to the four channels, each read back in the order alpha,
// red, green, blue.
TEST(ScriptColor, FollowsTheTable)
{
    // A channel keeps its low byte, so 300 becomes 300 - 256 = 44, and a fraction is cut, so 2.9
    // becomes 2. Two arguments are alpha and one grey for all three colours; a fifth argument is
    // ignored. setARGB without arguments leaves the colour alone. In _load, fields missing after a
    // colon text are 0, but a text with no colon at all, '77', ends up in blue with alpha 0.
    const ScriptCase cases[] = {
        {"Color.new.getARGB", "[255, 0, 0, 0]"},
        {"Color.new(300, 0, 0).getARGB", "[255, 44, 0, 0]"},
        {"Color.new(128, 200).getARGB", "[128, 200, 200, 200]"},
        {"Color.new(1, 2, 3, 4, 5).getARGB", "[1, 2, 3, 4]"},
        {"Color.new(:red).getARGB", "[255, 255, 0, 0]"},
        {"Color.new([10, 20, 30]).getARGB", "[255, 10, 20, 30]"},
        {"Color.new(2.9, 3, 4).getARGB", "[255, 2, 3, 4]"},
        {"c = Color.new(1, 2, 3); c.setARGB; c.getARGB", "[255, 1, 2, 3]"},
        {"c = Color.new(1, 2, 3); c.setARGB(9, 8, 7).getARGB", "[255, 9, 8, 7]"},
        {"c = Color.new(1, 2, 3); d = c.dup; c.setARGB(0, 0); d.getARGB", "[255, 1, 2, 3]"},
        {"Color.new(128, 1, 2, 3)._dump(0)", "128:1:2:3"},
        {"Color._load('128:1:2:3').getARGB", "[128, 1, 2, 3]"},
        {"Color._load('300:1').getARGB", "[44, 1, 0, 0]"},
        {"Color._load('77').getARGB", "[0, 0, 0, 77]"},
        {"Marshal.load(Marshal.dump(Color.new(5, 6, 7, 8))).getARGB", "[5, 6, 7, 8]"},
        {"begin; Color.new(1, 'x', 3); rescue TypeError; 'type'; end", "type"},
    };
    ExpectScriptResults(cases);
}

// The dump is name, size with six decimals and style bits, so each row shows what the constructor
// or _load stored.
TEST(ScriptFont, FollowsTheTable)
{
    // Style words add up as bits: Bold 1 and Underline 4 give 5, and 'bolditalic' gives 1 + 2 = 3
    // though it has neither a space nor capitals. A number is taken as the bits themselves, also
    // when it comes as the text '3'. An empty name falls back to Arial Black, while _load fills a
    // missing size and style with 0. The style argument is required: two arguments raise
    // ArgumentError.
    const ScriptCase cases[] = {
        {"Font.new('', 12, 0)._dump(0)", "Arial Black:12.000000:0"},
        {"Font.new('Arial', 10.5, 'Bold Underline')._dump(0)", "Arial:10.500000:5"},
        {"Font.new('Arial', 10, '3')._dump(0)", "Arial:10.000000:3"},
        {"Font.new('Arial', 10, 'bolditalic')._dump(0)", "Arial:10.000000:3"},
        {"Font.new('Arial', 10, 8)._dump(0)", "Arial:10.000000:8"},
        {"Font._load('Verdana:9.5:2')._dump(0)", "Verdana:9.500000:2"},
        {"Font._load('Verdana')._dump(0)", "Verdana:0.000000:0"},
        {"Marshal.load(Marshal.dump(Font.new('Tahoma', 7, 1)))._dump(0)", "Tahoma:7.000000:1"},
        {"begin; Font.new('Arial', 'big', 0); rescue TypeError; 'type'; end", "type"},
        {"begin; Font.new('Arial', 1); rescue ArgumentError; 'count'; end", "count"},
    };
    ExpectScriptResults(cases);
}

TEST(ScriptStringFormat, FollowsTheTable)
{
    // The dump is flags, alignment and line alignment. NoWrap is 4096 and NoClip 16384, which
    // together give 20480. The two alignments have their own words: 'Right' gives 2 for the first,
    // but 'right' leaves the second at 0, where 'bottom' gives 2.
    const ScriptCase cases[] = {
        {"StringFormat.new._dump(0)", "0:0:0"},
        {"f = StringFormat.new; f.setFlags('NoWrap NoClip'); f._dump(0)", "20480:0:0"},
        {"f = StringFormat.new; f.setFlags('LineLimit'); f._dump(0)", "8192:0:0"},
        {"f = StringFormat.new; f.setFlags('NoFontFallback'); f._dump(0)", "1024:0:0"},
        {"f = StringFormat.new; f.setFlags(3); f._dump(0)", "3:0:0"},
        {"f = StringFormat.new; f.setAlignment('Centre'); f._dump(0)", "0:1:0"},
        {"f = StringFormat.new; f.setAlignment('Right'); f._dump(0)", "0:2:0"},
        {"f = StringFormat.new; f.setAlignment('left'); f._dump(0)", "0:0:0"},
        {"f = StringFormat.new; f.setLineAlignment('bottom'); f._dump(0)", "0:0:2"},
        {"f = StringFormat.new; f.setLineAlignment('right'); f._dump(0)", "0:0:0"},
        {"StringFormat._load('4096:2:1')._dump(0)", "4096:2:1"},
        {"Marshal.load(Marshal.dump(StringFormat._load('1:1:1')))._dump(0)", "1:1:1"},
    };
    ExpectScriptResults(cases);
}

// Neither trimming nor tab stops are among the three fields of the dump, so this test reads them
// from the native format.
TEST(ScriptStringFormat, TrimmingWordsAndTabStopsReachTheFormat)
{
    struct TrimmingCase
    {
        const char* text;
        int trimming;
    };
    // Words match in either case, as 'ellipsis' and 'EllipsisWord' show. Digits are not read as a
    // number here: '2' gives 0, not the 2 that 'word' gives, unlike the font style '3' or the line
    // cap '18'.
    const TrimmingCase trimmings[] = {
        {"EllipsisWord", 4}, {"ellipsis", 3}, {"EllipsisPath", 5}, {"Character", 1}, {"word", 2},
        {"none", 0},         {"2", 0}};
    for (const TrimmingCase& c : trimmings)
    {
        // No row expects -1, so a lambda that never ran fails the check instead of passing as 0.
        int trimming = -1;
        RunOnInterpreter(
            [&]
            {
                ScriptValue value = EvalScriptText(std::string("f = StringFormat.new; "
                                                               "f.setTrimming('") +
                                                   c.text + "'); f");
                // The native format is read while its script object is still at hand on the
                // interpreter thread; only the plain number leaves the lambda.
                trimming = int(GetScriptStringFormat(value)->GetTrimming());
            });
        EXPECT_EQ(trimming, c.trimming) << c.text;
    }
    std::vector<float> stops;
    RunOnInterpreter(
        [&]
        {
            // An empty list does not clear the stops: the 2 and 3 set just before must still be
            // there.
            ScriptValue value = EvalScriptText("f = StringFormat.new; f.setTabStops([2, 3]); "
                                               "f.setTabStops([]); f");
            stops = GetScriptStringFormat(value)->GetTabStops();
        });
    EXPECT_EQ(stops, (std::vector<float>{2, 3}));
}

TEST(ScriptPen, FollowsTheTable)
{
    // The dump is alpha, red, green, blue and width. _load keeps the low byte of 511, which is
    // 255, and gives a missing width 0, not the 1 that Pen.new uses. With a hatch brush set, the
    // colour dumps as opaque black even though the hatch is red, and the width stays 2; dup keeps
    // that. A Pen handed to setBrush changes nothing. Gradient and texture constructors answer nil
    // for arguments they can't use, such as a rectangle of two numbers or an empty point list,
    // instead of raising.
    const ScriptCase cases[] = {
        {"Pen.new._dump(0)", "255:0:0:0:1.000000"},
        {"Pen.new(:red)._dump(0)", "255:255:0:0:1.000000"},
        {"Pen.new(Color.new(255, 0, 0), 2)._dump(0)", "255:255:0:0:2.000000"},
        {"Pen._load('255:255:0:0:2.000000')._dump(0)", "255:255:0:0:2.000000"},
        {"Pen._load('511:1')._dump(0)", "255:1:0:0:0.000000"},
        {"Pen.new(:blue, 3).dup.getWidth", "3.0"},
        {"p = Pen.new; p.setWidth(2.5); p.getWidth", "2.5"},
        {"begin; Pen.new.setWidth('x'); rescue TypeError; 'type'; end", "type"},
        {"p = Pen.new(:red, 2); p.setBrush(HatchBrush.new('cross', :red)); p._dump(0)",
         "255:0:0:0:2.000000"},
        {"p = Pen.new(:red, 2); p.setBrush(HatchBrush.new('cross', :red)); p.dup._dump(0)",
         "255:0:0:0:2.000000"},
        {"p = Pen.new(:red); p.setBrush(Pen.new(:blue)); p._dump(0)", "255:255:0:0:1.000000"},
        {"p = Pen.new; p.setColor(:lime); p._dump(0)", "255:0:255:0:1.000000"},
        {"Marshal.load(Marshal.dump(Pen.new(:red, 2)))._dump(0)", "255:255:0:0:2.000000"},
        {"begin; Pen.new.setDashStyle; rescue ArgumentError; 'count'; end", "count"},
        {"Brush.new._dump(0)", "255:0:0:0"},
        {"Brush.new([1, 2, 3, 4])._dump(0)", "1:2:3:4"},
        {"Brush.new(:red).dup._dump(0)", "255:255:0:0"},
        {"b = Brush.new; b.setColor(:blue); b._dump(0)", "255:0:0:255"},
        {"Marshal.load(Marshal.dump(Brush.new(:teal)))._dump(0)", "255:0:128:128"},
        {"LinearGradientBrush.new([0, 0], :red, :blue, 0, false).inspect", "nil"},
        {"PathGradientBrush.new([]).inspect", "nil"},
        {"PathGradientBrush.new(5).inspect", "nil"},
        {"TextureBrush.new(5).inspect", "nil"},
        {"PathGradientBrush.new([[0, 0], [10, 0], [5, 8]]).class", "PathGradientBrush"},
        {"begin; HatchBrush.allocate; rescue TypeError; 'none'; end", "none"},
    };
    ExpectScriptResults(cases);
}

// The native pen or brush behind a script expression, through the paint tool hook.
CPaintTool ToolOf(const std::string& code)
{
    CPaintTool tool;
    // Evaluation and conversion share one lambda, so the script value stays on the interpreter
    // thread and the callers look only at the tool.
    RunOnInterpreter([&] { tool.FromScriptObject(EvalScriptText(code)); });
    return tool;
}

TEST(ScriptPen, StyleWordsSetThePen)
{
    // Each row states all four properties, so a setter that also disturbs another one is caught.
    struct PenCase
    {
        const char* code;
        platform::DashStyle dash;
        platform::LineCap start;
        platform::LineJoin join;
        platform::PenAlignment alignment;
    };
    using platform::DashStyle;
    using platform::LineCap;
    using platform::LineJoin;
    using platform::PenAlignment;
    // A word that isn't known leaves the default: 'dash dot' with a space stays Solid, while
    // 'DashDot' works. Numbers in text form are taken as the enum value, so '18' is RoundAnchor
    // and '3' is MiterClipped.
    const PenCase cases[] = {
        {"p = Pen.new; p.setDashStyle('DashDot'); p", DashStyle::DashDot, LineCap::Flat,
         LineJoin::Miter, PenAlignment::Center},
        {"p = Pen.new; p.setDashStyle('dash dot'); p", DashStyle::Solid, LineCap::Flat,
         LineJoin::Miter, PenAlignment::Center},
        {"p = Pen.new; p.setStartCap('ArrowAnchor'); p", DashStyle::Solid, LineCap::ArrowAnchor,
         LineJoin::Miter, PenAlignment::Center},
        {"p = Pen.new; p.setStartCap('18'); p.setLineJoin('round'); p", DashStyle::Solid,
         LineCap::RoundAnchor, LineJoin::Round, PenAlignment::Center},
        {"p = Pen.new; p.setAlignment('Inset'); p.setLineJoin('3'); p", DashStyle::Solid,
         LineCap::Flat, LineJoin::MiterClipped, PenAlignment::Inset},
    };
    for (const PenCase& c : cases)
    {
        CPaintTool tool = ToolOf(c.code);
        // Must stop the test here, because the lines below dereference the pen.
        ASSERT_NE(tool.GetPen(), nullptr) << c.code;
        EXPECT_EQ(tool.GetPen()->GetDashStyle(), c.dash) << c.code;
        EXPECT_EQ(tool.GetPen()->GetStartCap(), c.start) << c.code;
        EXPECT_EQ(tool.GetPen()->GetLineJoin(), c.join) << c.code;
        EXPECT_EQ(tool.GetPen()->GetAlignment(), c.alignment) << c.code;
    }
    // The 5 is not a cap, so the start cap stays null without disturbing the end cap set before
    // it. Scaling by 2 and 3 puts those factors on the diagonal of the pen's matrix.
    CPaintTool capped = ToolOf("path = GraphicsPath.new; path.addRectangle([-1, 0, 2, 1]); "
                               "p = Pen.new; p.setCustomEndCap(CustomLineCap.new(path, nil, 0)); "
                               "p.setCustomStartCap(5); p.scaleTransform(2, 3); p");
    ASSERT_NE(capped.GetPen(), nullptr);
    EXPECT_NE(capped.GetPen()->GetCustomEndCap(), nullptr);
    EXPECT_EQ(capped.GetPen()->GetCustomStartCap(), nullptr);
    EXPECT_EQ(capped.GetPen()->GetTransform(), platform::Matrix(2, 0, 0, 3, 0, 0));
}

TEST(ScriptBrushes, WordsAndArgumentsSetTheBrushes)
{
    CPaintTool hatch = ToolOf("HatchBrush.new('DiagonalCross', :red)");
    // The kind is checked before the cast, since static_cast does not verify the brush's real
    // type.
    ASSERT_EQ(hatch.GetKind(), CPaintTool::kHatchBrush);
    const auto* hatchBrush = static_cast<const platform::HatchBrush*>(hatch.GetBrush());
    EXPECT_EQ(hatchBrush->GetHatchStyle(), platform::HatchStyle::DiagonalCross);
    EXPECT_EQ(hatchBrush->GetForegroundColor().GetValue(), 0xFFFF0000u);
    EXPECT_EQ(hatchBrush->GetBackgroundColor().GetValue(), 0u);
    // The background colour counts only with exactly three arguments: here a fourth makes it
    // transparent 0 in spite of :blue, while the three-argument brush below gets blue. 'largegrid'
    // is another word for Cross.
    CPaintTool four = ToolOf("HatchBrush.new('largegrid', :red, :blue, 1)");
    const auto* fourBrush = static_cast<const platform::HatchBrush*>(four.GetBrush());
    EXPECT_EQ(fourBrush->GetHatchStyle(), platform::HatchStyle::Cross);
    EXPECT_EQ(fourBrush->GetBackgroundColor().GetValue(), 0u);
    CPaintTool three = ToolOf("HatchBrush.new('horizontal', :red, :blue)");
    EXPECT_EQ(
        static_cast<const platform::HatchBrush*>(three.GetBrush())->GetBackgroundColor().GetValue(),
        0xFF0000FFu);

    struct WrapCase
    {
        const char* code;
        platform::WrapMode mode;
    };
    // The two gradient classes read different words. 'FlipY' gives TileFlipY on a path gradient,
    // but 'flipy' on a linear one ends as plain Tile, where 'flip' gives TileFlipX. An empty word
    // gives Clamp on the path gradient.
    const WrapCase wraps[] = {
        {"b = PathGradientBrush.new([[0, 0], [1, 0], [0, 1]]); b.setWrapMode(''); b",
         platform::WrapMode::Clamp},
        {"b = PathGradientBrush.new([[0, 0], [1, 0], [0, 1]]); b.setWrapMode('FlipY'); b",
         platform::WrapMode::TileFlipY},
        {"b = LinearGradientBrush.new([0, 0, 1, 1], 0, 255, 0, true); b.setWrapMode('flipy'); b",
         platform::WrapMode::Tile},
        {"b = LinearGradientBrush.new([0, 0, 1, 1], 0, 255, 0, true); b.setWrapMode('flip'); b",
         platform::WrapMode::TileFlipX},
    };
    for (const WrapCase& c : wraps)
    {
        CPaintTool tool = ToolOf(c.code);
        const platform::Brush* brush = tool.GetBrush();
        ASSERT_NE(brush, nullptr) << c.code;
        // Each gradient class has its own GetWrapMode, so the brush type decides which cast is
        // valid.
        const platform::WrapMode mode =
            brush->GetType() == platform::BrushType::PathGradient
                ? static_cast<const platform::PathGradientBrush*>(brush)->GetWrapMode()
                : static_cast<const platform::LinearGradientBrush*>(brush)->GetWrapMode();
        EXPECT_EQ(mode, c.mode) << c.code;
    }

    // Entries that are not pairs are skipped: of the four given, 'x' drops out and three blend
    // points remain.
    CPaintTool linear = ToolOf("b = LinearGradientBrush.new([0, 0, 10, 10], :red, :blue, 30, "
                               "false); b.setBlend([[0, 0], 'x', [1, 0.5], [0, 1]]); b");
    ASSERT_EQ(linear.GetKind(), CPaintTool::kLinearGradientBrush);
    const auto* linearBrush = static_cast<const CPtLinearGradientBrush*>(linear.GetBrush());
    EXPECT_EQ(linearBrush->GetAngle(), 30);
    EXPECT_EQ(linearBrush->GetBlendCount(), 3);
    // The same rule holds for preset colours: the 7 is left out, which leaves two.
    CPaintTool presets = ToolOf("b = LinearGradientBrush.new([0, 0, 10, 10], :red, :blue, 0, "
                                "false); b.setInterpolationColors([[:red, 0], [:lime, 1], 7]); b");
    EXPECT_EQ(static_cast<const platform::LinearGradientBrush*>(presets.GetBrush())
                  ->GetInterpolationColorCount(),
              2);

    // Fewer surround colours than points are accepted, and the count stays at the two given
    // instead of growing to three.
    CPaintTool path = ToolOf("b = PathGradientBrush.new([[0, 0], [10, 0], [5, 8]]); "
                             "b.setSurroundColors([:red, :blue]); b.setCenterColor(:white); "
                             "b.setCenterPoint(5, 3); b.setFocusScales(0.5, 0.25); b");
    ASSERT_EQ(path.GetKind(), CPaintTool::kPathGradientBrush);
    const auto* pathBrush = static_cast<const CPtPathGradientBrush*>(path.GetBrush());
    EXPECT_EQ(pathBrush->GetSourcePoints().size(), 3u);
    EXPECT_EQ(pathBrush->GetSurroundColorCount(), 2);
    EXPECT_EQ(pathBrush->GetCenterColor().GetValue(), 0xFFFFFFFFu);
    platform::PointF centre;
    pathBrush->GetCenterPoint(&centre);
    EXPECT_EQ(centre, (platform::PointF{5, 3}));
    // A brush made from a GraphicsPath keeps a source path, where one made from a list keeps its
    // source points.
    CPaintTool fromPath =
        ToolOf("g = GraphicsPath.new; g.addEllipse([0, 0, 4, 4]); PathGradientBrush.new(g)");
    EXPECT_NE(static_cast<const CPtPathGradientBrush*>(fromPath.GetBrush())->GetSourcePath(),
              nullptr);
}

TEST(ScriptPaintTools, CrossBetweenConnectorsAndScriptsBothWays)
{
    // Every kind goes into a script and comes back as it was.
    std::vector<CPaintTool> tools(6);
    tools[0].TakePen(std::make_unique<platform::Pen>(platform::Color(0xFF112233u), 3.0f));
    tools[1].FromColor(0x80FF0000u);
    tools[2].TakeBrush(CPaintTool::kLinearGradientBrush,
                       std::make_unique<CPtLinearGradientBrush>(
                           platform::RectF(0, 0, 4, 4), platform::Color(0xFF000000u),
                           platform::Color(0xFFFFFFFFu), 45.0f, false));
    const platform::PointF points[] = {{0, 0}, {4, 0}, {2, 3}};
    tools[3].TakeBrush(CPaintTool::kPathGradientBrush, std::make_unique<CPtPathGradientBrush>(
                                                           points, 3, platform::WrapMode::Clamp));
    tools[4].TakeBrush(CPaintTool::kHatchBrush,
                       std::make_unique<platform::HatchBrush>(platform::HatchStyle::Cross,
                                                              platform::Color(0xFF00FF00u)));
    platform::Bitmap picture(2, 2);
    tools[5].TakeBrush(CPaintTool::kTextureBrush,
                       std::make_unique<platform::TextureBrush>(&picture));
    // In the order of the tools above, since both are indexed by the same i.
    const char* classes[] = {
        "Pen", "Brush", "LinearGradientBrush", "PathGradientBrush", "HatchBrush", "TextureBrush"};
    for (size_t i = 0; i < tools.size(); ++i)
    {
        std::string className;
        CPaintTool back;
        RunOnInterpreter(
            [&]
            {
                ScriptValue object = kScriptNil;
                EXPECT_TRUE(tools[i].ToScriptObject(object));
                className = ScriptToString(InstanceEvalScriptText(object, "self.class.name"));
                back.FromScriptObject(object);
            });
        EXPECT_EQ(className, classes[i]);
        // Only the kind is compared after the round trip, not colours, widths or points.
        EXPECT_EQ(back.GetKind(), tools[i].GetKind()) << classes[i];
    }
    EXPECT_EQ(ToolOf("nil").GetKind(), CPaintTool::kNone);
    // An array of numbers counts as a colour, and a colour becomes a solid brush.
    EXPECT_EQ(ToolOf("[1, 2, 3]").GetKind(), CPaintTool::kSolidBrush);
    CPaintTool empty;
    std::string answer;
    RunOnInterpreter(
        [&]
        {
            // Starts as 0, which is Ruby's false and not nil, so the answer "nil" proves that
            // ToScriptObject wrote the value.
            ScriptValue object = 0;
            empty.ToScriptObject(object);
            answer = object == kScriptNil ? "nil" : "object";
        });
    EXPECT_EQ(answer, "nil");
}

TEST(ScriptPaintTools, NilPaintsNothingAndAPenOrBrushWithoutItsObjectIsATypeError)
{
    // $fake_pen and $fake_brush: objects of classes named Pen and Brush that wrap nothing (the
    // classes put back afterwards).
    const ScriptCase cases[] = {
        {"p = Pen.new(:red); p.setBrush(nil); p._dump(0)", "255:255:0:0:1.000000"},
        {"p = Pen.new(:red); p.setBrush(:blue); p._dump(0)", "255:0:0:255:1.000000"},
        {"saved = Object.send(:remove_const, :Pen); Object.const_set(:Pen, Class.new); "
         "$fake_pen = Pen.new; Object.send(:remove_const, :Pen); Object.const_set(:Pen, saved); "
         "$fake_pen.class.name",
         "Pen"},
        {"saved = Object.send(:remove_const, :Brush); Object.const_set(:Brush, Class.new); "
         "$fake_brush = Brush.new; Object.send(:remove_const, :Brush); "
         "Object.const_set(:Brush, saved); $fake_brush.class.name",
         "Brush"},
        {"begin; Pen.new.setBrush($fake_pen); 'none'; rescue TypeError; 'raised'; end", "raised"},
        {"begin; Pen.new.setBrush($fake_brush); 'none'; rescue TypeError; 'raised'; end", "raised"},
        {"p = GraphicsPath.new; p.addRectangle([0, 0, 2, 2]); "
         "begin; p.isOutlineVisible([0, 1], $fake_pen); 'none'; rescue TypeError; 'raised'; end",
         "raised"},
        // The classes themselves still wrap their objects.
        {"Pen.new(:lime).class.name", "Pen"},
        {"p = Pen.new; p.setBrush(Brush.new(:red)); p._dump(0)", "255:255:0:0:1.000000"},
    };
    ExpectScriptResults(cases);
    // Has to follow the table, whose rows set the two globals. Converting such an object to a tool
    // gives no tool, where setBrush and isOutlineVisible raise TypeError.
    EXPECT_EQ(ToolOf("$fake_pen").GetKind(), CPaintTool::kNone);
    EXPECT_EQ(ToolOf("$fake_brush").GetKind(), CPaintTool::kNone);
}

// Dumps and loads must use a decimal point whatever the C locale says, or a text saved under one
// locale would not load under another.
TEST(ScriptDrawingValues, MarshalTextsIgnoreTheLocale)
{
    const char* code = "[Color.new(1, 2, 3, 4), Font.new('Arial', 10.25, 1), StringFormat.new, "
                       "Pen.new(:red, 2.5), Brush.new(:blue)].map { |o| "
                       "Marshal.load(Marshal.dump(o))._dump(0) }.join(' ')";
    const std::string plain = EvaluateScript(code);
    // German writes a decimal comma, so locale-bound formatting would give 2,500000 and
    // locale-bound parsing would stop at the point and read 2.5 as 2. setlocale acts on the whole
    // process, so it reaches the interpreter thread too. It returns null when the system lacks the
    // locale, and the test then fails here.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    const std::string comma = EvaluateScript(code);
    const std::string loaded = EvaluateScript("Pen._load('255:0:0:0:2.5').getWidth");
    // Put back before the checks, so that later tests in the process run in the "C" locale again.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(plain, "1:2:3:4 Arial:10.250000:1 0:0:0 255:255:0:0:2.500000 255:0:0:255");
    EXPECT_EQ(comma, plain);
    EXPECT_EQ(loaded, "2.5");
}

} // namespace

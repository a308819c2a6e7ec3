// The value read-out bubble: which connector types show what, the stream values split into
// mantissa and dimmed or bright exponent, the colour rows, the bitmap's scale and caption, and
// what each painter draws (badge or none, traces per lane, "not processed" before the probe
// has recorded), recorded through a recording graphics.

#include "editor/schematic/ValueReadout.h"

#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineStateData.h"
#include "engine/AudioEngineLock.h"
#include "graph/ConnectorOut.h"
#include "graph/GraphFixture.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/RecordingGraphics.h"
#include "registry/ConnectorTypes.h"
#include "streams/MonoSoundProcess.h"
#include "streams/StreamBench.h"
#include "style/SchematicStyle.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

using platform::RecordingGraphics;

struct NumberCase
{
    double value;
    const char* mantissa;
    const char* exponent;
    bool dim;
};

class ReadoutNumber : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(ReadoutNumber, SplitsIntoMantissaAndExponent)
{
    const NumberCase& c = GetParam();
    std::string mantissa, exponent;
    SplitReadoutNumber(c.value, mantissa, exponent);
    EXPECT_EQ(mantissa, c.mantissa);
    EXPECT_EQ(exponent, c.exponent);
    EXPECT_EQ(IsDimExponent(exponent), c.dim);
}

INSTANTIATE_TEST_SUITE_P(Values, ReadoutNumber,
                         ::testing::Values(NumberCase{0.5, "0.50000", "+000", true},
                                           NumberCase{200000, "2.00000", "+005", false},
                                           NumberCase{0.001, "1.00000", "-003", false},
                                           NumberCase{10000, "1.00000", "+004", false},
                                           NumberCase{-9999.5, "-9999.50000", "+000", true},
                                           NumberCase{0, "0.00000", "+000", true},
                                           NumberCase{1e-120, "1.00000", "-120", false}));

TEST(ReadoutKinds, EachTypeShowsItsKindAndOthersNothing)
{
    const std::pair<int, ReadoutKind> cases[] = {{kCtString, ReadoutKind::kText},
                                                 {kCtFloat, ReadoutKind::kText},
                                                 {kCtInt, ReadoutKind::kText},
                                                 {kCtTrigger, ReadoutKind::kText},
                                                 {kCtBoolean, ReadoutKind::kText},
                                                 {kCtFloatArray, ReadoutKind::kText},
                                                 {kCtIntArray, ReadoutKind::kText},
                                                 {kCtPointArray, ReadoutKind::kText},
                                                 {kCtStringArray, ReadoutKind::kText},
                                                 {kCtPoint, ReadoutKind::kText},
                                                 {kCtColour, ReadoutKind::kColour},
                                                 {kCtArea, ReadoutKind::kArea},
                                                 {kCtBitmap, ReadoutKind::kBitmap},
                                                 {kCtMono, ReadoutKind::kMono},
                                                 {kCtMono4, ReadoutKind::kMono},
                                                 {kCtMonoDouble, ReadoutKind::kMonoDouble},
                                                 {kCtMono4Double, ReadoutKind::kMonoDouble},
                                                 {kCtMonoBoolean, ReadoutKind::kMonoBool},
                                                 {kCtPoly, ReadoutKind::kNone},
                                                 {kCtMidi, ReadoutKind::kNone},
                                                 {kCtView, ReadoutKind::kNone},
                                                 {kCtStream, ReadoutKind::kNone}};
    for (const auto& [type, kind] : cases)
        EXPECT_EQ(GetReadoutKind(type), kind) << type;
}

TEST(ReadoutColourRows, HalfTransparentRed)
{
    const auto rows = GetColourReadoutRows(0x80ff0000u);
    const char* expected[4][3] = {{"A:", "128", "(0x80)"},
                                  {"R:", "255", "(0xFF)"},
                                  {"G:", "0", "(0x00)"},
                                  {"B:", "0", "(0x00)"}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(rows[i].label, expected[i][0]);
        EXPECT_EQ(rows[i].value, expected[i][1]);
        EXPECT_EQ(rows[i].hex, expected[i][2]);
    }
}

TEST(ReadoutBitmapScale, FitsTheBoxAndNeverEnlargesBeyondAnEighthOfTheZoom)
{
    // The box is relatively wider than the image: its height decides.
    EXPECT_FLOAT_EQ(GetBitmapReadoutScale(1000, 500, 8), 56.0f / 500);
    // Small images are shown one to one at zoom 8.
    EXPECT_FLOAT_EQ(GetBitmapReadoutScale(40, 20, 8), 1.0f);
    // A wide image: the width decides.
    EXPECT_FLOAT_EQ(GetBitmapReadoutScale(3000, 100, 8), 120.0f / 3000);
    EXPECT_EQ(GetBitmapReadoutScale(0, 10, 8), 0.0f);
}

// A component whose outputs give a colour, an area and a bitmap.
class ValueInst : public RecordingInst
{
public:
    using RecordingInst::RecordingInst;
    platform::Color* R2L_GetColor(int32_t, int) override { return &colour; }
    platform::RectF* R2L_GetArea(int32_t, int) override { return &area; }
    platform::Bitmap* R2L_GetBitmap(int32_t, int) override { return bitmap.get(); }
    platform::Color colour{0x80ff0000u};
    platform::RectF area{1, 2, 3, 4};
    std::unique_ptr<platform::Bitmap> bitmap;
};

class ValueReadoutTest : public ::testing::Test
{
protected:
    ValueInst* Add(int type)
    {
        auto* component = new ValueInst(s.root, 0, 1, type);
        s.root->m_content->AddComponent(component);
        return component;
    }
    // The bubble of the component's output, 20 x 12 units right of an anchor at the left.
    std::vector<RecordingGraphics::Record> Draw(CInst* component, bool link = false)
    {
        RecordingGraphics graphics;
        DrawValueReadoutBubble(graphics, *component->m_outputs[0], kZoom, 1, {0, 48},
                               {32, 0, 20 * kZoom, 12 * kZoom}, link);
        return graphics.GetRecords();
    }
    static int Count(const std::vector<RecordingGraphics::Record>& records,
                     RecordingGraphics::Kind kind, uint32_t colour = 0)
    {
        int count = 0;
        for (const auto& record : records)
            count += record.kind == kind && (colour == 0 || record.color.GetValue() == colour);
        return count;
    }

    static constexpr float kZoom = 8;
    TestSchematic s;
};

TEST_F(ValueReadoutTest, AFloatShowsItsValueWithTheTriggerCountBadgeATriggerOnlyItsCount)
{
    ValueInst* value = Add(kCtFloat);
    value->floatValue = 0.5f;
    value->m_outputs[0]->m_triggerCount = 7;
    const auto records = Draw(value);
    // The value and the badge's count.
    EXPECT_EQ(Count(records, RecordingGraphics::Kind::Text), 2);
    ValueInst* trigger = Add(kCtTrigger);
    trigger->m_outputs[0]->m_triggerCount = 12345678901ull;
    EXPECT_EQ(GetReadoutText(*trigger->m_outputs[0]), "12345678901");
    EXPECT_EQ(Count(Draw(trigger), RecordingGraphics::Kind::Text), 1);
    // The bubble lies at the reserve's near edge (the anchor is left of it) and the arrow
    // runs from its left edge towards the anchor.
    const auto& fill = records.front();
    platform::RectF bubble;
    fill.path.GetBounds(&bubble);
    EXPECT_FLOAT_EQ(bubble.X, 32);
    EXPECT_GE(bubble.Height, 3 * kZoom);
    const uint32_t arrow = value->m_outputs[0]->GetLinkColour(0.75f);
    EXPECT_GE(Count(records, RecordingGraphics::Kind::Stroke, arrow), 1);
}

TEST_F(ValueReadoutTest, AnArrayOfFortyShowsThirtyThenTheEllipsis)
{
    ValueInst* value = Add(kCtFloatArray);
    for (int i = 1; i <= 40; ++i)
        value->floatArray.push_back(float(i));
    const std::string text = GetReadoutText(*value->m_outputs[0]);
    EXPECT_EQ(text.rfind("30,...]"), text.size() - 7);
    EXPECT_EQ(Count(Draw(value), RecordingGraphics::Kind::Text), 2);
}

TEST_F(ValueReadoutTest, AColourShowsItsSwatchOverTheCheckerboardAndFourRows)
{
    ValueInst* value = Add(kCtColour);
    const auto records = Draw(value);
    EXPECT_EQ(Count(records, RecordingGraphics::Kind::Fill, 0x80ff0000u), 1);
    int hatches = 0;
    for (const auto& record : records)
        hatches += record.brushType == platform::BrushType::HatchFill;
    EXPECT_EQ(hatches, 1);
    // Four rows of three texts, and the badge.
    EXPECT_EQ(Count(records, RecordingGraphics::Kind::Text), 13);
}

TEST_F(ValueReadoutTest, AnAreaShowsSixRowsAndTwoSeparators)
{
    ValueInst* value = Add(kCtArea);
    const auto records = Draw(value);
    EXPECT_EQ(Count(records, RecordingGraphics::Kind::Text), 13);
    EXPECT_EQ(Count(records, RecordingGraphics::Kind::Stroke,
                    GetSchematicColour(kStyleReadoutAreaSeparator)),
              2);
}

TEST_F(ValueReadoutTest, ABitmapIsScaledIntoTheBoxWithItsSizeBelowAndNoBitmapSaysSo)
{
    ValueInst* value = Add(kCtBitmap);
    EXPECT_EQ(Count(Draw(value), RecordingGraphics::Kind::Text,
                    GetSchematicColour(kStyleReadoutBitmapNoValue)),
              1);
    value->bitmap = std::make_unique<platform::Bitmap>(1000, 500, platform::kPixelFormat32bppArgb);
    const auto records = Draw(value);
    const RecordingGraphics::Record* image = nullptr;
    for (const auto& record : records)
        if (record.kind == RecordingGraphics::Kind::Image)
            image = &record;
    ASSERT_NE(image, nullptr);
    EXPECT_NEAR(image->corners[1].X - image->corners[0].X, 112, 0.5f);
    EXPECT_NEAR(image->corners[2].Y - image->corners[0].Y, 56, 0.5f);
    // The caption hangs centred from the image's bottom edge.
    const RecordingGraphics::Record* caption = nullptr;
    for (const auto& record : records)
        if (record.kind == RecordingGraphics::Kind::Text &&
            record.color.GetValue() == GetSchematicColour(kStyleReadoutBitmapDimension))
            caption = &record;
    ASSERT_NE(caption, nullptr);
    EXPECT_NEAR(caption->textBounds.X + caption->textBounds.Width / 2,
                (image->corners[0].X + image->corners[1].X) / 2, 1);
    EXPECT_NEAR(caption->textBounds.Y, image->corners[2].Y, 1);
    // A small image is shown one image pixel per view pixel at zoom 8.
    value->bitmap = std::make_unique<platform::Bitmap>(40, 20, platform::kPixelFormat32bppArgb);
    for (const auto& record : Draw(value))
        if (record.kind == RecordingGraphics::Kind::Image)
        {
            EXPECT_NEAR(record.corners[1].X - record.corners[0].X, 40, 0.5f);
            EXPECT_NEAR(record.corners[2].Y - record.corners[0].Y, 20, 0.5f);
        }
}

TEST_F(ValueReadoutTest, AStreamIsNotProcessedUntilTheProbeHasRecordedThenTracesEachLane)
{
    for (const int type : {kCtMono, kCtMono4, kCtMonoDouble, kCtMono4Double})
    {
        SCOPED_TRACE(type);
        ValueInst* value = Add(type);
        value->offset = 256;
        CMonoSoundProcess process(&s.synth, 16384);
        ScopedMainSoundProcess mainProcess(s.synth, &process);
        value->m_boundObject = &process;
        const uint32_t notProcessed = GetSchematicColour(kStyleReadoutMonoNotProcessed);
        EXPECT_EQ(Count(Draw(value), RecordingGraphics::Kind::Text, notProcessed), 1);
        // The stream code writes one entry: lane values 0.5, 200000, 0.001, 10000.
        unsigned char* area = process.GetData().GetBytes() + kStreamProbeOffset;
        const double lanes[4] = {0.5, 200000, 0.001, 10000};
        if (type == kCtMonoDouble || type == kCtMono4Double)
            std::memcpy(area + 80, lanes, sizeof lanes);
        else
            for (int lane = 0; lane < 4; ++lane)
            {
                const float narrow = float(lanes[lane]);
                std::memcpy(area + 80 + 4 * lane, &narrow, 4);
            }
        const int32_t writePosition = 0;
        std::memcpy(area + 8, &writePosition, 4);
        const auto records = Draw(value);
        const int count = type == kCtMono4 || type == kCtMono4Double ? 4 : 1;
        EXPECT_EQ(Count(records, RecordingGraphics::Kind::Text, notProcessed), 0);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(Count(records, RecordingGraphics::Kind::Stroke,
                            GetSchematicColour(kStyleReadoutMonoScopeTrace1 + lane)),
                      lane < count ? 1 : 0)
                << type << " " << lane;
        // Lane 1's exponent is dim, the others' bright.
        EXPECT_EQ(Count(records, RecordingGraphics::Kind::Text,
                        GetSchematicColour(kStyleReadoutMonoValueNoExponent)),
                  1);
        EXPECT_EQ(Count(records, RecordingGraphics::Kind::Text,
                        GetSchematicColour(kStyleReadoutMonoValueExponent)),
                  count - 1);
    }
}

// The read-out paint holds the drawing mutex, after the audio mutex that guards the probe: it
// only tries the audio mutex, and while a block holds it shows the probe it read last of the
// connector, or nothing read without one.
TEST_F(ValueReadoutTest, AStreamsPaintWhileTheAudioMutexIsBusyShowsTheProbeItReadLast)
{
    ValueInst* value = Add(kCtMono);
    value->offset = 256;
    CMonoSoundProcess process(&s.synth, 16384);
    ScopedMainSoundProcess mainProcess(s.synth, &process);
    value->m_boundObject = &process;
    unsigned char* area = process.GetData().GetBytes() + kStreamProbeOffset;
    const auto paint = [&](ReadoutProbeCopy* kept)
    {
        std::lock_guard drawing(s.synth.m_redrawMutex);
        RecordingGraphics graphics;
        DrawValueReadoutBubble(graphics, *value->m_outputs[0], kZoom, 1, {0, 48},
                               {32, 0, 20 * kZoom, 12 * kZoom}, false, kept);
        return graphics.GetRecords();
    };
    ReadoutProbeCopy kept;
    // The first look moves the probe here; the stream code then writes an entry.
    paint(&kept);
    const float sample = 0.5f;
    std::memcpy(area + 80, &sample, sizeof sample);
    const int32_t writePosition = 0;
    std::memcpy(area + 8, &writePosition, sizeof writePosition);
    const uint32_t trace = GetSchematicColour(kStyleReadoutMonoScopeTrace1);
    const uint32_t notProcessed = GetSchematicColour(kStyleReadoutMonoNotProcessed);
    ASSERT_EQ(Count(paint(&kept), RecordingGraphics::Kind::Stroke, trace), 1);

    std::vector<RecordingGraphics::Record> withCopy, without;
    {
        OtherThreadLock busy(GetAudioEngineMutex());
        std::thread painter(
            [&]
            {
                withCopy = paint(&kept);
                without = paint(nullptr);
            });
        painter.join();
    }
    EXPECT_EQ(Count(withCopy, RecordingGraphics::Kind::Stroke, trace), 1);
    EXPECT_EQ(Count(withCopy, RecordingGraphics::Kind::Text, notProcessed), 0);
    EXPECT_EQ(Count(without, RecordingGraphics::Kind::Text, notProcessed), 1);
}

TEST_F(ValueReadoutTest, AStreamBooleanIsNotProcessedUntilRecordedThenTrueOrFalse)
{
    ValueInst* value = Add(kCtMonoBoolean);
    value->offset = 256;
    CMonoSoundProcess process(&s.synth, 16384);
    ScopedMainSoundProcess mainProcess(s.synth, &process);
    value->m_boundObject = &process;
    const uint32_t notProcessed = GetSchematicColour(kStyleReadoutMonoNotProcessed);
    const uint32_t shown = GetSchematicColour(kStyleReadoutMonoBoolValue);
    auto records = Draw(value);
    EXPECT_EQ(Count(records, RecordingGraphics::Kind::Text, notProcessed), 1);
    EXPECT_EQ(Count(records, RecordingGraphics::Kind::Text, shown), 0);
    // One entry of lane masks: lane 1 true, then false; "False" is the wider word.
    unsigned char* area = process.GetData().GetBytes() + kStreamProbeOffset;
    const int32_t writePosition = 0;
    std::memcpy(area + 8, &writePosition, 4);
    float width[2] = {};
    for (const uint32_t mask : {0xffffffffu, 0u})
    {
        std::memcpy(area + 80, &mask, 4);
        records = Draw(value);
        EXPECT_EQ(Count(records, RecordingGraphics::Kind::Text, notProcessed), 0);
        ASSERT_EQ(Count(records, RecordingGraphics::Kind::Text, shown), 1);
        for (const auto& record : records)
            if (record.kind == RecordingGraphics::Kind::Text)
                width[mask == 0] = record.textBounds.Width;
        // No scope.
        for (const auto& record : records)
            EXPECT_LT(record.path.GetPointCount(), 256);
    }
    EXPECT_LT(width[0], width[1]);
}

TEST_F(ValueReadoutTest, TypesWithoutAReadOutDrawNothing)
{
    EXPECT_TRUE(Draw(Add(kCtMidi)).empty());
    EXPECT_TRUE(Draw(Add(kCtPoly)).empty());
}

// The scope of a code component's output while the engine runs it: the probe moves there on
// the first look and records from the next sample on; the trace then shows the last 256 samples
// between the lowest and highest value recorded.
TEST(StreamScopeInTheEngine, ShowsTheSamplesOfARunningCodeComponent)
{
    StreamBench bench;
    // The value watch is part of the compiled code in the editing environment only.
    SetRunMode(0);
    auto* code = bench.Add<CInstStreamCode>(kTypeIdDspCode);
    ASSERT_NE(code, nullptr);
    CMultiLineStateData state;
    state.text = "streamout out;float x=0;\nx = x + 1;\nout = x;\n";
    code->SetData(&state);
    // Output 0 of the code component carries its text; its declared output follows.
    bench.Watch(code, 1);
    // The host output's "Mono" input makes the generic output "Mono" once the link is known.
    bench.GetOutput()->m_inputs.back()->OnLinksChanged();
    bench.Compile();
    ASSERT_EQ(bench.GetEngine().GetMainSoundProcess(), bench.GetOutput()->GetSoundProcess());
    CConnectorOut& out = *code->m_outputs[1];
    ASSERT_EQ(GetReadoutKind(out.GetType()), ReadoutKind::kMono);
    constexpr float kZoom = 8;
    const auto draw = [&]
    {
        RecordingGraphics graphics;
        DrawValueReadoutBubble(graphics, out, kZoom, 1, {0, 48}, {32, 0, 20 * kZoom, 12 * kZoom},
                               false);
        return graphics.GetRecords();
    };
    const uint32_t notProcessed = GetSchematicColour(kStyleReadoutMonoNotProcessed);
    const uint32_t traceColour = GetSchematicColour(kStyleReadoutMonoScopeTrace1);
    using Kind = RecordingGraphics::Kind;
    const auto find =
        [](const std::vector<RecordingGraphics::Record>& records, Kind kind, uint32_t colour)
    {
        const RecordingGraphics::Record* found = nullptr;
        for (const auto& record : records)
            if (record.kind == kind && record.color.GetValue() == colour)
                found = &record;
        return found;
    };
    // Samples run before anyone looked are not recorded.
    bench.Run(10);
    auto records = draw();
    ASSERT_NE(find(records, Kind::Text, notProcessed), nullptr);
    EXPECT_EQ(find(records, Kind::Stroke, traceColour), nullptr);
    // 300 more samples: the code's ramp reaches 310; the probe holds 55 .. 310 and has seen
    // 11 .. 310.
    bench.Run(300);
    records = draw();
    EXPECT_EQ(find(records, Kind::Text, notProcessed), nullptr);
    const RecordingGraphics::Record* trace = find(records, Kind::Stroke, traceColour);
    ASSERT_NE(trace, nullptr);
    const std::vector<platform::PointF>& points = trace->path.GetPoints();
    ASSERT_EQ(points.size(), 256u);
    // The scope spans 8 units from the content's top; a sample v lies at
    // top + z / 4 + (8z - z / 2) * (1 - (v - 11) / 299).
    const float top = points.back().Y - kZoom / 4;
    const float span = 8 * kZoom - kZoom / 2;
    for (const size_t j : {size_t(0), size_t(100), size_t(255)})
    {
        const float v = 55 + float(j);
        EXPECT_NEAR(points[j].Y, top + kZoom / 4 + span * (1 - (v - 11) / 299), 0.01f) << j;
    }
    EXPECT_LT(points.front().X, points.back().X);
    // The newest sample's row: a mantissa in the trace colour and a dim exponent (310 is
    // written without one).
    EXPECT_NE(find(records, Kind::Text, traceColour), nullptr);
    EXPECT_NE(find(records, Kind::Text, GetSchematicColour(kStyleReadoutMonoValueNoExponent)),
              nullptr);
    EXPECT_EQ(find(records, Kind::Text, GetSchematicColour(kStyleReadoutMonoValueExponent)),
              nullptr);
}

} // namespace

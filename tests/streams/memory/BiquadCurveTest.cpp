// Biquad response curves against a direct evaluation of H(z) in double precision.

#include "MemoryFixture.h"
#include "platform/sys/GuiPass.h"
#include "primitives/flow/ArrayValue.h"
#include "streams/memory/InstBiquadCurve.h"
#include "support/ManualGuiLoop.h"
#include "support/SlowStepProbe.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <thread>

namespace
{

struct Biquad
{
    double b0, b1, b2, a0, a1, a2;
    float f0, f1;
    int32_t points;
    float rate;
    bool logarithmic;
};

class BiquadCurveTest : public MemoryFixture
{
protected:
    // Sources for every input of the component.
    template <typename T> T* AddCurve(const Biquad& q, bool decibels = false)
    {
        T* component = Add<T>();
        const double coefficients[] = {q.b0, q.b1, q.b2, q.a0, q.a1, q.a2, q.f0, q.f1};
        for (int i = 0; i < 8; ++i)
            Source(component, i, kCtFloat)->floatValue = float(coefficients[i]);
        points = Source(component, 8, kCtInt);
        points->intValue = q.points;
        Source(component, 9, kCtFloat)->floatValue = q.rate;
        bool isPhase = component->m_inputs.size() == 11;
        if (!isPhase)
            Source(component, 10, kCtBoolean)->boolValue = decibels;
        Source(component, isPhase ? 10 : 11, kCtBoolean)->boolValue = q.logarithmic;
        return component;
    }
    // H at frequency f, evaluated directly.
    static std::complex<double> H(const Biquad& q, double f)
    {
        std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * f / double(q.rate));
        return (double(float(q.b0)) + double(float(q.b1)) * z1 + double(float(q.b2)) * z1 * z1) /
               (double(float(q.a0)) + double(float(q.a1)) * z1 + double(float(q.a2)) * z1 * z1);
    }
    RecordingInst* points = nullptr;

    static double Frequency(const Biquad& q, int32_t i)
    {
        double f0 = q.f0, f1 = q.f1;
        if (q.logarithmic)
            return std::pow(10.0,
                            std::log10(f0) + i * (std::log10(f1) - std::log10(f0)) / q.points);
        return f0 + i * (f1 - f0) / q.points;
    }
};

const Biquad kCurves[] = {
    {1, 0, 0, 1, 0, 0, 0, 22050, 4, 44100, false},
    {1, 1, 0, 1, 0, 0, 0, 22050, 2, 44100, false},
    {0.2, 0.4, 0.2, 1, -0.6, 0.3, 20, 20000, 16, 48000, true},
    {0.9, -1.8, 0.9, 1, -1.7, 0.75, 10, 15000, 9, 96000, false},
};

} // namespace

TEST_F(BiquadCurveTest, MagnitudeIsTheSquaredMagnitudeOfH)
{
    for (const Biquad& q : kCurves)
        for (bool decibels : {false, true})
        {
            auto* curve = AddCurve<CInstBiquadFreq>(q, decibels);
            Trigger(curve, 0);
            const CInst::FloatArray& values = *curve->R2L_GetFloatArray(0, 0);
            ASSERT_EQ(values.size(), size_t(q.points));
            for (int32_t i = 0; i < q.points; ++i)
            {
                double power = std::norm(H(q, Frequency(q, i)));
                // Deep in a stop band the decibels magnify rounding: compare powers.
                double actual =
                    decibels ? std::pow(10.0, values[size_t(i)] / 10.0) : values[size_t(i)];
                EXPECT_NEAR(actual, power, 1e-5 * std::max(1.0, power) + 1e-9) << i;
            }
        }
}

TEST_F(BiquadCurveTest, PhaseIsThePhaseOfHPlusAQuarterTurn)
{
    for (const Biquad& q : kCurves)
    {
        auto* curve = AddCurve<CInstBiquadPhase>(q);
        Trigger(curve, 0);
        const CInst::FloatArray& values = *curve->R2L_GetFloatArray(0, 0);
        ASSERT_EQ(values.size(), size_t(q.points));
        for (int32_t i = 0; i < q.points; ++i)
        {
            double expected = std::arg(H(q, Frequency(q, i))) + std::numbers::pi / 2;
            expected = std::remainder(expected, 2 * std::numbers::pi);
            double difference = std::remainder(values[size_t(i)] - expected, 2 * std::numbers::pi);
            EXPECT_NEAR(difference, 0, 1e-5) << i;
        }
    }
}

TEST_F(BiquadCurveTest, TheEdgeCasesOfTheGrid)
{
    auto* flat = AddCurve<CInstBiquadFreq>(kCurves[0]);
    Trigger(flat, 0);
    EXPECT_EQ(*flat->R2L_GetFloatArray(0, 0), (CInst::FloatArray{1, 1, 1, 1}));
    auto* twoTap = AddCurve<CInstBiquadFreq>(kCurves[1]);
    Trigger(twoTap, 0);
    CInst::FloatArray magnitude = *twoTap->R2L_GetFloatArray(0, 0);
    ASSERT_EQ(magnitude.size(), 2u);
    EXPECT_NEAR(magnitude[0], 4, 1e-6);
    EXPECT_NEAR(magnitude[1], 2, 1e-6);
    auto* twoTapPhase = AddCurve<CInstBiquadPhase>(kCurves[1]);
    Trigger(twoTapPhase, 0);
    CInst::FloatArray phase = *twoTapPhase->R2L_GetFloatArray(0, 0);
    EXPECT_NEAR(phase[0], std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(phase[1], std::numbers::pi / 4, 1e-6);
    Biquad none = kCurves[0];
    none.points = 0;
    auto* empty = AddCurve<CInstBiquadFreq>(none);
    Trigger(empty, 0);
    EXPECT_TRUE(empty->R2L_GetFloatArray(0, 0)->empty());
    // The audio mutex was released: another thread can take it.
    EXPECT_TRUE(AudioMutexFree());
}

TEST_F(BiquadCurveTest, RepeatedPassIdsDoNotRecompute)
{
    Biquad q = kCurves[0];
    auto* curve = AddCurve<CInstBiquadFreq>(q);
    RecordingInst* watcher = Watch(curve);
    int32_t pass = curve->NewPassId();
    curve->L2R_TriggerId(pass, 0);
    curve->L2R_TriggerId(pass, 3);
    EXPECT_EQ(watcher->triggers.size(), 1u);
}

TEST_F(BiquadCurveTest, PullingOutsideATriggerKeepsTheOldCurve)
{
    Biquad q = kCurves[0];
    auto* curve = AddCurve<CInstBiquadFreq>(q);
    // Never computed: the first pull computes.
    EXPECT_EQ(curve->R2L_GetFloatArray(curve->NewPassId(), 0)->size(), 4u);
    points->intValue = 2;
    EXPECT_EQ(curve->R2L_GetFloatArray(curve->NewPassId(), 0)->size(), 4u);
}

// A point count past what an array holds is refused as a count of 0 is: both curves are empty,
// at once, and the audio mutex is free afterwards.
TEST_F(BiquadCurveTest, PointCountsPastTheArrayBoundGiveAnEmptyCurve)
{
    for (int32_t count : {int32_t(kMaxArrayElements) + 1, INT32_MAX})
    {
        Biquad q = kCurves[2];
        q.points = count;
        auto* magnitude = AddCurve<CInstBiquadFreq>(q, true);
        Trigger(magnitude, 0);
        ASSERT_TRUE(magnitude->R2L_GetFloatArray(0, 0)->empty()) << count;
        auto* phase = AddCurve<CInstBiquadPhase>(q);
        Trigger(phase, 0);
        ASSERT_TRUE(phase->R2L_GetFloatArray(0, 0)->empty()) << count;
        EXPECT_TRUE(AudioMutexFree());
    }
}

namespace
{

// The GUI thread runs when the test pumps it.
class BiquadCurveOutsidePass : protected ManualGuiLoop, public BiquadCurveTest
{
};

} // namespace

// A curve longer than a pass computes is computed after the pass, with the audio mutex free,
// and goes out in a later pass with a fresh pass id; a short one still goes out at once.
TEST_F(BiquadCurveOutsidePass, ALongCurveIsComputedOutsideEveryPassAndGoesOutInALaterOne)
{
    Biquad q = kCurves[0];
    q.points = CInstBiquadFreq::kPointsInPass + 1;
    auto* curve = AddCurve<CInstBiquadFreq>(q);
    RecordingInst* watcher = Watch(curve);
    ScopedSlowStepProbe probe;
    {
        platform::GuiPassScope pass;
        curve->L2R_TriggerId(curve->NewPassId(), 0);
    }
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_TRUE(probe.Steps().empty());
    platform::GuiThread::Get().Pump();
    EXPECT_TRUE(probe.RanOutsideTheMutex("biquad curve"));
    EXPECT_TRUE(watcher->triggers.empty());
    platform::GuiThread::Get().Pump();
    ASSERT_EQ(watcher->triggers.size(), 1u);
    EXPECT_EQ(curve->R2L_GetFloatArray(curve->NewPassId(), 0)->size(), size_t(q.points));

    points->intValue = 4;
    {
        platform::GuiPassScope pass;
        curve->L2R_TriggerId(curve->NewPassId(), 0);
    }
    EXPECT_EQ(watcher->triggers.size(), 2u);
    EXPECT_EQ(curve->R2L_GetFloatArray(curve->NewPassId(), 0)->size(), 4u);
}

// A paint reads a copy of its own and never computes, also while another thread propagates a
// trigger (the engine's trigger count is above 0); while the audio mutex is busy it answers the
// copy an earlier paint took.
TEST_F(BiquadCurveTest, APaintReadsACopyAndNeverComputes)
{
    Biquad q = kCurves[0];
    auto* curve = AddCurve<CInstBiquadFreq>(q);
    Trigger(curve, 0);
    points->intValue = 2;
    CSynth& engine = schematic.synth;
    ++engine.m_triggerNesting;
    {
        std::lock_guard<RankedMutex> drawing(engine.m_redrawMutex);
        EXPECT_EQ(curve->R2L_GetFloatArray(curve->NewPassId(), 0)->size(), 4u);
    }
    --engine.m_triggerNesting;
    Trigger(curve, 0);
    ASSERT_EQ(curve->R2L_GetFloatArray(curve->NewPassId(), 0)->size(), 2u);
    {
        AudioEngineGuard busy;
        std::thread painter(
            [&]
            {
                std::lock_guard<RankedMutex> drawing(engine.m_redrawMutex);
                EXPECT_EQ(curve->R2L_GetFloatArray(curve->NewPassId(), 0)->size(), 4u);
            });
        painter.join();
    }
    std::lock_guard<RankedMutex> drawing(engine.m_redrawMutex);
    EXPECT_EQ(curve->R2L_GetFloatArray(curve->NewPassId(), 0)->size(), 2u);
}

// A short curve computed in a pass after a long one was asked for stays: the long one, computed
// after the pass, puts nothing in place.
TEST_F(BiquadCurveOutsidePass, AShortCurveAfterALongOneStays)
{
    Biquad q = kCurves[0];
    q.points = CInstBiquadFreq::kPointsInPass + 1;
    auto* curve = AddCurve<CInstBiquadFreq>(q);
    {
        platform::GuiPassScope pass;
        curve->L2R_TriggerId(curve->NewPassId(), 0);
        points->intValue = 4;
        curve->L2R_TriggerId(curve->NewPassId(), 0);
    }
    while (platform::GuiThread::Get().Pump() > 0)
    {
    }
    EXPECT_EQ(curve->R2L_GetFloatArray(curve->NewPassId(), 0)->size(), 4u);
}

// The float-array signal components: FFT and inverse FFT, magnitude and phase, peaks,
// normalisation and resampling.

#include "MemoryFixture.h"
#include "primitives/flow/ArrayValue.h"
#include "streams/memory/InstFloatArrayPair.h"
#include "streams/memory/InstFloatArrayPeak.h"
#include "streams/memory/InstFloatArrayResample.h"
#include "support/AddressSpaceLimit.h"
#include "support/CapturedLog.h"

#include <cmath>
#include <numbers>

namespace
{

// Drives the float-array components with hand-made input and compares their arrays, values and
// triggers with worked results. A test first fills the fields of its recording sources, then
// triggers the component, which reads them through its links, and last reads the outputs back.
// Watchers linked behind a component record the triggers it sends on, so a test can also tell that
// nothing was announced. ResampleTest wires its four sources and its watcher once in the
// constructor, and its tests change one field at a time and trigger the matching input.
class SignalArrayTest : public MemoryFixture
{
protected:
    // Sources on inputs 0 and 1 of a pair component.
    template <typename T> T* AddPair(RecordingInst*& first, RecordingInst*& second)
    {
        T* component = Add<T>();
        first = Source(component, 0, kCtFloatArray);
        second = Source(component, 1, kCtFloatArray);
        return component;
    }
    // The size is asserted before the loop because a shorter actual array would be indexed past
    // its end. The assertion leaves this helper only, so the calling test goes on after a failure.
    static void ExpectNear(const CInst::FloatArray& actual, const CInst::FloatArray& expected,
                           float tolerance = 1e-5f)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
    }
};

} // namespace

TEST_F(SignalArrayTest, FFTTransformsTheLargestPowerOfTwo)
{
    RecordingInst *real, *imaginary;
    auto* fft = AddPair<CInstFloatArrayFFT>(real, imaginary);
    // With no imaginary array the transform works as if that part were all zeros.
    imaginary->floatArrayNull = true;
    // Of six values the first four, the largest power of two that fits, are transformed. Their sum
    // 4 is divided by the count 4, which gives 1 in bin 0 and 0 in the others, while 7 and 8 pass
    // through unchanged.
    real->floatArray = {1, 1, 1, 1, 7, 8};
    Trigger(fft, 2);
    ExpectNear(*fft->R2L_GetFloatArray(0, 0), {1, 0, 0, 0, 7, 8});
    // The imaginary output still has the full six elements, although its input had none.
    ExpectNear(*fft->R2L_GetFloatArray(0, 1), {0, 0, 0, 0, 0, 0});
}

TEST_F(SignalArrayTest, FFTAndInverseRoundTrip)
{
    RecordingInst *real, *imaginary, *inverseReal, *inverseImaginary;
    auto* fft = AddPair<CInstFloatArrayFFT>(real, imaginary);
    auto* ifft = AddPair<CInstFloatArrayIFFT>(inverseReal, inverseImaginary);
    real->floatArray = {0.5f, -1, 2, 3, 0, 0.25f, 4, -2};
    // The shorter array counts as filled up with zeros to the eight real values, which is why the
    // round trip below ends in four extra zeros.
    imaginary->floatArray = {1, 0, 0, -1};
    Trigger(fft, 2);
    // The results are copied into the sources of the inverse, so the second transform works on
    // data of its own.
    inverseReal->floatArray = *fft->R2L_GetFloatArray(0, 0);
    inverseImaginary->floatArray = *fft->R2L_GetFloatArray(0, 1);
    Trigger(ifft, 2);
    ExpectNear(*ifft->R2L_GetFloatArray(0, 0), real->floatArray);
    ExpectNear(*ifft->R2L_GetFloatArray(0, 1), {1, 0, 0, -1, 0, 0, 0, 0});
    // [1, 0, 0, 0] back to a constant.
    inverseReal->floatArray = {1, 0, 0, 0};
    // The forward transform divides by the count and the inverse does not: a 1 in bin 0 comes back
    // as 1 in each of the four places, not as 0.25.
    inverseImaginary->floatArray = {};
    Trigger(ifft, 2);
    ExpectNear(*ifft->R2L_GetFloatArray(0, 0), {1, 1, 1, 1});
}

TEST_F(SignalArrayTest, FFTOfNothingTriggersNothing)
{
    RecordingInst *real, *imaginary;
    auto* fft = AddPair<CInstFloatArrayFFT>(real, imaginary);
    RecordingInst* watcher = Watch(fft);
    // Both inputs are still empty here, so there is no power of two to transform and no trigger
    // goes out.
    Trigger(fft, 2);
    EXPECT_TRUE(watcher->triggers.empty());
    // One value is already a valid length, 2 to the power 0, and is announced on both outputs in
    // order.
    real->floatArray = {2};
    Trigger(fft, 2);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1}));
}

TEST_F(SignalArrayTest, MagnitudeAndPhaseBothWays)
{
    RecordingInst *real, *imaginary, *magnitude, *phase;
    auto* to = AddPair<CInstFloatArrayToMagPhase>(real, imaginary);
    auto* from = AddPair<CInstFloatArrayFromMagPhase>(magnitude, phase);
    const float pi = std::numbers::pi_v<float>;
    real->floatArray = {0, -1, 3};
    // The missing third imaginary value counts as 0. The pairs are then (0, 1) with magnitude 1
    // and phase pi/2, (-1, 0) with 1 and pi, and (3, 0) with 3 and 0.
    imaginary->floatArray = {1, 0};
    Trigger(to, 2);
    ExpectNear(*to->R2L_GetFloatArray(0, 0), {1, 1, 3});
    ExpectNear(*to->R2L_GetFloatArray(0, 1), {pi / 2, pi, 0});
    magnitude->floatArray = *to->R2L_GetFloatArray(0, 0);
    phase->floatArray = *to->R2L_GetFloatArray(0, 1);
    Trigger(from, 2);
    // The way back needs the tolerance, since the cosine of a float pi/2 is not exactly 0.
    ExpectNear(*from->R2L_GetFloatArray(0, 0), {0, -1, 3});
    ExpectNear(*from->R2L_GetFloatArray(0, 1), {1, 0, 0});
}

TEST_F(SignalArrayTest, PairsStoreTheirResults)
{
    RecordingInst *real, *imaginary;
    auto* fft = AddPair<CInstFloatArrayFFT>(real, imaginary);
    real->floatArray = {1, 2};
    Trigger(fft, 2);
    std::vector<uint8_t> saved = SaveData(fft);
    // The loaded component has no sources, so its outputs can come only from the stored bytes and
    // not from a new transform.
    auto* loaded = Add<CInstFloatArrayFFT>();
    LoadData(loaded, saved, 50);
    EXPECT_EQ(*loaded->R2L_GetFloatArray(0, 0), *fft->R2L_GetFloatArray(0, 0));
    EXPECT_EQ(SaveData(loaded), saved);
    // The count is 0x0fffffff floats with four bytes behind it, so loading must fail instead of
    // giving a short array.
    EXPECT_ANY_THROW(LoadData(loaded, {0xff, 0xff, 0xff, 0x0f, 0, 0, 0, 0}, 50));
    // A count below 0 is an empty array, and the second array follows it.
    auto* negative = Add<CInstFloatArrayFFT>();
    // The first count reads as -2 and takes no floats with it. The next four bytes are therefore
    // the second count, 1, followed by the bytes of 1.0f.
    LoadData(negative, {0xfe, 0xff, 0xff, 0xff, 1, 0, 0, 0, 0, 0, 0x80, 0x3f}, 50);
    EXPECT_TRUE(negative->R2L_GetFloatArray(0, 0)->empty());
    EXPECT_EQ(*negative->R2L_GetFloatArray(0, 1), (CInst::FloatArray{1.0f}));
}

TEST_F(SignalArrayTest, ExtremesTakeTheFirstOfEqualOnes)
{
    auto* max = Add<CInstFloatArrayMax>();
    auto* min = Add<CInstFloatArrayMin>();
    // One source feeds both searches, so each case is set once for the two of them.
    RecordingInst* values = schematic.Add(0, 1, kCtFloatArray);
    schematic.Link(values, 0, max, 0);
    schematic.Link(values, 0, min, 0);
    RecordingInst* watcher = Watch(min);
    struct Case
    {
        std::vector<float> values;
        int32_t maxIndex;
        float maxValue;
        int32_t minIndex;
        float minValue;
    };
    // In the first case 7 stands at 1 and 2, and index 1 wins. An empty array gives index 0 and
    // value 0 for both searches.
    const Case cases[] = {
        {{3, 7, 7, 1}, 1, 7, 3, 1},
        {{}, 0, 0, 0, 0},
        {{-2.5f, -2.5f}, 0, -2.5f, 0, -2.5f},
    };
    for (const Case& c : cases)
    {
        values->floatArray = c.values;
        Trigger(max, 0);
        Trigger(min, 0);
        EXPECT_EQ(max->R2L_GetInt(0, 0), c.maxIndex);
        EXPECT_EQ(max->R2L_GetFloat(0, 1), c.maxValue);
        // Reading the value output as an integer cuts off the fraction towards zero: -2.5 becomes
        // -2.
        EXPECT_EQ(max->R2L_GetInt(0, 1), int32_t(c.maxValue));
        EXPECT_EQ(min->R2L_GetInt(0, 0), c.minIndex);
        EXPECT_EQ(min->R2L_GetFloat(0, 0), float(c.minIndex));
        EXPECT_EQ(min->R2L_GetFloat(0, 1), c.minValue);
    }
    // The watcher hangs on the minimum only, which sends index and value for each case, the empty
    // one included: 2 times 3 triggers.
    EXPECT_EQ(watcher->triggers.size(), 2 * std::size(cases));
}

TEST_F(SignalArrayTest, NormaliseToThePeak)
{
    auto* norm = Add<CInstFloatArrayNorm>();
    RecordingInst* values = Source(norm, 0, kCtFloatArray);
    RecordingInst* watcher = Watch(norm);
    struct Case
    {
        std::vector<float> values;
        std::vector<float> expected;
    };
    // The peak is the largest distance from 0: for {-4, 2} it is 4, which gives -1 and 0.5. With a
    // peak of 0 the values stay as they are, where a division would make NaN of them.
    const Case cases[] = {{{-4, 2}, {-1, 0.5f}}, {{0, 0}, {0, 0}}, {{}, {}}};
    for (const Case& c : cases)
    {
        values->floatArray = c.values;
        Trigger(norm, 0);
        EXPECT_EQ(*norm->R2L_GetFloatArray(0, 0), c.expected);
    }
    // Unlike the transform, an empty array is announced here too.
    EXPECT_EQ(watcher->triggers.size(), std::size(cases));
    // The renewed pass id coming back does nothing.
    norm->L2R_TriggerId(watcher->triggers.back().passId, 0);
    EXPECT_EQ(watcher->triggers.size(), std::size(cases));
}

TEST_F(SignalArrayTest, NormalisePeakIsTheFirstLargestAndFirstSmallest)
{
    // Past a NaN the last largest would be 1, the first largest is 3.
    auto* norm = Add<CInstFloatArrayNorm>();
    // Comparisons with NaN are false, so the result depends on which of several candidates a
    // search keeps. The order of the values matters to this test.
    Source(norm, 0, kCtFloatArray)->floatArray = {1, 3, std::nanf("")};
    Trigger(norm, 0);
    const CInst::FloatArray& result = *norm->R2L_GetFloatArray(0, 0);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_FLOAT_EQ(result[0], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(result[1], 1.0f);
    // NaN differs from itself, so comparing whole arrays for equality would fail here even on the
    // right result.
    EXPECT_TRUE(std::isnan(result[2]));
}

TEST_F(SignalArrayTest, NormStoredFromVersion102AndRecomputedBefore)
{
    auto* norm = Add<CInstFloatArrayNorm>();
    RecordingInst* values = Source(norm, 0, kCtFloatArray);
    values->floatArray = {2, -1};
    // The stored form is a count of 1 and the float 1.0. The source would give {1, -0.5}, so a
    // result of {1} shows that the stored array was used.
    const std::vector<uint8_t> stored = {1, 0, 0, 0, 0, 0, 0x80, 0x3f};
    LoadData(norm, stored, 102);
    EXPECT_EQ(*norm->R2L_GetFloatArray(0, 0), (std::vector<float>{1}));
    EXPECT_EQ(SaveData(norm), stored);
    auto* old = Add<CInstFloatArrayNorm>();
    Source(old, 0, kCtFloatArray)->floatArray = {2, -1};
    // The stream is empty on purpose: before version 102 nothing was stored, and a load that tried
    // to read an array here would run out of bytes.
    LoadData(old, {}, 101);
    // The values now come from the source, with 2 as the peak: 2/2 and -1/2.
    old->UpdateOutputs();
    EXPECT_EQ(*old->R2L_GetFloatArray(0, 0), (std::vector<float>{1, -0.5f}));
}

namespace
{

class ResampleTest : public MemoryFixture
{
protected:
    ResampleTest()
        : component(Add<CInstFloatArrayResample>()), source(Source(component, 0, kCtFloatArray)),
          length(Source(component, 1, kCtInt)), mode(Source(component, 2, kCtInt)),
          wrap(Source(component, 3, kCtBoolean)), watcher(Watch(component))
    {
    }
    // Members are initialised in the order they are declared. The component must stay first,
    // because the sources and the watcher are linked to it while they are made.
    CInstFloatArrayResample* component;
    RecordingInst* source;
    RecordingInst* length;
    RecordingInst* mode;
    RecordingInst* wrap;
    RecordingInst* watcher;
};

} // namespace

TEST_F(ResampleTest, Modes)
{
    struct Case
    {
        std::vector<float> source;
        int32_t length, mode;
        bool wrap;
        std::vector<float> expected;
    };
    // Without wrap the ends map to the ends: 2 values to 3 steps by 1/2, so the middle is 5 in
    // mode 1 and the later value, 10, in mode 0. With wrap the step is 2/3, and position 4/3 lies
    // between 10 and the first value again, 6.67. In mode 2 position 0.5 gives (9*0 + 9*10 - 0 -
    // 20) / 16 = 4.375, the value before the start being taken as 0. Length 1 gives the first
    // value, and an empty source gives zeros.
    const Case cases[] = {
        {{0, 10}, 3, 1, false, {0, 5, 10}},
        {{0, 10}, 3, 1, true, {0, 6.6666665f, 6.666667f}},
        {{0, 10}, 3, 0, false, {0, 10, 10}},
        // The clamped ends bend the curve next to them.
        {{0, 10, 20, 30}, 7, 2, false, {0, 4.375f, 10, 15, 20, 25.625f, 30}},
        {{0, 1, 0, -1}, 4, 2, true, {0, 1, 0, -1}},
        {{4, 5, 6}, 1, 0, false, {4}},
        {{4, 5, 6}, 1, 2, true, {4}},
        {{}, 2, 1, false, {0, 0}},
    };
    for (const Case& c : cases)
    {
        source->floatArray = c.source;
        length->intValue = c.length;
        mode->intValue = c.mode;
        wrap->boolValue = c.wrap;
        // Only input 0 is triggered, so it must take up the new length, mode and wrap as well.
        Trigger(component, 0);
        const CInst::FloatArray& result = *component->R2L_GetFloatArray(0, 0);
        ASSERT_EQ(result.size(), c.expected.size());
        for (size_t i = 0; i < result.size(); ++i)
            EXPECT_NEAR(result[i], c.expected[i], 1e-4f) << c.mode << " " << i;
    }
}

TEST_F(ResampleTest, LengthZeroEmptiesWithoutATrigger)
{
    source->floatArray = {1, 2};
    length->intValue = 2;
    Trigger(component, 0);
    // The trigger of the first resampling is dropped, so that the check below speaks of the length
    // 0 alone.
    watcher->triggers.clear();
    length->intValue = 0;
    Trigger(component, 1);
    EXPECT_TRUE(component->R2L_GetFloatArray(0, 0)->empty());
    EXPECT_TRUE(watcher->triggers.empty());
}

// A length of 2,000,000,000 would need 8 GB: past what an array holds it empties the output
// as a length of 0 does, without a trigger, and says so in the log.
TEST_F(ResampleTest, ALengthPastTheArrayBoundGivesAnEmptyOutput)
{
    source->floatArray = {1, 2};
    length->intValue = 2;
    Trigger(component, 0);
    watcher->triggers.clear();
    // The statement runs in a child process, so the address space limit does not reach the other
    // tests. Leaving through _Exit hands the result over as the exit code.
    EXPECT_EXIT(
        {
            LimitAddressSpaceGrowth(size_t(256) << 20);
            CapturedLog log;
            length->intValue = 2000000000;
            Trigger(component, 1);
            std::_Exit(component->R2L_GetFloatArray(0, 0)->empty() && watcher->triggers.empty() &&
                               log.Count("2000000000") == 1
                           ? 0
                           : 1);
        },
        testing::ExitedWithCode(0), "");
    // The bound itself is still allowed. The child's changes did not reach this process, where the
    // length was still 2.
    length->intValue = int32_t(kMaxArrayElements);
    Trigger(component, 1);
    EXPECT_EQ(component->R2L_GetFloatArray(0, 0)->size(), size_t(kMaxArrayElements));
}

TEST_F(ResampleTest, OnlyChangedLimitedValuesResample)
{
    source->floatArray = {1, 2};
    length->intValue = 2;
    mode->intValue = 5;
    Trigger(component, 0);
    watcher->triggers.clear();
    // Modes 5 and 7 lie past the range and are limited to the same mode, so for the component
    // nothing has changed.
    mode->intValue = 7;
    Trigger(component, 2);
    length->intValue = 2;
    Trigger(component, 1);
    EXPECT_TRUE(watcher->triggers.empty());
    // The wrap flag does change, and it is resampled and announced once.
    wrap->boolValue = true;
    Trigger(component, 3);
    EXPECT_EQ(watcher->triggers.size(), 1u);
}

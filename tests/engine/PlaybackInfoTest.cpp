/*
 * Checks the process-wide playback values (tempo, time signature, position, bar start and two
 * flags), their changed marks and the listeners told of them. A setter stores a value as double
 * and float and marks its kind; NotifyPlaybackInfoListeners then calls the listeners of the marked
 * kinds and clears the marks. Because this state outlives a test, the fixtures reset it. The
 * second half runs the same advance twice, once sample by sample through AdvancePlaybackPosition
 * and once through the block loop built on BeginPlaybackAdvance, and demands identical traces.
 */
#include "engine/PlaybackInfo.h"

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{

// One listener call as it arrived. The listeners of a test append to one shared log, so the index
// of an entry gives the order of calls across listeners.
struct Call
{
    int32_t kind;
    int32_t passId;
    std::string name;
};

// Writes its calls to a log owned by the test and can then run a callback, which lets a test
// change the listener list in the middle of a notification.
class RecordingListener : public IPlaybackInfoListener
{
public:
    RecordingListener(CSynth* synth, std::vector<Call>& log, std::string name)
        : IPlaybackInfoListener(synth), m_log(log), m_name(std::move(name))
    {
    }
    void OnPlaybackInfo(int32_t kind, int32_t passId) override
    {
        // Logged before the callback runs, so this call's entry exists whatever the callback
        // removes or destroys.
        m_log.push_back({kind, passId, m_name});
        if (onCall)
            onCall();
    }
    // Empty unless a test sets it. Calling an empty std::function throws, hence the check in
    // OnPlaybackInfo.
    std::function<void()> onCall;

private:
    // A reference, so the log must outlive the listener. The fixture's log does, since listeners
    // are locals of the test body.
    std::vector<Call>& m_log;
    std::string m_name;
};

class PlaybackInfo : public ::testing::Test
{
protected:
    // Reset on both sides: before the test so it does not depend on what ran earlier, and after it
    // so that its values and marks do not reach the next one.
    PlaybackInfo() { ResetPlaybackInfo(); }
    ~PlaybackInfo() override { ResetPlaybackInfo(); }

    // Forgets the changes that the set-up made.
    void ClearChanges()
    {
        // Notifying is what clears the marks. Listeners already added are called here too, so the
        // log is emptied afterwards.
        NotifyPlaybackInfoListeners();
        log.clear();
    }

    std::vector<Call> log;
};

// Compares flags by their bits. A mask with all bits set is a NaN, which is unequal even to
// itself, so EXPECT_EQ on the doubles would fail.
uint64_t Bits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

TEST_F(PlaybackInfo, StartsWithTheInitialValuesUnchanged)
{
    // Indexed by kind, so the entries must follow the order of the kind constants. A kind added at
    // the end without an entry here would be expected to start at 0.0.
    const double initial[kPlaybackInfoKindCount] = {120.0, 0.0, 0.0, 4.0, 4.0, 0.0, 0.0};
    for (int32_t kind = 0; kind < kPlaybackInfoKindCount; ++kind)
    {
        SCOPED_TRACE(kind);
        EXPECT_EQ(GetPlaybackValue(kind), initial[kind]);
        EXPECT_EQ(GetPlaybackFloat(kind), static_cast<float>(initial[kind]));
        EXPECT_FALSE(IsPlaybackInfoChanged(kind));
    }
}

TEST_F(PlaybackInfo, ValuesKeepTheirAddresses)
{
    // Both pointers are taken before the changes and read after them, so a reset must write into
    // the same storage rather than replace it. Code that keeps such an address depends on this.
    const double* tempo = GetPlaybackValueAddress(kPlaybackTempo);
    const float* tempoFloat = GetPlaybackFloatAddress(kPlaybackTempo);
    SetPlaybackTempo(98.5);
    ResetPlaybackInfo();
    SetPlaybackTempo(140.0);
    EXPECT_EQ(GetPlaybackValueAddress(kPlaybackTempo), tempo);
    EXPECT_EQ(*tempo, 140.0);
    EXPECT_EQ(*tempoFloat, 140.0f);
    // Kinds run from 0 to kPlaybackInfoKindCount - 1; the count itself and -1 are the nearest
    // invalid values on either side.
    EXPECT_EQ(GetPlaybackValueAddress(kPlaybackInfoKindCount), nullptr);
    EXPECT_EQ(GetPlaybackFloatAddress(-1), nullptr);
}

TEST_F(PlaybackInfo, SettersMarkAChangeOnlyForANewValue)
{
    struct Case
    {
        int32_t kind;
        void (*set)(double);
        double value;
    };
    // Each value differs from the initial one, as the second set must count as a change, and each
    // is exact in a float.
    const Case cases[] = {
        {kPlaybackTempo, SetPlaybackTempo, 133.25},
        {kPlaybackNumerator, SetPlaybackNumerator, 7.0},
        {kPlaybackDenominator, SetPlaybackDenominator, 8.0},
        {kPlaybackBarStart, SetPlaybackBarStart, 16.0},
        {kPlaybackPosition, SetHostPlaybackPosition, 17.5},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.kind);
        ClearChanges();
        // Writes back the value already stored, which must leave the mark clear.
        test.set(GetPlaybackValue(test.kind));
        EXPECT_FALSE(IsPlaybackInfoChanged(test.kind));
        test.set(test.value);
        EXPECT_TRUE(IsPlaybackInfoChanged(test.kind));
        EXPECT_EQ(GetPlaybackValue(test.kind), test.value);
        EXPECT_EQ(GetPlaybackFloat(test.kind), static_cast<float>(test.value));
    }
}

TEST_F(PlaybackInfo, HostPositionLeavesTheBarStartAlone)
{
    // In 4/4 position 9.5 lies in the bar that starts at 8, yet the bar start stays 0: the host
    // supplies the two values separately, unlike SetPlaybackPosition, which derives one from the
    // other.
    SetHostPlaybackPosition(9.5);
    EXPECT_EQ(GetPlaybackValue(kPlaybackBarStart), 0.0);
    EXPECT_FALSE(IsPlaybackInfoChanged(kPlaybackBarStart));
}

TEST_F(PlaybackInfo, BarStartFollowsThePositionInBarsOfTheTimeSignature)
{
    struct Case
    {
        double numerator;
        double denominator;
        double position;
        double barStart;
    };
    // A bar lasts numerator / denominator * 4, so 6/8 gives 3 and position 9.5 falls in the bar
    // from 9. Rounding goes down, not towards zero: in 4/4, -1 belongs to the bar from -4. A
    // position exactly on a bar line, such as 8, starts its own bar.
    const Case cases[] = {
        {4, 4, 9.5, 8.0}, {6, 8, 9.5, 9.0}, {3, 4, 7.0, 6.0},
        {4, 4, 8.0, 8.0}, {4, 4, 0.5, 0.0}, {4, 4, -1.0, -4.0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.position);
        EXPECT_EQ(ComputeBarStart(test.position, test.numerator, test.denominator), test.barStart);
        // The signature is set before the position because the bar start is computed from the
        // signature in force when the position is set.
        SetPlaybackNumerator(test.numerator);
        SetPlaybackDenominator(test.denominator);
        SetPlaybackPosition(test.position);
        EXPECT_EQ(GetPlaybackValue(kPlaybackPosition), test.position);
        EXPECT_EQ(GetPlaybackValue(kPlaybackBarStart), test.barStart);
        EXPECT_EQ(GetPlaybackFloat(kPlaybackBarStart), static_cast<float>(test.barStart));
    }
}

TEST_F(PlaybackInfo, PositionMarksTheBarStartOnlyWhenItMoves)
{
    // Moves the bar start from 0 to 8. The later 10.5 is still inside the bar from 8 to 12, so
    // only the position is marked then.
    SetPlaybackPosition(9.5);
    EXPECT_TRUE(IsPlaybackInfoChanged(kPlaybackBarStart));
    ClearChanges();
    SetPlaybackPosition(10.5);
    EXPECT_TRUE(IsPlaybackInfoChanged(kPlaybackPosition));
    EXPECT_FALSE(IsPlaybackInfoChanged(kPlaybackBarStart));
}

TEST_F(PlaybackInfo, ATimeSignatureWithoutBarLengthKeepsTheBarStart)
{
    SetPlaybackPosition(9.5);
    ClearChanges();
    // 4 / 0 gives an infinite bar length and 4 / -4 a negative one; neither can place a bar line.
    // Position 13 would start its bar at 12 in 4/4, so a value of 8 shows that the old bar start
    // was kept.
    for (double denominator : {0.0, -4.0})
    {
        SetPlaybackDenominator(denominator);
        SetPlaybackPosition(13.0);
        EXPECT_EQ(GetPlaybackValue(kPlaybackBarStart), 8.0);
        EXPECT_FALSE(IsPlaybackInfoChanged(kPlaybackBarStart));
    }
    // A numerator of 0 gives a bar length of 0, tried here through AdvancePlaybackPosition, which
    // must keep the old bar start as well.
    SetPlaybackNumerator(0.0);
    SetPlaybackDenominator(4.0);
    AdvancePlaybackPosition(1.0);
    EXPECT_EQ(GetPlaybackValue(kPlaybackBarStart), 8.0);
}

TEST_F(PlaybackInfo, AdvanceByZeroMarksNothing)
{
    SetPlaybackPosition(5.0);
    ClearChanges();
    AdvancePlaybackPosition(0.0);
    EXPECT_FALSE(IsPlaybackInfoChanged(kPlaybackPosition));
    EXPECT_FALSE(IsPlaybackInfoChanged(kPlaybackBarStart));
    EXPECT_EQ(GetPlaybackValue(kPlaybackPosition), 5.0);
}

TEST_F(PlaybackInfo, AdvanceMarksPositionAndBarStartEvenWithinOneBar)
{
    SetPlaybackPosition(5.0);
    ClearChanges();
    // 5.25 is still in the bar from 4, so the bar start keeps its value but is marked all the
    // same. SetPlaybackPosition differs here: it marks the bar start only when it moves.
    AdvancePlaybackPosition(0.25);
    EXPECT_EQ(GetPlaybackValue(kPlaybackPosition), 5.25);
    EXPECT_EQ(GetPlaybackValue(kPlaybackBarStart), 4.0);
    EXPECT_TRUE(IsPlaybackInfoChanged(kPlaybackPosition));
    EXPECT_TRUE(IsPlaybackInfoChanged(kPlaybackBarStart));
    // 5.25 + 3 = 8.25, which crosses the bar line at 8.
    AdvancePlaybackPosition(3.0);
    EXPECT_EQ(GetPlaybackValue(kPlaybackBarStart), 8.0);
}

TEST_F(PlaybackInfo, FlagsAreStoredAsMasks)
{
    EXPECT_EQ(Bits(MaskFromBool(true)), ~uint64_t{0});
    EXPECT_EQ(MaskFromBool(false), 0.0);
    struct Case
    {
        int32_t kind;
        void (*set)(bool);
    };
    for (const Case& test :
         {Case{kPlaybackOffline, SetOfflineFlag}, Case{kPlaybackPlaying, SetTransportPlayingFlag}})
    {
        SCOPED_TRACE(test.kind);
        ClearChanges();
        // Flags are clear after the reset, so clearing them again is no change.
        test.set(false);
        EXPECT_FALSE(IsPlaybackInfoChanged(test.kind));
        test.set(true);
        EXPECT_TRUE(IsPlaybackInfoChanged(test.kind));
        EXPECT_TRUE(GetPlaybackFlag(test.kind));
        EXPECT_EQ(Bits(GetPlaybackValue(test.kind)), ~uint64_t{0});
        // The float copy is a full mask of its own width, 32 set bits, so it can serve in bitwise
        // operations just as the double does.
        EXPECT_EQ(Bits(GetPlaybackFloat(test.kind)), 0xFFFFFFFFu);
        ClearChanges();
        test.set(true);
        EXPECT_FALSE(IsPlaybackInfoChanged(test.kind));
        test.set(false);
        EXPECT_TRUE(IsPlaybackInfoChanged(test.kind));
        EXPECT_FALSE(GetPlaybackFlag(test.kind));
        EXPECT_EQ(Bits(GetPlaybackValue(test.kind)), 0u);
        EXPECT_EQ(Bits(GetPlaybackFloat(test.kind)), 0u);
    }
}

TEST_F(PlaybackInfo, AListenerAddedTwiceIsCalledOnce)
{
    // The listener needs an engine: the pass id comes from one, and a listener without an engine
    // is passed over until a pass id exists.
    CSynth synth;
    RecordingListener listener(&synth, log, "a");
    AddPlaybackInfoListener(kPlaybackTempo, &listener);
    AddPlaybackInfoListener(kPlaybackTempo, &listener);
    EXPECT_EQ(CountPlaybackInfoListeners(kPlaybackTempo), 1u);
    SetPlaybackTempo(90.0);
    NotifyPlaybackInfoListeners();
    EXPECT_EQ(log.size(), 1u);
}

// The audio thread's notification does not wait for the mutex: the change waits instead.
TEST_F(PlaybackInfo, NotificationWhileTheAudioMutexIsBusyComesAtTheNextCall)
{
    CSynth synth;
    RecordingListener listener(&synth, log, "a");
    AddPlaybackInfoListener(kPlaybackTempo, &listener);
    SetPlaybackTempo(90.0);
    {
        // The mutex has to be held by another thread. The thread that already holds it can still
        // notify, as the second half of this test shows.
        OtherThreadLock busy(GetAudioEngineMutex());
        NotifyPlaybackInfoListeners();
    }
    // The skipped notification must leave the mark set, otherwise the change would be lost instead
    // of delivered by the next call.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(IsPlaybackInfoChanged(kPlaybackTempo));
    {
        // Held here, as the audio thread holds it in its block: the engine's other threads
        // take the mutex now and then, and the notification would wait for the next call.
        AudioEngineGuard held;
        NotifyPlaybackInfoListeners();
    }
    EXPECT_EQ(log.size(), 1u);
}

// A listener that removes itself and another one while it is called: the other is not called,
// and the list is closed up after the calls.
TEST_F(PlaybackInfo, ListenersRemovedDuringTheCallsAreNotCalled)
{
    CSynth synth;
    RecordingListener first(&synth, log, "a");
    RecordingListener second(&synth, log, "b");
    RecordingListener third(&synth, log, "c");
    for (RecordingListener* listener : {&first, &second, &third})
        AddPlaybackInfoListener(kPlaybackTempo, listener);
    // The count drops to 1 while the calls are still running, so removed entries stop counting at
    // once even though the list is closed up later.
    first.onCall = [&]()
    {
        RemovePlaybackInfoListener(kPlaybackTempo, &first);
        RemovePlaybackInfoListener(kPlaybackTempo, &second);
        EXPECT_EQ(CountPlaybackInfoListeners(kPlaybackTempo), 1u);
    };
    SetPlaybackTempo(90.0);
    NotifyPlaybackInfoListeners();
    // The third listener is still reached after the two before it were removed. Closing up the
    // list during the loop would shift it and could make the loop skip it.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].name, "a");
    EXPECT_EQ(log[1].name, "c");
    EXPECT_EQ(CountPlaybackInfoListeners(kPlaybackTempo), 1u);
    log.clear();
    SetPlaybackTempo(91.0);
    NotifyPlaybackInfoListeners();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].name, "c");
}

TEST_F(PlaybackInfo, TwoChangesBeforeOneNotificationCallOnceWithTheLatestValue)
{
    CSynth synth;
    RecordingListener listener(&synth, log, "a");
    double seen = 0.0;
    // Reads the value during the call, as a listener gets only the kind and the pass id. It sees
    // 100, the second of the two tempos.
    listener.onCall = [&]() { seen = GetPlaybackValue(kPlaybackTempo); };
    AddPlaybackInfoListener(kPlaybackTempo, &listener);
    SetPlaybackTempo(90.0);
    SetPlaybackTempo(100.0);
    NotifyPlaybackInfoListeners();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, kPlaybackTempo);
    EXPECT_EQ(seen, 100.0);
    EXPECT_FALSE(IsPlaybackInfoChanged(kPlaybackTempo));
    // The mark was cleared by the first notification, so this one has nothing to deliver.
    NotifyPlaybackInfoListeners();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(PlaybackInfo, OneNotificationCallsEveryListenerWithOnePassIdInKindOrder)
{
    CSynth first;
    CSynth second;
    // Two distant start values show which engine's counter was used: 701 can only come from the
    // second engine, 42 would come from the first.
    first.m_passId = 41;
    second.m_passId = 700;
    RecordingListener signature(&first, log, "signature");
    RecordingListener tempo(&second, log, "tempo");
    RecordingListener playing(&second, log, "playing");
    // Added in the reverse of the expected order, so the order of the calls can only come from the
    // kinds.
    AddPlaybackInfoListener(kPlaybackPlaying, &playing);
    AddPlaybackInfoListener(kPlaybackDenominator, &signature);
    AddPlaybackInfoListener(kPlaybackNumerator, &signature);
    AddPlaybackInfoListener(kPlaybackTempo, &tempo);
    SetTransportPlayingFlag(true);
    SetPlaybackNumerator(3.0);
    SetPlaybackDenominator(8.0);
    SetPlaybackTempo(80.0);
    NotifyPlaybackInfoListeners();
    // The tempo listener comes first, so its engine gives the pass id.
    std::vector<std::pair<int32_t, std::string>> order;
    for (const Call& call : log)
    {
        order.push_back({call.kind, call.name});
        EXPECT_EQ(call.passId, 701);
    }
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {kPlaybackTempo, "tempo"},
        {kPlaybackNumerator, "signature"},
        {kPlaybackDenominator, "signature"},
        {kPlaybackPlaying, "playing"}};
    EXPECT_EQ(order, expected);
    // Only the engine that gave the pass id counts up. The other stays at 41 although its listener
    // was called, with 701.
    EXPECT_EQ(second.m_passId.load(), 701);
    EXPECT_EQ(first.m_passId.load(), 41);
}

TEST_F(PlaybackInfo, ListenersWithoutEngineWaitForAPassId)
{
    CSynth synth;
    synth.m_passId = 9;
    // First in the list and without an engine, so no pass id exists yet when its turn comes and it
    // is not called. The owned listener then raises its engine's id from 9 to 10, which the last
    // one, also without an engine, receives.
    RecordingListener loose(nullptr, log, "loose");
    RecordingListener owned(&synth, log, "owned");
    RecordingListener looseLater(nullptr, log, "looseLater");
    AddPlaybackInfoListener(kPlaybackTempo, &loose);
    AddPlaybackInfoListener(kPlaybackTempo, &owned);
    AddPlaybackInfoListener(kPlaybackTempo, &looseLater);
    SetPlaybackTempo(60.0);
    NotifyPlaybackInfoListeners();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].name, "owned");
    EXPECT_EQ(log[1].name, "looseLater");
    EXPECT_EQ(log[1].passId, 10);
}

TEST_F(PlaybackInfo, RemovingKeepsTheOrderOfTheOthers)
{
    CSynth synth;
    RecordingListener a(&synth, log, "a");
    RecordingListener b(&synth, log, "b");
    RecordingListener c(&synth, log, "c");
    for (RecordingListener* listener : {&a, &b, &c})
        AddPlaybackInfoListener(kPlaybackPosition, listener);
    RemovePlaybackInfoListener(kPlaybackPosition, &a);
    // Removing a listener that is no longer in the list does nothing. Adding it again puts it at
    // the end, giving b, c, a.
    RemovePlaybackInfoListener(kPlaybackPosition, &a);
    AddPlaybackInfoListener(kPlaybackPosition, &a);
    SetHostPlaybackPosition(1.0);
    NotifyPlaybackInfoListeners();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].name, "b");
    EXPECT_EQ(log[1].name, "c");
    EXPECT_EQ(log[2].name, "a");
}

TEST_F(PlaybackInfo, AListenerRemovedDuringANotificationIsNotCalled)
{
    CSynth synth;
    RecordingListener first(&synth, log, "first");
    // Held by pointer so the callback can destroy it while the notification is running. It must be
    // removed from the list first, and the running loop must not touch it again.
    auto second = std::make_unique<RecordingListener>(&synth, log, "second");
    first.onCall = [&]()
    {
        RemovePlaybackInfoListener(kPlaybackTempo, second.get());
        second.reset();
    };
    AddPlaybackInfoListener(kPlaybackTempo, &first);
    AddPlaybackInfoListener(kPlaybackTempo, second.get());
    SetPlaybackTempo(75.0);
    NotifyPlaybackInfoListeners();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].name, "first");
}

TEST_F(PlaybackInfo, KindsOutOfRangeAreIgnored)
{
    CSynth synth;
    RecordingListener listener(&synth, log, "a");
    // Adding to a kind out of range is dropped silently, and reading one gives 0.0 or false, so
    // callers get a harmless default rather than an access outside the tables.
    AddPlaybackInfoListener(kPlaybackInfoKindCount, &listener);
    AddPlaybackInfoListener(-1, &listener);
    EXPECT_EQ(CountPlaybackInfoListeners(kPlaybackInfoKindCount), 0u);
    EXPECT_EQ(GetPlaybackValue(kPlaybackInfoKindCount), 0.0);
    EXPECT_FALSE(IsPlaybackInfoChanged(-1));
}

} // namespace

namespace
{

// One run of the advance: the state before the block, the step per sample and the number of
// samples.
struct BlockAdvanceCase
{
    const char* name;
    double numerator;
    double denominator;
    double start;
    double barStart; // as the host left it before the block
    double delta;
    int32_t samples;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of
    // the raw bytes of the struct.
    friend void PrintTo(const BlockAdvanceCase& value, std::ostream* out) { *out << value.name; }
};

// What the playback values hold after each sample, and which kinds are marked changed.
struct AdvanceTrace
{
    // The vectors get one entry per sample; the two marks are read once, after the last sample.
    std::vector<double> positions;
    std::vector<float> positionFloats;
    std::vector<double> barStarts;
    std::vector<float> barStartFloats;
    bool positionChanged = false;
    bool barStartChanged = false;
};

// Gives both runs the same start. The host setter is used for the position because
// SetPlaybackPosition would derive the bar start, and some cases need one that does not fit the
// position. The closing notification clears the marks, so those read later come from the advance
// alone.
void StartCase(const BlockAdvanceCase& test)
{
    ResetPlaybackInfo();
    SetPlaybackNumerator(test.numerator);
    SetPlaybackDenominator(test.denominator);
    SetHostPlaybackPosition(test.start);
    SetPlaybackBarStart(test.barStart);
    NotifyPlaybackInfoListeners();
}

void Record(AdvanceTrace& trace)
{
    trace.positions.push_back(GetPlaybackValue(kPlaybackPosition));
    trace.positionFloats.push_back(GetPlaybackFloat(kPlaybackPosition));
    trace.barStarts.push_back(GetPlaybackValue(kPlaybackBarStart));
    trace.barStartFloats.push_back(GetPlaybackFloat(kPlaybackBarStart));
}

// Must run before the next StartCase, which clears the marks.
void RecordChanges(AdvanceTrace& trace)
{
    trace.positionChanged = IsPlaybackInfoChanged(kPlaybackPosition);
    trace.barStartChanged = IsPlaybackInfoChanged(kPlaybackBarStart);
}

class BlockAdvance : public testing::TestWithParam<BlockAdvanceCase>
{
protected:
    void TearDown() override { ResetPlaybackInfo(); }
};

} // namespace

// The block loop (as the audio output runs it) leaves every sample's values and the changed
// marks exactly as one AdvancePlaybackPosition per sample does.
TEST_P(BlockAdvance, MatchesOneAdvancePerSample)
{
    const BlockAdvanceCase& test = GetParam();
    StartCase(test);
    // The reference run, with one full AdvancePlaybackPosition per sample.
    AdvanceTrace expected;
    for (int32_t i = 0; i < test.samples; ++i)
    {
        AdvancePlaybackPosition(test.delta);
        Record(expected);
    }
    RecordChanges(expected);

    StartCase(test);
    AdvanceTrace actual;
    // Gives pointers to the stored position values, which the loop writes directly, and the range
    // from low to high in which the bar start need not be followed. With no samples the reference
    // loop marks nothing, so this call on its own must not mark anything either.
    PlaybackAdvance advance = BeginPlaybackAdvance(test.delta, test.samples);
    int32_t follows = 0;
    for (int32_t i = 0; i < test.samples; ++i)
    {
        *advance.position += test.delta;
        *advance.positionFloat = float(*advance.position);
        // Written as a negated "inside" test so that a NaN in the position or in a limit counts as
        // outside and leads to a follow, which a plain "outside" test would miss.
        if (!(*advance.position >= advance.low && *advance.position <= advance.high))
        {
            FollowPlaybackBarStart(advance);
            ++follows;
        }
        Record(actual);
    }
    RecordChanges(actual);

    EXPECT_EQ(actual.positions, expected.positions);
    EXPECT_EQ(actual.positionFloats, expected.positionFloats);
    // Bit for bit: NaN bar starts never occur, so == compares every value.
    EXPECT_EQ(actual.barStarts, expected.barStarts);
    EXPECT_EQ(actual.barStartFloats, expected.barStartFloats);
    EXPECT_EQ(actual.positionChanged, expected.positionChanged);
    EXPECT_EQ(actual.barStartChanged, expected.barStartChanged);
    // The bound applies only to a forward step through bars of positive length; the other cases
    // have no such number of bars to compare with.
    if (test.numerator / test.denominator > 0.0 && test.delta > 0.0)
    {
        // The bar start is followed about once per bar, not once per sample.
        double bars = test.delta * test.samples / (test.numerator / test.denominator * 4.0);
        // SevenEight moves about 37.04 in bars of 3.5, or 10.58 bars, so at most 13 follows are
        // allowed in 3000 samples. The extra 3 leaves room for a foreign bar start and for
        // rounding at the bar lines.
        EXPECT_LE(follows, int32_t(bars) + 3);
    }
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation. Backwards ends near 4.01 - 0.03 = 3.98, which takes the bar start from 4 back to 0.
INSTANTIATE_TEST_SUITE_P(Cases, BlockAdvance,
                         testing::Values(
                             // 120 bpm at 44,100 Hz, across several bars of 4/4.
                             BlockAdvanceCase{"FourFourAcrossBars", 4, 4, 3.9, 0.0, 2.0 / 44100.0,
                                              20000},
                             // A step that does not divide the bar, in 7/8 and 6/8.
                             BlockAdvanceCase{"SevenEight", 7, 8, 0.0, 0.0, 0.0123456789, 3000},
                             BlockAdvanceCase{"SixEight", 6, 8, 2.999999, 0.0, 1e-7, 100},
                             // Backwards, over a bar line.
                             BlockAdvanceCase{"Backwards", 4, 4, 4.01, 4.0, -0.001, 30},
                             // Standing still: a bar start the host set elsewhere is followed once.
                             BlockAdvanceCase{"StillWithAForeignBarStart", 4, 4, 9.5, 3.0, 0.0, 10},
                             BlockAdvanceCase{"StillInPlace", 4, 4, 9.5, 8.0, 0.0, 10},
                             // No bar length: the bar start stays as it was.
                             BlockAdvanceCase{"NoBarLength", 0, 4, 1.0, 2.0, 0.01, 10},
                             // Far from zero, where a step is a few units in the last place.
                             BlockAdvanceCase{"LargePosition", 3, 4, 1e9, 0.0, 1e-6, 2000},
                             BlockAdvanceCase{"NoSamples", 4, 4, 1.0, 0.0, 0.5, 0}),
                         [](const testing::TestParamInfo<BlockAdvanceCase>& info)
                         { return info.param.name; });

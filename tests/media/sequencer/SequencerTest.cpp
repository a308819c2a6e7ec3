// The sequencer core: the segments a block is cut into, the transport, sample-rate changes and
// the track list.

#include "media/sequencer/Sequencer.h"
#include "engine/PlaybackInfo.h"
#include "media/sequencer/SeqIO.h"
#include "media/sequencer/SeqTrack.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// What a track saw of a block.
struct TrackCalls
{
    // Each pair is the start and end of a segment in song samples, the end exclusive. Offset,
    // length and jump are not kept, so tests that need those read the segments from the sequencer
    // itself.
    std::vector<std::pair<uint64_t, uint64_t>> played;
    std::vector<std::pair<uint64_t, uint64_t>> recorded;
};

// Writes into a TrackCalls owned by someone else. The endpoint hands its track over to ISeqIO, so
// keeping the record outside lets a test read it without reaching into the track.
class RecordingTrack : public CSeqTrack
{
public:
    explicit RecordingTrack(TrackCalls& calls) : m_calls(calls) {}
    int32_t GetKind() const override { return 2; }
    void PlaySegment(CSeqBlockContext*, const CSeqSegment* segment) override
    {
        m_calls.played.emplace_back(segment->start, segment->end);
    }
    void RecordSegment(CSeqBlockContext*, const CSeqSegment* segment) override
    {
        m_calls.recorded.emplace_back(segment->start, segment->end);
    }

private:
    // The endpoint passes its own calls member here before that member is constructed, because
    // base classes are built first. Binding the reference is fine, but neither the constructor nor
    // the destructor of the track may read or write through it.
    TrackCalls& m_calls;
};

// Stands in for a track component. It counts BeginBlock and EndBlock separately, since a block can
// be begun and have its end put off to the next PrepareBlock.
class TestEndpoint : public ISeqIO
{
public:
    // The flag decides whether AddTrack may give an unnamed endpoint a numbered name. With false,
    // an empty name stays empty.
    explicit TestEndpoint(bool usesDefaultName = true)
        : ISeqIO(nullptr, std::make_unique<RecordingTrack>(calls)),
          m_usesDefaultName(usesDefaultName)
    {
    }
    bool UsesDefaultName() override { return m_usesDefaultName; }
    std::string GetName() override { return name; }
    void SetName(const std::string& newName) override { name = newName; }
    void BeginBlock(CSeqBlockContext*) override { ++begun; }
    void EndBlock(CSeqBlockContext*) override { ++ended; }

    TrackCalls calls;
    std::string name;
    int begun = 0;
    int ended = 0;

private:
    bool m_usesDefaultName;
};

class SequencerTest : public ::testing::Test
{
protected:
    // A plain copy of the whole-number fields of CSeqSegment, so that lists can be compared with
    // ==. The beat fields are left out because they need a floating-point comparison of their own.
    // Start and end are song positions, while offset and length count samples within the block.
    struct Segment
    {
        uint64_t start;
        uint64_t end;
        int32_t offset;
        int32_t length;
        bool jump;
        bool operator==(const Segment&) const = default;
    };
    // One complete block as the host drives it. Tests that look between the two calls, or take the
    // lock around just one of them, call PrepareBlock and FinishBlock themselves.
    void Block(int32_t samples)
    {
        sequencer.PrepareBlock(samples);
        sequencer.FinishBlock();
    }

    // Only the test's blocks and calls prepare: no tick of the sequencer takes its lock during
    // a block, which would leave the block out.
    platform::ManualClock clock{1000};
    // The order of these members matters: the scope refers to the clock, and the sequencer comes
    // last so that it is both constructed and destroyed while the manual scope is in place.
    platform::ManualGuiThreadScope manual{clock};
    CSequencer sequencer{nullptr};
};

} // namespace

TEST_F(SequencerTest, TransportStartsStoppedAtZeroWithTheLoopFlagAndNoLoop)
{
    EXPECT_FALSE(sequencer.IsRunning());
    // The loop flag and the loop range are separate. The flag starts on, but blocks run straight
    // through until SetLoop gives an end above the start.
    EXPECT_TRUE(sequencer.IsLoopEnabled());
    EXPECT_FALSE(sequencer.HasValidLoop());
    EXPECT_EQ(sequencer.GetTimeSignature(), std::make_pair(4, 4));
    EXPECT_EQ(sequencer.GetSampleRate(), 44100.0);
    EXPECT_EQ(sequencer.GetPosition(), 0u);
    EXPECT_DOUBLE_EQ(sequencer.GetSecondsPerBeat(), 0.5);
    // 120 beats a minute at 44100 Hz.
    EXPECT_DOUBLE_EQ(sequencer.GetSamplesPerBeat(), 22050.0);
}

TEST_F(SequencerTest, TransportOperationsSetTheValues)
{
    sequencer.SetTempo(90.0);
    // A tempo of 0 is ignored and the 90 set before stays. That gives 44100 * 60 / 90 = 29,400
    // samples a beat, on which the beat values below rest: 44100 / 29400 = 1.5, 88200 / 29400 = 3
    // and 66150 / 29400 = 2.25.
    sequencer.SetTempo(0.0);
    sequencer.SetTimeSignature(7, 8);
    sequencer.SetLoop(44100, 88200);
    sequencer.SetPosition(66150);
    EXPECT_DOUBLE_EQ(sequencer.GetSamplesPerBeat(), 29400.0);
    EXPECT_EQ(sequencer.GetTimeSignature(), std::make_pair(7, 8));
    EXPECT_DOUBLE_EQ(sequencer.GetLoopStartInBeats(), 1.5);
    EXPECT_DOUBLE_EQ(sequencer.GetLoopEndInBeats(), 3.0);
    EXPECT_DOUBLE_EQ(sequencer.GetPositionInBeats(), 2.25);
    sequencer.EnableLoop(false);
    EXPECT_FALSE(sequencer.IsLoopEnabled());
    sequencer.Start();
    EXPECT_TRUE(sequencer.IsRunning());
    sequencer.Stop();
    EXPECT_FALSE(sequencer.IsRunning());
}

// Covers how PrepareBlock divides 256 samples around the loop. A segment ends at the loop end and
// the rest of the block goes on from the loop start, marked as a jump, with an offset that
// continues where the segment before stopped.
TEST_F(SequencerTest, BlocksAreCutAtTheLoopEnd)
{
    struct Case
    {
        const char* name;
        uint64_t loopStart, loopEnd;
        bool loopEnabled;
        uint64_t position;
        // A block of 100 samples ended at the position before.
        bool continued;
        std::vector<Segment> segments;
        // A block that ends exactly at the loop end already leaves the position at the loop start:
        // 744 + 256 = 1000 is published as 0, not 1000.
        uint64_t positionAfter;
    };
    // In the first case 100 samples lie between 900 and the loop end at 1000, so 156 are left to
    // play from 0 at offset 100. A position past the loop end goes to the loop start before
    // anything plays: 5000 becomes 200, and the block ends at 456.
    const Case cases[] = {
        {"wraps inside the block",
         0,
         1000,
         true,
         900,
         true,
         {{900, 1000, 0, 100, false}, {0, 156, 100, 156, true}},
         156},
        {"ends at the loop end", 0, 1000, true, 744, true, {{744, 1000, 0, 256, false}}, 0},
        {"past the loop end", 200, 1000, true, 5000, false, {{200, 456, 0, 256, true}}, 456},
        {"loop longer than the block",
         0,
         100000,
         true,
         1000,
         true,
         {{1000, 1256, 0, 256, false}},
         1256},
        {"disabled loop", 0, 1000, false, 900, true, {{900, 1156, 0, 256, false}}, 1156},
        {"loop end not above its start",
         1000,
         1000,
         true,
         900,
         true,
         {{900, 1156, 0, 256, false}},
         1156},
        {"first block",
         0,
         1000,
         true,
         900,
         false,
         {{900, 1000, 0, 100, true}, {0, 156, 100, 156, true}},
         156},
    };
    for (const Case& test : cases)
    {
        // A new sequencer for each case, because the jump flag depends on where the previous block
        // ended and would otherwise carry over from the case before.
        CSequencer fresh(nullptr);
        fresh.SetLoop(test.loopStart, test.loopEnd);
        fresh.EnableLoop(test.loopEnabled);
        fresh.Start();
        // A continued case starts 100 samples early and runs a block of 100 to arrive at its
        // position, for example 800 to 900. The block under test then follows on without a jump.
        // Setting the position directly leaves no block before it, so its first segment is a jump.
        fresh.SetPosition(test.continued ? test.position - 100 : test.position);
        if (test.continued)
        {
            fresh.PrepareBlock(100);
            fresh.FinishBlock();
        }
        ASSERT_EQ(fresh.GetPosition(), test.position) << test.name;
        fresh.PrepareBlock(256);
        std::vector<Segment> segments;
        for (int32_t i = 0; i < fresh.GetSegmentCount(); ++i)
        {
            const CSeqSegment& segment = fresh.GetSegment(i);
            segments.push_back(
                {segment.start, segment.end, segment.offset, segment.length, segment.jump});
            // The new sequencer keeps the default tempo and rate, hence 22,050 samples a beat.
            EXPECT_DOUBLE_EQ(segment.startBeat, segment.start / 22050.0);
            EXPECT_DOUBLE_EQ(segment.endBeat, segment.end / 22050.0);
        }
        fresh.FinishBlock();
        EXPECT_EQ(segments, test.segments) << test.name;
        EXPECT_EQ(fresh.GetPosition(), test.positionAfter) << test.name;
    }
}

TEST_F(SequencerTest, ALoopTooShortForTheBlockStopsAtSixtyFourSegments)
{
    // Two samples a turn would need 128 segments for a block of 256. The limit of 64 is reached
    // after 64 * 2 = 128 samples, which keeps the segment list bounded however short the loop is.
    sequencer.SetLoop(10, 12);
    sequencer.SetPosition(10);
    sequencer.Start();
    sequencer.PrepareBlock(256);
    ASSERT_EQ(sequencer.GetSegmentCount(), CSequencer::kMaxSegments);
    const CSeqSegment& last = sequencer.GetSegment(CSequencer::kMaxSegments - 1);
    // 128 samples are covered; the rest of the block belongs to no segment.
    EXPECT_EQ(last.offset + last.length, 128);
    EXPECT_EQ(last.start, 10u);
    EXPECT_EQ(last.end, 12u);
    sequencer.FinishBlock();
    // The last segment ended at 12, the loop end, so the position wraps to 10. The 128 samples
    // without a segment do not move it.
    EXPECT_EQ(sequencer.GetPosition(), 10u);
}

TEST_F(SequencerTest, AStoppedTransportCutsBlocksButPlaysRecordsAndMovesNothing)
{
    TestEndpoint endpoint;
    sequencer.AddTrack(&endpoint);
    sequencer.SetPosition(500);
    // Two blocks, to show that the second does not count as a continuation of the first although
    // both start at 500.
    for (int i = 0; i < 2; ++i)
    {
        Block(256);
        ASSERT_EQ(sequencer.GetSegmentCount(), 1);
        // Every block starts where the one before started: a jump each time.
        EXPECT_TRUE(sequencer.GetSegment(0).jump);
        EXPECT_EQ(sequencer.GetSegment(0).start, 500u);
    }
    EXPECT_EQ(sequencer.GetPosition(), 500u);
    EXPECT_TRUE(endpoint.calls.played.empty());
    EXPECT_TRUE(endpoint.calls.recorded.empty());
    // Endpoints get their begin and end calls for a stopped transport too. Only PlaySegment and
    // RecordSegment depend on it running.
    EXPECT_EQ(endpoint.begun, 2);
    EXPECT_EQ(endpoint.ended, 2);
}

TEST_F(SequencerTest, RunningTracksPlayAndRecordEverySegmentAndThePositionIsPublished)
{
    TestEndpoint endpoint;
    sequencer.AddTrack(&endpoint);
    sequencer.SetLoop(0, 44100);
    sequencer.SetPosition(44000);
    sequencer.Start();
    Block(200);
    // From 44000 there are 100 samples to the loop end at 44100, and the other 100 of the block
    // come from the start of the loop. Playing and recording must see the same cuts in the same
    // order.
    const std::vector<std::pair<uint64_t, uint64_t>> segments = {{44000, 44100}, {0, 100}};
    EXPECT_EQ(endpoint.calls.played, segments);
    EXPECT_EQ(endpoint.calls.recorded, segments);
    EXPECT_EQ(sequencer.GetPosition(), 100u);
    // The published value is in beats, while GetPosition counts samples. It is read through a free
    // function, not through the sequencer.
    EXPECT_DOUBLE_EQ(GetPlaybackValue(kPlaybackPosition), 100.0 / 22050.0);
}

TEST_F(SequencerTest, ABlockNeverWaitsForTheLock)
{
    TestEndpoint endpoint;
    sequencer.AddTrack(&endpoint);
    sequencer.Start();
    {
        // The lock is recursive, so taking it on this thread would not keep PrepareBlock out.
        // Another thread has to hold it.
        OtherThreadLock<std::recursive_mutex> held(sequencer.GetLock());
        // Left out while the lock is taken: nothing plays and the position stays.
        sequencer.PrepareBlock(256);
        sequencer.FinishBlock();
    }
    EXPECT_EQ(endpoint.begun, 0);
    EXPECT_EQ(sequencer.GetPosition(), 0u);
    // The next block passes over the missed samples first, in a segment of no length at the
    // block's start, then plays its own: the song keeps the host's time.
    sequencer.PrepareBlock(256);
    ASSERT_EQ(sequencer.GetSegmentCount(), 2);
    EXPECT_EQ(sequencer.GetSegment(0).start, 0u);
    EXPECT_EQ(sequencer.GetSegment(0).end, 256u);
    EXPECT_EQ(sequencer.GetSegment(0).length, 0);
    EXPECT_EQ(sequencer.GetSegment(1).start, 256u);
    EXPECT_EQ(sequencer.GetSegment(1).length, 256);
    EXPECT_EQ(sequencer.GetSegment(1).offset, 0);
    // The passed-over segment ends at 256, exactly where this one starts, so the track sees an
    // unbroken run and not a jump.
    EXPECT_FALSE(sequencer.GetSegment(1).jump);
    {
        // Now the lock is taken only for the end of the block. FinishBlock does not wait either:
        // EndBlock is left undone and is owed to the endpoint.
        OtherThreadLock<std::recursive_mutex> held(sequencer.GetLock());
        sequencer.FinishBlock();
    }
    EXPECT_EQ(endpoint.ended, 0);
    // The next block finishes the one before first.
    sequencer.PrepareBlock(256);
    EXPECT_EQ(endpoint.ended, 1);
    ASSERT_EQ(sequencer.GetSegmentCount(), 1);
    // The block whose end was delayed still counts as played: it covered 256 to 512, and this one
    // goes on from 512 without a passed-over segment.
    EXPECT_EQ(sequencer.GetSegment(0).start, 512u);
    EXPECT_FALSE(sequencer.GetSegment(0).jump);
    sequencer.FinishBlock();
    EXPECT_EQ(endpoint.ended, 2);
    EXPECT_EQ(sequencer.GetPosition(), 768u);
}

// Missed samples that cross the loop's end wrap as played ones do; whole turns of the loop
// passed over come back to the same place.
TEST_F(SequencerTest, MissedSamplesWrapAtTheLoop)
{
    TestEndpoint endpoint;
    sequencer.AddTrack(&endpoint);
    sequencer.SetLoop(0, 1000);
    sequencer.EnableLoop(true);
    sequencer.SetPosition(800);
    sequencer.Start();
    {
        OtherThreadLock<std::recursive_mutex> held(sequencer.GetLock());
        sequencer.PrepareBlock(300);
    }
    // The 300 missed samples run from 800 to 1000 and then from 0 to 100, so two passed-over
    // segments come before the played one, which covers 100 to 200.
    sequencer.PrepareBlock(100);
    ASSERT_EQ(sequencer.GetSegmentCount(), 3);
    EXPECT_EQ(sequencer.GetSegment(0).start, 800u);
    EXPECT_EQ(sequencer.GetSegment(0).end, 1000u);
    EXPECT_EQ(sequencer.GetSegment(1).start, 0u);
    EXPECT_EQ(sequencer.GetSegment(1).end, 100u);
    EXPECT_EQ(sequencer.GetSegment(1).length, 0);
    EXPECT_EQ(sequencer.GetSegment(2).start, 100u);
    EXPECT_EQ(sequencer.GetSegment(2).length, 100);
    sequencer.FinishBlock();
    EXPECT_EQ(sequencer.GetPosition(), 200u);
    {
        OtherThreadLock<std::recursive_mutex> held(sequencer.GetLock());
        // Missed blocks add up for as long as the lock is held: 25 blocks of 100 samples. No
        // FinishBlock is called, since none of them was begun.
        for (int block = 0; block < 25; ++block)
            sequencer.PrepareBlock(100);
    }
    // From 200 the remaining 500 samples lead to 700, and this block then plays 700 to 800.
    sequencer.PrepareBlock(100);
    sequencer.FinishBlock();
    // 2,500 samples passed over: two whole turns and 500.
    EXPECT_EQ(sequencer.GetPosition(), 800u);
}

TEST_F(SequencerTest, ASampleRateChangeKeepsThePositionInBeats)
{
    sequencer.SetPosition(44100);
    sequencer.SetLoop(22050, 88200);
    const double beats = sequencer.GetPositionInBeats();
    EXPECT_TRUE(sequencer.SetSampleRate(48000.0));
    // The position was 2 beats. At 48000 Hz and 120 beats a minute a beat has 24,000 samples, so
    // it becomes 48,000. The loop is rescaled in the same way, to 24,000 and 96,000, and stays at
    // beats 1 and 4.
    EXPECT_EQ(sequencer.GetPosition(), 48000u);
    EXPECT_DOUBLE_EQ(sequencer.GetPositionInBeats(), beats);
    EXPECT_DOUBLE_EQ(sequencer.GetLoopStartInBeats(), 1.0);
    EXPECT_DOUBLE_EQ(sequencer.GetLoopEndInBeats(), 4.0);
    // The published position is right at once, without a block having run since the change.
    EXPECT_DOUBLE_EQ(GetPlaybackValue(kPlaybackPosition), beats);
    // The same rate, and rates not above 0, change nothing.
    EXPECT_FALSE(sequencer.SetSampleRate(48000.0));
    EXPECT_FALSE(sequencer.SetSampleRate(0.0));
    EXPECT_FALSE(sequencer.SetSampleRate(-1.0));
    EXPECT_EQ(sequencer.GetSampleRate(), 48000.0);
    // Positions are truncated to whole samples.
    sequencer.SetPosition(3);
    EXPECT_TRUE(sequencer.SetSampleRate(22050.0));
    // 3 * 22050 / 48000 is about 1.38, which is cut to 1.
    EXPECT_EQ(sequencer.GetPosition(), 1u);
}

TEST_F(SequencerTest, TracksAreNamedAndComeBackAtTheirPlace)
{
    TestEndpoint first;
    TestEndpoint second;
    TestEndpoint third(false);
    TestEndpoint named;
    named.name = "Bass";
    sequencer.AddTrack(&first);
    sequencer.AddTrack(&second);
    sequencer.AddTrack(&third);
    sequencer.AddTrack(&named);
    // Adding an endpoint that is already listed, or null, changes nothing: the list below has each
    // endpoint once and in its first place.
    sequencer.AddTrack(&first);
    sequencer.AddTrack(nullptr);
    EXPECT_EQ(first.name, "Track 1");
    EXPECT_EQ(second.name, "Track 2");
    EXPECT_EQ(third.name, "");
    EXPECT_EQ(named.name, "Bass");
    EXPECT_EQ(sequencer.GetEndpoints(), (std::vector<ISeqIO*>{&first, &second, &third, &named}));

    sequencer.RemoveTrack(&third);
    // The second removal finds nothing and must not overwrite the index saved by the first, or the
    // track would lose its place.
    sequencer.RemoveTrack(&third);
    EXPECT_EQ(third.m_savedTrackIndex, 2);
    EXPECT_EQ(sequencer.GetEndpoints(), (std::vector<ISeqIO*>{&first, &second, &named}));
    // The saved index 2 puts the track back between the second and the named one instead of at the
    // end.
    sequencer.AddTrack(&third);
    EXPECT_EQ(sequencer.GetEndpoints(), (std::vector<ISeqIO*>{&first, &second, &third, &named}));
}

TEST_F(SequencerTest, MovingTracks)
{
    TestEndpoint a, b, c;
    for (TestEndpoint* endpoint : {&a, &b, &c})
        sequencer.AddTrack(endpoint);
    EXPECT_FALSE(sequencer.MoveTrack(&a, &a, false));
    EXPECT_FALSE(sequencer.MoveTrack(nullptr, &a, false));
    // With a target, the flag says on which side to land: false before it, true after it. Moving a
    // track onto itself or moving null is refused with false.
    EXPECT_TRUE(sequencer.MoveTrack(&c, &a, false));
    EXPECT_EQ(sequencer.GetEndpoints(), (std::vector<ISeqIO*>{&c, &a, &b}));
    EXPECT_TRUE(sequencer.MoveTrack(&c, &b, true));
    EXPECT_EQ(sequencer.GetEndpoints(), (std::vector<ISeqIO*>{&a, &b, &c}));
    // Without a target the flag picks an end of the list: true the front, false the back.
    EXPECT_TRUE(sequencer.MoveTrack(&c, nullptr, true));
    EXPECT_EQ(sequencer.GetEndpoints(), (std::vector<ISeqIO*>{&c, &a, &b}));
    EXPECT_TRUE(sequencer.MoveTrack(&c, nullptr, false));
    EXPECT_EQ(sequencer.GetEndpoints(), (std::vector<ISeqIO*>{&a, &b, &c}));
}

TEST_F(SequencerTest, TrackFiltersAndTheSoloState)
{
    TestEndpoint shown, hidden;
    hidden.GetTrack()->SetState(0);
    sequencer.AddTrack(&shown);
    sequencer.AddTrack(&hidden);
    // Filter 0 gives the shown tracks, 1 the hidden ones and 2 both. An endpoint whose track state
    // is 0 counts as hidden.
    EXPECT_EQ(sequencer.GetTracks(0), std::vector<CSeqTrack*>{shown.GetTrack()});
    EXPECT_EQ(sequencer.GetTracks(1), std::vector<CSeqTrack*>{hidden.GetTrack()});
    EXPECT_EQ(sequencer.GetTracks(2).size(), 2u);
    EXPECT_FALSE(sequencer.GetBlockContext().soloActive);
    hidden.GetTrack()->SetState(0x10000);
    // The block context holds a computed result, which is brought up to date here after the state
    // was set. Removing the track below refreshes it without a separate call.
    sequencer.UpdateSoloState();
    EXPECT_TRUE(sequencer.GetBlockContext().soloActive);
    sequencer.RemoveTrack(&hidden);
    EXPECT_FALSE(sequencer.GetBlockContext().soloActive);
}

TEST_F(SequencerTest, TheViewHearsOfTrackChanges)
{
    struct View : ISeqView
    {
        void OnTrackAdded(ISeqIO*) override { events.push_back("added"); }
        void OnTrackRemoved(ISeqIO*) override { events.push_back("removed"); }
        void OnTrackChanged(ISeqIO*) override { events.push_back("changed"); }
        std::vector<std::string> events;
    } view;
    sequencer.SetView(&view);
    TestEndpoint a, b;
    sequencer.AddTrack(&a);
    sequencer.AddTrack(&b);
    // This asks for the place the track already has, directly after the other one, whereas the
    // next call really swaps the two. The two moves and two refreshes together give only two
    // \"changed\" events.
    sequencer.MoveTrackAndRefresh(&b, &a, true);
    sequencer.MoveTrackAndRefresh(&b, &a, false);
    sequencer.RefreshView(&a);
    sequencer.RefreshView(nullptr);
    sequencer.RemoveTrack(&a);
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"added", "added", "changed", "changed", "removed"}));
}

// Tracks: mute and solo, recording into new clips, playing clips per segment, and the stored
// form with its versions.

#include "SeqTrackTest.h"
#include "media/files/MidiBuffer.h"
#include "media/sequencer/SeqClipFloat.h"
#include "media/sequencer/SeqClipMidi.h"
#include "media/sequencer/SeqTrackMidi.h"
#include "media/sequencer/SeqTrackStream.h"
#include "media/sequencer/SharedMidi.h"
#include "media/sequencer/SharedWave.h"
#include "platform/Archive.h"
#include "platform/AudioThread.h"

#include <algorithm>
#include <thread>

namespace
{

// Drives tracks the way the engine does, by hand: a test wraps a track in an endpoint, sets its
// flags, starts the sequencer and runs blocks of a chosen length, so positions in beats can be
// computed exactly. Recorded data goes from the track into a recording clip, which is listed once
// the recording ends. Off the audio thread that happens at once. Inside an AudioThreadScope the
// track takes a spare clip made beforehand and sets it aside at the end, and a later PrepareAhead
// lists it and makes the next spare. A position set with SetPosition ends a recording in the block
// that follows, so such tests run a block after it.
class SeqTrackTest : public SeqTrackFixture
{
protected:
    // The endpoint owns the track and is registered with the engine from its constructor to its
    // destructor. References taken from GetTrack() are therefore good only while the returned
    // pointer lives.
    std::unique_ptr<TestSeqEndpoint> Endpoint(std::unique_ptr<CSeqTrack> track)
    {
        return std::make_unique<TestSeqEndpoint>(synth, std::move(track));
    }
};

// The left operand is taken by value, so the bytes are appended to a copy and shared constants
// such as noClips stay unchanged when sums are chained.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Low byte first, whatever the machine's own order: Le32(0x40000000) gives 00 00 00 40, which read
// as a 32-bit float is 2.0.
std::vector<uint8_t> Le32(uint32_t value)
{
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

} // namespace

TEST_F(SeqTrackTest, MuteSoloAndArmingRules)
{
    auto a = Endpoint(std::make_unique<CSeqTrackMidi>());
    auto b = Endpoint(std::make_unique<CSeqTrackMidi>());
    CSeqTrack& first = *a->GetTrack();
    CSeqTrack& second = *b->GetTrack();
    EXPECT_TRUE(first.IsAudible());
    // SetFlags answers whether anything changed: true here, then false for the same flags on the
    // next line.
    EXPECT_TRUE(first.SetFlags(CSeqTrack::kShown | CSeqTrack::kMute | CSeqTrack::kSolo));
    EXPECT_FALSE(first.SetFlags(CSeqTrack::kShown | CSeqTrack::kMute | CSeqTrack::kSolo));
    // Muted but soloed: audible; the solo silences every track without one.
    EXPECT_TRUE(first.IsAudible());
    EXPECT_FALSE(second.IsAudible());
    // The other track's solo still silences this one, so its record flag is set without arming it.
    // The change also leaves it inaudible, which is the first of the two all-notes-off calls
    // counted at the end.
    second.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    EXPECT_FALSE(second.IsRecordArmed());
    first.SetFlags(CSeqTrack::kShown | CSeqTrack::kMute);
    EXPECT_FALSE(first.IsAudible());
    EXPECT_TRUE(second.IsAudible());
    // Muting does not disarm.
    second.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord | CSeqTrack::kMute);
    EXPECT_TRUE(second.IsRecordArmed());
    // A MIDI track that is not audible after a change of flags sends all notes off.
    EXPECT_EQ(b->allNotesOff, 2);
}

TEST_F(SeqTrackTest, RecordingMakesNamedClipsFromTheFirstMessage)
{
    auto endpoint = Endpoint(std::make_unique<CSeqTrackMidi>());
    CSeqTrack& track = *endpoint->GetTrack();
    const CMidiMessage note = CMidiMessage::FromShortMessage(0x90, 60, 100);
    // Recording needs both an armed track and a running sequencer. The same note is sent with
    // neither, then with arming alone, before the case that has both.
    track.RecordMidi(note);
    EXPECT_EQ(track.GetRecordingClip(), nullptr); // not armed
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    track.RecordMidi(note);
    EXPECT_EQ(track.GetRecordingClip(), nullptr); // not running
    Sequencer().Start();
    // A first block: it starts with a jump, which ends any recording.
    Sequencer().SetPosition(22050 * 2 - 64);
    Block(64);
    track.RecordMidi(note);
    ASSERT_NE(track.GetRecordingClip(), nullptr);
    const std::string firstName = track.GetRecordingClip()->m_name;
    ASSERT_EQ(firstName.rfind("Recording ", 0), 0u);
    EXPECT_EQ(track.GetRecordingClip()->GetPosition(), 2.0);
    Block(22050); // one beat on
    // The note-off comes 22050 samples after the note-on, so the clip is 1.0 beat long. It also
    // closes the first note, which leaves the second recording as the one with a note still open.
    track.RecordMidi(CMidiMessage::FromShortMessage(0x80, 60, 0));
    EXPECT_DOUBLE_EQ(track.GetRecordingClip()->GetLengthInBeats(), 1.0);

    // An audio recording in between does not count for MIDI.
    auto audio = Endpoint(std::make_unique<CSeqTrackStream>());
    // An armed audio track needs no message to begin: the next block starts its recording. If it
    // shared the MIDI count, the name checked below would be two numbers on instead of one.
    audio->GetTrack()->SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    Block(64);
    // Disarming ends the recording: the clip is listed.
    track.SetFlags(CSeqTrack::kShown);
    ASSERT_EQ(track.GetClips().size(), 1u);
    EXPECT_FALSE(track.GetClips()[0]->IsRecording());
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    track.RecordMidi(note);
    // "Recording " is 10 characters long, so the number starts at index 10. The test reads it
    // instead of assuming a value and then expects its successor.
    const int number = std::stoi(firstName.substr(10));
    EXPECT_EQ(track.GetRecordingClip()->m_name, "Recording " + std::to_string(number + 1));
    // The open note is closed when the recording ends.
    track.EndRecording();
    // The second recording began 64 samples after beat 3 and the first at beat 2, so in the sorted
    // list the new clip has index 1.
    const auto* media = static_cast<CSeqSharedMidi*>(track.GetClips()[1]->GetMedia());
    EXPECT_EQ(media->GetEvents()->GetOpenNoteCount(), 0u);
}

TEST_F(SeqTrackTest, AnAutomationRecordingWithoutLengthIsDropped)
{
    auto endpoint = Endpoint(std::make_unique<CSeqTrackPresetFloat>());
    CSeqTrack& track = *endpoint->GetTrack();
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    Sequencer().Start();
    Block(64);
    track.RecordValue(0.5f);
    ASSERT_NE(track.GetRecordingClip(), nullptr);
    // No block has run since the value was recorded, so the clip's length is zero and ending it
    // lists nothing.
    track.EndRecording();
    EXPECT_TRUE(track.GetClips().empty());
    track.RecordValue(0.5f);
    // 11025 of 22050 samples are 0.5 beat, the length expected once the second value has been
    // recorded at this point.
    Block(11025); // half a beat
    track.RecordValue(0.25f);
    // A jump ends it; it has a length now and stays.
    Sequencer().SetPosition(0);
    Block(64);
    ASSERT_EQ(track.GetClips().size(), 1u);
    EXPECT_DOUBLE_EQ(track.GetClips()[0]->GetLengthInBeats(), 0.5);
}

TEST_F(SeqTrackTest, AnArmedTrackPlaysNoneOfItsClips)
{
    auto endpoint = Endpoint(std::make_unique<CSeqTrackPresetFloat>());
    CSeqTrack& track = *endpoint->GetTrack();
    auto clip = track.CreateClip(2);
    static_cast<CSeqClipFloat&>(*clip).AddValue(0.0, 0.75f);
    // Beat 4 is 88200 samples in, far beyond the 768 samples the three blocks play, so 0.75 is the
    // one value the endpoint may receive.
    static_cast<CSeqClipFloat&>(*clip).AddValue(4.0, 0.25f);
    track.AddClip(std::move(clip));
    Sequencer().Start();
    Block(256);
    EXPECT_EQ(endpoint->values, std::vector<float>{0.75f});
    // Arming must silence the clip although the position is still inside it. The count of values
    // staying at 1 shows that nothing was sent.
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    Block(256);
    EXPECT_EQ(endpoint->values.size(), 1u);
    // This takes the record flag away and sets mute in one change, so the silence of the last
    // block comes from the mute and not from arming.
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kMute);
    Block(256);
    EXPECT_EQ(endpoint->values.size(), 1u);
}

TEST_F(SeqTrackTest, LoadVersionsOfFlagsAndHeight)
{
    const std::vector<uint8_t> noClips = Le32(0);
    struct Case
    {
        int version;
        std::vector<uint8_t> bytes;
        uint32_t state;
        float height;
    };
    const uint32_t before = CSeqTrack::kShown | CSeqTrack::kRecord;
    // Version 162 stores a 32-bit mute value and leaves the other flags as they were. Version 163
    // stores four bytes that replace the whole state, byte i landing in bits 8 * i and up: {0, 1,
    // 1, 0} becomes 0x100 + 0x10000 = 0x10100. Version 164 adds the height as a float after them.
    // The clip count follows in each case.
    const Case cases[] = {
        {162, Le32(1) + noClips, before | CSeqTrack::kMute, 1.0f},
        {162, Le32(0) + noClips, before, 1.0f},
        {163, std::vector<uint8_t>{0, 1, 1, 0} + noClips, 0x10100u, 1.0f},
        {164, std::vector<uint8_t>{1, 0, 0, 1} + Le32(0x40000000) + noClips, 0x1000001u, 2.0f},
    };
    for (const Case& test : cases)
    {
        CSeqTrackMidi track;
        // Flags set before the load show which of them a version keeps: with 162 the record flag
        // survives, with 163 and 164 nothing of it does.
        track.SetState(before);
        LoadFromBytes(track, test.bytes, test.version);
        EXPECT_EQ(track.GetState(), test.state) << test.version;
        EXPECT_EQ(track.m_height, test.height) << test.version;
    }
}

TEST_F(SeqTrackTest, ClipsAreSortedAfterLoadingAndSavedBack)
{
    auto endpoint = Endpoint(std::make_unique<CSeqTrackMidi>());
    CSeqTrack& track = *endpoint->GetTrack();
    // Added in falling order on purpose, so that the saved bytes are in order only if AddClip
    // sorts.
    for (double position : {4.0, 1.0})
    {
        auto clip = track.CreateClip(1);
        clip->SetPosition(position, 0);
        track.AddClip(std::move(clip));
    }
    const std::vector<uint8_t> saved = SavedBytes(track);
    // Listed in order already; stored in reverse by hand.
    CSeqTrackMidi loaded;
    auto reversed = loaded.CreateClip(1);
    reversed->SetPosition(4.0, 0);
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    // The layout read for version 170: flags, height, clip count, then for each clip its kind
    // followed by its own data. The last value here is the kind of the first clip.
    archive << uint32_t(1) << 1.0f << int32_t(2) << int32_t(1);
    reversed->Save(archive);
    // One clip object stands for both stored clips; it is moved to beat 1 and saved again after
    // its own kind value.
    reversed->SetPosition(1.0, 0);
    archive << int32_t(1);
    reversed->Save(archive);
    LoadFromBytes(loaded, file.GetBytes(), 170);
    ASSERT_EQ(loaded.GetClips().size(), 2u);
    EXPECT_EQ(loaded.GetClips()[0]->GetPosition(), 1.0);
    EXPECT_EQ(loaded.GetClips()[1]->GetPosition(), 4.0);
    CSeqTrackMidi again;
    LoadFromBytes(again, saved, 170);
    // Comparing the bytes of a second save covers whatever Save writes, not just the positions
    // checked above.
    EXPECT_EQ(SavedBytes(again), saved);
}

TEST_F(SeqTrackTest, StoredClipCountsAndKindsAreChecked)
{
    // The same track is used for all three loads, so a load that has failed must not keep the next
    // one from failing cleanly too.
    CSeqTrackMidi track;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // A valid head for version 170: four flag bytes, then 00 00 80 3F, which is 1.0 as a float.
    // The damage in each case starts behind it, at the clip count or the kind; 0xFFFFFFFF is -1 as
    // a signed count.
    const std::vector<uint8_t> flags = {1, 0, 0, 0, 0, 0, 0x80, 0x3F};
    const Case cases[] = {
        {"count beyond the stream", flags + Le32(1000)},
        {"negative count", flags + Le32(0xFFFFFFFF)},
        {"unknown kind", flags + Le32(1) + Le32(7) + std::vector<uint8_t>(41, 0)},
    };
    for (const Case& test : cases)
    {
        try
        {
            LoadFromBytes(track, test.bytes, 170);
            // Reached when the load accepts the bytes. An exception of another type is not caught
            // here and fails the test through the framework.
            ADD_FAILURE() << test.name;
        }
        catch (const platform::ArchiveException& error)
        {
            EXPECT_STREQ(error.what(), platform::kFileCorrupted) << test.name;
        }
    }
}

TEST_F(SeqTrackTest, MidiRecordedOnTheAudioThreadIsStagedUntilThePreparation)
{
    auto endpoint = Endpoint(std::make_unique<CSeqTrackMidi>());
    CSeqTrack& track = *endpoint->GetTrack();
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    Sequencer().Start();
    Block(64);
    // A message longer than a staging slot, as a device delivers a system exclusive dump.
    std::vector<uint8_t> sysex(1000, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    {
        platform::AudioThreadScope audio;
        track.RecordMidi(CMidiMessage::FromShortMessage(0x90, 60, 100));
        track.RecordMidi(CMidiMessage::FromShortMessage(0x80, 60, 0));
        track.RecordMidi(CMidiMessage::FromBytes(sysex.data(), uint32_t(sysex.size())));
        ASSERT_NE(track.GetRecordingClip(), nullptr);
        // The clip exists from the first message on, but its events are still in the staging area,
        // so it has no medium yet.
        EXPECT_TRUE(track.GetRecordingClip()->HasNoMedia());
        // A jump ends the recording there: the clip waits, set aside, for its events.
        Sequencer().SetPosition(0);
        Block(64);
        EXPECT_EQ(track.GetRecordingClip(), nullptr);
        EXPECT_TRUE(track.GetClips().empty());
    }
    // Joins the staged events to the clip that was set aside, lists it and makes a new spare. All
    // three messages must arrive, the long one with its 1000 bytes whole.
    Sequencer().PrepareAhead();
    ASSERT_EQ(track.GetClips().size(), 1u);
    const auto* media = static_cast<const CSeqSharedMidi*>(track.GetClips()[0]->GetMedia());
    ASSERT_NE(media, nullptr);
    ASSERT_EQ(media->GetEvents()->size(), 3u);
    std::vector<std::vector<uint8_t>> recorded;
    for (const auto& entry : *media->GetEvents())
        recorded.emplace_back(entry.m_message.m_bytes,
                              entry.m_message.m_bytes + entry.m_message.m_length);
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), sysex), recorded.end());
    EXPECT_TRUE(track.HasSpareClip());
}

TEST_F(SeqTrackTest, TheAudioThreadRecordsNothingWhileTheLockIsHeldOrNoSpareIsReady)
{
    auto endpoint = Endpoint(std::make_unique<CSeqTrackMidi>());
    CSeqTrack& track = *endpoint->GetTrack();
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    Sequencer().Start();
    Block(64);
    {
        // The lock is held until after the join. If RecordMidi waited for it on the other thread,
        // the join would not return and the test would hang; it has to give up and drop the
        // message instead.
        std::unique_lock held(Sequencer().GetLock());
        std::thread audioThread(
            [&track]
            {
                platform::AudioThreadScope audio;
                track.RecordMidi(CMidiMessage::FromShortMessage(0x90, 60, 100));
            });
        audioThread.join();
    }
    EXPECT_EQ(track.GetRecordingClip(), nullptr);
    EXPECT_TRUE(track.HasSpareClip());
    {
        platform::AudioThreadScope audio;
        // With the lock free, the note takes the spare made when the track was armed. No
        // preparation runs in this scope, so there is none left for the note after the jump.
        track.RecordMidi(CMidiMessage::FromShortMessage(0x90, 60, 100));
        ASSERT_NE(track.GetRecordingClip(), nullptr);
        EXPECT_FALSE(track.HasSpareClip());
        Sequencer().SetPosition(0);
        Block(64);
        // Without a spare the next message starts nothing.
        track.RecordMidi(CMidiMessage::FromShortMessage(0x90, 62, 100));
        EXPECT_EQ(track.GetRecordingClip(), nullptr);
    }
}

TEST_F(SeqTrackTest, DisarmingEndsTheRecordingAndLetsGoOfWhatRecordingTakes)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, which a lambda without captures converts to only if its return
        // type is the same. That is why the lambdas below build a unique_ptr to the base class
        // explicitly.
        std::unique_ptr<CSeqTrack> (*make)();
    };
    const Case cases[] = {
        {"audio", [] { return std::unique_ptr<CSeqTrack>(new CSeqTrackStream); }},
        {"MIDI", [] { return std::unique_ptr<CSeqTrack>(new CSeqTrackMidi); }},
        {"automation", [] { return std::unique_ptr<CSeqTrack>(new CSeqTrackPresetFloat); }},
    };
    for (const Case& test : cases)
    {
        auto endpoint = Endpoint(test.make());
        CSeqTrack& track = *endpoint->GetTrack();
        track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
        // Arming off the audio thread makes the spare right away, without waiting for a
        // PrepareAhead.
        ASSERT_TRUE(track.HasSpareClip()) << test.name;
        Sequencer().Start();
        track.StartRecording(0.0); // takes the spare; records nothing
        ASSERT_NE(track.GetRecordingClip(), nullptr) << test.name;
        track.SetFlags(CSeqTrack::kShown);
        // The empty recording ends and is not kept as a spare of the disarmed track.
        EXPECT_EQ(track.GetRecordingClip(), nullptr) << test.name;
        EXPECT_FALSE(track.HasSpareClip()) << test.name;
        EXPECT_TRUE(track.GetClips().empty()) << test.name;
        // The sequencer outlives the endpoint of this round, so it is stopped to let the next kind
        // of track be armed under the same conditions.
        Sequencer().Stop();
    }
}

TEST_F(SeqTrackTest, FlagChangesAndWhatFollowsFromThemRunUnderTheSequencerLock)
{
    // A MIDI track that looks, while its flags change, whether another thread could take the
    // sequencer's lock.
    class ProbeTrack : public CSeqTrackMidi
    {
    public:
        void OnFlagsChanged(uint32_t oldFlags) override
        {
            // The base class runs first because it ends the recording on disarming; endedRecording
            // below reads the result while the lock should still be held.
            CSeqTrackMidi::OnFlagsChanged(oldFlags);
            CSequencer* sequencer = m_endpoint->GetSequencer();
            // The attempt is made from another thread because trying a lock that the calling
            // thread itself may hold gives no usable answer.
            std::thread other(
                [sequencer, this]
                {
                    std::unique_lock lock(sequencer->GetLock(), std::try_to_lock);
                    lockFree = lock.owns_lock();
                });
            // Joined before anything else is read, so the two threads do not touch lockFree at the
            // same time.
            other.join();
            endedRecording = GetRecordingClip() == nullptr;
        }
        // Both fields start with the value the test does not expect, so a hook that is not called
        // shows up as a failure.
        bool lockFree = true;
        bool endedRecording = false;
    };
    auto endpoint = Endpoint(std::make_unique<ProbeTrack>());
    auto& track = static_cast<ProbeTrack&>(*endpoint->GetTrack());
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    EXPECT_FALSE(track.lockFree);
    Sequencer().Start();
    track.RecordMidi(CMidiMessage::FromShortMessage(0x90, 60, 100));
    // Set back to the failing value, or the answer from arming would pass for the one from
    // disarming.
    track.lockFree = true;
    track.SetFlags(CSeqTrack::kShown);
    EXPECT_FALSE(track.lockFree);
    EXPECT_TRUE(track.endedRecording);
    EXPECT_EQ(track.GetClips().size(), 1u);
}

TEST_F(SeqTrackTest, AMidiRecordingEndedOnTheAudioThreadIsClosedAndListedByThePreparation)
{
    auto endpoint = Endpoint(std::make_unique<CSeqTrackMidi>());
    CSeqTrack& track = *endpoint->GetTrack();
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    Sequencer().Start();
    Block(64);
    // Recorded off the audio thread: nothing is staged, and the note stays open.
    track.RecordMidi(CMidiMessage::FromShortMessage(0x90, 60, 100));
    // Kept to show later that the preparation lists this very clip and not a copy. The track owns
    // the clip throughout, also while it is set aside and GetRecordingClip returns null.
    const CSeqClip* recording = track.GetRecordingClip();
    ASSERT_NE(recording, nullptr);
    {
        platform::AudioThreadScope audio;
        // A jump ends the recording there: it is only set aside, neither closed nor listed.
        Sequencer().SetPosition(0);
        Block(64);
        EXPECT_EQ(track.GetRecordingClip(), nullptr);
        EXPECT_TRUE(track.GetClips().empty());
        // The clip still counts as recording although the track no longer names it as such.
        // Closing the open note and ending it are left to the preparation.
        EXPECT_TRUE(recording->IsRecording());
    }
    Sequencer().PrepareAhead();
    ASSERT_EQ(track.GetClips().size(), 1u);
    EXPECT_EQ(track.GetClips()[0].get(), recording);
    EXPECT_FALSE(recording->IsRecording());
    const auto* media = static_cast<const CSeqSharedMidi*>(recording->GetMedia());
    EXPECT_EQ(media->GetEvents()->GetOpenNoteCount(), 0u);
}

TEST_F(SeqTrackTest, AnEmptyRecordingEndedOnTheAudioThreadBecomesTheSpareOffIt)
{
    auto endpoint = Endpoint(std::make_unique<CSeqTrackStream>());
    CSeqTrack& track = *endpoint->GetTrack();
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    Sequencer().Start();
    const CSeqClip* first = nullptr;
    {
        platform::AudioThreadScope audio;
        Block(64); // takes the spare; the endpoint recorded nothing
        first = track.GetRecordingClip();
        ASSERT_NE(first, nullptr);
        // The first block took the only spare, so the block after this jump can end the recording
        // but not start another.
        Sequencer().SetPosition(0);
        Block(64); // no spare: the recording ends and is set aside
        EXPECT_EQ(track.GetRecordingClip(), nullptr);
        EXPECT_FALSE(track.HasSpareClip());
    }
    Sequencer().PrepareAhead();
    EXPECT_TRUE(track.GetClips().empty());
    ASSERT_TRUE(track.HasSpareClip());
    // An armed audio track starts recording in the block itself. Getting the same pointer back
    // shows that the emptied clip was reused as the spare.
    Block(64);
    EXPECT_EQ(track.GetRecordingClip(), first);
}

TEST_F(SeqTrackTest, TheSequencerPreparesAheadOnItsTickerWhileItHasTracks)
{
    auto& ticker = CentralTicker<IWindowsTicker<kSequencerTickMilliseconds>>::Get();
    // No endpoint is registered yet. The sequencer ticks from the first registered track to the
    // last one's removal, with a single registration however many tracks there are.
    EXPECT_FALSE(Sequencer().IsTicking());
    EXPECT_EQ(ticker.CountRegistrations(&Sequencer()), 0u);
    {
        auto endpoint = Endpoint(std::make_unique<CSeqTrackMidi>());
        auto second = Endpoint(std::make_unique<CSeqTrackMidi>());
        EXPECT_TRUE(Sequencer().IsTicking());
        EXPECT_EQ(ticker.CountRegistrations(&Sequencer()), 1u);
        CSeqTrack& track = *endpoint->GetTrack();
        track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
        Sequencer().Start();
        {
            platform::AudioThreadScope audio;
            track.RecordMidi(CMidiMessage::FromShortMessage(0x90, 60, 100));
            // The note used up the spare, so the one found after the tick must have been made by
            // it.
            EXPECT_FALSE(track.HasSpareClip());
            Sequencer().SetPosition(0);
            Block(64);
        }
        // A tick, with no editor and no GUI pass, lists the recording and makes the spare.
        ticker.OnTimer(nullptr);
        EXPECT_TRUE(track.HasSpareClip());
        EXPECT_EQ(track.GetClips().size(), 1u);
        // One track is left, so ticking must go on; it stops when the scope ends and the first
        // endpoint goes too.
        second.reset();
        EXPECT_TRUE(Sequencer().IsTicking());
    }
    EXPECT_FALSE(Sequencer().IsTicking());
    EXPECT_EQ(ticker.CountRegistrations(&Sequencer()), 0u);
}

TEST_F(SeqTrackTest, APreparationMakesWithoutTheSequencerLockAndSwapsInUnderIt)
{
    // An audio track that looks, in each step, whether another thread could take the lock.
    class ProbeTrack : public CSeqTrackStream
    {
    public:
        // Asks from a second thread whether the sequencer's lock can be taken and waits for the
        // answer. The result goes through a local captured by reference, which the join keeps
        // valid.
        bool LockFree()
        {
            bool free = false;
            CSequencer* sequencer = m_endpoint->GetSequencer();
            std::thread other(
                [sequencer, &free]
                {
                    std::unique_lock lock(sequencer->GetLock(), std::try_to_lock);
                    free = lock.owns_lock();
                });
            other.join();
            return free;
        }
        void PlanAhead(Preparation& made) override
        {
            CSeqTrackStream::PlanAhead(made);
            planFree = LockFree();
        }
        // Allocating belongs in this step because a block may need the lock meanwhile. The chunk
        // is made here, and InstallAhead puts it in place under the lock.
        void MakeAhead(Preparation& made) override
        {
            CSeqTrackStream::MakeAhead(made);
            madeChunk = made.chunk != nullptr;
            makeFree = LockFree();
        }
        void InstallAhead(Preparation& made) override
        {
            CSeqTrackStream::InstallAhead(made);
            installFree = LockFree();
        }
        // Each field starts opposite to what the test expects, so a step that does not run fails
        // its check. A later preparation overwrites the answers of an earlier one.
        bool planFree = true;
        bool makeFree = false;
        bool installFree = true;
        bool madeChunk = false;
    };
    auto endpoint = Endpoint(std::make_unique<ProbeTrack>());
    auto& track = static_cast<ProbeTrack&>(*endpoint->GetTrack());
    track.SetFlags(CSeqTrack::kShown | CSeqTrack::kRecord);
    // GetRecordedAudio does not use the ring up, so each call hands out the same 4 * 16384 = 65536
    // values.
    endpoint->ring.assign(4 * 16384, 0.5f);
    Sequencer().Start();
    for (int block = 0; block < 4; ++block)
        Block(16384); // fills the chunk made ahead
    // The medium is looked up before the preparation, and its count going from 1 to 2 shows that
    // the new chunk joined the recording in progress.
    auto* wave = static_cast<const CSeqSharedWave*>(track.GetRecordingClip()->GetMedia());
    ASSERT_EQ(wave->GetChunkCount(), 1u);
    Sequencer().PrepareAhead();
    EXPECT_FALSE(track.planFree);
    EXPECT_TRUE(track.makeFree);
    EXPECT_TRUE(track.madeChunk);
    EXPECT_FALSE(track.installFree);
    EXPECT_EQ(wave->GetChunkCount(), 2u);
}

TEST_F(SeqTrackTest, MidiTracksMakeRoomForTheMessagesOfTheirClipsAhead)
{
    auto endpoint = Endpoint(std::make_unique<CSeqTrackMidi>());
    auto& track = static_cast<CSeqTrackMidi&>(*endpoint->GetTrack());
    auto clip = track.CreateClip(1);
    // Notes 0 to 99 stay below MIDI's limit of 128 and lie 0.01 beat apart, so 100 messages fall
    // within one beat. The room asked for below is three times that number.
    for (int note = 0; note < 100; ++note)
        static_cast<CSeqClipMidi&>(*clip).AddMidi(note * 0.01,
                                                  CMidiMessage::FromShortMessage(0x90, note, 100));
    track.AddClip(std::move(clip));
    Sequencer().PrepareAhead();
    EXPECT_GE(track.GetMessageRoom(), 300u);
}

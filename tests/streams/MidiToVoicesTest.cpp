// The MIDI-to-voices components against a sink that records their voice messages.

#include "engine/MidiMessage.h"
#include "graph/GraphFixture.h"
#include "media/Voice.h"
#include "platform/Archive.h"
#include "registry/FactoryTable.h"
#include "streams/midi/InstMidiToMultiVoice.h"
#include "streams/midi/InstMidiToVoices.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace
{

// The order matters: operator<< uses the value as an index into its names.
enum class Kind
{
    New,
    Attack,
    Update,
    Release
};

struct Message
{
    Kind kind;
    int32_t voiceId;
    int32_t pitch;
    int32_t velocity;
    // The index of the zone that started the voice. The component without zones sends 0.
    int32_t tag;
    bool operator==(const Message&) const = default;
};

// Lets a failed comparison print readable messages, such as New(1, 60, 100, 0), in place of raw
// bytes.
std::ostream& operator<<(std::ostream& stream, const Message& message)
{
    static const char* const kNames[] = {"New", "Attack", "Update", "Release"};
    return stream << kNames[int(message.kind)] << "(" << message.voiceId << ", " << message.pitch
                  << ", " << message.velocity << ", " << message.tag << ")";
}

// Stands for the voices-to-poly component: records the messages on its Voices input.
class VoicesSink : public CInst
{
public:
    // Has a single input of the voices type at index 0, which is where Make links each allocator.
    explicit VoicesSink(CInstCustom* parent) : CInst(0, parent, {0, 0})
    {
        m_inputs.push_back(new CConnectorIn(this, 0, -1, 1));
        m_inputs.back()->SetType(kCtVoices);
    }
    void L2R_VoiceNew(int32_t, int32_t voiceId, int32_t pitch, int32_t velocity, int32_t tag,
                      IVoices* voiceOwner, int) override
    {
        messages.push_back({Kind::New, voiceId, pitch, velocity, tag});
        // Only the owner from the latest new voice is kept, so a test with two allocators sees the
        // one that played last.
        owner = voiceOwner;
    }
    void L2R_VoiceAttack(int32_t, int32_t voiceId, int32_t pitch, int32_t velocity, int32_t tag,
                         int) override
    {
        messages.push_back({Kind::Attack, voiceId, pitch, velocity, tag});
    }
    void L2R_VoiceUpdate(int32_t, int32_t voiceId, int32_t pitch, int32_t velocity, int32_t tag,
                         int) override
    {
        messages.push_back({Kind::Update, voiceId, pitch, velocity, tag});
    }
    void L2R_VoiceRelease(int32_t, int32_t voiceId, int32_t pitch, int32_t velocity, int32_t tag,
                          int) override
    {
        messages.push_back({Kind::Release, voiceId, pitch, velocity, tag});
    }
    // The messages since the last call.
    std::vector<Message> Take()
    {
        std::vector<Message> taken;
        taken.swap(messages);
        return taken;
    }

    std::vector<Message> messages;
    IVoices* owner = nullptr;
};

// This and the next three build expected messages. The tag defaults to 0, which suits all tests
// but those with several zones.
Message New(int32_t id, int32_t pitch, int32_t velocity, int32_t tag = 0)
{
    return {Kind::New, id, pitch, velocity, tag};
}
Message Attack(int32_t id, int32_t pitch, int32_t velocity, int32_t tag = 0)
{
    return {Kind::Attack, id, pitch, velocity, tag};
}
Message Update(int32_t id, int32_t pitch, int32_t velocity, int32_t tag = 0)
{
    return {Kind::Update, id, pitch, velocity, tag};
}
Message Release(int32_t id, int32_t pitch, int32_t velocity, int32_t tag = 0)
{
    return {Kind::Release, id, pitch, velocity, tag};
}

using Messages = std::vector<Message>;

class MidiToVoicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Voice ids are counted per class and outlive an allocator. Without the reset, the ids a
        // test expects would depend on the tests run before it.
        CInstMidiToVoices::ResetVoiceIds();
        CInstMidiToMultiVoice::ResetVoiceIds();
        sink = new VoicesSink(schematic.root);
        schematic.root->m_content->AddComponent(sink);
    }

    // An allocator of the type id whose output feeds the sink.
    CMidiVoiceAllocator* Make(int typeId)
    {
        CInst* component = CreateInstById(typeId, schematic.root, {0, 0});
        schematic.root->m_content->AddComponent(component);
        schematic.Link(component, 0, sink, 0);
        // The cast is unchecked, so the type id must be one that the factory turns into a voice
        // allocator.
        return static_cast<CMidiVoiceAllocator*>(component);
    }
    // A value source on the allocator's input.
    RecordingInst* Feed(CInst* allocator, int input, int type)
    {
        // A component with no input and one output. The caller sets its value after the link is
        // made, so the value must be in place before the allocator reads it.
        RecordingInst* source = schematic.Add(0, 1, type);
        schematic.Link(source, 0, allocator, input);
        return source;
    }
    void SetMaximum(CInst* allocator, int32_t maximum)
    {
        // The value is set without telling the allocator, which asks for it when it needs it. Each
        // call adds one more source and link, so a test calls this once per allocator.
        Feed(allocator, CMidiVoiceAllocator::kMaximumInput, kCtInt)->intValue = maximum;
    }
    void SetSwitch(CInst* allocator, int input)
    {
        Feed(allocator, input, kCtBoolean)->boolValue = true;
    }
    // Status 0x90 is a note-on, 0x80 a note-off and 0xB0 a controller, where data1 64 is the
    // sustain pedal and 123 is all notes off.
    static void Send(CInst* allocator, int status, int data1, int data2)
    {
        allocator->L2R_MidiEvent(0, CMidiMessage::FromShortMessage(status, data1, data2), 0);
    }
    static void On(CInst* allocator, int note, int velocity = 100)
    {
        Send(allocator, 0x90, note, velocity);
    }
    // The default of 64 differs from the note-on's 100, so an expected Release shows that the
    // note-off's velocity was passed on.
    static void Off(CInst* allocator, int note, int velocity = 64)
    {
        Send(allocator, 0x80, note, velocity);
    }
    // Gives the notes in list order. The front voice is the next to be stolen, so the order is
    // part of what the tests check.
    static std::vector<int> Notes(const CMidiVoiceAllocator* allocator)
    {
        std::vector<int> notes;
        for (const CVoice* voice : allocator->GetVoices())
            notes.push_back(voice->m_note);
        return notes;
    }

    TestSchematic schematic;
    VoicesSink* sink = nullptr;
};

// The inputs of the two components by role.
struct Roles
{
    // The type id picks the component; the other fields are input indices, so that one test body
    // can drive both components.
    int typeId;
    int rememberStolen;
    int stolenAttack;
    int givenBackAttack;
    int repeatNewVoice;
    int pedalRetrigger;
};

constexpr Roles kSingleZone = {365, 2, 3, 4, 5, 6};
// The switches sit four inputs further on than in the single-zone component, because inputs 2 to 5
// take the zones' note and velocity arrays.
constexpr Roles kMultiZone = {492, 6, 7, 8, 9, 10};

// Each TEST_P body on this fixture runs twice, once per set of roles, and so states behaviour that
// both components share.
class BothAllocatorsTest : public MidiToVoicesTest, public ::testing::WithParamInterface<Roles>
{
};

} // namespace

INSTANTIATE_TEST_SUITE_P(MidiToVoices, BothAllocatorsTest,
                         ::testing::Values(kSingleZone, kMultiZone),
                         [](const auto& info)
                         { return info.param.typeId == 365 ? "SingleZone" : "MultiZone"; });

TEST_F(MidiToVoicesTest, FactoryMakesBothClassesForTheirTypeIds)
{
    // The second id of each class has no descriptor: it is made as the first.
    struct Case
    {
        int typeId;
        int madeAs;
        size_t inputs;
    };
    for (const Case& each :
         {Case{365, 365, 7}, Case{486, 365, 7}, Case{492, 492, 11}, Case{1019, 492, 11}})
    {
        // These components are not added to the schematic, so the pointer owns them and deletes
        // each at the end of its round.
        std::unique_ptr<CInst> made(CreateInstById(each.typeId, schematic.root, {0, 0}));
        ASSERT_NE(dynamic_cast<CMidiVoiceAllocator*>(made.get()), nullptr) << each.typeId;
        EXPECT_EQ(made->GetTypeId(), each.madeAs) << each.typeId;
        EXPECT_EQ(made->GetInputs().size(), each.inputs) << each.typeId;
        EXPECT_EQ(each.madeAs == 365, dynamic_cast<CInstMidiToVoices*>(made.get()) != nullptr);
    }
    CMidiVoiceAllocator* single = Make(365);
    EXPECT_EQ(single->GetInputs().size(), 7u);
    EXPECT_EQ(single->GetOutputs().size(), 1u);
    EXPECT_EQ(single->GetOutput(0)->GetType(), kCtVoices);
    EXPECT_EQ(single->R2L_GetString(0, 0), "");
}

TEST_F(MidiToVoicesTest, EachClassCountsItsVoiceIdsFromOne)
{
    CMidiVoiceAllocator* single = Make(365);
    CMidiVoiceAllocator* multi = Make(492);
    // Without a linked maximum the multi-zone component makes no voice at all.
    SetMaximum(multi, 8);
    On(single, 60);
    On(single, 62);
    On(multi, 64);
    // The third voice has id 1 again because the multi-zone class keeps a count of its own.
    EXPECT_EQ(sink->Take(), (Messages{New(1, 60, 100), New(2, 62, 100), New(1, 64, 100)}));
    EXPECT_EQ(sink->owner, static_cast<IVoices*>(multi));
}

TEST_P(BothAllocatorsTest, ThirdKeyStealsTheOldestAndGetsItBackWhenReleased)
{
    const Roles roles = GetParam();
    CMidiVoiceAllocator* allocator = Make(roles.typeId);
    SetMaximum(allocator, 2);
    SetSwitch(allocator, roles.rememberStolen);
    SetSwitch(allocator, roles.givenBackAttack);
    On(allocator, 60, 90);
    On(allocator, 62, 91);
    On(allocator, 64, 92);
    // With a maximum of 2 the third key takes over voice 1, the oldest. The message is an Update
    // because the switch for attacking stolen voices is off, and the voice moves to the end of the
    // list.
    EXPECT_EQ(sink->Take(), (Messages{New(1, 60, 90), New(2, 62, 91), Update(1, 64, 92)}));
    EXPECT_EQ(Notes(allocator), (std::vector<int>{62, 64}));
    // The first key is still down: its note comes back on the voice, which moves to the front.
    Off(allocator, 64);
    // The note returns with its own velocity 90, not the 92 of the key that stole the voice, and
    // as an Attack because that switch is on.
    EXPECT_EQ(sink->Take(), Messages{Attack(1, 60, 90)});
    EXPECT_EQ(Notes(allocator), (std::vector<int>{60, 62}));
    Off(allocator, 60);
    EXPECT_EQ(sink->Take(), Messages{Release(1, 60, 64)});
}

TEST_P(BothAllocatorsTest, StolenVoiceIsReattackedWhenAsked)
{
    const Roles roles = GetParam();
    CMidiVoiceAllocator* allocator = Make(roles.typeId);
    SetMaximum(allocator, 1);
    SetSwitch(allocator, roles.stolenAttack);
    On(allocator, 60);
    On(allocator, 62, 80);
    // With a maximum of 1 the second key reuses voice 1, and the switch turns the Update into an
    // Attack.
    EXPECT_EQ(sink->Take(), (Messages{New(1, 60, 100), Attack(1, 62, 80)}));
    // Nothing was remembered: the release of the stealing key ends the voice.
    Off(allocator, 62, 10);
    EXPECT_EQ(sink->Take(), Messages{Release(1, 62, 10)});
}

TEST_P(BothAllocatorsTest, ReleasingAKeyWhoseVoiceWasStolenForgetsIt)
{
    const Roles roles = GetParam();
    CMidiVoiceAllocator* allocator = Make(roles.typeId);
    SetMaximum(allocator, 1);
    SetSwitch(allocator, roles.rememberStolen);
    On(allocator, 60);
    On(allocator, 62);
    sink->Take();
    // Voice 1 now plays 62, so this note-off sends nothing. It does drop 60 from the remembered
    // notes, and the next note-off therefore ends the voice instead of bringing 60 back.
    Off(allocator, 60);
    EXPECT_TRUE(sink->Take().empty());
    Off(allocator, 62);
    EXPECT_EQ(sink->Take(), Messages{Release(1, 62, 64)});
}

TEST_P(BothAllocatorsTest, MaximumZeroMakesAndStealsNothing)
{
    CMidiVoiceAllocator* allocator = Make(GetParam().typeId);
    SetMaximum(allocator, 0);
    // With no voice allowed there is also none to steal, and the note-off that follows finds
    // nothing to release.
    On(allocator, 60);
    Off(allocator, 60);
    EXPECT_TRUE(sink->Take().empty());
    EXPECT_TRUE(allocator->GetVoices().empty());
}

TEST_F(MidiToVoicesTest, UnlinkedMaximumIsZeroForZonesAndAMillionWithout)
{
    CMidiVoiceAllocator* multi = Make(492);
    On(multi, 60);
    EXPECT_TRUE(sink->Take().empty());
    CMidiVoiceAllocator* single = Make(365);
    // No maximum is linked here either, yet each of the 100 notes gets a voice of its own.
    for (int note = 0; note < 100; ++note)
        On(single, note);
    EXPECT_EQ(single->GetVoices().size(), 100u);
}

TEST_P(BothAllocatorsTest, NoteOnWithVelocityZeroIsANoteOff)
{
    CMidiVoiceAllocator* allocator = Make(GetParam().typeId);
    SetMaximum(allocator, 4);
    On(allocator, 60);
    On(allocator, 60, 0);
    // The Release carries velocity 0 from the note-on itself, not the 64 that Off would send.
    EXPECT_EQ(sink->Take(), (Messages{New(1, 60, 100), Release(1, 60, 0)}));
    // Also under the pedal, where it waits like a note-off.
    On(allocator, 62);
    Send(allocator, 0xB0, 64, 127);
    On(allocator, 62, 0);
    EXPECT_EQ(sink->Take(), Messages{New(2, 62, 100)});
    Send(allocator, 0xB0, 64, 0);
    // The waiting note-off keeps its velocity of 0 until the pedal goes up.
    EXPECT_EQ(sink->Take(), Messages{Release(2, 62, 0)});
}

TEST_P(BothAllocatorsTest, PedalHoldsNoteOffsUntilItGoesUp)
{
    CMidiVoiceAllocator* allocator = Make(GetParam().typeId);
    SetMaximum(allocator, 4);
    On(allocator, 60);
    Send(allocator, 0xB0, 64, 127);
    EXPECT_TRUE(allocator->IsPedalDown());
    Off(allocator, 60);
    EXPECT_EQ(sink->Take(), Messages{New(1, 60, 100)});
    // 63 counts as up.
    Send(allocator, 0xB0, 64, 63);
    EXPECT_FALSE(allocator->IsPedalDown());
    EXPECT_EQ(sink->Take(), Messages{Release(1, 60, 64)});
    // An up while up does nothing.
    Send(allocator, 0xB0, 64, 0);
    EXPECT_TRUE(sink->Take().empty());
}

TEST_P(BothAllocatorsTest, SecondPedalDownLetsThePedalGo)
{
    CMidiVoiceAllocator* allocator = Make(GetParam().typeId);
    SetMaximum(allocator, 4);
    On(allocator, 60);
    Send(allocator, 0xB0, 64, 127);
    Off(allocator, 60);
    sink->Take();
    // A down value while the pedal is already down acts as an up: 127 set it, 100 clears it, and
    // the note-off held back for 60 plays.
    Send(allocator, 0xB0, 64, 100);
    EXPECT_FALSE(allocator->IsPedalDown());
    EXPECT_EQ(sink->Take(), Messages{Release(1, 60, 64)});
}

TEST_P(BothAllocatorsTest, KeyPressedAgainUnderThePedalEndsItsHeldNoteFirstWhenAsked)
{
    const Roles roles = GetParam();
    CMidiVoiceAllocator* allocator = Make(roles.typeId);
    SetMaximum(allocator, 4);
    SetSwitch(allocator, roles.pedalRetrigger);
    On(allocator, 60);
    Send(allocator, 0xB0, 64, 127);
    Off(allocator, 60);
    On(allocator, 60, 70);
    // The held-back note-off plays first; the repeated note asks its old voice to end fast.
    EXPECT_EQ(sink->Take(),
              (Messages{New(1, 60, 100), Release(1, 60, 64), Update(1, 60, 0), New(2, 60, 70)}));
    // The note-off held back for 60 was used up by the repeated key, so the new voice 2 must not
    // be released here.
    Send(allocator, 0xB0, 64, 0);
    EXPECT_TRUE(sink->Take().empty());
}

TEST_P(BothAllocatorsTest, RepeatedNoteGetsANewVoiceWhenAsked)
{
    struct Case
    {
        int32_t maximum;
        // The keys pressed before 60 is played again with velocity 50.
        std::vector<int> held;
        Messages expected;
        // The notes of the list afterwards, oldest first.
        std::vector<int> notes;
    };
    const Case cases[] = {
        {4, {60}, {Update(1, 60, 0), New(2, 60, 50)}, {60, 60}},
        // The whole list counts against the maximum: it is full and its oldest voice plays the
        // note, so no voice is added and the oldest is taken over as when stealing.
        {2, {60, 62}, {Update(1, 60, 50)}, {62, 60}},
    };
    const Roles roles = GetParam();
    for (const Case& c : cases)
    {
        // Every round makes a new allocator within one test, so the ids must start again at 1 to
        // match the expected messages.
        CInstMidiToVoices::ResetVoiceIds();
        CInstMidiToMultiVoice::ResetVoiceIds();
        CMidiVoiceAllocator* allocator = Make(roles.typeId);
        SetMaximum(allocator, c.maximum);
        SetSwitch(allocator, roles.repeatNewVoice);
        for (int note : c.held)
            On(allocator, note);
        // Drops the messages of the held keys, so the check below sees only what the repeated note
        // caused.
        sink->Take();
        On(allocator, 60, 50);
        EXPECT_EQ(sink->Take(), c.expected) << c.maximum;
        EXPECT_EQ(Notes(allocator), c.notes) << c.maximum;
    }
}

TEST_F(MidiToVoicesTest, AllNotesOffReleasesEveryVoiceAndForgetsHeldKeys)
{
    CMidiVoiceAllocator* allocator = Make(492);
    SetMaximum(allocator, 4);
    On(allocator, 60);
    On(allocator, 62);
    Off(allocator, 62);
    Send(allocator, 0xB0, 64, 127);
    Off(allocator, 60);
    sink->Take();
    Send(allocator, 0xB0, 123, 0);
    // Voice 2 is released again although its key is already up, because a released voice stays in
    // the list until ReleaseVoice takes it out. Both messages carry velocity 0.
    EXPECT_EQ(sink->Take(), (Messages{Release(1, 60, 0), Release(2, 62, 0)}));
    EXPECT_FALSE(allocator->IsNoteHeld(60));
    EXPECT_EQ(allocator->GetVoices().size(), 2u);
    // The held-back note-off still plays when the pedal goes up.
    Send(allocator, 0xB0, 64, 0);
    EXPECT_EQ(sink->Take(), Messages{Release(1, 60, 64)});
}

TEST_F(MidiToVoicesTest, AllNotesOffWithoutZonesUpdatesVoicesWhoseKeyIsUp)
{
    CMidiVoiceAllocator* allocator = Make(365);
    On(allocator, 60);
    On(allocator, 62);
    Off(allocator, 62);
    sink->Take();
    allocator->L2R_MidiAllNotesOff(0, 0);
    // Here the state of the key decides: 60 is still down and gets a Release, while 62 is already
    // up and gets an Update with velocity 0.
    EXPECT_EQ(sink->Take(), (Messages{Release(1, 60, 0), Update(2, 62, 0)}));
    EXPECT_FALSE(allocator->IsNoteHeld(60));
}

TEST_F(MidiToVoicesTest, OverlappingZonesStartOneVoicePerZone)
{
    CMidiVoiceAllocator* allocator = Make(492);
    SetMaximum(allocator, 8);
    // Entries at the same index form a zone: zone 0 covers notes 0 to 127 and zone 1 covers 60 to
    // 127. Note 72 lies in both and starts two voices, while 40 lies only in zone 0.
    Feed(allocator, 2, kCtIntArray)->intArray = {0, 60};
    Feed(allocator, 3, kCtIntArray)->intArray = {127, 127};
    allocator->UpdateOutputs();
    auto* multi = static_cast<CInstMidiToMultiVoice*>(allocator);
    EXPECT_EQ(multi->GetZoneCount(), 2);
    On(allocator, 72);
    On(allocator, 40);
    EXPECT_EQ(sink->Take(), (Messages{New(1, 72, 100, 0), New(2, 72, 100, 1), New(3, 40, 100, 0)}));
    Off(allocator, 72);
    // The voices of one key are released from the newest to the oldest, so voice 2 comes before
    // voice 1.
    EXPECT_EQ(sink->Take(), (Messages{Release(2, 72, 64, 1), Release(1, 72, 64, 0)}));
}

TEST_F(MidiToVoicesTest, ZonesTestNotesAndVelocitiesInclusively)
{
    auto* multi = static_cast<CInstMidiToMultiVoice*>(Make(492));
    // The longest array sets the number of zones, here three. A missing low entry sets no lower
    // bound and a missing high entry no upper one: zone 1 starts at note 20 and still takes 31,
    // and zone 2 takes any of the notes tried from velocity 50 on.
    Feed(multi, 2, kCtIntArray)->intArray = {10, 20};
    Feed(multi, 3, kCtIntArray)->intArray = {30};
    Feed(multi, 4, kCtIntArray)->intArray = {0, 0, 50};
    Feed(multi, 5, kCtIntArray)->intArray = {100};
    multi->UpdateOutputs();
    ASSERT_EQ(multi->GetZoneCount(), 3);
    struct Case
    {
        int note;
        int velocity;
        std::vector<int32_t> zones;
    };
    // Both ends belong to a zone: note 10 and velocity 100 are still in zone 0, while note 31 or
    // velocity 101 falls outside it.
    const Case cases[] = {
        {10, 100, {0, 2}}, {30, 100, {0, 1, 2}}, {31, 100, {1, 2}},
        {9, 49, {}},       {20, 101, {1, 2}},    {5, 50, {2}},
    };
    for (const Case& each : cases)
        EXPECT_EQ(multi->MatchZones(each.note, each.velocity), each.zones)
            << each.note << " " << each.velocity;
}

TEST_F(MidiToVoicesTest, ZoneArrayLosingItsLinkIsEmptiedAtTheNextNoteOn)
{
    auto* multi = static_cast<CInstMidiToMultiVoice*>(Make(492));
    SetMaximum(multi, 8);
    RecordingInst* lows = Feed(multi, 2, kCtIntArray);
    lows->intArray = {0, 0};
    multi->UpdateOutputs();
    ASSERT_EQ(multi->GetZoneCount(), 2);
    CLink* link = multi->GetInput(2)->GetLinks().front();
    link->Delete();
    On(multi, 60);
    // The two zones are gone once the note-on has been handled. With no zones left, the note
    // starts a single voice with tag 0 instead of one per zone.
    EXPECT_EQ(multi->GetZoneCount(), 0);
    EXPECT_EQ(sink->Take(), Messages{New(1, 60, 100, 0)});
}

TEST_P(BothAllocatorsTest, EndedVoiceLeavesTheListAndUnknownIdsChangeNothing)
{
    CMidiVoiceAllocator* allocator = Make(GetParam().typeId);
    SetMaximum(allocator, 4);
    On(allocator, 60);
    On(allocator, 62);
    // No voice has id 99, so the list must stay as it is.
    allocator->ReleaseVoice(99);
    EXPECT_EQ(allocator->GetVoices().size(), 2u);
    allocator->ReleaseVoice(1);
    // Taking voice 1 out by its id leaves only the voice of note 62.
    EXPECT_EQ(Notes(allocator), std::vector<int>{62});
}

TEST_P(BothAllocatorsTest, RebuildForgetsEveryVoiceWithoutAMessage)
{
    CMidiVoiceAllocator* allocator = Make(GetParam().typeId);
    SetMaximum(allocator, 4);
    On(allocator, 60);
    On(allocator, 62);
    sink->Take();
    // Stands for the start of a rebuild. Voices and held keys are dropped silently, so the
    // note-off that follows finds nothing to release.
    schematic.synth.NotifyPreCompileListeners();
    EXPECT_TRUE(allocator->GetVoices().empty());
    EXPECT_FALSE(allocator->IsNoteHeld(60));
    Off(allocator, 60);
    EXPECT_TRUE(sink->Take().empty());
}

TEST_F(MidiToVoicesTest, MultiZoneStoresOneValueAndSkipsItFromVersion111On)
{
    auto* multi = static_cast<CInstMidiToMultiVoice*>(Make(492));
    platform::MemFile stored;
    platform::Archive out(stored, platform::Archive::kStore);
    multi->Save(out);
    EXPECT_EQ(stored.GetBytes(), (std::vector<uint8_t>{0x0F, 0x08, 0, 0}));
    struct Case
    {
        int version;
        uint64_t left;
    };
    // Loading as version 111 consumes the four stored bytes and leaves 0, while version 110 reads
    // none of them and leaves 4.
    for (const Case& each : {Case{111, 0}, Case{110, 4}})
    {
        // Each round loads from a new copy, so the bytes read in one do not count in the next.
        platform::MemFile in(stored.GetBytes());
        platform::Archive archive(in, platform::Archive::kLoad);
        multi->Load(archive, each.version);
        EXPECT_EQ(archive.Remaining(), each.left) << each.version;
    }
}

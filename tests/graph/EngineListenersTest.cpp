/*
 * Checks how listeners enter and leave the engine's lists and how the engine's calls reach them.
 * Typed tests run the same registration rules over the listed interfaces: one entry per listener,
 * removal by address, no effect without an engine, and no removal on destruction. The plain tests
 * then use small recording listeners, which register with a CSynth of the test's own, note what
 * they are told and have the notes compared. They cover the duplicate rule while settings load,
 * key dispatch, code and offset requests to stream end points, and the plain notices.
 */
#include "graph/EngineListeners.h"
#include "engine/Synth.h"
#include "platform/Keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Each listener interface with the engine list its registration fills.
template <typename Listener> struct ListenerList;

// Specialises ListenerList so that Of gives the engine's own vector by reference, which lets a
// test clear it as well as read it. The primary template has no body, so an interface added to
// ListenerTypes without a line here fails to compile.
#define LISTENER_LIST(Type, member)                                                                \
    template <> struct ListenerList<Type>                                                          \
    {                                                                                              \
        static std::vector<Type*>& Of(CSynth& synth) { return synth.member; }                      \
    }

LISTENER_LIST(IKeyboardListener, m_keyboardListeners);
LISTENER_LIST(IStreamEndPoint, m_streamEndPoints);
LISTENER_LIST(IAfterLoadListener, m_afterLoadListeners);
LISTENER_LIST(ISampleRateListener, m_sampleRateListeners);
LISTENER_LIST(IAudioDeviceListener, m_audioDeviceListeners);
LISTENER_LIST(IMidiInputListener, m_midiInputListeners);
LISTENER_LIST(IMidiOutputListener, m_midiOutputListeners);
LISTENER_LIST(IPreCompileListener, m_preCompileListeners);
LISTENER_LIST(IBufferedInput, m_bufferedInputs);
LISTENER_LIST(IMainSoundProcessListener, m_mainSoundProcessListeners);
LISTENER_LIST(IAboutToCloseListener, m_aboutToCloseListeners);

// Takes a listener off its list by whichever route its type offers. The condition depends on the
// template parameter, so the branch not chosen is never instantiated, and a type without an
// Unregister member still compiles.
template <typename Listener> void Unregister(CSynth& synth, Listener& listener)
{
    // The audio-device listener's owners remove it themselves.
    if constexpr (requires { listener.Unregister(); })
        listener.Unregister();
    else
        synth.RemoveAudioDeviceListener(&listener);
}

// Empty on purpose: the typed tests need a class template to hang on, and each body is
// instantiated once per entry of ListenerTypes with TypeParam as the interface.
template <typename Listener> class ListenerRegistration : public testing::Test
{
};

using ListenerTypes = testing::Types<IKeyboardListener, IStreamEndPoint, IAfterLoadListener,
                                     ISampleRateListener, IAudioDeviceListener, IMidiInputListener,
                                     IMidiOutputListener, IPreCompileListener, IBufferedInput,
                                     IMainSoundProcessListener, IAboutToCloseListener>;
TYPED_TEST_SUITE(ListenerRegistration, ListenerTypes);

// Comparing the whole vector checks both that the second call adds nothing and that the entry is
// this listener's address.
TYPED_TEST(ListenerRegistration, RegisterTwiceListsOnce)
{
    CSynth synth;
    TypeParam listener(&synth);
    listener.Register();
    listener.Register();
    EXPECT_EQ(ListenerList<TypeParam>::Of(synth), std::vector<TypeParam*>{&listener});
}

// Three different listeners go in and the middle one comes out, leaving {first, third}. Removal
// with the same listener listed twice is covered by AppendsDuplicatesWhileSettingsLoad.
TYPED_TEST(ListenerRegistration, UnregisterTakesFirstEntryAndKeepsOrder)
{
    CSynth synth;
    TypeParam first(&synth), second(&synth), third(&synth);
    first.Register();
    second.Register();
    third.Register();
    Unregister(synth, second);
    EXPECT_EQ(ListenerList<TypeParam>::Of(synth), (std::vector<TypeParam*>{&first, &third}));
}

// The unlisted listener belongs to the same engine but was never registered, so the search for it
// finds nothing and must leave the other entry in place.
TYPED_TEST(ListenerRegistration, UnregisterOfUnlistedChangesNothing)
{
    CSynth synth;
    TypeParam listed(&synth), unlisted(&synth);
    listed.Register();
    Unregister(synth, unlisted);
    EXPECT_EQ(ListenerList<TypeParam>::Of(synth), std::vector<TypeParam*>{&listed});
}

// A listener built with a null engine must accept both calls without using the pointer. The
// bystander engine shows that nothing is registered elsewhere.
TYPED_TEST(ListenerRegistration, NoEngineRegistersNowhere)
{
    CSynth synth;
    TypeParam listener(nullptr);
    listener.Register();
    // Calls the member directly, since the Unregister helper would turn to the bystander engine
    // for audio-device listeners. For that type the step drops out.
    if constexpr (requires { listener.Unregister(); })
        listener.Unregister();
    EXPECT_TRUE(ListenerList<TypeParam>::Of(synth).empty());
}

// Destroying a listener does not unlist it, so whoever owns one has to take it off the list first
// if the engine may still notify.
TYPED_TEST(ListenerRegistration, DestructorLeavesListAlone)
{
    CSynth synth;
    auto* listener = new TypeParam(&synth);
    listener->Register();
    delete listener;
    EXPECT_EQ(ListenerList<TypeParam>::Of(synth).size(), 1u);
    // The remaining entry points at the deleted listener. Only the size is read before this, and
    // clearing drops the pointer before the engine is destroyed.
    ListenerList<TypeParam>::Of(synth).clear();
}

// Names the same test that the Unregister helper makes inline, so that the assertions below can
// pin which types take which branch.
template <typename Listener>
concept HasUnregister = requires(Listener& listener)
{
    listener.Unregister();
};
static_assert(!HasUnregister<IAudioDeviceListener>,
              "audio-device listeners are removed by their owners");
static_assert(HasUnregister<IAfterLoadListener>);

// While the settings' loading flag is set, Register appends without looking for an existing entry,
// so two calls give two entries. With the flag off, the third call finds the listener and adds
// nothing. Unregister then removes one entry, not all: 2 becomes 1.
TEST(AfterLoadRegistration, AppendsDuplicatesWhileSettingsLoad)
{
    CSynth synth;
    IAfterLoadListener listener(&synth);
    synth.m_settings->m_loading = true;
    listener.Register();
    listener.Register();
    EXPECT_EQ(synth.m_afterLoadListeners.size(), 2u);

    synth.m_settings->m_loading = false;
    listener.Register();
    EXPECT_EQ(synth.m_afterLoadListeners.size(), 2u);
    listener.Unregister();
    EXPECT_EQ(synth.m_afterLoadListeners, std::vector<IAfterLoadListener*>{&listener});
}

// The engine has a loading flag of its own, apart from the one in its settings. Setting only that
// one leaves the duplicate check on, so two calls give one entry.
TEST(AfterLoadRegistration, EngineLoadingFlagAloneKeepsTheCheck)
{
    CSynth synth;
    IAfterLoadListener listener(&synth);
    synth.m_loading = true;
    listener.Register();
    listener.Register();
    EXPECT_EQ(synth.m_afterLoadListeners.size(), 1u);
}

// Appends its name to a vector shared by reference, so the calls of several listeners fall into
// one sequence. The vector must outlive the listeners.
struct RecordingAfterLoad : IAfterLoadListener
{
    RecordingAfterLoad(CSynth* synth, std::string name, std::vector<std::string>& calls)
        : IAfterLoadListener(synth), m_name(std::move(name)), m_calls(calls)
    {
    }
    void OnAfterLoad() override { m_calls.push_back(m_name); }
    std::string m_name;
    std::vector<std::string>& m_calls;
};

// Registers in the opposite order to construction, so the expected sequence can only come from the
// order in the list.
TEST(AfterLoadRegistration, NotifiesInRegistrationOrder)
{
    CSynth synth;
    std::vector<std::string> calls;
    RecordingAfterLoad first(&synth, "first", calls), second(&synth, "second", calls);
    second.Register();
    first.Register();
    synth.NotifyAfterLoadListeners();
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "first"}));
}

// The arguments of one key call as the listener received them, with down telling OnKeyDown from
// OnKeyUp.
struct KeyCall
{
    int character;
    uint32_t virtualKey;
    uint32_t repeatCount;
    uint32_t keyFlags;
    bool down;
};

// Gives the same fixed answer to each key, so a test decides beforehand which listeners claim it.
struct RecordingKeyboard : IKeyboardListener
{
    RecordingKeyboard(CSynth* synth, bool answer) : IKeyboardListener(synth), m_answer(answer) {}
    bool OnKeyDown(int character, uint32_t virtualKey, uint32_t repeatCount,
                   uint32_t keyFlags) override
    {
        m_calls.push_back({character, virtualKey, repeatCount, keyFlags, true});
        return m_answer;
    }
    bool OnKeyUp(int character, uint32_t virtualKey, uint32_t repeatCount,
                 uint32_t keyFlags) override
    {
        m_calls.push_back({character, virtualKey, repeatCount, keyFlags, false});
        return m_answer;
    }
    bool m_answer;
    std::vector<KeyCall> m_calls;
};

// Both listeners answer true, which shows that a listener taking the key does not stop the next
// from hearing it. The flags lose their top bit on the way: 0xC041 & 0x7fff is 0x4041. The virtual
// key stays 'A' while the character arrives as 'a'.
TEST(KeyboardDispatch, EveryListenerHearsTheKeyOnce)
{
    CSynth synth;
    RecordingKeyboard first(&synth, true), second(&synth, true);
    first.Register();
    second.Register();
    EXPECT_TRUE(synth.DispatchKeyDown('A', 1, 0xC041));
    ASSERT_EQ(first.m_calls.size(), 1u);
    ASSERT_EQ(second.m_calls.size(), 1u);
    for (const RecordingKeyboard* listener : {&first, &second})
    {
        const KeyCall& call = listener->m_calls[0];
        EXPECT_EQ(call.character, 'a');
        EXPECT_EQ(call.virtualKey, uint32_t('A'));
        EXPECT_EQ(call.repeatCount, 1u);
        EXPECT_EQ(call.keyFlags, 0x4041u); // masked with 0x7fff
        EXPECT_TRUE(call.down);
    }
}

// The result is the "or" of the answers: {true, false} gives true, so a later refusal does not
// overwrite an earlier claim. Both listeners are called once in all four cases.
TEST(KeyboardDispatch, AnswersWhetherAnyListenerTookTheKey)
{
    struct Case
    {
        bool firstTakes;
        bool secondTakes;
        bool taken;
    } cases[] = {
        {false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const Case& c : cases)
    {
        CSynth synth;
        RecordingKeyboard first(&synth, c.firstTakes), second(&synth, c.secondTakes);
        first.Register();
        second.Register();
        EXPECT_EQ(synth.DispatchKeyUp(0x20, 1, 0x4020), c.taken);
        EXPECT_EQ(first.m_calls.size(), 1u);
        EXPECT_EQ(second.m_calls.size(), 1u);
        EXPECT_FALSE(second.m_calls[0].down);
        EXPECT_EQ(second.m_calls[0].character, ' ');
    }
}

TEST(KeyboardDispatch, NoListenersLeavesTheKeyUntaken)
{
    CSynth synth;
    EXPECT_FALSE(synth.DispatchKeyDown('A', 1, 0));
}

// A key the translator maps to 0, here 'B', is still delivered, with character 0.
TEST(KeyboardDispatch, CharacterComesFromTheInstalledTranslator)
{
    platform::KeyTranslator previous =
        platform::SetKeyTranslator([](uint32_t virtualKey) { return virtualKey == 'A' ? 'A' : 0; });
    CSynth synth;
    RecordingKeyboard listener(&synth, false);
    listener.Register();
    synth.DispatchKeyDown('A', 1, 0);
    synth.DispatchKeyDown('B', 1, 0);
    // The translator outlives the test's engine, so the previous one goes back before the checks:
    // a failing ASSERT_EQ returns at once and would skip a later restore.
    platform::SetKeyTranslator(previous);
    ASSERT_EQ(listener.m_calls.size(), 2u);
    EXPECT_EQ(listener.m_calls[0].character, 'A');
    EXPECT_EQ(listener.m_calls[1].character, 0);
}

// Changes the engine's list from inside the notification that is walking it.
struct SelfRemovingListener : IPreCompileListener
{
    using IPreCompileListener::IPreCompileListener;
    void OnPreCompile() override
    {
        ++m_calls;
        Unregister();
    }
    int m_calls = 0;
};

// The checks concern the first listener: it is called once and its own removal holds after the
// walk ends.
TEST(ListenerNotification, ListenerMayUnregisterWhileTold)
{
    CSynth synth;
    SelfRemovingListener first(&synth), second(&synth);
    first.Register();
    second.Register();
    synth.NotifyPreCompileListeners();
    EXPECT_EQ(first.m_calls, 1);
    EXPECT_EQ(
        std::count(synth.m_preCompileListeners.begin(), synth.m_preCompileListeners.end(), &first),
        0);
}

// Stands in for an end point that emits one byte of code and claims 16 units of offset. The
// position and offset are passed by reference, so each end point continues where the one before it
// stopped. The offset is logged before it is advanced.
struct CountingStreamEndPoint : IStreamEndPoint
{
    using IStreamEndPoint::IStreamEndPoint;
    void R2L_Compile(int32_t passId, int32_t compilePass, unsigned char* codeBuffer,
                     int32_t& codePosition) override
    {
        log.push_back("compile " + std::to_string(passId) + " " + std::to_string(compilePass));
        codeBuffer[codePosition++] = 0x90;
    }
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset) override
    {
        log.push_back("allocate " + std::to_string(passId) + " " + std::to_string(runningOffset));
        runningOffset += 16;
    }
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess) override
    {
        log.push_back("init " + std::to_string(passId) + (soundProcess ? " process" : " none"));
    }
    void OnBlockEnd(int32_t sampleCount) override
    {
        log.push_back("end " + std::to_string(sampleCount));
    }
    std::vector<std::string> log;
};

// The running offset shows the order: first logs 64, second logs 80, and 96 comes back to the
// caller. The code position goes from 0 to 2, one byte per end point, within the four-byte buffer.
// The null sound process is passed through and logged as "none".
TEST(StreamEndPoints, RequestsReachEveryEndPointInOrder)
{
    CSynth synth;
    CountingStreamEndPoint first(&synth), second(&synth);
    first.Register();
    second.Register();
    int32_t offset = 64;
    synth.AllocateStreamEndPointOffsets(7, offset);
    EXPECT_EQ(offset, 96);
    unsigned char code[4] = {};
    int32_t position = 0;
    synth.CompileStreamEndPoints(7, 2, code, position);
    EXPECT_EQ(position, 2);
    synth.InitStreamEndPoints(8, nullptr);
    synth.NotifyStreamEndPointsBlockEnd(256);
    EXPECT_EQ(first.log,
              (std::vector<std::string>{"allocate 7 64", "compile 7 2", "init 8 none", "end 256"}));
    EXPECT_EQ(second.log,
              (std::vector<std::string>{"allocate 7 80", "compile 7 2", "init 8 none", "end 256"}));
}

struct CountingBufferedInput : IBufferedInput
{
    using IBufferedInput::IBufferedInput;
    void OnBufferedInput(int32_t sampleCount) override { samples.push_back(sampleCount); }
    std::vector<int32_t> samples;
};

// The second fill comes after Unregister, so its 64 must not appear in the record.
TEST(BufferedInputs, ToldTheBlockLength)
{
    CSynth synth;
    CountingBufferedInput input(&synth);
    input.Register();
    synth.FillBufferedInputs(128);
    input.Unregister();
    synth.FillBufferedInputs(64);
    EXPECT_EQ(input.samples, std::vector<int32_t>{128});
}

// One object on five lists, with a single log that keeps the order of the notices across them.
// Each base is given the engine separately because each registers on its own.
struct CountingNotices : ISampleRateListener,
                         IAudioDeviceListener,
                         IMidiInputListener,
                         IMidiOutputListener,
                         IMainSoundProcessListener
{
    explicit CountingNotices(CSynth* synth)
        : ISampleRateListener(synth), IAudioDeviceListener(synth), IMidiInputListener(synth),
          IMidiOutputListener(synth), IMainSoundProcessListener(synth)
    {
    }
    void OnSampleRateChanged() override { log.push_back("rate"); }
    void OnAudioDevicesChanged() override { log.push_back("devices"); }
    void OnAudioChannelsChanged() override { log.push_back("channels"); }
    void OnMidiInputsChanged() override { log.push_back("midi in"); }
    void OnMidiOutputsChanged() override { log.push_back("midi out"); }
    void OnMainSoundProcess() override { log.push_back("main process"); }
    std::vector<std::string> log;
};

// Register exists in all five bases, so the calls must name the base to be unambiguous.
// SetSampleRate itself sends the "rate" notice, and the audio-device list serves two notices,
// devices and channels. A notice sent to a wrong list or sent twice would change the log.
TEST(ListenerNotification, EachListReachesItsOwnListeners)
{
    CSynth synth;
    CountingNotices listener(&synth);
    listener.ISampleRateListener::Register();
    listener.IAudioDeviceListener::Register();
    listener.IMidiInputListener::Register();
    listener.IMidiOutputListener::Register();
    listener.IMainSoundProcessListener::Register();
    synth.SetSampleRate(48000.0f, false);
    synth.NotifyAudioDeviceListeners();
    synth.NotifyAudioChannelListeners();
    synth.NotifyMidiInputListeners();
    synth.NotifyMidiOutputListeners();
    synth.NotifyMainSoundProcessListeners();
    EXPECT_EQ(listener.log, (std::vector<std::string>{"rate", "devices", "channels", "midi in",
                                                      "midi out", "main process"}));
}

} // namespace

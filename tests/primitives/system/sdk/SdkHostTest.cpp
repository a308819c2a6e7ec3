// The SDK module host component with a module built in the test tree: the calls it makes and
// their order, input reads cached per pass, outputs set by the module, state kept over saves
// and detaches, and the placeholder that keeps a missing module's data.

#include "primitives/system/sdk/InstSdk.h"

#include "engine/AudioEngineLock.h"
#include "engine/PlaybackInfo.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "hardware/SdkModuleRegistry.h"
#include "platform/Archive.h"
#include "platform/AudioThread.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/LockWaiters.h"
#include "platform/sys/SharedLibrary.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"
#include "support/ComponentFixture.h"
#include "support/ManualGuiLoop.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace
{

const std::string kHostModule = VELMORANT_SDK_HOST_MODULE; // without its extension

using Call = std::pair<int32_t, int32_t>; // opcode, event index

class SdkHostTest : public ComponentFixture
{
protected:
    explicit SdkHostTest(const std::string& path = kHostModule)
    {
        module = CSdkModuleRegistry::GetInstance().GetModule(path);
        library = platform::LoadSharedLibrary(path + ".vq32");
        TakeCalls();
    }
    ~SdkHostTest() override { platform::FreeSharedLibrary(library); }

    std::vector<Call> TakeCalls() { return TakeCallsOf(library); }
    static std::vector<Call> TakeCallsOf(platform::LibraryHandle library)
    {
        using Reader = int32_t (*)(int32_t*, int32_t*);
        auto read = reinterpret_cast<Reader>(platform::FindLibrarySymbol(library, "SdkHostCalls"));
        std::vector<int32_t> opcodes(256), events(256);
        const int32_t count = read(opcodes.data(), events.data());
        std::vector<Call> calls;
        for (int32_t i = 0; i < count; ++i)
            calls.push_back({opcodes[size_t(i)], events[size_t(i)]});
        return calls;
    }
    // Whether the last input event read input 0 twice as one pointer, and found input 99 null.
    std::pair<bool, bool> Facts()
    {
        using Reader = int32_t (*)(int32_t*, int32_t*);
        auto read = reinterpret_cast<Reader>(platform::FindLibrarySymbol(library, "SdkHostFacts"));
        int32_t same = 0, outOfRange = 0;
        read(&same, &outOfRange);
        return {same != 0, outOfRange != 0};
    }
    CInstSdk* MakeLive()
    {
        auto* sdk = Add<CInstSdk>();
        sdk->SetModule(module);
        EXPECT_TRUE(sdk->CreateInstance(nullptr, 0));
        return sdk;
    }
    static std::vector<uint8_t> PlaceholderData(const std::string& name,
                                                const std::vector<int32_t>& inputs)
    {
        platform::MemFile file;
        platform::Archive archive(file, platform::Archive::kStore);
        archive << name << std::string("Gone") << uint32_t(inputs.size());
        for (int32_t type : inputs)
            archive << uint32_t(type);
        archive << uint32_t(1) << uint32_t(kCtFloat);                     // outputs
        archive << uint32_t(3) << uint8_t(1) << uint8_t(2) << uint8_t(3); // state
        archive << uint32_t(1) << uint32_t(2) << 0.5f;                    // one Float cell
        return file.Detach();
    }

    CSdkModule* module = nullptr;
    platform::LibraryHandle library = nullptr;
    int32_t pass = 500;
};

// The module on a GUI loop the test pumps.
class SdkHostLoopTest : private ManualGuiLoop, public SdkHostTest
{
protected:
    explicit SdkHostLoopTest(const std::string& path = kHostModule) : SdkHostTest(path) {}
    void Tick(uint32_t milliseconds)
    {
        clock.Advance(milliseconds);
        platform::GuiThread::Get().Pump();
    }
};

// The same module with a timer of 50 ms.
class SdkHostTimerTest : public SdkHostLoopTest
{
protected:
    SdkHostTimerTest() : SdkHostLoopTest(kHostModule + "Timer") {}
};

const std::vector<Call> kHostInfoEvent = {{kVqSdkEvent, kVqSdkEventHostInfo}};

} // namespace

TEST_F(SdkHostTest, TheModuleGivesTheConnectorsAndTexts)
{
    ASSERT_NE(module, nullptr);
    auto* sdk = Add<CInstSdk>();
    EXPECT_EQ(sdk->GetName(), "Unknown SDK Module");
    EXPECT_TRUE(sdk->HasError());
    sdk->SetModule(module);
    EXPECT_THROW(sdk->SetModule(module), std::runtime_error);
    EXPECT_EQ(sdk->GetName(), "Host test");
    EXPECT_EQ(sdk->GetHelpText(), "Doubles its gain");
    ASSERT_EQ(sdk->m_inputs.size(), 4u);
    ASSERT_EQ(sdk->m_outputs.size(), 3u);
    EXPECT_EQ(sdk->GetInput(3)->GetType(), kCtFloatArray);
    EXPECT_EQ(sdk->GetOutput(2)->GetType(), kCtIntArray);
    EXPECT_TRUE(sdk->IsInputLinked(0));
    EXPECT_FALSE(sdk->IsInputLinked(1));
    EXPECT_FALSE(sdk->HasError());
    // No instance yet: events reach nothing.
    sdk->L2R_TriggerId(++pass, 0);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(SdkHostTest, EventsReadInputsOncePerPassAndSetOutputs)
{
    CInstSdk* sdk = MakeLive();
    RecordingInst* gain = Source(sdk, 0, kCtFloat);
    RecordingInst* text = Source(sdk, 1, kCtString);
    RecordingInst* list = Source(sdk, 3, kCtFloatArray);
    gain->floatValue = 1.5f;
    text->stringValue = "hello";
    list->floatArray = {1, 2, 3};
    RecordingInst* watcher = Watch(sdk);
    TakeCalls();

    sdk->GetInput(0)->L2R_TriggerId(++pass);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{kVqSdkEvent, 0}}));
    EXPECT_EQ(Facts(), std::make_pair(true, true));
    EXPECT_EQ(sdk->R2L_GetFloat(++pass, 0), 3.0f);
    EXPECT_EQ(sdk->R2L_GetString(pass, 1), "hello");
    ASSERT_NE(sdk->R2L_GetIntArray(pass, 2), nullptr);
    EXPECT_EQ((*sdk->R2L_GetIntArray(pass, 2))[0], 3);
    // The index past the outputs set nothing and triggered nothing.
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2}));
    // Requests of another kind or index answer the empty value.
    EXPECT_EQ(sdk->R2L_GetInt(pass, 0), 0);
    EXPECT_EQ(sdk->R2L_GetFloat(pass, 7), 0.0f);

    // A new trigger reads the input anew.
    gain->floatValue = -2.0f;
    sdk->GetInput(1)->L2R_TriggerId(++pass);
    EXPECT_EQ(sdk->R2L_GetFloat(++pass, 0), -4.0f);

    // A Midi input cannot be carried: the read answers null and marks the error.
    EXPECT_FALSE(sdk->HasError());
    sdk->GetInput(2)->L2R_TriggerId(++pass);
    EXPECT_TRUE(sdk->HasError());
}

// Another thread that holds the audio mutex, as a parameter change does, triggers the module
// while an event of this thread is inside the module and what its output reaches takes the
// audio mutex, as a write into running code does. Each thread finishes.
TEST_F(SdkHostTest, AnEventWhoseOutputTakesTheAudioMutexMeetsATriggerUnderIt)
{
    CInstSdk* sdk = MakeLive();
    Source(sdk, 0, kCtFloat);
    RecordingInst* watcher = Watch(sdk);
    std::atomic<bool> inside{false};
    std::atomic<bool> otherHolds{false};
    std::atomic<bool> first{true};
    bool tookAudio = false;
    watcher->onTrigger = [&](int32_t, int index)
    {
        if (index != 0 || !first.exchange(false))
            return;
        inside = true;
        // The other thread now holds the audio mutex, or waits for it.
        ASSERT_TRUE(WaitFor(
            [&] { return otherHolds || lockorder::CountWaiting(lockorder::kAudioRank) > 0; }));
        tookAudio = GetAudioEngineMutex().try_lock_for(std::chrono::minutes(1));
        if (tookAudio)
            GetAudioEngineMutex().unlock();
    };
    std::thread other(
        [&]
        {
            if (!WaitFor([&] { return inside.load(); }))
                return;
            AudioEngineGuard audio;
            otherHolds = true;
            sdk->GetInput(0)->L2R_TriggerId(pass + 100);
        });
    sdk->GetInput(0)->L2R_TriggerId(++pass);
    other.join();
    EXPECT_TRUE(tookAudio);
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0, 1, 2, 0, 1, 2}));
}

TEST_F(SdkHostTest, RefreshesSendTheirEventsInOrder)
{
    CInstSdk* sdk = MakeLive();
    TakeCalls();
    sdk->UpdateAll();
    sdk->UpdateOutputs();
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{kVqSdkEvent, kVqSdkEventUpdateAll},
                                              {kVqSdkEvent, kVqSdkEventHostInfo},
                                              {kVqSdkEvent, kVqSdkEventUpdateOutputs},
                                              {kVqSdkEvent, kVqSdkEventHostInfo}}));
    VqSdkHostInfo* info = CInstSdk::HostInfoCallback(sdk);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->sampleRate, schematic.synth.GetSampleRate());
    EXPECT_EQ(CInstSdk::HostInfoCallback(nullptr), nullptr);
    EXPECT_EQ(CInstSdk::InputCallback(nullptr, 0), nullptr);
}

TEST_F(SdkHostTest, StateTravelsThroughSavesAndDetaches)
{
    CInstSdk* sdk = MakeLive();
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{kVqSdkCreate, 0}}));
    const std::vector<uint8_t> saved = SaveData(sdk);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{kVqSdkStateSize, 0}, {kVqSdkState, 0}}));
    EXPECT_EQ(sdk->GetSavedState().size(), 4u);

    sdk->OnDetach();
    EXPECT_FALSE(sdk->IsInstanceLive());
    std::vector<Call> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, kVqSdkStateSize);
    EXPECT_EQ(calls[1].first, kVqSdkState);
    EXPECT_EQ(calls[2].first, kVqSdkDestroy);
    sdk->OnAttach();
    EXPECT_TRUE(sdk->IsInstanceLive());
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{kVqSdkCreate, 0}}));

    // Loaded from the saved data: bound, a new instance made from the state, the cells back.
    auto* loaded = Add<CInstSdk>();
    LoadData(loaded, saved, 170);
    EXPECT_EQ(loaded->GetModule(), module);
    EXPECT_TRUE(loaded->IsInstanceLive());
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{kVqSdkCreate, 0}}));
}

TEST_F(SdkHostTest, ADetachedInstanceSavesTheStateItGaveWithoutAskingTheModule)
{
    CInstSdk* sdk = MakeLive();
    SaveData(sdk);
    const std::vector<uint8_t> state = sdk->GetSavedState();
    ASSERT_FALSE(state.empty());
    sdk->OnDetach();
    TakeCalls();
    const std::vector<uint8_t> saved = SaveData(sdk);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(sdk->GetSavedState(), state);
    // Loaded again, the instance is made from that state.
    auto* loaded = Add<CInstSdk>();
    LoadData(loaded, saved, 170);
    EXPECT_EQ(loaded->GetSavedState(), state);
}

TEST_F(SdkHostTest, AMissingModuleLoadsAsAPlaceholderThatSavesItsDataBack)
{
    const std::vector<uint8_t> data = PlaceholderData("/nowhere/Missing", {kCtFloat, kCtString});
    auto* sdk = Add<CInstSdk>();
    LoadData(sdk, data, 170);
    EXPECT_EQ(sdk->GetModule(), nullptr);
    EXPECT_TRUE(sdk->HasError());
    EXPECT_EQ(sdk->GetName(), "Unknown SDK Module");
    ASSERT_EQ(sdk->m_inputs.size(), 2u);
    EXPECT_EQ(sdk->GetInput(1)->GetType(), kCtString);
    ASSERT_EQ(sdk->m_outputs.size(), 1u);
    EXPECT_EQ(sdk->GetSymbol()->GetName(), "Gone");
    EXPECT_EQ(sdk->R2L_GetFloat(++pass, 0), 0.5f);
    EXPECT_EQ(SaveData(sdk), data);
}

TEST_F(SdkHostTest, AModuleWithMoreConnectorsThanSavedBindsOneWithFewerDoesNot)
{
    auto* fewerSaved = Add<CInstSdk>();
    LoadData(fewerSaved, PlaceholderData(kHostModule, {kCtFloat}), 170);
    EXPECT_EQ(fewerSaved->GetModule(), module);
    EXPECT_EQ(fewerSaved->m_inputs.size(), 4u);
    auto* moreSaved = Add<CInstSdk>();
    LoadData(moreSaved, PlaceholderData(kHostModule, {2, 2, 2, 2, 2}), 170);
    EXPECT_EQ(moreSaved->GetModule(), nullptr);
    EXPECT_EQ(moreSaved->m_inputs.size(), 5u);
    TakeCalls();
}

TEST_F(SdkHostTest, StoredCountsAreCheckedAgainstTheStream)
{
    std::vector<uint8_t> data = PlaceholderData("/nowhere/Missing", {kCtFloat});
    data.resize(data.size() - 6); // the cells run out
    auto* sdk = Add<CInstSdk>();
    EXPECT_THROW(LoadData(sdk, data, 170), platform::ArchiveException);
}

TEST_F(SdkHostTimerTest, TheTimerTicksTheInstanceOnTheGuiLoopOnlyWithAPeriod)
{
    CInstSdk* timed = MakeLive();
    // The module without a timer, on the same loop.
    CSdkModule* untimedModule = CSdkModuleRegistry::GetInstance().GetModule(kHostModule);
    platform::LibraryHandle untimedLibrary = platform::LoadSharedLibrary(kHostModule + ".vq32");
    auto* untimed = Add<CInstSdk>();
    untimed->SetModule(untimedModule);
    ASSERT_TRUE(untimed->CreateInstance(nullptr, 0));
    TakeCalls();
    TakeCallsOf(untimedLibrary);

    Tick(49);
    EXPECT_TRUE(TakeCalls().empty());
    Tick(1);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{kVqSdkEvent, kVqSdkEventTimer}}));
    Tick(50);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{kVqSdkEvent, kVqSdkEventTimer}}));
    Tick(500);
    EXPECT_TRUE(TakeCallsOf(untimedLibrary).empty());

    // A freed instance has no timer any more.
    timed->FreeInstance();
    TakeCalls();
    Tick(100);
    EXPECT_TRUE(TakeCalls().empty());
    platform::FreeSharedLibrary(untimedLibrary);
}

TEST_F(SdkHostTest, SampleRateAndPlaybackChangesSendHostInformationEvents)
{
    ResetPlaybackInfo();
    CInstSdk* sdk = MakeLive();
    TakeCalls();
    schematic.synth.SetSampleRate(96000.0f, false);
    EXPECT_EQ(TakeCalls(), kHostInfoEvent);
    EXPECT_EQ(CInstSdk::HostInfoCallback(sdk)->sampleRate, 96000.0f);

    // The position and the bar start move with every block: they send nothing.
    SetHostPlaybackPosition(8.0);
    SetPlaybackBarStart(8.0);
    NotifyPlaybackInfoListeners();
    EXPECT_TRUE(TakeCalls().empty());

    const std::vector<std::function<void()>> changes = {
        [] { SetPlaybackTempo(133.0); }, [] { SetPlaybackNumerator(3.0); },
        [] { SetPlaybackDenominator(8.0); },
        [] { SetOfflineFlag(!GetPlaybackFlag(kPlaybackOffline)); },
        [] { SetTransportPlayingFlag(!GetPlaybackFlag(kPlaybackPlaying)); }};
    for (size_t i = 0; i < changes.size(); ++i)
    {
        changes[i]();
        NotifyPlaybackInfoListeners();
        EXPECT_EQ(TakeCalls(), kHostInfoEvent) << i;
    }
    const VqSdkHostInfo* info = CInstSdk::HostInfoCallback(sdk);
    EXPECT_EQ(info->tempo, 133.0f);
    EXPECT_EQ(info->numerator, 3.0f);
    EXPECT_EQ(info->denominator, 8.0f);
    EXPECT_EQ(info->offline != 0, GetPlaybackFlag(kPlaybackOffline));
    EXPECT_EQ(info->playing != 0, GetPlaybackFlag(kPlaybackPlaying));

    // Detached, the component is off the lists; attached, on them again.
    EXPECT_EQ(CountPlaybackInfoListeners(kPlaybackPosition), 0u);
    EXPECT_EQ(CountPlaybackInfoListeners(kPlaybackTempo), 1u);
    sdk->OnDetach();
    EXPECT_EQ(CountPlaybackInfoListeners(kPlaybackTempo), 0u);
    sdk->OnAttach();
    EXPECT_EQ(CountPlaybackInfoListeners(kPlaybackPlaying), 1u);
    TakeCalls();
    ResetPlaybackInfo();
}

TEST_F(SdkHostTest, ABoundModuleGetsEveryBlockWithOrWithoutAnInstance)
{
    auto* sdk = Add<CInstSdk>();
    sdk->OnBlockEnd(64); // no module bound: nothing to call
    EXPECT_TRUE(TakeCalls().empty());
    sdk->SetModule(module);
    sdk->OnBlockEnd(64); // bound, not yet created
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{kVqSdkProcessBlock, 0}}));
    const uint8_t failing = 0;
    EXPECT_FALSE(sdk->CreateInstance(&failing, 1));
    sdk->OnBlockEnd(64);
    schematic.synth.SetSampleRate(48000.0f, false);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{kVqSdkCreate, 0}, {kVqSdkProcessBlock, 0}}));

    // Freed, the module still hears of every block.
    CInstSdk* live = MakeLive();
    live->OnBlockEnd(64);
    EXPECT_EQ(TakeCalls().back(), Call(kVqSdkProcessBlock, 0));
    live->FreeInstance();
    TakeCalls();
    live->OnBlockEnd(64);
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{kVqSdkProcessBlock, 0}}));
}

TEST_F(SdkHostTest, HostInformationIsCurrentDuringItsEvent)
{
    ResetPlaybackInfo();
    CInstSdk* sdk = MakeLive();
    sdk->OnBlockEnd(64); // the module keeps the process record
    using Reader = void (*)(float*, float*);
    auto seen = reinterpret_cast<Reader>(platform::FindLibrarySymbol(library, "SdkHostInfoSeen"));
    float sampleRate = 0.0f, tempo = 0.0f;

    schematic.synth.SetSampleRate(96000.0f, false);
    seen(&sampleRate, &tempo);
    EXPECT_EQ(sampleRate, 96000.0f);

    SetPlaybackTempo(133.0);
    NotifyPlaybackInfoListeners();
    seen(&sampleRate, &tempo);
    EXPECT_EQ(tempo, 133.0f);

    TakeCalls();
    ResetPlaybackInfo();
}

TEST_F(SdkHostLoopTest, PlaybackChangesHeardOnTheAudioThreadReachTheModuleOnTheGuiLoop)
{
    ResetPlaybackInfo();
    CInstSdk* sdk = MakeLive();
    Tick(10);
    TakeCalls();
    {
        platform::AudioThreadScope audio;
        SetPlaybackTempo(141.0);
        NotifyPlaybackInfoListeners();
        SetTransportPlayingFlag(!GetPlaybackFlag(kPlaybackPlaying));
        NotifyPlaybackInfoListeners();
        sdk->OnBlockEnd(64);
    }
    // The audio thread only ran the block; the next tick sends both changes as one event.
    EXPECT_EQ(TakeCalls(), (std::vector<Call>{{kVqSdkProcessBlock, 0}}));
    Tick(10);
    EXPECT_EQ(TakeCalls(), kHostInfoEvent);
    EXPECT_EQ(CInstSdk::HostInfoCallback(sdk)->tempo, 141.0f);
    Tick(10);
    EXPECT_TRUE(TakeCalls().empty());

    // A change marked before the component was detached is not sent after its attach.
    {
        platform::AudioThreadScope audio;
        SetPlaybackTempo(99.0);
        NotifyPlaybackInfoListeners();
    }
    sdk->OnDetach();
    sdk->OnAttach();
    TakeCalls();
    Tick(10);
    EXPECT_TRUE(TakeCalls().empty());
    ResetPlaybackInfo();
}

/*
 * Checks that the tempo and time signature components trigger their outputs only when a playback
 * value really changed, and only while they are attached. Each test sets values through the
 * SetPlayback functions, which take effect on the components when NotifyPlaybackInfoListeners is
 * called, and then looks at the triggers a watcher recorded. The fixture starts from 120 and 4/4
 * and resets the playback info afterwards, because that state is shared beyond a single test.
 */
#include "support/ComponentFixture.h"

#include "engine/PlaybackInfo.h"
#include "primitives/system/InstTempo.h"
#include "registry/FactoryTable.h"

namespace tempo_test
{

class Tempo : public ComponentFixture
{
protected:
    Tempo()
    {
        ResetPlaybackInfo();
        SetPlaybackTempo(120);
        SetPlaybackNumerator(4);
        SetPlaybackDenominator(4);
        // Announces the starting values before a component exists, so that they do not count as a
        // change later.
        NotifyPlaybackInfoListeners();
    }
    ~Tempo() override { ResetPlaybackInfo(); }
    template <typename T> T* Make(CInstCustom* module = nullptr)
    {
        CInstCustom* parent = module != nullptr ? module : schematic.root;
        // The cast relies on kTypeId creating exactly a T. Without a module the component goes
        // into the root of the schematic.
        auto* component = static_cast<T*>(CreateInstById(T::kTypeId, parent, {0, 0}));
        parent->m_content->AddComponent(component);
        return component;
    }
};

TEST_F(Tempo, ATempoChangeTriggersTheTempoOnce)
{
    auto* tempo = Make<CInstTempo>();
    RecordingInst* watcher = Watch(tempo);
    SetPlaybackTempo(140);
    NotifyPlaybackInfoListeners();
    EXPECT_EQ(watcher->triggers.size(), 1u);
    EXPECT_EQ(tempo->R2L_GetFloat(1, 0), 140);
    // Setting the same tempo again is no change, so the count of triggers stays at 1.
    SetPlaybackTempo(140);
    NotifyPlaybackInfoListeners();
    EXPECT_EQ(watcher->triggers.size(), 1u);
}

struct SignatureCase
{
    double numerator;
    double denominator;
    std::vector<int> outputs;
};

TEST_F(Tempo, ASignatureChangeTriggersTheOutputsThatChanged)
{
    // Each case starts from 4/4: 6/8 changes both values, 3/4 only the numerator, 4/2 only the
    // denominator, and 4/4 neither.
    const SignatureCase cases[] = {
        {6, 8, {0, 1}},
        {3, 4, {0}},
        {4, 2, {1}},
        {4, 4, {}},
    };
    for (const SignatureCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.numerator << "/" << c.denominator);
        // Undoes the previous case before the new component is made. Going straight from 6/8 to
        // 3/4 would change both values and trigger output 1 as well.
        SetPlaybackNumerator(4);
        SetPlaybackDenominator(4);
        NotifyPlaybackInfoListeners();
        auto* signature = Make<CInstTimeSignature>();
        RecordingInst* watcher = Watch(signature);
        SetPlaybackNumerator(c.numerator);
        SetPlaybackDenominator(c.denominator);
        NotifyPlaybackInfoListeners();
        EXPECT_EQ(TriggeredInputs(watcher), c.outputs);
        EXPECT_EQ(signature->R2L_GetFloat(1, 0), float(c.numerator));
        EXPECT_EQ(signature->R2L_GetFloat(1, 1), float(c.denominator));
        EXPECT_EQ(signature->R2L_GetFloat(1, 2), 0);
    }
}

TEST_F(Tempo, AComponentInARemovedModuleNoLongerTriggers)
{
    CInstCustom* module = schematic.AddModule();
    auto* signature = Make<CInstTimeSignature>(module);
    auto* tempo = Make<CInstTempo>(module);
    RecordingInst* watcher = Watch(signature);
    RecordingInst* tempoWatcher = Watch(tempo);
    // Detaching the module silences the components inside it, although they still exist.
    module->OnDetach();
    SetPlaybackTempo(90);
    SetPlaybackNumerator(7);
    NotifyPlaybackInfoListeners();
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_TRUE(tempoWatcher->triggers.empty());
    module->OnAttach();
    // The numerator 7 set while detached is not made up for: the list holds one trigger, the one
    // for 5.
    SetPlaybackNumerator(5);
    NotifyPlaybackInfoListeners();
    EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
}

TEST_F(Tempo, DestroyedComponentsLeaveTheListeners)
{
    // Compared with a starting count, since other listeners may be registered already.
    const size_t before = CountPlaybackInfoListeners(kPlaybackNumerator);
    {
        // The inner block destroys this schematic together with its component, which must then
        // leave the listeners. Make is not used because it adds to the fixture's own schematic.
        TestSchematic other;
        auto* signature = CreateInstById(CInstTimeSignature::kTypeId, other.root, {0, 0});
        other.root->m_content->AddComponent(signature);
        EXPECT_EQ(CountPlaybackInfoListeners(kPlaybackNumerator), before + 1);
    }
    EXPECT_EQ(CountPlaybackInfoListeners(kPlaybackNumerator), before);
}

} // namespace tempo_test

/*
 * Checks the plug-in's binary interface in two ways: static asserts stop the build when a record's
 * size or a field's offset moves, and tests call an effect as a host does. Those calls go through
 * the function pointers and dispatcher opcodes of the AEffect record and land in overrides of two
 * small subclasses, which throw or note what they see. Effects are created with new and not
 * deleted here; effClose is the last call made on each, so nothing may use the object or its
 * record afterwards.
 */
#include "platform/vst/VstAbi.h"
#include "platform/AudioThread.h"
#include "platform/vst/AudioEffect.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>

using namespace platform::vst;

// The layout hosts read on x86-64.
static_assert(sizeof(AEffect) == 192);
// Pointers are 8-byte aligned on x86-64, so the 4-byte magic ahead of this one is followed by 4
// bytes of padding.
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(sizeof(VstEvent) == 32);
// Same size as the plain event, since hosts pass either kind through the same array of VstEvent
// pointers.
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstEvents, events) == 16);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(sizeof(VstPinProperties) == 128);
static_assert(sizeof(VstParameterProperties) == 152);
static_assert(sizeof(ERect) == 8);
static_assert(sizeof(VstSpeakerArrangement) == 904);
static_assert(kEffectMagic == 0x56737450);

namespace
{

class ThrowingEffect : public AudioEffectX
{
public:
    ThrowingEffect() : AudioEffectX(nullptr, 1, 1) {}
    void setParameter(int32_t, float) override { throw std::runtime_error("parameter"); }
    // What is thrown is an int, so a handler that catches only std::exception would let it through
    // to the host.
    float getParameter(int32_t) override { throw 7; }
    void processReplacing(float**, float**, int32_t) override { throw std::runtime_error("audio"); }
    int32_t canDo(char*) override { throw std::runtime_error("question"); }
    void close() override { ++closes; }
    // Static, so the count can still be read after effClose without touching the object.
    static int closes;
};

int ThrowingEffect::closes = 0;

// Records whether each call ran marked as the audio thread.
class MarkedEffect : public AudioEffectX
{
public:
    MarkedEffect() : AudioEffectX(nullptr, 1, 1) {}
    void processReplacing(float**, float**, int32_t) override
    {
        processMarked = platform::IsAudioThread();
    }
    int32_t processEvents(VstEvents*) override
    {
        eventsMarked = platform::IsAudioThread();
        return 1;
    }
    int32_t getProgram() override
    {
        otherMarked = platform::IsAudioThread();
        return 0;
    }
    bool processMarked = false;
    bool eventsMarked = false;
    // Starts as the opposite of the expected answer, like the two flags above, so a call that
    // never arrives fails the test.
    bool otherMarked = true;
};

} // namespace

TEST(AudioEffect, NoExceptionReachesTheHost)
{
    auto* object = new ThrowingEffect;
    AEffect* effect = object->getAeffect();
    EXPECT_NO_THROW(effect->setParameter(effect, 0, 1.0f));
    EXPECT_EQ(effect->getParameter(effect, 0), 0.0f);
    EXPECT_NO_THROW(effect->processReplacing(effect, nullptr, nullptr, 0));
    char text[] = "x";
    // An exception in canDo comes back to the host as 0.
    EXPECT_EQ(effect->dispatcher(effect, effCanDo, 0, 0, text, 0.0f), 0);
    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(ThrowingEffect::closes, 1);
}

// A block and its events run on the host's audio thread: nothing there may show a box.
TEST(AudioEffect, BlocksAndTheirEventsRunMarkedAsTheAudioThread)
{
    auto* object = new MarkedEffect;
    AEffect* effect = object->getAeffect();
    VstEvents events{};
    effect->dispatcher(effect, effProcessEvents, 0, 0, &events, 0.0f);
    effect->processReplacing(effect, nullptr, nullptr, 0);
    effect->dispatcher(effect, effGetProgram, 0, 0, nullptr, 0.0f);
    EXPECT_TRUE(object->eventsMarked);
    EXPECT_TRUE(object->processMarked);
    EXPECT_FALSE(object->otherMarked);
    EXPECT_FALSE(platform::IsAudioThread());
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

TEST(AudioEffect, RecordDefaultsAndSettings)
{
    auto* object = new ThrowingEffect;
    AEffect* effect = object->getAeffect();
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->uniqueID, AudioEffect::kDefaultUniqueId);
    EXPECT_EQ(effect->object, object);
    EXPECT_EQ(AudioEffect::FromAeffect(effect), object);
    // A zeroed record belongs to no effect, and the lookup must answer null for it.
    AEffect foreign{};
    EXPECT_EQ(AudioEffect::FromAeffect(&foreign), nullptr);
    object->isSynth();
    object->programsAreChunks();
    // Compares the whole word, not single bits, so it also shows that no other flag is set.
    EXPECT_EQ(effect->flags, effFlagsIsSynth | effFlagsProgramChunks);
    EXPECT_EQ(effect->dispatcher(effect, effGetPlugCategory, 0, 0, nullptr, 0.0f), kPlugCategSynth);
    EXPECT_EQ(effect->dispatcher(effect, effGetVstVersion, 0, 0, nullptr, 0.0f), kVstVersion);
    object->isSynth(false);
    EXPECT_EQ(effect->flags, effFlagsProgramChunks);
    // Without a host every host call answers 0.
    EXPECT_EQ(object->getMasterVersion(), 0);
    EXPECT_EQ(object->getTimeInfo(0), nullptr);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

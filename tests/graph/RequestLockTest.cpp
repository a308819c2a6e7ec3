// How requests read state that its owner changes under the audio mutex: a paint (which holds the
// engine's drawing mutex) never waits for the audio mutex and never reads the owner's state
// without it, answering the copy an earlier paint took while the mutex is busy; any other thread
// reads under the mutex into an answer of its own, which the owner's next change leaves alone.

#include "GraphFixture.h"

#include "engine/AudioEngineLock.h"
#include "graph/RequestLock.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace
{

using RequestValues = std::vector<float>;

// The owner's state and how each kind of request reads it.
struct RequestOwner
{
    // The owner changes its state under the audio mutex.
    void Replace(RequestValues value)
    {
        AudioEngineGuard lock;
        state = std::move(value);
        ++version;
    }

    RequestValues state{1.0f};
    uint64_t version = 1;
    CThreadAnswers<RequestValues> answers;
    CThreadAnswers<RequestValues> counted;
    CThreadAnswers<RequestValues> copies;
    CPaintKept<float> firsts;
    CThreadAnswers<CVersionedAnswer<RequestValues>> built;
};

// Each kind of request that answers by pointer.
struct RequestReaderCase
{
    const char* name;
    const RequestValues* (*read)(CSynth& engine, RequestOwner& owner);
};

const RequestReaderCase kRequestReaders[] = {
    {"Answer",
     [](CSynth& engine, RequestOwner& owner) -> const RequestValues*
     { return owner.answers.Answer(&engine, owner.state); }},
    {"AnswerOfACountedValue",
     [](CSynth& engine, RequestOwner& owner) -> const RequestValues*
     { return owner.counted.Answer(&engine, owner.state, owner.version); }},
    {"Copy",
     [](CSynth& engine, RequestOwner& owner) -> const RequestValues*
     { return owner.copies.Copy(&engine, [&](RequestValues& answer) { answer = owner.state; }); }},
    {"VersionedAnswer",
     [](CSynth& engine, RequestOwner& owner) -> const RequestValues*
     {
         return VersionedAnswer(&engine, owner.built, owner.version, owner.state,
                                [](const RequestValues& source)
                                { return std::make_unique<RequestValues>(source); });
     }},
    // An answer by value, given as an array of one.
    {"PaintKept",
     [](CSynth& engine, RequestOwner& owner) -> const RequestValues*
     {
         static RequestValues single;
         single = RequestValues{owner.firsts.Read(&engine, [&] { return owner.state.front(); })};
         return &single;
     }},
};

class RequestReaders : public ::testing::TestWithParam<RequestReaderCase>
{
protected:
    RequestValues Paint()
    {
        std::lock_guard paint(schematic.synth.m_redrawMutex);
        return *GetParam().read(schematic.synth, owner);
    }

    TestSchematic schematic;
    RequestOwner owner;
};

} // namespace

TEST_P(RequestReaders, APaintAnswersTheEarlierPaintsCopyWhileTheAudioMutexIsBusy)
{
    EXPECT_EQ(Paint(), RequestValues{1.0f});
    std::optional<RequestValues> painted;
    {
        std::optional<OtherThreadLock<AudioEngineMutex>> block(std::in_place,
                                                               GetAudioEngineMutex());
        // The owner's change that the busy mutex keeps the paint from reading whole.
        owner.state = RequestValues{2.0f};
        ++owner.version;
        std::future<RequestValues> paint = std::async(std::launch::async, [&] { return Paint(); });
        EXPECT_EQ(paint.wait_for(std::chrono::minutes(1)), std::future_status::ready)
            << "the paint waited for the audio mutex";
        block.reset();
        painted = paint.get();
    }
    EXPECT_EQ(*painted, RequestValues{1.0f})
        << "the paint read the owner's state under another's hold";
    // Once the mutex is free, a paint takes the new state.
    EXPECT_EQ(ReadOnceChanged([this] { return Paint(); }, RequestValues{1.0f}),
              RequestValues{2.0f});
}

TEST(RequestAnswers, AnotherThreadsAnswerStaysWholeWhenTheOwnerChangesItsState)
{
    // The kinds that answer by pointer.
    for (const RequestReaderCase& kind : std::span(kRequestReaders, 4))
    {
        TestSchematic schematic;
        RequestOwner owner;
        const RequestValues* answer = nullptr;
        std::thread reader([&] { answer = kind.read(schematic.synth, owner); });
        reader.join();
        ASSERT_NE(answer, nullptr) << kind.name;
        ASSERT_NE(answer, &owner.state) << kind.name;
        owner.Replace(RequestValues(4096, 3.0f));
        EXPECT_EQ(*answer, RequestValues{1.0f}) << kind.name;
    }
}

// A reader of a value whose owner counts its changes copies it again only after a change: while
// the count stays, its answer stays the copy it took, whatever the state holds.
TEST(RequestAnswers, AnAnswerOfACountedValueIsCopiedAgainOnlyAfterAChange)
{
    TestSchematic schematic;
    RequestOwner owner;
    const auto paint = [&]
    {
        std::lock_guard painting(schematic.synth.m_redrawMutex);
        return *owner.counted.Answer(&schematic.synth, owner.state, owner.version);
    };
    const auto request = [&]
    {
        RequestValues answer;
        std::thread(
            [&] { answer = *owner.counted.Answer(&schematic.synth, owner.state, owner.version); })
            .join();
        return answer;
    };
    EXPECT_EQ(paint(), RequestValues{1.0f});
    EXPECT_EQ(request(), RequestValues{1.0f});
    // The state as the count does not see it: nothing is copied.
    owner.state = RequestValues{5.0f};
    EXPECT_EQ(paint(), RequestValues{1.0f});
    owner.Replace(RequestValues{6.0f});
    EXPECT_EQ(paint(), RequestValues{6.0f});
    EXPECT_EQ(request(), RequestValues{6.0f});
}

INSTANTIATE_TEST_SUITE_P(Kinds, RequestReaders, ::testing::ValuesIn(kRequestReaders),
                         [](const ::testing::TestParamInfo<RequestReaderCase>& info)
                         { return std::string(info.param.name); });

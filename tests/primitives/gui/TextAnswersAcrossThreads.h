#pragma once
// Components that answer their text as values of every type meet two threads: the audio thread
// reads through its blocks while another thread (a timer, a script) changes the text and reads
// too. Each thread walks the answers of its own requests, which must stay whole.

#include "engine/AudioEngineLock.h"
#include "graph/Inst.h"
#include "platform/AudioThread.h"
#include "platform/draw/Font.h"
#include "platform/draw/StringFormat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace text_answers
{

// The texts the other thread sets in turn: three parts, or 501.
inline const std::string& ShortText()
{
    static const std::string text = "1,2,3";
    return text;
}

inline const std::string& LongText()
{
    static const std::string text = []
    {
        std::string parts = "4";
        for (int i = 0; i < 500; ++i)
            parts += ",4";
        return parts;
    }();
    return text;
}

// Whether the answers to one thread's requests of the pass are whole and of one of the texts.
inline bool AnswersWhole(CInst& reader, int32_t passId)
{
    const CInst::FloatArray* values = reader.R2L_GetFloatArray(passId, 0);
    const CInst::StringArray* parts = reader.R2L_GetStringArray(passId, 0);
    const platform::RectF* area = reader.R2L_GetArea(passId, 0);
    const platform::Font* font = reader.R2L_GetFont(passId, 1, 0);
    const platform::StringFormat* format = reader.R2L_GetStringFormat(passId, 0);
    bool whole = values != nullptr && parts != nullptr && area != nullptr && font != nullptr &&
                 format != nullptr && (values->size() == 3 || values->size() == 501) &&
                 parts->size() == values->size();
    for (size_t i = 0; whole && i < values->size(); ++i)
    {
        const size_t expected = values->size() == 3 ? i + 1 : 4;
        whole = (*values)[i] == float(expected) && (*parts)[i] == std::to_string(expected);
    }
    return whole && font->GetSize() > 0 && area->X == (*values)[0] && format->GetFormatFlags() >= 0;
}

// The audio thread reads while this thread sets the texts in turn with setText and reads.
inline void
ExpectWholeAnswersWhileTheTextChanges(CInst& reader,
                                      const std::function<void(const std::string&)>& setText)
{
    setText(ShortText());
    constexpr int kRounds = 300;
    std::atomic<bool> changesDone{false};
    std::atomic<int> torn{0};
    std::thread audio(
        [&]
        {
            for (int32_t block = 1; block <= kRounds || !changesDone; ++block)
            {
                platform::AudioThreadScope scope;
                AudioEngineGuard lock;
                torn += AnswersWhole(reader, block) ? 0 : 1;
            }
        });
    int tornHere = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        setText(round % 2 == 0 ? LongText() : ShortText());
        tornHere += AnswersWhole(reader, 100000 + round) ? 0 : 1;
    }
    changesDone = true;
    audio.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(tornHere, 0);
}

} // namespace text_answers

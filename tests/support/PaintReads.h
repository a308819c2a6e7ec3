#pragma once
// What a paint reads of a component's output: the paint holds the engine's drawing mutex, never
// waits for the audio mutex, and while another thread holds that mutex answers what an earlier
// paint read, not the state its owner changed since, and asks the window to be drawn again. For
// the tests of the components' outputs.

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "platform/draw/Geometry.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>

// An output as text, and a change of its owner's state (made as the owner makes it) that
// changes what the output answers.
struct PaintedOutput
{
    std::function<std::string()> read;
    std::function<void()> change;
};

// read() as a paint calls it, on the calling thread.
inline std::string PaintRead(CSynth& engine, const std::function<std::string()>& read)
{
    std::lock_guard paint(engine.m_redrawMutex);
    return read();
}

// What read() answers to a holder of the audio mutex (the audio thread, a pass): the owner's
// state itself (its Mem blocks, not copies), where any other thread is answered a copy of its own.
template <typename Read> auto ReadAsOwner(const Read& read)
{
    AudioEngineGuard pass;
    return read();
}

// A paint before the change, one on another thread while a third holds the audio mutex, and one
// after the mutex is free again.
inline void ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(CSynth& engine,
                                                            const PaintedOutput& output)
{
    const std::string before = PaintRead(engine, output.read);
    output.change();
    engine.m_busyPaintRedraw.store(false);
    std::optional<OtherThreadLock<AudioEngineMutex>> busy(std::in_place, GetAudioEngineMutex());
    std::future<std::string> painted =
        std::async(std::launch::async, [&] { return PaintRead(engine, output.read); });
    EXPECT_EQ(painted.wait_for(std::chrono::minutes(1)), std::future_status::ready)
        << "the paint waited for the audio mutex";
    busy.reset();
    EXPECT_EQ(painted.get(), before) << "the paint read the owner's state under another's hold";
    EXPECT_TRUE(engine.m_busyPaintRedraw.load())
        << "the paint that drew an old copy asked no later redraw";
    // A pass of another thread may hold the mutex a moment longer, and the paint then answers
    // its earlier copy.
    EXPECT_NE(ReadOnceChanged([&] { return PaintRead(engine, output.read); }, before), before)
        << "the change changes the answer";
}

// Elements a line each, for outputs that answer arrays.
template <typename Array> std::string ArrayText(const Array* array)
{
    if (array == nullptr)
        return "none";
    std::string text;
    for (const auto& element : *array)
        text += std::to_string(element) + "\n";
    return text;
}

// A box as text; "none" without one.
inline std::string BoxText(const platform::RectF* box)
{
    if (box == nullptr)
        return "none";
    return std::to_string(box->X) + "," + std::to_string(box->Y) + "," +
           std::to_string(box->Width) + "," + std::to_string(box->Height);
}

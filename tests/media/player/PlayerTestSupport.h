#pragma once
// Media made for the player tests by the tools a user would make them with (sox, ffmpeg), and
// waiting on the library's threads while the test delivers the sync events.

#include "primitives/system/SyncEventQueue.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace player_test
{

constexpr auto kDeadline = std::chrono::seconds(60);

// Runs a tool; false (with its output as a failure) when it fails.
inline bool RunTool(const std::string& program, const std::vector<std::string>& args)
{
    const ProgramRun run = RunProgram(program, args, RunOptions{.withStandardError = true});
    EXPECT_EQ(run.status, 0) << program << ": " << run.output;
    return run.status == 0;
}

// A 16-bit stereo WAV of seconds at rate, a sine of each frequency at amplitude on its
// channel.
inline bool MakeSineWav(const std::string& path, int rate, double seconds, double left,
                        double right, double amplitude)
{
    return RunTool("/usr/bin/sox",
                   {"-n", "-r", std::to_string(rate), "-c", "2", "-b", "16", path, "synth",
                    std::to_string(seconds), "sine", std::to_string(left), "sine",
                    std::to_string(right), "vol", std::to_string(amplitude)});
}

// A video of width x height at 10 frames a second, seconds long, without sound: a frame of one
// colour each second (red, then green, then blue).
inline bool MakeVideo(const std::string& path, int width, int height, int seconds)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::vector<std::string> args = {"-loglevel", "error", "-y"};
    static const char* const kColours[] = {"red", "green", "blue"};
    for (int i = 0; i < seconds; ++i)
    {
        args.insert(args.end(),
                    {"-f", "lavfi", "-i",
                     std::string("color=c=") + kColours[i % 3] + ":s=" + size + ":r=10:d=1"});
    }
    std::string filter;
    for (int i = 0; i < seconds; ++i)
        filter += "[" + std::to_string(i) + ":v]";
    filter += "concat=n=" + std::to_string(seconds) + ":v=1:a=0[v]";
    args.insert(args.end(), {"-filter_complex", filter, "-map", "[v]", "-an", "-c:v", "mpeg4",
                             "-q:v", "2", "-pix_fmt", "yuv420p", path});
    return RunTool("/usr/bin/ffmpeg", args);
}

// Delivers sync events until the condition holds or the deadline passes.
inline bool DeliverUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds limit = kDeadline)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
    {
        CSyncEventQueue::Get().DeliverAll();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    CSyncEventQueue::Get().DeliverAll();
    return condition();
}

} // namespace player_test

#pragma once
// The library's player for playSound: a wave file streamed to the system's default PCM output
// from a thread of its own, once, in a loop, or synchronously (the caller waits for the end).
// A new sound stops the one before; without an output device nothing plays and the failure
// is logged.

#include "script/classes/ScriptConsole.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class CPcmSoundPlayer final : public IScriptSoundPlayer
{
public:
    CPcmSoundPlayer() = default;
    ~CPcmSoundPlayer() override;
    CPcmSoundPlayer(const CPcmSoundPlayer&) = delete;
    CPcmSoundPlayer& operator=(const CPcmSoundPlayer&) = delete;

    void Play(const std::string& path, Mode mode) override;
    void Stop() override;

private:
    // The player thread: reads, converts and writes until the end (or forever in a loop)
    // or a stop, then lets the device play out what it holds.
    void Run(std::string path, bool loop);
    // Waits about one poll period; false once a stop was asked for.
    bool WaitForPoll();

    // Serialises Play and Stop (the interpreter thread, the library's shutdown).
    std::mutex m_controlLock;
    std::thread m_thread;
    std::mutex m_stopLock;
    std::condition_variable m_stopChanged;
    bool m_stopAsked = false;
};

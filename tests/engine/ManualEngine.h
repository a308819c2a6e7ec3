#pragma once
// An engine for the tests: its scheduler's timer only fires when a test fires it, and its
// time comes from the clock the test hands in.

#include "engine/Synth.h"
#include "platform/sys/Timer.h"

#include <memory>

inline std::unique_ptr<CSynth> MakeEngine(platform::IClock& clock)
{
    return std::make_unique<CSynth>(clock, std::make_unique<platform::ManualTimer>());
}

#pragma once
// Triggers a component's inputs as the audio thread does, on a thread of its own, then runs the
// engine's GUI queue in a pass, as the GUI thread's tick does: a component that hands its
// audio-thread triggers to the GUI thread gets them there, in order.

#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/Inst.h"
#include "platform/AudioThread.h"
#include "platform/sys/GuiPass.h"

#include <initializer_list>
#include <thread>

inline void TriggerOnAudioThreadThenHandOver(CSynth& engine, CInst* component,
                                             std::initializer_list<int> inputs)
{
    std::thread audio(
        [&]
        {
            platform::AudioThreadScope audioThread;
            for (int input : inputs)
                component->L2R_TriggerId(component->NewPassId(), input);
        });
    audio.join();
    platform::GuiPassScope pass;
    engine.m_scheduler->RunDueGuiEvents();
}

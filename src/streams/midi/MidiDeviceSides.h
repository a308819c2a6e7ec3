/*
 * Both structs offer the same static names with matching signatures, so a template can take either
 * one as its parameter and reach the right CSynth operations without virtual calls. They hold no
 * state: the engine is passed into each call, and its results are returned unchanged. An operation
 * that shared code calls has to exist on both sides.
 */
#pragma once
// The two directions of the engine's MIDI device tables, so that the device components of both
// share one body: the listener kind and the engine's operations on that table.

#include "engine/Synth.h"
#include "graph/EngineListeners.h"

#include <string>
#include <vector>

struct MidiInputSide
{
    using Listener = IMidiInputListener;
    static int32_t Count(CSynth& engine) { return engine.GetMidiInputCount(); }
    static std::vector<std::string> Names(CSynth& engine) { return engine.GetMidiInputNames(); }
    static bool IsFree(CSynth& engine, int32_t index) { return engine.IsMidiInputFree(index); }
    static bool Claim(CSynth& engine, int32_t index, Listener* listener)
    {
        return engine.ClaimMidiInput(index, listener);
    }
    static bool Release(CSynth& engine, int32_t index, Listener* listener)
    {
        return engine.ReleaseMidiInput(index, listener);
    }
    static bool ReleaseAll(CSynth& engine, Listener* listener)
    {
        return engine.ReleaseMidiInputsOf(listener);
    }
};

// Listener names a different interface here than on the input side, so shared code has to spell
// the type through its side parameter.
struct MidiOutputSide
{
    using Listener = IMidiOutputListener;
    static int32_t Count(CSynth& engine) { return engine.GetMidiOutputCount(); }
    static std::vector<std::string> Names(CSynth& engine) { return engine.GetMidiOutputNames(); }
    static bool IsFree(CSynth& engine, int32_t index) { return engine.IsMidiOutputFree(index); }
    static bool Claim(CSynth& engine, int32_t index, Listener* listener)
    {
        return engine.ClaimMidiOutput(index, listener);
    }
    static bool Release(CSynth& engine, int32_t index, Listener* listener)
    {
        return engine.ReleaseMidiOutput(index, listener);
    }
    static bool ReleaseAll(CSynth& engine, Listener* listener)
    {
        return engine.ReleaseMidiOutputsOf(listener);
    }
};

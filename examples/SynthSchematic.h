#pragma once
// The polyphonic synthesizer demo's sound, made of the system's own components as a user would
// wire them: host MIDI in, MIDI to voices, voices-to-poly; per voice a band-limited saw at the
// note's pitch into a resonant low-pass, an envelope on the level; the voices summed into the
// main section, scaled by the volume, on both host outputs. Everything that depends on the
// sample rate goes through the pitch-to-frequency stream, so the synthesizer follows the host.

#include <vector>

class CInst;
class SchematicBuilder;

// The synthesizer's host parameters, in the order of kSynthParameters (DemoSignals.h).
struct SynthPresets
{
    CInst* cutoff;
    CInst* resonance;
    CInst* attack;
    CInst* release;
    CInst* volume;
};

// Adds the synthesizer's components to the schematic, fed by the presets; the code component
// whose first two declared outputs (outputs 1 and 2) carry the left and right sound.
CInst* AddSynthesizer(SchematicBuilder& schematic, const SynthPresets& presets);

// The DSP code of the synthesizer's code components.
const std::vector<const char*>& GetSynthDspCodes();

#include "SynthSchematic.h"

#include "SchematicBuilder.h"

#include "dsp/InstStreamCode.h"
#include "graph/Inst.h"
#include "primitives/flow/InstNot.h"
#include "streams/InstMidiVst.h"
#include "streams/midi/InstMidiToVoices.h"
#include "streams/primitives/InstStreamBiquad.h"
#include "streams/primitives/InstStreamPitchToFreq.h"
#include "streams/primitives/InstStreamPolyToMono.h"

namespace
{

constexpr int kVoicesToPoly = 610;
constexpr int kEnvelope = 481;
// The band-limited sawtooth (a family of operations made under its current id).
constexpr int kSaw = 27;
// Outputs of the voices-to-poly component.
constexpr int kVoicePitch = 1;
constexpr int kVoiceVelocity = 2;
constexpr int kVoiceGate = 3;

// The parameters as pitches, which the pitch-to-frequency streams turn into the rate-relative
// unit (1.0 = half the sample rate): the cutoff; the attack's rise per second (1 / attack
// time); the decay's and release's exponential rates (ln 1000 / time, a fall of 60 dB in that
// time). Times spread exponentially over their range are pitches spread linearly; the constants
// are the functions of DemoSignals.h written as pitches (69 + 12 log2 (rate / 440 Hz)).
const char* const kControlsCode =
    "streamin cutoff; streamin resonance; streamin attack; streamin release;\n"
    "streamout cutoffPitch; streamout q; streamout attackPitch; streamout decayPitch;\n"
    "streamout releasePitch;\n"
    "cutoffPitch = 24 + 111*cutoff;\n"
    "q = 0.5 + 11.5*resonance*resonance;\n"
    "attackPitch = 83.2130949 - 119.589411*attack;\n"
    "decayPitch = 17.9258735;\n"
    "releasePitch = 76.8085607 - 98.7458243*release;\n";

// The envelope of a voice, on its level: a linear rise to 1 from the note's start (the
// envelope component's stage 1), then an exponential fall towards the sustain level while the
// note is held, and after it an exponential release. Each rate comes in the stream unit, whose
// half is the change per sample. Once the released level is below -80 dB the voice reports
// itself done, and the envelope component lets the voice go.
const char* const kAdsrCode = "streamin in; streamboolin gate; streamin velocity; streamin stage;\n"
                              "streamin attackRate; streamin decayRate; streamin releaseRate;\n"
                              "streamout out; streamboolout done;\n"
                              "float level = 0; float rising = 0; float held;\n"
                              "held = gate & 1;\n"
                              "rising = max(rising, (stage < 2) & 1)*held;\n"
                              "level = min(level + rising*attackRate*0.5, 1);\n"
                              "rising = rising*((level < 1) & 1);\n"
                              "level = level + (held - rising)*(0.7 - level)*decayRate*0.5;\n"
                              "level = level - (1 - held)*level*releaseRate*0.5;\n"
                              "done = (held < 0.5) & (level < 0.0001);\n"
                              "out = in*level*velocity;\n";

// The main section: the sum of the voices times the volume on both outputs.
const char* const kOutputCode =
    "streamin voices; streamin volume; streamout left; streamout right;\n"
    "left = voices*volume*0.25;\n"
    "right = left;\n";

// Output 0 of a code component carries its compiled text; the declared outputs follow.
CConnectorOut* CodeOutput(CInst* code, int declared)
{
    return code->GetOutput(declared + 1);
}

} // namespace

CInst* AddSynthesizer(SchematicBuilder& schematic, const SynthPresets& presets)
{
    CInst* midiIn = schematic.Add(CInstMidiVstInput::kTypeId, 2, 20, "MIDI In");
    CInst* allocator = schematic.Add(CInstMidiToVoices::kTypeId, 8, 20, "Voices");
    CInst* voices = schematic.Add(kVoicesToPoly, 14, 20, "Poly");
    schematic.Link(midiIn->GetOutput(0), allocator->GetInput(0));
    schematic.Link(allocator->GetOutput(0), voices->GetInput(0));

    // The oscillator at the note's pitch.
    CInst* noteFrequency = schematic.Add(CInstStreamPitchToFreq::kTypeId, 20, 20);
    CInst* saw = schematic.Add(kSaw, 26, 20, "Saw");
    schematic.Link(voices->GetOutput(kVoicePitch), noteFrequency->GetInput(0));
    schematic.Link(noteFrequency->GetOutput(0), saw->GetInput(0));

    // The parameters as pitches, each made a rate by its own pitch-to-frequency stream.
    CInst* controls = schematic.AddCode(20, 30, "Controls", kControlsCode);
    schematic.Link(presets.cutoff->GetOutput(0), controls->GetInput(0));
    schematic.Link(presets.resonance->GetOutput(0), controls->GetInput(1));
    schematic.Link(presets.attack->GetOutput(0), controls->GetInput(2));
    schematic.Link(presets.release->GetOutput(0), controls->GetInput(3));
    auto rate = [&](int declared, float y)
    {
        CInst* toFrequency = schematic.Add(CInstStreamPitchToFreq::kTypeId, 30, y);
        schematic.Link(CodeOutput(controls, declared), toFrequency->GetInput(0));
        return toFrequency->GetOutput(0);
    };
    CConnectorOut* cutoff = rate(0, 30);
    CConnectorOut* attackRate = rate(2, 34);
    CConnectorOut* decayRate = rate(3, 38);
    CConnectorOut* releaseRate = rate(4, 42);

    // The resonant low-pass.
    CInst* coefficients = schematic.Add(CInstStreamBiquadCoefs::kTypeId, 36, 26, "Low-pass");
    schematic.Link(cutoff, coefficients->GetInput(0));
    schematic.Link(CodeOutput(controls, 1), coefficients->GetInput(1));
    CInst* filter = schematic.Add(CInstStreamBiquad::kTypeId, 44, 20, "Filter");
    schematic.Link(saw->GetOutput(0), filter->GetInput(0));
    for (int coefficient = 0; coefficient < 5; ++coefficient)
        schematic.Link(coefficients->GetOutput(coefficient), filter->GetInput(coefficient + 1));

    // The envelope on the level. The envelope component tells the code where the voice stands
    // and frees the voice once the code says it is done; it holds a released voice until then.
    CInst* envelope = schematic.AddCode(52, 20, "ADSR", kAdsrCode);
    CInst* stage = schematic.Add(kEnvelope, 52, 30, "Stage");
    CInst* hold = schematic.Add<CInstBoolNot>(48, 34, "Hold");
    schematic.Link(filter->GetOutput(0), envelope->GetInput(0));
    schematic.Link(voices->GetOutput(kVoiceGate), envelope->GetInput(1));
    schematic.Link(voices->GetOutput(kVoiceVelocity), envelope->GetInput(2));
    schematic.Link(stage->GetOutput(0), envelope->GetInput(3));
    schematic.Link(attackRate, envelope->GetInput(4));
    schematic.Link(decayRate, envelope->GetInput(5));
    schematic.Link(releaseRate, envelope->GetInput(6));
    schematic.Link(CodeOutput(envelope, 1), stage->GetInput(0));
    schematic.Link(hold->GetOutput(0), stage->GetInput(1));

    // The voices summed (the packed sum: every lane holds the whole sum), then the volume.
    CInst* sum = schematic.Add(CInstStreamPolyToMono::kPackedTypeId, 60, 20, "Sum");
    schematic.Link(CodeOutput(envelope, 0), sum->GetInput(0));
    CInst* output = schematic.AddCode(66, 20, "Output", kOutputCode);
    schematic.Link(sum->GetOutput(0), output->GetInput(0));
    schematic.Link(presets.volume->GetOutput(0), output->GetInput(1));
    return output;
}

const std::vector<const char*>& GetSynthDspCodes()
{
    static const std::vector<const char*> codes = {kControlsCode, kAdsrCode, kOutputCode};
    return codes;
}

// The outputs of the MIDI readers, which the delivery of a message changes under the audio
// mutex, and of the device selects, which a claim changes, as a paint reads them: never waiting
// for the mutex, and while it is busy the earlier paint's copy.

#include "MidiBench.h"
#include "streams/midi/InstMidiDevices.h"
#include "streams/midi/InstMidiReaders.h"
#include "support/PaintReads.h"

#include <string>

namespace
{

class MidiOutputs;

struct MidiOutputCase
{
    const char* name;
    PaintedOutput (*make)(MidiOutputs& test);
};

class MidiOutputs : public MidiBench, public ::testing::WithParamInterface<MidiOutputCase>
{
public:
    using MidiBench::Add;
    using MidiBench::IntInput;
};

// The reader's value on output index as text; the message delivered changes it.
template <typename T> PaintedOutput Reader(MidiOutputs& test, int output, const MidiBytes& message)
{
    T* reader = test.Add<T>();
    return {[reader, output]
            { return std::to_string(reader->R2L_GetFloat(reader->NewPassId(), output)); },
            [reader, message] { reader->L2R_MidiEvent(reader->NewPassId(), MidiOf(message), 0); }};
}

// The device select's index; a claim of another device changes it.
template <typename T> PaintedOutput DeviceSelect(MidiOutputs& test)
{
    T* select = test.Add<T>();
    return {[select] { return std::to_string(select->R2L_GetInt(select->NewPassId(), 0)); },
            [select] { select->Select(1); }};
}

const MidiOutputCase kMidiOutputs[] = {
    {"Aftertouch",
     [](MidiOutputs& test) {
         return Reader<CInstMidiAftertouch>(test, 0, {0xD0, 0x40});
     }},
    {"PitchBend",
     [](MidiOutputs& test) {
         return Reader<CInstMidiPitchBend>(test, 0, {0xE0, 0x7F, 0x7F});
     }},
    {"NoteCurrent",
     [](MidiOutputs& test) {
         return Reader<CInstMidiNote>(test, 0, {0x90, 0x40, 0x64});
     }},
    {"NotesHeld",
     [](MidiOutputs& test) {
         return Reader<CInstMidiNote>(test, 1, {0x90, 0x40, 0x64});
     }},
    {"NoteFrequency",
     [](MidiOutputs& test) {
         return Reader<CInstMidiNote>(test, 2, {0x90, 0x40, 0x64});
     }},
    {"Controller",
     [](MidiOutputs& test) -> PaintedOutput
     {
         auto* controller = test.Add<CInstMidiCC>();
         test.IntInput(controller, 1, 7);
         controller->L2R_TriggerId(controller->NewPassId(), 1);
         return {
             [controller]
             { return std::to_string(controller->R2L_GetInt(controller->NewPassId(), 0)); },
             [controller] {
                 controller->L2R_MidiEvent(controller->NewPassId(), MidiOf({0xB0, 0x07, 0x33}), 0);
             }};
     }},
    {"InputSelect", [](MidiOutputs& test) { return DeviceSelect<CInstMidiInSelect>(test); }},
    {"OutputSelect", [](MidiOutputs& test) { return DeviceSelect<CInstMidiOutSelect>(test); }},
};

TEST_P(MidiOutputs, APaintKeepsItsCopyWhileTheAudioMutexIsBusy)
{
    const PaintedOutput output = GetParam().make(*this);
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(*engine, output);
}

INSTANTIATE_TEST_SUITE_P(Components, MidiOutputs, ::testing::ValuesIn(kMidiOutputs),
                         [](const ::testing::TestParamInfo<MidiOutputCase>& info)
                         { return std::string(info.param.name); });

} // namespace

// A standard MIDI file imported into a MIDI medium of the sequencer's pool.

#include "InputFile.h"
#include "media/sequencer/Sequencer.h"
#include "media/sequencer/SharedMedia.h"
#include "media/sequencer/SharedMediaPool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::InputFile& input = *new fuzz::InputFile("input.mid");
    static CSequencer& sequencer = *new CSequencer(nullptr);
    sequencer.GetPool().CreateMedia(kSeqMediaMidi)->ImportFile(input.Write(data, size));
    return 0;
}

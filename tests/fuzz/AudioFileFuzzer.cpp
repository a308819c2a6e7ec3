// An audio file (WAV, else MP3) read whole as the wave components read it, and imported into a
// wave medium of the sequencer's pool.

#include "InputFile.h"
#include "media/files/MediaComponentSupport.h"
#include "media/sequencer/Sequencer.h"
#include "media/sequencer/SharedMedia.h"
#include "media/sequencer/SharedMediaPool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::InputFile& input = *new fuzz::InputFile("input.wav");
    static CSequencer& sequencer = *new CSequencer(nullptr);
    const std::string& path = input.Write(data, size);
    LoadedAudio audio;
    ReadWholeAudioFile(path, audio);
    sequencer.GetPool().CreateMedia(kSeqMediaWave)->ImportFile(path);
    return 0;
}

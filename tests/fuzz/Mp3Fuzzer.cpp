// An MP3 file opened and read whole with the system's own decoder.

#include "InputFile.h"
#include "media/files/MP3FileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::InputFile& input = *new fuzz::InputFile("input.mp3");
    AudioFile::CMP3FileReader reader;
    if (!reader.Open(input.Write(data, size)))
        return 0;
    reader.GetChannels();
    reader.GetSampleRate();
    SampleBuffer samples;
    reader.ReadAll(samples, 0);
    return 0;
}

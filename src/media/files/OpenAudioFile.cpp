#include "media/files/OpenAudioFile.h"
#include "media/files/MP3FileReader.h"
#include "media/files/WaveFileReader.h"

namespace AudioFile
{

namespace
{

using ReaderFactory = std::unique_ptr<CAbstractAudioFileReader> (*)();

template <typename T> std::unique_ptr<CAbstractAudioFileReader> MakeReader()
{
    return std::make_unique<T>();
}

// The reader kinds, tried in order; a reader of another file kind joins with one row.
constexpr ReaderFactory kReaderFactories[] = {&MakeReader<CWaveFileReader>,
                                              &MakeReader<CMP3FileReader>};

} // namespace

std::unique_ptr<CAbstractAudioFileReader> OpenAudioFile(const std::string& name)
{
    for (ReaderFactory factory : kReaderFactories)
    {
        std::unique_ptr<CAbstractAudioFileReader> reader = factory();
        if (reader->Open(name))
            return reader;
    }
    return nullptr;
}

} // namespace AudioFile

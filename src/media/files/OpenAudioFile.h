#pragma once
// Opens an audio file with whichever reader accepts it: WAV first, then the other kinds in
// the order of the reader table in OpenAudioFile.cpp.

#include "media/files/AbstractAudioFileReader.h"

#include <memory>
#include <string>

namespace AudioFile
{

// An open reader for the file, owned by the caller, from the first reader kind that accepts it;
// null when none does.
std::unique_ptr<CAbstractAudioFileReader> OpenAudioFile(const std::string& name);

} // namespace AudioFile

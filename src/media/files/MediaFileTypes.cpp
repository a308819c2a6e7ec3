/*
 * Offers one constant table of audio, MIDI and automation file types as a view that stays valid
 * throughout the run.
 */
#include "media/files/MediaFileTypes.h"

namespace
{

constexpr MediaFileType kMediaFileTypes[] = {
    {kMediaAudio, ".wav", "Wave file (*.wav)", 1, 1},
    {kMediaAudio, ".mp3", "MP3 file (*.mp3)", 1, 0},
    {kMediaMidi, ".mid", "Midi file (*.mid)", 1, 1},
    {kMediaAutomation, ".vqa", "Velmorant Automation (*.vqa)", 1, 1},
};

} // namespace

std::span<const MediaFileType> MediaFileTypes()
{
    return kMediaFileTypes;
}

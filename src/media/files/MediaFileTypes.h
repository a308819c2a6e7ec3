#pragma once
// The media file types of the system, in a fixed order.

#include <cstdint>
#include <span>

enum MediaFileKind : int32_t
{
    kMediaAudio = 0,
    kMediaMidi = 1,
    kMediaAutomation = 2,
};

struct MediaFileType
{
    MediaFileKind kind;
    const char* extension;
    const char* title;
    uint8_t firstFlag;
    uint8_t secondFlag;
};

std::span<const MediaFileType> MediaFileTypes();

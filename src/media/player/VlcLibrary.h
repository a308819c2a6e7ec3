#pragma once
// The media player library (libvlc 3), bound by name after one of its two driver checks has
// passed: the audio check for media audio input, the video check for video input. The
// library's own header gives the types; nothing links against it, so the plug-in loads on a
// machine without the player.

#include <vlc/vlc.h>

namespace vlc
{

// The library operations the media components use, under the library's own names. A library
// that lacks any of them counts as absent.
struct Library
{
    decltype(&::libvlc_new) libvlc_new = nullptr;
    decltype(&::libvlc_release) libvlc_release = nullptr;
    decltype(&::libvlc_retain) libvlc_retain = nullptr;
    decltype(&::libvlc_media_new_location) libvlc_media_new_location = nullptr;
    decltype(&::libvlc_media_new_path) libvlc_media_new_path = nullptr;
    decltype(&::libvlc_media_add_option) libvlc_media_add_option = nullptr;
    decltype(&::libvlc_media_release) libvlc_media_release = nullptr;
    decltype(&::libvlc_media_player_new) libvlc_media_player_new = nullptr;
    decltype(&::libvlc_media_player_set_media) libvlc_media_player_set_media = nullptr;
    decltype(&::libvlc_media_player_event_manager) libvlc_media_player_event_manager = nullptr;
    decltype(&::libvlc_event_attach) libvlc_event_attach = nullptr;
    decltype(&::libvlc_media_player_release) libvlc_media_player_release = nullptr;
    decltype(&::libvlc_media_player_play) libvlc_media_player_play = nullptr;
    decltype(&::libvlc_media_player_pause) libvlc_media_player_pause = nullptr;
    decltype(&::libvlc_media_player_stop) libvlc_media_player_stop = nullptr;
    decltype(&::libvlc_media_player_next_frame) libvlc_media_player_next_frame = nullptr;
    decltype(&::libvlc_media_player_get_state) libvlc_media_player_get_state = nullptr;
    decltype(&::libvlc_media_player_get_position) libvlc_media_player_get_position = nullptr;
    decltype(&::libvlc_media_player_set_xwindow) libvlc_media_player_set_xwindow = nullptr;
    decltype(&::libvlc_audio_set_mute) libvlc_audio_set_mute = nullptr;
    decltype(&::libvlc_video_set_callbacks) libvlc_video_set_callbacks = nullptr;
    decltype(&::libvlc_video_set_format) libvlc_video_set_format = nullptr;
    decltype(&::libvlc_video_get_size) libvlc_video_get_size = nullptr;

    // Whether every operation was found.
    bool IsComplete() const;
};

// Runs the audio or video driver check (its message shown at most once per process) and
// answers the library; null while it, or one of its operations, is absent.
const Library* AudioLibraryIfPresent();
const Library* VideoLibraryIfPresent();
// Whether the library was searched for, so that the calls above search nothing (loading it the
// first time takes much of a second: a pass that finds it not searched for leaves the search to
// work outside the pass).
bool AudioLibrarySearched();
bool VideoLibrarySearched();

} // namespace vlc

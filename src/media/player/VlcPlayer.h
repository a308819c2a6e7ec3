#pragma once
// A media player of the player library: its library instance, the media it plays and the
// media player, released together. The instance is made with the arguments given; "-I dummy"
// keeps the library from opening an interface, and the library finds its own plug-ins. Making
// an instance costs much of a second: a component makes one at the first play that needs it
// and plays every later media with the same player, or makes further players on its instance.

#include "media/player/VlcLibrary.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class CVlcPlayer
{
public:
    // The library's player states as it reports them.
    static constexpr int kLibraryPlaying = 3;
    static constexpr int kLibraryPaused = 4;
    static constexpr int kLibraryEnded = 6;
    static constexpr int kLibraryError = 7;

    // Makes the instance, and with it an empty media player and its event manager.
    CVlcPlayer(const vlc::Library& library, std::initializer_list<const char*> arguments);
    // Another media player on the instance of other, which it keeps as long as it lives.
    CVlcPlayer(const CVlcPlayer& other, bool sharingInstance);
    // Stops playback (waiting for the library's threads), then releases the media, the player
    // and the instance.
    ~CVlcPlayer();
    CVlcPlayer(const CVlcPlayer&) = delete;
    CVlcPlayer& operator=(const CVlcPlayer&) = delete;

    // Whether the instance and the player were made.
    bool IsValid() const { return m_instance != nullptr && m_player != nullptr; }

    // The location (a file name or a URL) becomes the player's media with the options added
    // (each ":name=value"); false when no media could be made.
    bool SetMediaLocation(const std::string& location, const std::vector<std::string>& options);

    void Play();
    // Toggles between playing and paused.
    void Pause();
    // Waits for the library's threads to end.
    void Stop();
    void NextFrame();
    void SetMute(bool mute);
    // The X11 window to draw into; 0 for none.
    void SetWindow(uint32_t window);
    // Frames go to memory: the callbacks get opaque with every frame.
    void SetVideoCallbacks(libvlc_video_lock_cb lock, libvlc_video_unlock_cb unlock,
                           libvlc_video_display_cb display, void* opaque);
    void SetVideoFormat(const char* chroma, uint32_t width, uint32_t height, uint32_t pitch);

    // From now on the callback gets data on a library thread whenever the player starts
    // playing, pauses, stops, reaches the end of its media or fails: components poll the
    // player's state on the GUI thread, and nothing else would tell them once frames stop
    // coming. The callback must not wait for the GUI thread.
    using StateCallback = void (*)(void* data);
    void WatchState(StateCallback callback, void* data);

    // The library's state of the player; 0 (nothing) without one.
    int GetState() const;
    // How many instances of the library the process has made so far.
    static uint64_t InstancesMade();
    bool IsPlaying() const { return GetState() == kLibraryPlaying; }
    bool IsPaused() const { return GetState() == kLibraryPaused; }
    // 0 to 1 through the media.
    float GetPosition() const;
    // The size of the first video track once the library knows it; false before.
    bool GetVideoSize(uint32_t& width, uint32_t& height) const;

private:
    void MakePlayer();
    bool TakeMedia(libvlc_media_t* media);
    static void OnLibraryEvent(const libvlc_event_t* event, void* player);

    const vlc::Library& m_library;
    libvlc_instance_t* m_instance = nullptr;
    libvlc_media_t* m_media = nullptr;
    libvlc_event_manager_t* m_events = nullptr;
    libvlc_media_player_t* m_player = nullptr;
    StateCallback m_stateCallback = nullptr;
    void* m_stateData = nullptr;
};

// The location as the library opens it: a text with a scheme ("file://", "http://") stays as
// it is (in UTF-8); any other text is a file path (either separator, relative to the working
// folder), which becomes a "file://" location with its unsafe bytes percent-encoded. The
// library would otherwise try every network access on a plain path.
std::string VlcLocation(const std::string& text);

/*
 * Wraps one libvlc media player together with its instance, current media and event manager.
 * Construction creates an instance or shares another player's, then makes the player on it; if
 * either step fails, later calls do nothing or return a neutral value. Media goes in through
 * SetMediaLocation, with a URL as VlcLocation builds it, before Play.
 */
#include "media/player/VlcPlayer.h"

#include "engine/Paths.h"
#include "platform/Text.h"

#include <atomic>
#include <filesystem>
#include <system_error>

namespace
{

std::atomic<uint64_t> instancesMade{0};

} // namespace

CVlcPlayer::CVlcPlayer(const vlc::Library& library, std::initializer_list<const char*> arguments)
    : m_library(library)
{
    std::vector<const char*> argv(arguments);
    // Counted before the result is known, so a failed libvlc_new counts too; a player sharing an
    // instance does not.
    instancesMade.fetch_add(1, std::memory_order_relaxed);
    m_instance = m_library.libvlc_new(int(argv.size()), argv.data());
    MakePlayer();
}

// The retain gives this player its own reference to the instance, so either player may go first.
// The other's media, window and callbacks are not taken over.
CVlcPlayer::CVlcPlayer(const CVlcPlayer& other, bool sharingInstance) : m_library(other.m_library)
{
    if (!sharingInstance || other.m_instance == nullptr)
        return;
    m_instance = other.m_instance;
    m_library.libvlc_retain(m_instance);
    MakePlayer();
}

void CVlcPlayer::MakePlayer()
{
    if (m_instance == nullptr)
        return;
    m_player = m_library.libvlc_media_player_new(m_instance);
    if (m_player != nullptr)
        m_events = m_library.libvlc_media_player_event_manager(m_player);
}

uint64_t CVlcPlayer::InstancesMade()
{
    return instancesMade.load(std::memory_order_relaxed);
}

CVlcPlayer::~CVlcPlayer()
{
    if (m_player != nullptr)
    {
        // Stopping ends playback before anything is released. It can still raise a stopped event,
        // so the data given to WatchState must outlive this object.
        m_library.libvlc_media_player_stop(m_player);
        m_library.libvlc_media_player_release(m_player);
    }
    if (m_media != nullptr)
        m_library.libvlc_media_release(m_media);
    if (m_instance != nullptr)
        m_library.libvlc_release(m_instance);
}

// Takes over the caller's reference to the media. The player retains its media itself, so the
// former one may be released before the switch. Null leaves the former media in place.
bool CVlcPlayer::TakeMedia(libvlc_media_t* media)
{
    if (media == nullptr)
        return false;
    if (m_media != nullptr)
        m_library.libvlc_media_release(m_media);
    m_media = media;
    if (m_player != nullptr)
        m_library.libvlc_media_player_set_media(m_player, m_media);
    return true;
}

bool CVlcPlayer::SetMediaLocation(const std::string& location,
                                  const std::vector<std::string>& options)
{
    if (m_instance == nullptr)
        return false;
    // Nothing is opened yet: a missing file shows up after Play as the error state, not as false
    // here.
    libvlc_media_t* media = m_library.libvlc_media_new_location(m_instance, location.c_str());
    if (media == nullptr)
        return false;
    for (const std::string& option : options)
        m_library.libvlc_media_add_option(media, option.c_str());
    return TakeMedia(media);
}

void CVlcPlayer::Play()
{
    if (m_player != nullptr)
        m_library.libvlc_media_player_play(m_player);
}

// libvlc toggles here: a second call resumes playback.
void CVlcPlayer::Pause()
{
    if (m_player != nullptr)
        m_library.libvlc_media_player_pause(m_player);
}

void CVlcPlayer::Stop()
{
    if (m_player != nullptr)
        m_library.libvlc_media_player_stop(m_player);
}

void CVlcPlayer::NextFrame()
{
    if (m_player != nullptr)
        m_library.libvlc_media_player_next_frame(m_player);
}

void CVlcPlayer::SetMute(bool mute)
{
    if (m_player != nullptr)
        m_library.libvlc_audio_set_mute(m_player, mute ? 1 : 0);
}

void CVlcPlayer::SetWindow(uint32_t window)
{
    if (m_player != nullptr)
        m_library.libvlc_media_player_set_xwindow(m_player, window);
}

// The library passes opaque to the callbacks from its own threads, so it must stay valid until
// Stop has returned.
void CVlcPlayer::SetVideoCallbacks(libvlc_video_lock_cb lock, libvlc_video_unlock_cb unlock,
                                   libvlc_video_display_cb display, void* opaque)
{
    if (m_player != nullptr)
        m_library.libvlc_video_set_callbacks(m_player, lock, unlock, display, opaque);
}

// The pitch is in bytes: 640 pixels of RV32 need 640 * 4 = 2560.
void CVlcPlayer::SetVideoFormat(const char* chroma, uint32_t width, uint32_t height, uint32_t pitch)
{
    if (m_player != nullptr)
        m_library.libvlc_video_set_format(m_player, chroma, width, height, pitch);
}

void CVlcPlayer::WatchState(StateCallback callback, void* data)
{
    if (m_events == nullptr || m_stateCallback != nullptr)
        return;
    // Set before attaching, because an event may arrive at once and OnLibraryEvent calls through
    // the pointer untested.
    m_stateCallback = callback;
    m_stateData = data;
    for (const libvlc_event_type_t type :
         {libvlc_MediaPlayerPlaying, libvlc_MediaPlayerPaused, libvlc_MediaPlayerStopped,
          libvlc_MediaPlayerEndReached, libvlc_MediaPlayerEncounteredError})
        m_library.libvlc_event_attach(m_events, type, &OnLibraryEvent, this);
}

void CVlcPlayer::OnLibraryEvent(const libvlc_event_t*, void* player)
{
    auto* self = static_cast<CVlcPlayer*>(player);
    self->m_stateCallback(self->m_stateData);
}

int CVlcPlayer::GetState() const
{
    return m_player != nullptr ? int(m_library.libvlc_media_player_get_state(m_player)) : 0;
}

float CVlcPlayer::GetPosition() const
{
    return m_player != nullptr ? m_library.libvlc_media_player_get_position(m_player) : 0.0f;
}

// False until the library knows the video track's size; width and height then keep their values.
bool CVlcPlayer::GetVideoSize(uint32_t& width, uint32_t& height) const
{
    unsigned x = 0, y = 0;
    if (m_player == nullptr || m_library.libvlc_video_get_size(m_player, 0, &x, &y) != 0)
        return false;
    width = x;
    height = y;
    return true;
}

std::string VlcLocation(const std::string& text)
{
    if (text.find("://") != std::string::npos)
        return platform::Cp1252ToUtf8(text);
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(NativePath(text), error);
    const std::string file = error ? NativePath(text) : path.lexically_normal().string();
    static const char kHex[] = "0123456789ABCDEF";
    std::string location = "file://";
    // Unsigned, so that bytes above 127 index kHex correctly: 0xE9 gives 14 and 9, hence %E9.
    for (const unsigned char byte : file)
    {
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || byte == '/' || byte == '-' || byte == '.' ||
            byte == '_' || byte == '~')
        {
            location += char(byte);
            continue;
        }
        location += '%';
        location += kHex[byte >> 4];
        location += kHex[byte & 15];
    }
    return location;
}

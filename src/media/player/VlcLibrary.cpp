/*
 * Fills tables of libvlc function pointers by symbol name and hands a table out only when it has
 * every pointer. One list of operations drives both the binding and the completeness check, so the
 * two cover the same names. Audio and video each have a table of their own behind a separate
 * driver check.
 */
#include "media/player/VlcLibrary.h"

#include "hardware/VendorLibrary.h"

#include <type_traits>

namespace vlc
{

namespace
{

// Every operation with its symbol name, for binding and for the completeness check.
template <typename Visit> void ForEachOperation(Library& library, Visit visit)
{
// The member's name doubles as the symbol name: libvlc_new expands to visit(library.libvlc_new,
// "libvlc_new"). An operation declared in Library but left out of this list would stay null
// without IsComplete noticing.
#define VELMORANT_VLC_OPERATION(name) visit(library.name, #name)
    VELMORANT_VLC_OPERATION(libvlc_new);
    VELMORANT_VLC_OPERATION(libvlc_release);
    VELMORANT_VLC_OPERATION(libvlc_retain);
    VELMORANT_VLC_OPERATION(libvlc_media_new_location);
    VELMORANT_VLC_OPERATION(libvlc_media_new_path);
    VELMORANT_VLC_OPERATION(libvlc_media_add_option);
    VELMORANT_VLC_OPERATION(libvlc_media_release);
    VELMORANT_VLC_OPERATION(libvlc_media_player_new);
    VELMORANT_VLC_OPERATION(libvlc_media_player_set_media);
    VELMORANT_VLC_OPERATION(libvlc_media_player_event_manager);
    VELMORANT_VLC_OPERATION(libvlc_event_attach);
    VELMORANT_VLC_OPERATION(libvlc_media_player_release);
    VELMORANT_VLC_OPERATION(libvlc_media_player_play);
    VELMORANT_VLC_OPERATION(libvlc_media_player_pause);
    VELMORANT_VLC_OPERATION(libvlc_media_player_stop);
    VELMORANT_VLC_OPERATION(libvlc_media_player_next_frame);
    VELMORANT_VLC_OPERATION(libvlc_media_player_get_state);
    VELMORANT_VLC_OPERATION(libvlc_media_player_get_position);
    VELMORANT_VLC_OPERATION(libvlc_media_player_set_xwindow);
    VELMORANT_VLC_OPERATION(libvlc_audio_set_mute);
    VELMORANT_VLC_OPERATION(libvlc_video_set_callbacks);
    VELMORANT_VLC_OPERATION(libvlc_video_set_format);
    VELMORANT_VLC_OPERATION(libvlc_video_get_size);
#undef VELMORANT_VLC_OPERATION
}

void BindAll(Library& library, platform::LibraryHandle handle)
{
    ForEachOperation(library,
                     [handle](auto& pointer, const char* name)
                     {
                         // The visitor gets the member by reference, so the reference is stripped
                         // to name the function pointer type to cast to.
                         pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(
                             platform::FindLibrarySymbol(handle, name));
                     });
}

// Kept to the end of the process, as the library stays loaded.
CVendorLibrary<Library>& AudioLibrary()
{
    // The static is initialised once, even when two threads make the first call together.
    static CVendorLibrary<Library>& library = *new CVendorLibrary<Library>(
        DriverCheck::VlcAudio, platform::DriverLibrarySet::VlcAudio, BindAll);
    return library;
}

CVendorLibrary<Library>& VideoLibrary()
{
    static CVendorLibrary<Library>& library = *new CVendorLibrary<Library>(
        DriverCheck::VlcVideo, platform::DriverLibrarySet::VlcVideo, BindAll);
    return library;
}

// A library lacking one symbol answers null just like an absent one, so callers test once and may
// then call through any pointer.
const Library* Complete(const Library* library)
{
    return library != nullptr && library->IsComplete() ? library : nullptr;
}

} // namespace

bool Library::IsComplete() const
{
    bool complete = true;
    // The cast only lets the shared list serve a const table: this visitor reads the pointers and
    // writes none.
    ForEachOperation(const_cast<Library&>(*this),
                     [&complete](auto& pointer, const char*) { complete &= pointer != nullptr; });
    return complete;
}

const Library* AudioLibraryIfPresent()
{
    return Complete(AudioLibrary().IfPresent());
}

const Library* VideoLibraryIfPresent()
{
    return Complete(VideoLibrary().IfPresent());
}

bool AudioLibrarySearched()
{
    return AudioLibrary().Searched();
}

bool VideoLibrarySearched()
{
    return VideoLibrary().Searched();
}

} // namespace vlc

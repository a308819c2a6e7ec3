#include "platform/ui/X11Surface.h"

#include "platform/Sanitizers.h"
#include "platform/draw/Bitmap.h"

#if defined(VELMORANT_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

// Xlib's headers define macros (Status, None, Bool) that clash with names of ours: they come
// last, and this file is built on its own.
#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <cairo.h>

namespace platform
{

void CopyPictureToXWindow(void* rawDisplay, unsigned long window, const Bitmap& picture,
                          const WindowRect& area)
{
    ::Display* display = static_cast<::Display*>(rawDisplay);
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(picture.GetPixels().data())),
        CAIRO_FORMAT_ARGB32, picture.GetWidth(), picture.GetHeight(), picture.GetWidth() * 4);
    cairo_surface_t* target =
        cairo_xlib_surface_create(display, window, DefaultVisual(display, DefaultScreen(display)),
                                  picture.GetWidth(), picture.GetHeight());
    cairo_t* cairo = cairo_create(target);
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cairo, area.left, area.top, area.Width(), area.Height());
    cairo_clip(cairo);
    cairo_set_source_surface(cairo, source, 0, 0);
    {
#if defined(VELMORANT_ADDRESS_SANITIZER)
        // Cairo's X back end keeps a small record per display (32 bytes) made here, which
        // closing the display does not always free; the leak checker is told to pass it over.
        __lsan::ScopedDisabler notChecked;
#endif
        cairo_paint(cairo);
    }
    cairo_destroy(cairo);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    XFlush(display);
}

} // namespace platform

/*
 * Turns an icon file into a straight ARGB bitmap, reaching gdk-pixbuf through a table of function
 * pointers that is filled on first use. LoadFirstIcon first asks what format the file has and
 * decodes it only if that is "ico", then checks the decoded picture's shape and copies it pixel by
 * pixel. A failure at any of these steps gives null.
 */
#include "platform/draw/IconFile.h"

#include "platform/sys/LibraryFunctions.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace platform
{

namespace
{

// Opened on first use: only the export dialog of the editing environment reads icons, and the
// plug-in should not load the decoder and its modules at start-up.
constexpr const char* kPixbufLibrary = "libgdk_pixbuf-2.0.so.0";

// The one list of library functions used here. It is expanded into the table's members and also
// handed to the getter, so a function added here reaches both.
#define VELMORANT_PIXBUF_FUNCTIONS(X)                                                              \
    X(gdk_pixbuf_new_from_file)                                                                    \
    X(gdk_pixbuf_get_width)                                                                        \
    X(gdk_pixbuf_get_height)                                                                       \
    X(gdk_pixbuf_get_n_channels)                                                                   \
    X(gdk_pixbuf_get_has_alpha)                                                                    \
    X(gdk_pixbuf_get_rowstride)                                                                    \
    X(gdk_pixbuf_get_bits_per_sample)                                                              \
    X(gdk_pixbuf_read_pixels)                                                                      \
    X(gdk_pixbuf_get_file_info)                                                                    \
    X(gdk_pixbuf_format_get_name)                                                                  \
    X(g_object_unref)                                                                              \
    X(g_error_free)

struct PixbufLibrary
{
    VELMORANT_PIXBUF_FUNCTIONS(VELMORANT_LIBRARY_FUNCTION)
};

// Null when the decoder cannot be loaded: icons are not read then.
VELMORANT_LIBRARY_TABLE_GETTER(PixbufLibrary, GetPixbufLibrary, kPixbufLibrary, &LoadSharedLibrary,
                               VELMORANT_PIXBUF_FUNCTIONS)

} // namespace

std::unique_ptr<Bitmap> LoadFirstIcon(const std::string& path)
{
    const PixbufLibrary* pixbuf = GetPixbufLibrary();
    if (pixbuf == nullptr || path.empty())
        return nullptr;
    // Only icon files: the decoder would read any picture.
    GdkPixbufFormat* format = pixbuf->gdk_pixbuf_get_file_info(path.c_str(), nullptr, nullptr);
    if (format == nullptr)
        return nullptr;
    // The library returns a newly allocated name, which is freed once compared. The null test
    // comes first because std::string cannot be built from a null pointer.
    gchar* name = pixbuf->gdk_pixbuf_format_get_name(format);
    const bool isIcon = name != nullptr && std::string(name) == "ico";
    g_free(name);
    if (!isIcon)
        return nullptr;
    // Filled in only when loading fails, and then owned by this function.
    GError* error = nullptr;
    GdkPixbuf* picture = pixbuf->gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (picture == nullptr)
    {
        if (error != nullptr)
            pixbuf->g_error_free(error);
        return nullptr;
    }
    const int width = pixbuf->gdk_pixbuf_get_width(picture);
    const int height = pixbuf->gdk_pixbuf_get_height(picture);
    const int channels = pixbuf->gdk_pixbuf_get_n_channels(picture);
    const int stride = pixbuf->gdk_pixbuf_get_rowstride(picture);
    std::unique_ptr<Bitmap> bitmap;
    // The copy loop reads three or more one-byte samples per pixel, so other layouts are refused.
    // The area is computed in 64 bits because 65536 x 65536 would overflow an int. A refused
    // picture leaves the bitmap null and still reaches the release below.
    if (width > 0 && height > 0 && channels >= 3 &&
        pixbuf->gdk_pixbuf_get_bits_per_sample(picture) == 8 &&
        int64_t(width) * height <= int64_t(Bitmap::kMaxPixels))
    {
        const bool alpha = pixbuf->gdk_pixbuf_get_has_alpha(picture);
        const guint8* pixels = pixbuf->gdk_pixbuf_read_pixels(picture);
        bitmap = std::make_unique<Bitmap>(width, height);
        for (int y = 0; y < height; ++y)
        {
            // Rows may be padded, so they are found by the stride and not by width times channels.
            // Three RGB pixels take 9 bytes, but with a stride of 12 the third row starts at byte
            // 24, not 18.
            const guint8* row = pixels + size_t(y) * size_t(stride);
            for (int x = 0; x < width; ++x)
            {
                const guint8* p = row + size_t(x) * size_t(channels);
                // The fourth sample exists only with alpha; without it the pixel is opaque.
                // Samples come in the order red, green, blue, so 10 20 30 (hex) becomes
                // 0xFF102030.
                const uint32_t a = alpha ? p[3] : 0xFF;
                bitmap->SetPixel(x, y, a << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            }
        }
    }
    // The pixel pointer refers to memory of the picture, so the picture is released only after the
    // copy.
    pixbuf->g_object_unref(picture);
    return bitmap;
}

} // namespace platform

#include "host/HostEditorWindow.h"

#include <png.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{

::Display* AsDisplay(void* display)
{
    return static_cast<::Display*>(display);
}

} // namespace

std::unique_ptr<HostEditorWindow> HostEditorWindow::Open(int32_t width, int32_t height,
                                                         std::string& error)
{
    if (width <= 0 || height <= 0)
    {
        error = "the editor has no size";
        return nullptr;
    }
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        error = "no X display answers (is DISPLAY set?)";
        return nullptr;
    }
    unsigned long window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(width),
                            unsigned(height), 0, 0, BlackPixel(display, DefaultScreen(display)));
    XStoreName(display, window, "velmorant-host editor");
    XMapWindow(display, window);
    XSync(display, False);
    return std::unique_ptr<HostEditorWindow>(new HostEditorWindow(display, window, width, height));
}

HostEditorWindow::HostEditorWindow(void* display, unsigned long window, int32_t width,
                                   int32_t height)
    : m_display(display), m_window(window), m_width(width), m_height(height)
{
}

HostEditorWindow::~HostEditorWindow()
{
    XDestroyWindow(AsDisplay(m_display), m_window);
    XCloseDisplay(AsDisplay(m_display));
}

void* HostEditorWindow::GetHandle() const
{
    return reinterpret_cast<void*>(m_window);
}

void HostEditorWindow::Pump()
{
    ::Display* display = AsDisplay(m_display);
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
    }
}

void HostEditorWindow::Sync()
{
    XSync(AsDisplay(m_display), False);
}

std::vector<HostEditorWindow::Child> HostEditorWindow::GetChildren()
{
    ::Display* display = AsDisplay(m_display);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Child> result;
    if (!XQueryTree(display, m_window, &root, &parent, &children, &count))
        return result;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes))
            result.push_back(
                {attributes.width, attributes.height, attributes.map_state == IsViewable});
    }
    if (children)
        XFree(children);
    return result;
}

int32_t HostEditorWindow::CountOtherTopLevelWindows()
{
    ::Display* display = AsDisplay(m_display);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    int32_t others = 0;
    for (unsigned int i = 0; i < count; ++i)
        if (children[i] != m_window)
            ++others;
    if (children)
        XFree(children);
    return others;
}

bool HostEditorWindow::SaveScreenshot(const std::string& path, std::string& error)
{
    ::Display* display = AsDisplay(m_display);
    XImage* image = XGetImage(display, m_window, 0, 0, unsigned(m_width), unsigned(m_height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        error = "the window's picture cannot be read";
        return false;
    }
    std::vector<uint8_t> pixels(size_t(m_width) * size_t(m_height) * 3);
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x)
        {
            unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* out = &pixels[(size_t(y) * size_t(m_width) + size_t(x)) * 3];
            out[0] = uint8_t((pixel >> 16) & 0xFF);
            out[1] = uint8_t((pixel >> 8) & 0xFF);
            out[2] = uint8_t(pixel & 0xFF);
        }
    XDestroyImage(image);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(m_width);
    png.height = png_uint_32(m_height);
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr))
    {
        error = "cannot write " + path + ": " + png.message;
        return false;
    }
    return true;
}

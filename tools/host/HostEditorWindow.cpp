/*
 * Opens a bare X11 window, feeds it synthetic input and reads back its child windows and pixels.
 * Open connects to the server and passes the connection and window id to the object, which owns
 * both until its destructor. ParseInputEvent turns text into an InputEvent, which Inject sends
 * through XTEST. Capture fills a packed RGB buffer in the size given to Open, the one size
 * SaveScreenshot accepts.
 */
#include "host/HostEditorWindow.h"

#include <png.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <sstream>

namespace
{

::Display* AsDisplay(void* display)
{
    return static_cast<::Display*>(display);
}

} // namespace

bool HostEditorWindow::ParseInputEvent(const std::string& text, InputEvent& event)
{
    std::istringstream words(text);
    std::string kind;
    std::string argument;
    words >> kind;
    // Clears what an earlier call left, so event is overwritten even when the text turns out
    // invalid.
    event = InputEvent();
    if (kind == "move")
    {
        event.kind = InputEvent::Kind::kMove;
        if (!(words >> event.x >> event.y))
            return false;
    }
    else if (kind == "press" || kind == "release")
        event.kind = kind == "press" ? InputEvent::Kind::kPress : InputEvent::Kind::kRelease;
    else if (kind == "wheel")
    {
        event.kind = InputEvent::Kind::kWheel;
        if (!(words >> argument) || (argument != "up" && argument != "down"))
            return false;
        event.up = argument == "up";
    }
    else if (kind == "key")
    {
        event.kind = InputEvent::Kind::kKey;
        if (!(words >> argument))
            return false;
        event.key = XStringToKeysym(argument.c_str());
        if (event.key == NoSymbol)
            return false;
    }
    else
        return false;
    // A leftover word spoils the text: "move 10 20" passes, "move 10 20 30" does not.
    return !(words >> argument);
}

std::unique_ptr<HostEditorWindow> HostEditorWindow::Open(int32_t width, int32_t height,
                                                         std::string& error)
{
    // X refuses a window of zero width or height, and a negative number would turn huge in the
    // unsigned casts below.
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
    // Waits until the server has handled the create and map requests, so the id is known there
    // before another connection, such as a plug-in's own, uses it.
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
    // The window goes first because the request needs the open connection; windows still inside it
    // are destroyed with it.
    XDestroyWindow(AsDisplay(m_display), m_window);
    XCloseDisplay(AsDisplay(m_display));
}

void* HostEditorWindow::GetHandle() const
{
    // The pointer carries the id as a number and must not be dereferenced.
    return reinterpret_cast<void*>(m_window);
}

void HostEditorWindow::Pump()
{
    ::Display* display = AsDisplay(m_display);
    // XNextEvent blocks on an empty queue, so it is called only while XPending reports something.
    // The events are taken off and dropped.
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
        // A child whose attributes cannot be read is left out. IsViewable also requires every
        // ancestor to be mapped.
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

bool HostEditorWindow::IsChildShown()
{
    std::vector<Child> children = GetChildren();
    // The server lists children bottom-most first, so among several the lowest in the stacking
    // order decides.
    return !children.empty() && children.front().viewable;
}

bool HostEditorWindow::Inject(const InputEvent& event, std::string& error)
{
    ::Display* display = AsDisplay(m_display);
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
    {
        error = "the X server has no XTEST extension";
        return false;
    }
    switch (event.kind)
    {
    case InputEvent::Kind::kMove:
    {
        int rootX = 0;
        int rootY = 0;
        ::Window child = 0;
        // The fake motion takes root coordinates, while the event holds window ones: with the
        // window at 100,50 on the root, 10,20 becomes 110,70.
        XTranslateCoordinates(display, m_window, DefaultRootWindow(display), event.x, event.y,
                              &rootX, &rootY, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
        break;
    }
    case InputEvent::Kind::kPress:
    case InputEvent::Kind::kRelease:
        // The button acts where the pointer already is, so a move has to come first; separate
        // press and release events allow a drag.
        XTestFakeButtonEvent(display, Button1, event.kind == InputEvent::Kind::kPress, CurrentTime);
        break;
    case InputEvent::Kind::kWheel:
    {
        // Core X reports a wheel notch as a click of button 4 (up) or 5 (down), hence a press and
        // a release.
        const unsigned int button = event.up ? Button4 : Button5;
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        break;
    }
    case InputEvent::Kind::kKey:
    {
        const KeyCode code = XKeysymToKeycode(display, event.key);
        if (code == 0)
        {
            error = "the X server's keyboard has no key for the symbol";
            return false;
        }
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        break;
    }
    }
    // Returns once the server has handled the events; the client that receives them may not have
    // processed them yet.
    XSync(display, False);
    return true;
}

bool HostEditorWindow::Capture(std::vector<uint8_t>& pixels, std::string& error)
{
    ::Display* display = AsDisplay(m_display);
    // The window must be viewable and the area on the screen, or the server answers with an error.
    // The size is the one given to Open, so a later resize is not followed.
    XImage* image = XGetImage(display, m_window, 0, 0, unsigned(m_width), unsigned(m_height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        error = "the window's picture cannot be read";
        return false;
    }
    pixels.assign(size_t(m_width) * size_t(m_height) * 3, 0);
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x)
        {
            unsigned long pixel = XGetPixel(image, x, y);
            // Rows follow each other without padding: in a window 4 wide, the pixel at x 1, y 2
            // starts at byte (2 * 4 + 1) * 3 = 27.
            uint8_t* out = &pixels[(size_t(y) * size_t(m_width) + size_t(x)) * 3];
            // Red is taken from bits 16 to 23, so 0x336699 gives 0x33, 0x66, 0x99.
            out[0] = uint8_t((pixel >> 16) & 0xFF);
            out[1] = uint8_t((pixel >> 8) & 0xFF);
            out[2] = uint8_t(pixel & 0xFF);
        }
    XDestroyImage(image);
    return true;
}

bool HostEditorWindow::SaveScreenshot(const std::vector<uint8_t>& pixels, const std::string& path,
                                      std::string& error)
{
    // libpng gets only a pointer and the dimensions, so a shorter buffer would be read past its
    // end.
    if (pixels.size() != size_t(m_width) * size_t(m_height) * 3)
    {
        error = "the picture is not of the window's size";
        return false;
    }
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

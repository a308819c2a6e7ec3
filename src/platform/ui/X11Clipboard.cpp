/*
 * Holds the program's clipboard contents in m_held and trades them with other X clients through
 * the CLIPBOARD selection, using an unmapped window as owner and requestor. Setting contents
 * stores them and then claims the selection; from there, HandleEvent routes the requests of other
 * clients to Serve. Reads answer from m_held while OwnsSelection holds, and otherwise go through
 * Convert, which asks the owner and blocks until the answer, a refusal or the time limit. Text is
 * Windows-1252 inside the program and is converted at this border, pictures travel as PNG.
 */
#include "platform/ui/X11Clipboard.h"

#include "platform/Text.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodec.h"
#include "platform/ui/detail/X11Display.h"

#include <algorithm>
#include <chrono>
#include <poll.h>

// Xlib's headers define macros (Status, None, Bool) that clash with names of ours: they come
// last, and this file is built on its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform
{

using detail::AsDisplay;
using detail::Intern;

namespace
{

// The limit of one Convert call. GetText may make two in a row, UTF-8 and then Latin-1, so an
// owner that stays silent can hold the caller for twice this time.
constexpr int kWaitMilliseconds = 1000;

// Latin-1 holds what Windows-1252 holds except 0x80 to 0x9F.
std::string Cp1252ToLatin1(const std::string& text)
{
    // Works byte for byte, so the length stays the same: 0x80 (the euro sign) becomes '?', while
    // 0xE9 (é) has the same code in both sets and passes through.
    std::string latin1 = text;
    for (char& c : latin1)
        if (uint8_t(c) >= 0x80 && uint8_t(c) <= 0x9F)
            c = '?';
    return latin1;
}

} // namespace

X11Clipboard::X11Clipboard(void* display) : m_display(display)
{
    ::Display* x = AsDisplay(display);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    // An input-only window has no pixels, and X requires depth 0 and border 0 for it. It is never
    // mapped, so its position doesn't matter; it can still own selections and carry properties,
    // which is all that is needed here.
    m_window = XCreateWindow(x, DefaultRootWindow(x), -10, -10, 1, 1, 0, 0, InputOnly,
                             CopyFromParent, CWEventMask, &attributes);
}

X11Clipboard::~X11Clipboard()
{
    // The server drops a selection whose owner window is destroyed, so the contents leave the
    // clipboard here. The display must still be open at this point.
    XDestroyWindow(AsDisplay(m_display), m_window);
}

bool X11Clipboard::OwnsSelection() const
{
    ::Display* x = AsDisplay(m_display);
    // m_owner spares the round trip when we never took the selection. The server is asked as well
    // because another program may have taken it while the SelectionClear event still waits in the
    // queue.
    return m_owner && XGetSelectionOwner(x, Intern(x, "CLIPBOARD")) == m_window;
}

void X11Clipboard::TakeSelection()
{
    ::Display* x = AsDisplay(m_display);
    XSetSelectionOwner(x, Intern(x, "CLIPBOARD"), m_window, CurrentTime);
    // XSetSelectionOwner reports no failure, so the owner is read back to learn whether the claim
    // took effect.
    m_owner = XGetSelectionOwner(x, Intern(x, "CLIPBOARD")) == m_window;
    XFlush(x);
}

void X11Clipboard::SetText(const std::string& text)
{
    // The contents are stored before the selection is claimed, so that ownership stands for the
    // new text.
    m_held.SetText(text);
    TakeSelection();
}

void X11Clipboard::SetBitmap(const Bitmap& bitmap)
{
    m_held.SetBitmap(bitmap);
    TakeSelection();
}

void X11Clipboard::Empty()
{
    m_held.Empty();
    // When another program owns the clipboard, only our own copy is dropped and its contents stay.
    if (!OwnsSelection())
        return;
    ::Display* x = AsDisplay(m_display);
    XSetSelectionOwner(x, Intern(x, "CLIPBOARD"), 0, CurrentTime);
    m_owner = false;
    XFlush(x);
}

std::optional<std::vector<uint8_t>> X11Clipboard::Convert(unsigned long selection,
                                                          unsigned long target, unsigned long time)
{
    ::Display* x = AsDisplay(m_display);
    // Without an owner there is nobody to ask, and the caller is spared the wait.
    if (XGetSelectionOwner(x, selection) == 0)
        return std::nullopt;
    const Atom property = Intern(x, "VELMORANT_SELECTION");
    // Each request uses this same property, so what an earlier answer left in it must go before
    // the new one arrives.
    XDeleteProperty(x, m_window, property);
    XConvertSelection(x, selection, target, property, m_window, time);
    XFlush(x);
    // Only the answer is taken from the queue; every other event stays for the pump.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
    XEvent event;
    // The answer to this request: a late answer to an earlier request, or one about another
    // selection, is left in the queue.
    struct Request
    {
        Window window;
        Atom selection;
        Atom target;
    } request{m_window, selection, target};
    auto isAnswer = [](Display*, XEvent* candidate, XPointer argument) -> Bool
    {
        // Xlib calls this while it searches its queue with the display locked, so it may only
        // compare fields and must not call Xlib itself.
        const auto* wanted = reinterpret_cast<const Request*>(argument);
        return candidate->type == SelectionNotify &&
               candidate->xselection.requestor == wanted->window &&
               candidate->xselection.selection == wanted->selection &&
               candidate->xselection.target == wanted->target;
    };
    for (;;)
    {
        if (XCheckIfEvent(x, &event, isAnswer, reinterpret_cast<XPointer>(&request)))
            break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            return std::nullopt;
        pollfd connection{ConnectionNumber(x), POLLIN, 0};
        // Sleeps until the connection has data, but at most 50 ms at a time, after which the queue
        // and the deadline are looked at again.
        poll(&connection, 1, int(std::min<long long>(left, 50)));
    }
    // An answer without a property is the owner's refusal of this target.
    if (event.xselection.property == 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    long offset = 0;
    for (;;)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // Offset and length count units of 4 bytes, so one round reads up to 4 MiB. For 5 MiB of
        // text the first round returns 4194304 bytes and leaves 1048576 in after, and the second
        // starts at offset 1048576.
        if (XGetWindowProperty(x, m_window, property, offset, 1 << 20, False, AnyPropertyType,
                               &type, &format, &count, &after, &data) != Success)
            return std::nullopt;
        // Incremental transfers (INCR) are not taken.
        if (type == Intern(x, "INCR"))
        {
            XFree(data);
            XDeleteProperty(x, m_window, property);
            return std::nullopt;
        }
        // Xlib hands out format 32 items as longs, 8 bytes each on 64-bit Linux, though they count
        // as 4 bytes in the property. Three atoms there add 24 bytes to the result but move the
        // offset by 3.
        size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
        if (data != nullptr)
        {
            bytes.insert(bytes.end(), data, data + count * unit);
            XFree(data);
        }
        offset += long(count * size_t(format / 8) / 4);
        if (after == 0)
            break;
    }
    XDeleteProperty(x, m_window, property);
    return bytes;
}

std::vector<unsigned long> X11Clipboard::OwnerTargets()
{
    ::Display* x = AsDisplay(m_display);
    std::vector<unsigned long> targets;
    std::optional<std::vector<uint8_t>> bytes =
        Convert(Intern(x, "CLIPBOARD"), Intern(x, "TARGETS"), CurrentTime);
    if (!bytes)
        return targets;
    // Convert returns format 32 data as an array of longs; a rest shorter than one long is
    // ignored.
    const size_t count = bytes->size() / sizeof(long);
    for (size_t i = 0; i < count; ++i)
    {
        long atom = 0;
        std::copy_n(bytes->data() + i * sizeof(long), sizeof(long),
                    reinterpret_cast<uint8_t*>(&atom));
        targets.push_back((unsigned long)atom);
    }
    return targets;
}

std::optional<std::string> X11Clipboard::GetText()
{
    // While we own the selection it must not be asked for through Convert: the request would come
    // to our own queue, where Convert leaves it, and the wait would run out.
    if (OwnsSelection())
        return m_held.GetText();
    ::Display* x = AsDisplay(m_display);
    const Atom clipboard = Intern(x, "CLIPBOARD");
    if (auto utf8 = Convert(clipboard, Intern(x, "UTF8_STRING"), CurrentTime))
        return Utf8ToCp1252(std::string(utf8->begin(), utf8->end()));
    // These bytes need no conversion, since Windows-1252 has the same characters as Latin-1 from
    // 0xA0 up and in ASCII.
    if (auto latin1 = Convert(clipboard, XA_STRING, CurrentTime))
        return std::string(latin1->begin(), latin1->end());
    return std::nullopt;
}

std::unique_ptr<Bitmap> X11Clipboard::GetBitmap()
{
    if (OwnsSelection())
        return m_held.GetBitmap();
    ::Display* x = AsDisplay(m_display);
    auto png = Convert(Intern(x, "CLIPBOARD"), Intern(x, "image/png"), CurrentTime);
    if (!png || png->empty())
        return nullptr;
    return DecodeImage(png->data(), png->size());
}

bool X11Clipboard::HasText()
{
    if (OwnsSelection())
        return m_held.HasText();
    ::Display* x = AsDisplay(m_display);
    std::vector<unsigned long> targets = OwnerTargets();
    for (Atom text : {Intern(x, "UTF8_STRING"), Atom(XA_STRING), Intern(x, "TEXT")})
        if (std::find(targets.begin(), targets.end(), text) != targets.end())
            return true;
    return false;
}

bool X11Clipboard::HasBitmap()
{
    if (OwnsSelection())
        return m_held.HasBitmap();
    ::Display* x = AsDisplay(m_display);
    std::vector<unsigned long> targets = OwnerTargets();
    return std::find(targets.begin(), targets.end(), Intern(x, "image/png")) != targets.end();
}

void X11Clipboard::Serve(void* rawRequest)
{
    ::Display* x = AsDisplay(m_display);
    const XSelectionRequestEvent& request = *static_cast<XSelectionRequestEvent*>(rawRequest);
    XSelectionEvent answer{};
    answer.type = SelectionNotify;
    answer.display = x;
    answer.requestor = request.requestor;
    answer.selection = request.selection;
    answer.target = request.target;
    answer.time = request.time;
    // Old clients name no property: the target stands for it.
    Atom property = request.property != 0 ? request.property : request.target;
    // Property 0 means refusal. Only put changes it, so an unknown target, a lost selection or
    // oversized data is refused without further code.
    answer.property = 0;
    const Atom utf8 = Intern(x, "UTF8_STRING");
    const Atom png = Intern(x, "image/png");
    const std::optional<std::string> text = m_held.GetText();
    auto put = [&](Atom type, int format, const void* data, size_t count)
    {
        // Larger than one request can carry: refused.
        if (count * size_t(format / 8) > size_t(XExtendedMaxRequestSize(x) > 0
                                                    ? XExtendedMaxRequestSize(x)
                                                    : XMaxRequestSize(x)) *
                                                 4 -
                                             64)
            return;
        // The data is written before the answer is sent below, so the requestor finds it when the
        // event arrives. Format 32 data has to be an array of longs, whatever their size.
        XChangeProperty(x, request.requestor, property, type, format, PropModeReplace,
                        static_cast<const unsigned char*>(data), int(count));
        answer.property = property;
    };
    if (request.selection == Intern(x, "CLIPBOARD") && OwnsSelection())
    {
        if (request.target == Intern(x, "TARGETS"))
        {
            // Lists only what m_held can deliver now; HasText and HasBitmap of a reader like this
            // class rely on such a list.
            std::vector<long> targets{long(Intern(x, "TARGETS"))};
            if (text)
                for (Atom atom : {utf8, Atom(XA_STRING), Intern(x, "TEXT")})
                    targets.push_back(long(atom));
            if (m_held.HasBitmap())
                targets.push_back(long(png));
            put(XA_ATOM, 32, targets.data(), targets.size());
        }
        else if (text && (request.target == utf8 || request.target == Intern(x, "TEXT")))
        {
            std::string bytes = Cp1252ToUtf8(*text);
            put(utf8, 8, bytes.data(), bytes.size());
        }
        else if (text && request.target == XA_STRING)
        {
            std::string bytes = Cp1252ToLatin1(*text);
            put(XA_STRING, 8, bytes.data(), bytes.size());
        }
        else if (request.target == png && m_held.HasBitmap())
        {
            // The picture is encoded anew for each request, not when it is set.
            std::vector<uint8_t> bytes = EncodePng(*m_held.GetBitmap());
            put(png, 8, bytes.data(), bytes.size());
        }
    }
    // With an empty event mask the event goes to the client that created the requestor window. It
    // is sent for refusals too, or the other program would wait in vain.
    XSendEvent(x, request.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
    XFlush(x);
}

bool X11Clipboard::HandleEvent(void* rawEvent)
{
    XEvent& event = *static_cast<XEvent*>(rawEvent);
    switch (event.type)
    {
    case SelectionRequest:
        if (event.xselectionrequest.owner != m_window)
            return false;
        Serve(&event.xselectionrequest);
        return true;
    case SelectionClear:
        if (event.xselectionclear.window != m_window)
            return false;
        // Another program took the clipboard: what we held is no longer on it.
        if (event.xselectionclear.selection == Intern(AsDisplay(m_display), "CLIPBOARD"))
        {
            m_owner = false;
            m_held.Empty();
        }
        // The loss of any selection by our window counts as handled, but only that of CLIPBOARD
        // drops the contents.
        return true;
    default:
        return false;
    }
}

} // namespace platform

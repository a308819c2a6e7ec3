/*
 * Implements the in-process clipboard store and the free functions that reach whichever store the
 * window back end supplies. Each free function takes the GUI lock before it looks up the store and
 * holds it until the store's call returns. The in-process store holds text or a bitmap, not both,
 * because each setter empties it first.
 */
#include "platform/ui/Clipboard.h"

#include "platform/draw/Bitmap.h"
#include "platform/ui/WindowBackend.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/detail/GuiLock.h"

namespace platform
{

namespace
{

IClipboardStore& Store()
{
    return WindowSystem::Get().GetBackend().GetClipboard();
}

} // namespace

// Defined here, where Bitmap is complete: the header only declares it, and destroying the
// unique_ptr needs the full type.
InProcessClipboard::InProcessClipboard() = default;
InProcessClipboard::~InProcessClipboard() = default;

void InProcessClipboard::SetText(const std::string& text)
{
    Empty();
    m_text = text;
}

void InProcessClipboard::SetBitmap(const Bitmap& bitmap)
{
    Empty();
    m_bitmap = bitmap.Clone(bitmap.GetPixelFormat());
}

std::optional<std::string> InProcessClipboard::GetText()
{
    return m_text;
}

// Hands out a clone, so the caller owns its bitmap and the clipboard keeps its own.
std::unique_ptr<Bitmap> InProcessClipboard::GetBitmap()
{
    return m_bitmap ? m_bitmap->Clone(m_bitmap->GetPixelFormat()) : nullptr;
}

void InProcessClipboard::Empty()
{
    m_text.reset();
    m_bitmap.reset();
}

void SetClipboardText(const std::string& text)
{
    detail::GuiLock lock;
    Store().SetText(text);
}

std::optional<std::string> GetClipboardText()
{
    detail::GuiLock lock;
    return Store().GetText();
}

bool ClipboardHasText()
{
    detail::GuiLock lock;
    return Store().HasText();
}

void SetClipboardBitmap(const Bitmap& bitmap)
{
    detail::GuiLock lock;
    Store().SetBitmap(bitmap);
}

std::unique_ptr<Bitmap> GetClipboardBitmap()
{
    detail::GuiLock lock;
    return Store().GetBitmap();
}

bool ClipboardHasBitmap()
{
    detail::GuiLock lock;
    return Store().HasBitmap();
}

void EmptyClipboard()
{
    detail::GuiLock lock;
    Store().Empty();
}

} // namespace platform

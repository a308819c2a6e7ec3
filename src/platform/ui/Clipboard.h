#pragma once
// The clipboard: 8-bit text (Windows-1252) and bitmaps. Offscreen it is a store inside the
// process; on a display it is the CLIPBOARD selection (UTF-8 text and PNG pictures),
// shared with every other program there. Takes the GUI lock.

#include <memory>
#include <optional>
#include <string>

namespace platform
{

class Bitmap;

// What a back end keeps the clipboard in.
class IClipboardStore
{
public:
    virtual ~IClipboardStore() = default;
    // Replaces whatever the clipboard held.
    virtual void SetText(const std::string& text) = 0;
    virtual void SetBitmap(const Bitmap& bitmap) = 0;
    virtual std::optional<std::string> GetText() = 0;
    virtual std::unique_ptr<Bitmap> GetBitmap() = 0;
    virtual bool HasText() = 0;
    virtual bool HasBitmap() = 0;
    virtual void Empty() = 0;
};

// The store inside the process.
class InProcessClipboard : public IClipboardStore
{
public:
    InProcessClipboard();
    ~InProcessClipboard() override;
    void SetText(const std::string& text) override;
    void SetBitmap(const Bitmap& bitmap) override;
    std::optional<std::string> GetText() override;
    std::unique_ptr<Bitmap> GetBitmap() override;
    bool HasText() override { return m_text.has_value(); }
    bool HasBitmap() override { return m_bitmap != nullptr; }
    void Empty() override;

private:
    std::optional<std::string> m_text;
    std::unique_ptr<Bitmap> m_bitmap;
};

void SetClipboardText(const std::string& text);
std::optional<std::string> GetClipboardText();
bool ClipboardHasText();
void SetClipboardBitmap(const Bitmap& bitmap);
std::unique_ptr<Bitmap> GetClipboardBitmap();
bool ClipboardHasBitmap();
void EmptyClipboard();

} // namespace platform

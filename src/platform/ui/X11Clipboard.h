#pragma once
// The clipboard on an X display: the CLIPBOARD selection. What we put there is kept here and
// served to other programs (UTF-8 and Latin-1 text, PNG pictures) while we own the
// selection; what another program owns is asked for and waited for, a second at most.
// Used under the GUI lock by the X11 back end, which hands it the selection events.

#include "platform/ui/Clipboard.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform
{

class X11Clipboard : public IClipboardStore
{
public:
    // On the back end's connection; the clipboard makes a hidden window of its own.
    explicit X11Clipboard(void* display);
    ~X11Clipboard() override;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    void SetText(const std::string& text) override;
    void SetBitmap(const Bitmap& bitmap) override;
    std::optional<std::string> GetText() override;
    std::unique_ptr<Bitmap> GetBitmap() override;
    bool HasText() override;
    bool HasBitmap() override;
    void Empty() override;

    // Takes the selection events meant for it; false for any other event.
    bool HandleEvent(void* event);
    // Asks the selection's owner for the selection in a format and waits for the answer;
    // nothing when it refuses, is gone or does not answer in time. Also used for drops.
    std::optional<std::vector<uint8_t>> Convert(unsigned long selection, unsigned long target,
                                                unsigned long time);
    unsigned long GetWindow() const { return m_window; }

private:
    bool OwnsSelection() const;
    void TakeSelection();
    std::vector<unsigned long> OwnerTargets();
    void Serve(void* request);

    void* m_display;
    unsigned long m_window = 0;
    InProcessClipboard m_held;
    bool m_owner = false;
};

} // namespace platform

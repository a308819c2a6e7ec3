#pragma once
// A Ximea industrial camera: triggers open the camera of the index at input 0, close it, set
// its parameters from the linked inputs and grab one frame each, on the thread of the
// trigger. Output 0 answers the last frame as a bitmap of its own (the frame's pixels are
// copied out of the library's buffer), null when there is none.

#include "graph/Inst.h"
#include "hardware/ximea/XimeaLibrary.h"

#include <memory>

namespace platform
{
class Bitmap;
}

class CInstXimea : public CInst
{
public:
    static constexpr int16_t kTypeId = 1024;
    // How long a grab waits for a frame.
    static constexpr uint32_t kGrabTimeoutMilliseconds = 1000;

    CInstXimea(CInstCustom* parent, platform::PointF position);
    // Drops the frame without triggering (its consumers may be gone) and closes the camera.
    ~CInstXimea() override;

    uint32_t GetRequiredDllGroups() override;
    // Inputs 4 to 10 as their links say; the others count as unlinked.
    bool IsInputLinked(int index) override;
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // Fetches one frame; the previous one stays when none comes.
    virtual void GrabImage();

    bool IsOpen() const { return m_device != nullptr; }

private:
    void Open(int32_t passId);
    void CloseDevice();
    // Takes the frame away, tells the consumers with a fresh pass id, then frees it.
    void DropFrame();
    void SetParameters(int32_t passId, int index, bool opened);

    ximea::Handle m_device = nullptr;
    std::unique_ptr<platform::Bitmap> m_bitmap;
};

// The frame of a library image record as a bitmap: 8-bit grey (format 0), 16-bit RGB 555
// (1), 24-bit (2) or 32-bit (any other) RGB pixels, rows of bytes per pixel x width. Null
// when the record has no buffer, no pixels, or a buffer too small for its size.
std::unique_ptr<platform::Bitmap> BitmapOfXimeaImage(const ximea::Image& image);

// The library's downsampling and image data format for input values.
int32_t XimeaDownsampling(int32_t value);
int32_t XimeaImageFormat(int32_t value);

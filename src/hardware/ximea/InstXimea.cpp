#include "hardware/ximea/InstXimea.h"

#include "graph/OutputTrigger.h"
#include "hardware/DriverChecks.h"
#include "hardware/DriverGroups.h"
#include "platform/draw/Bitmap.h"
#include "primitives/gui/InputValues.h"

#include <algorithm>

namespace
{

enum XimeaInput
{
    kXimeaInIndex,
    kXimeaInOpen,
    kXimeaInClose,
    kXimeaInGrab,
    kXimeaInWidth,
    kXimeaInHeight,
    kXimeaInFormat,
    kXimeaInFrameRate,
    kXimeaInExposure,
    kXimeaInGain,
    kXimeaInDownsampling,
};

constexpr int kXimeaOutFrame = 0;

constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue)
{
    return kOpaque | red << 16 | green << 8 | blue;
}

uint32_t Expand5(uint32_t value)
{
    return (value * 255 + 15) / 31;
}

struct FrameLayout
{
    platform::PixelFormat format;
    uint32_t bytesPerPixel;
};

FrameLayout LayoutOf(int32_t format)
{
    switch (format)
    {
    case 0:
        return {platform::kPixelFormat8bppIndexed, 1};
    case 1:
        return {platform::kPixelFormat16bppRgb565, 2};
    case 2:
        return {platform::kPixelFormat24bppRgb, 3};
    default:
        return {platform::kPixelFormat32bppRgb, 4};
    }
}

} // namespace

int32_t XimeaDownsampling(int32_t value)
{
    if (value <= 1)
        return 1;
    return value <= 3 ? 2 : 4;
}

int32_t XimeaImageFormat(int32_t value)
{
    return std::clamp(value, 0, 3);
}

std::unique_ptr<platform::Bitmap> BitmapOfXimeaImage(const ximea::Image& image)
{
    const FrameLayout layout = LayoutOf(image.format);
    const uint64_t pixels = uint64_t(image.width) * image.height;
    if (image.buffer == nullptr || pixels == 0 || pixels > uint64_t(platform::Bitmap::kMaxPixels) ||
        pixels * layout.bytesPerPixel > image.bufferSize)
        return nullptr;
    const int32_t width = static_cast<int32_t>(image.width);
    const int32_t height = static_cast<int32_t>(image.height);
    auto bitmap = std::make_unique<platform::Bitmap>(width, height, layout.format);
    const auto* bytes = static_cast<const uint8_t*>(image.buffer);
    platform::PixelVector& out = bitmap->GetPixels();
    for (uint64_t i = 0; i < pixels; ++i)
    {
        const uint8_t* p = bytes + i * layout.bytesPerPixel;
        switch (layout.bytesPerPixel)
        {
        case 1:
            out[i] = Rgb(p[0], p[0], p[0]);
            break;
        case 2:
        {
            const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
            out[i] = Rgb(Expand5(v >> 10 & 31), Expand5(v >> 5 & 31), Expand5(v & 31));
            break;
        }
        default:
            // Blue, green, red (and an unused byte) in memory.
            out[i] = Rgb(p[2], p[1], p[0]);
            break;
        }
    }
    return bitmap;
}

CInstXimea::CInstXimea(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

CInstXimea::~CInstXimea()
{
    m_bitmap.reset();
    CloseDevice();
}

uint32_t CInstXimea::GetRequiredDllGroups()
{
    return kDllGroupXimea;
}

bool CInstXimea::IsInputLinked(int index)
{
    return index > kXimeaInGrab && IsInputConnected(*this, index);
}

platform::Bitmap* CInstXimea::R2L_GetBitmap(int32_t, int)
{
    return m_bitmap.get();
}

void CInstXimea::L2R_TriggerId(int32_t passId, int index)
{
    bool opened = false;
    if (index == kXimeaInOpen)
    {
        if (!CheckXimeaDlls(true, true))
            return;
        Open(passId);
        opened = true;
    }
    else if (index == kXimeaInClose)
    {
        DropFrame();
        CloseDevice();
    }
    if (m_device == nullptr)
        return;
    if (index == kXimeaInGrab)
    {
        GrabImage();
        TriggerOutput(*this, kXimeaOutFrame, passId);
        return;
    }
    if (index == kXimeaInFormat && !opened)
    {
        // A new format needs the camera opened afresh, with every parameter again.
        L2R_TriggerId(passId, kXimeaInOpen);
        return;
    }
    SetParameters(passId, index, opened);
}

void CInstXimea::Open(int32_t passId)
{
    DropFrame();
    CloseDevice();
    const ximea::Library* library = ximea::LibraryIfPresent();
    if (library == nullptr)
        return;
    ximea::Handle device = nullptr;
    if (library->xiOpenDevice(static_cast<uint32_t>(InputInt(*this, kXimeaInIndex, passId)),
                              &device) == ximea::kOk)
        m_device = device;
}

void CInstXimea::CloseDevice()
{
    if (m_device == nullptr)
        return;
    if (const ximea::Library* library = ximea::BoundLibrary())
        library->xiCloseDevice(m_device);
    m_device = nullptr;
}

void CInstXimea::DropFrame()
{
    if (!m_bitmap)
        return;
    std::unique_ptr<platform::Bitmap> frame = std::move(m_bitmap);
    TriggerOutput(*this, kXimeaOutFrame, NewPassId());
}

void CInstXimea::SetParameters(int32_t passId, int index, bool opened)
{
    const ximea::Library* library = ximea::BoundLibrary();
    if (library == nullptr)
        return;
    auto applies = [&](int input)
    { return IsInputConnected(*this, input) && (opened || index == input); };
    auto setInt = [&](const char* name, int32_t value)
    { library->xiSetParam(m_device, name, &value, sizeof value, ximea::kParamInteger); };
    auto setFloat = [&](const char* name, float value)
    { library->xiSetParam(m_device, name, &value, sizeof value, ximea::kParamFloat); };

    // Library results are not looked at: a camera keeps what it cannot take.
    if (applies(kXimeaInWidth))
        setInt("width", InputInt(*this, kXimeaInWidth, passId));
    if (applies(kXimeaInHeight))
        setInt("height", InputInt(*this, kXimeaInHeight, passId));
    if (opened && applies(kXimeaInFormat))
        setInt("imgdataformat", XimeaImageFormat(InputInt(*this, kXimeaInFormat, passId)));
    if (applies(kXimeaInFrameRate))
        setFloat("framerate", static_cast<float>(InputInt(*this, kXimeaInFrameRate, passId)));
    if (applies(kXimeaInExposure))
        setInt("exposure", InputInt(*this, kXimeaInExposure, passId));
    if (applies(kXimeaInGain))
        setFloat("gain", InputFloat(*this, kXimeaInGain, passId));
    if (applies(kXimeaInDownsampling))
        setInt("downsampling", XimeaDownsampling(InputInt(*this, kXimeaInDownsampling, passId)));
}

void CInstXimea::GrabImage()
{
    if (m_device == nullptr)
        return;
    // An open device was opened through the bound library.
    const ximea::Library* library = ximea::BoundLibrary();
    ximea::Image image;
    library->xiGetImage(m_device, kGrabTimeoutMilliseconds, &image);
    if (std::unique_ptr<platform::Bitmap> frame = BitmapOfXimeaImage(image))
        m_bitmap = std::move(frame);
}

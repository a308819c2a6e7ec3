/*
 * Turns input triggers into camera calls and the camera's answers into a published bitmap.
 * L2R_TriggerId reads the inputs a call needs and Ask queues it; RunCalls works through a batch
 * with only the shared Device and the batch itself, and sums it up in a Done; PutInPlace then
 * updates the component from that and fires the output. The camera handle is touched by RunCalls
 * and by Device's destructor, while m_open and m_bitmap stay on the component's side. An open has
 * to come first, because other calls are skipped while the handle is null.
 */
#include "hardware/ximea/InstXimea.h"

#include "graph/OutputTrigger.h"
#include "hardware/DriverChecks.h"
#include "hardware/DriverGroups.h"
#include "platform/draw/Bitmap.h"
#include "platform/sys/DriverLibraries.h"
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
    // Scales 0..31 to 0..255, adding 15 to round to the nearest value: 16 gives 4095 / 31 = 132,
    // and 31 gives 255.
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
    // 3 goes down to 2, and 4 or more gives 4.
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
    // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32. The pixel limit is tested
    // before the byte count, which keeps that second product small; 640 x 480 at 3 bytes needs a
    // buffer of 921600.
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
            // Low byte first, five bits per channel with red on top: bytes 00 7C give 0x7C00,
            // which is full red.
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
    : CInst(kTypeId, parent, position), m_calls(&RunCalls, [this](Done& done) { PutInPlace(done); })
{
}

CInstXimea::~CInstXimea()
{
    m_bitmap.Set(nullptr);
}

CInstXimea::Device::~Device()
{
    if (handle == nullptr)
        return;
    // Uses the library as already bound, so that destroying a component does not start a driver
    // check.
    if (const ximea::Library* library = ximea::BoundLibrary())
        library->xiCloseDevice(handle);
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
    return m_bitmap.Read();
}

void CInstXimea::L2R_TriggerId(int32_t passId, int index)
{
    // Input 0 is only a value and triggers nothing. A deferred trigger must stop here, or its call
    // would be asked for twice.
    if (index < kXimeaInOpen || index > kXimeaInDownsampling || m_handOver.Defer(*this, index))
        return;
    Call call;
    switch (index)
    {
    case kXimeaInOpen:
    case kXimeaInFormat:
        // Before any search has answered, the open searches for the library after the pass.
        if (index == kXimeaInOpen &&
            platform::IsDriverLibrarySetAnswered(platform::DriverLibrarySet::Ximea) &&
            !CheckXimeaDlls(true, true))
            return;
        // Comes after the driver check, so an open refused there leaves the current frame in
        // place.
        DropFrame();
        // A new format needs the camera opened afresh, with every parameter again.
        call.kind = index == kXimeaInOpen ? Call::kOpen : Call::kReopen;
        call.index = static_cast<uint32_t>(InputInt(*this, kXimeaInIndex, passId));
        call.parameters = ReadParameters(passId, index, true);
        break;
    case kXimeaInClose:
        DropFrame();
        call.kind = Call::kClose;
        break;
    case kXimeaInGrab:
        GrabImage();
        return;
    default:
        call.kind = Call::kSet;
        call.parameters = ReadParameters(passId, index, false);
        // An unlinked input yields no parameter, and then no call takes up room in the queue.
        if (call.parameters.empty())
            return;
        break;
    }
    Ask(std::move(call));
}

void CInstXimea::GrabImage()
{
    // A default Call is a grab.
    Ask(Call{});
}

void CInstXimea::Ask(Call call)
{
    m_calls.RequestCallOrRunAtOnce(GetSynth(), m_device, std::move(call), kMostWaitingCalls,
                                   "Ximea: a camera call is refused: too many wait for the camera");
}

CInstXimea::Done CInstXimea::RunCalls(Calls& calls)
{
    Device& device = *calls.device;
    // The pass's check has found the library; an open binds it, and an open camera was opened
    // through it.
    const ximea::Library* library = ximea::BoundLibrary();
    Done done;
    // Each parameter is copied because xiSetParam takes a non-const pointer; the 4 is the size of
    // both int32_t and float.
    auto set = [&](const std::vector<Parameter>& parameters)
    {
        // Library results are not looked at: a camera keeps what it cannot take.
        for (Parameter parameter : parameters)
            library->xiSetParam(device.handle, parameter.name,
                                parameter.type == ximea::kParamFloat
                                    ? static_cast<void*>(&parameter.real)
                                    : static_cast<void*>(&parameter.integer),
                                4, parameter.type);
    };
    auto close = [&]
    {
        if (device.handle != nullptr && library != nullptr)
            library->xiCloseDevice(device.handle);
        device.handle = nullptr;
    };
    for (const Call& call : calls.calls)
    {
        // This also keeps a null library pointer from being used, since an open that fails leaves
        // the handle null and the rest of the batch is skipped up to the next open.
        if (call.kind != Call::kOpen && device.handle == nullptr)
            continue;
        switch (call.kind)
        {
        case Call::kOpen:
        case Call::kReopen:
        {
            const CSlowStep slow("ximea open");
            // A frame grabbed earlier in the batch goes too. The old handle is closed before the
            // new open, so the device holds one handle at a time.
            done.frame.reset();
            done.dropped = true;
            close();
            library = ximea::LibraryIfPresent();
            ximea::Handle handle = nullptr;
            if (library != nullptr && library->xiOpenDevice(call.index, &handle) == ximea::kOk)
                device.handle = handle;
            if (device.handle != nullptr)
                set(call.parameters);
            break;
        }
        case Call::kClose:
        {
            const CSlowStep slow("ximea close");
            done.frame.reset();
            done.dropped = true;
            close();
            break;
        }
        case Call::kSet:
            set(call.parameters);
            break;
        case Call::kGrab:
        {
            const CSlowStep slow("ximea grab");
            // Counted before the result is known, so a grab that times out fires the output as
            // well.
            ++done.grabs;
            ximea::Image image;
            library->xiGetImage(device.handle, kGrabTimeoutMilliseconds, &image);
            // The call's result is not examined: a record left with its null buffer gives no
            // bitmap, and then an earlier frame of the batch and the dropped flag stay as they
            // were.
            if (std::unique_ptr<platform::Bitmap> frame = BitmapOfXimeaImage(image))
            {
                done.frame = std::move(frame);
                done.dropped = false;
            }
            break;
        }
        }
    }
    done.open = device.handle != nullptr;
    return done;
}

void CInstXimea::PutInPlace(Done& done)
{
    // State and frame are set before the triggers, so a consumer that reads back sees the new
    // ones. Three grabs in one batch fire three times, all with the last frame; a batch with
    // neither a frame nor a drop leaves the previous bitmap.
    m_open = done.open;
    if (done.frame != nullptr)
        m_bitmap.Set(std::move(done.frame));
    else if (done.dropped)
        DropFrame();
    for (int grab = 0; grab < done.grabs; ++grab)
        TriggerOutput(*this, kXimeaOutFrame, NewPassId());
}

void CInstXimea::DropFrame()
{
    // With no frame to take away there is no trigger, so a second close in a row stays silent.
    if (m_bitmap.Share() == nullptr)
        return;
    m_bitmap.Set(nullptr);
    TriggerOutput(*this, kXimeaOutFrame, NewPassId());
}

std::vector<CInstXimea::Parameter> CInstXimea::ReadParameters(int32_t passId, int index,
                                                              bool opened)
{
    std::vector<Parameter> parameters;
    // An open or reopen sends every linked parameter, a single trigger only its own. A value
    // changed while the camera is closed is skipped by RunCalls, but read again at the next open.
    auto applies = [&](int input)
    { return IsInputConnected(*this, input) && (opened || index == input); };
    auto setInt = [&](const char* name, int32_t value) {
        parameters.push_back({name, ximea::kParamInteger, value, 0});
    };
    auto setFloat = [&](const char* name, float value) {
        parameters.push_back({name, ximea::kParamFloat, 0, value});
    };

    if (applies(kXimeaInWidth))
        setInt("width", InputInt(*this, kXimeaInWidth, passId));
    if (applies(kXimeaInHeight))
        setInt("height", InputInt(*this, kXimeaInHeight, passId));
    if (opened && applies(kXimeaInFormat))
        setInt("imgdataformat", XimeaImageFormat(InputInt(*this, kXimeaInFormat, passId)));
    // Read as a whole number and sent as a float.
    if (applies(kXimeaInFrameRate))
        setFloat("framerate", static_cast<float>(InputInt(*this, kXimeaInFrameRate, passId)));
    if (applies(kXimeaInExposure))
        setInt("exposure", InputInt(*this, kXimeaInExposure, passId));
    if (applies(kXimeaInGain))
        setFloat("gain", InputFloat(*this, kXimeaInGain, passId));
    if (applies(kXimeaInDownsampling))
        setInt("downsampling", XimeaDownsampling(InputInt(*this, kXimeaInDownsampling, passId)));
    return parameters;
}

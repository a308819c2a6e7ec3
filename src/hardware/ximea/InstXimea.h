#pragma once
// A Ximea industrial camera: triggers open the camera of the index at input 0, close it, set
// its parameters from the linked inputs and grab one frame each. Output 0 answers the last
// frame as a bitmap of its own (the frame's pixels are copied out of the library's buffer),
// null when there is none.
//
// The camera waits for its device (a grab up to a second): a trigger reads its inputs in the
// pass (a trigger of a thread without the GUI lock, the audio thread, is handed to the GUI
// thread first), and the library calls run after it in the order asked, outside every pass (on
// the GUI thread, holding no lock), which alone touches the camera. A grab's frame goes in
// place and output 0 fires, with a fresh pass id, in a later pass. A close or an open takes the
// frame away at once, telling the consumers, before the camera closes.

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "graph/Inst.h"
#include "graph/PublishedValue.h"
#include "hardware/ximea/XimeaLibrary.h"

#include <memory>
#include <vector>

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
    // Library calls asked for and waiting for the camera at most; more are refused and logged.
    static constexpr size_t kMostWaitingCalls = 64;

    CInstXimea(CInstCustom* parent, platform::PointF position);
    // Drops the frame without triggering (its consumers may be gone); the camera closes when
    // the calls that wait for it are done.
    ~CInstXimea() override;

    uint32_t GetRequiredDllGroups() override;
    // Inputs 4 to 10 as their links say; the others count as unlinked.
    bool IsInputLinked(int index) override;
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // Asks for one frame; the previous one stays when none comes.
    virtual void GrabImage();

    // For the owner: whether the camera was open after the last calls put in place.
    bool IsOpen() const { return m_open; }

private:
    // The camera, touched only by the calls outside the passes; closed when it goes.
    struct Device
    {
        ~Device();
        ximea::Handle handle = nullptr;
    };
    // A parameter value as a pass read it.
    struct Parameter
    {
        const char* name = nullptr;
        int type = ximea::kParamInteger;
        int32_t integer = 0;
        float real = 0;
    };
    struct Call
    {
        enum Kind
        {
            kOpen,
            // Opens afresh only a camera that is open.
            kReopen,
            kClose,
            kSet,
            kGrab,
        } kind = kGrab;
        uint32_t index = 0;
        std::vector<Parameter> parameters;
    };
    struct Calls
    {
        std::shared_ptr<Device> device;
        std::vector<Call> calls;
    };
    struct Done
    {
        bool open = false;
        // Grabs that found the camera open, each firing output 0.
        int grabs = 0;
        // The last frame that came, unless a close or an open came after it.
        std::shared_ptr<platform::Bitmap> frame;
        // A close or an open came after the last frame.
        bool dropped = false;
    };

    void Ask(Call call);
    static Done RunCalls(Calls& calls);
    void PutInPlace(Done& done);
    // Takes the frame away, tells the consumers with a fresh pass id, then frees it.
    void DropFrame();
    // The linked parameters that apply, read with the pass id.
    std::vector<Parameter> ReadParameters(int32_t passId, int index, bool opened);

    std::shared_ptr<Device> m_device = std::make_shared<Device>();
    bool m_open = false;
    CPublishedValue<platform::Bitmap> m_bitmap;
    CGuiThreadHandOver m_handOver;
    COutsidePassWork<Calls, Done> m_calls;
};

// The frame of a library image record as a bitmap: 8-bit grey (format 0), 16-bit RGB 555
// (1), 24-bit (2) or 32-bit (any other) RGB pixels, rows of bytes per pixel x width. Null
// when the record has no buffer, no pixels, or a buffer too small for its size.
std::unique_ptr<platform::Bitmap> BitmapOfXimeaImage(const ximea::Image& image);

// The library's downsampling and image data format for input values.
int32_t XimeaDownsampling(int32_t value);
int32_t XimeaImageFormat(int32_t value);

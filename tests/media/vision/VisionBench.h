#pragma once
// Vision components in a test schematic: a frame source on input 0 that answers a bitmap or a
// vision image, value sources on the parameter inputs, a recorder on every output, and
// synthetic frames drawn in code with the image library.

#include "support/ComponentFixture.h"
#include "support/ManualGuiLoop.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "media/vision/ImageConversion.h"
#include "media/vision/InstOpenCVBase.h"
#include "media/vision/opencv/ImageViews.h"
#include "platform/Log.h"
#include "platform/draw/Bitmap.h"
#include "platform/sys/DriverLibraries.h"
#include "primitives/flow/MathsBench.h"

#include <opencv2/core.hpp>

#include <memory>
#include <utility>

// Answers a bitmap, or a vision image when it holds a library image; counts the requests.
class FrameSource : public CInst
{
public:
    explicit FrameSource(CInstCustom* parent) : CInst(0, parent, {0, 0})
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
        m_outputs.back()->SetType(kCtBitmap);
    }
    platform::Bitmap* R2L_GetBitmap(int32_t, int) override
    {
        ++bitmapRequests;
        return bitmap.get();
    }
    // The image as a vision image. A new image is copied once into the vision image, whose
    // pixels the image then shows: a test's later changes to the image reach the vision image.
    void* R2L_GetImage(int32_t, int) override
    {
        ++imageRequests;
        if (image.empty())
            return nullptr;
        if (visionImage.IsEmpty() || image.data != visionImage.GetData())
        {
            visionImage = FromLibraryImage(image);
            image = AsLibraryImage(visionImage);
        }
        return &visionImage;
    }

    std::unique_ptr<platform::Bitmap> bitmap;
    cv::Mat image;
    CVisionImage visionImage;
    int bitmapRequests = 0;
    int imageRequests = 0;
};

// A bitmap of one colour with an optional filled rectangle of another.
inline std::unique_ptr<platform::Bitmap> SolidBitmap(int32_t width, int32_t height,
                                                     uint32_t background)
{
    auto bitmap = std::make_unique<platform::Bitmap>(width, height);
    for (uint32_t& pixel : bitmap->GetPixels())
        pixel = background;
    return bitmap;
}

inline void FillRect(platform::Bitmap& bitmap, int32_t x, int32_t y, int32_t width, int32_t height,
                     uint32_t colour)
{
    for (int32_t row = y; row < y + height; ++row)
        for (int32_t column = x; column < x + width; ++column)
            bitmap.SetPixel(column, row, colour);
}

// The GUI thread, which owns the components' work, runs when the test pumps it.
class VisionFixture : protected ManualGuiLoop, public ComponentFixture
{
protected:
    // The image library searched for, as after a first use: a step in a pass goes on at once.
    VisionFixture() { platform::LoadDriverLibrarySet(platform::DriverLibrarySet::OpenCv); }

    // The component with a frame source on input 0 and a recorder on its outputs.
    template <typename T, typename... Args> T* AddVision(Args&&... args)
    {
        // Whole before the GUI thread's 10 ms ticker can reach it.
        T* component = Add<T>(std::forward<Args>(args)...);
        frames = new FrameSource(schematic.root);
        schematic.root->m_content->AddComponent(frames);
        schematic.Link(frames, 0, component, 0);
        watcher = Watch(component);
        return component;
    }
    // A source answering the value on the input.
    ValueSource* Feed(CInst* component, int input, Value value)
    {
        auto* source = new ValueSource(schematic.root, std::move(value));
        schematic.root->m_content->AddComponent(source);
        schematic.Link(source, 0, component, input);
        return source;
    }
    // Triggers the input on the GUI thread, with the pass id or a fresh one.
    void TriggerOnGuiThread(CInst* component, int input, int32_t passId)
    {
        OnGuiThread([=] { component->L2R_TriggerId(passId, input); });
    }
    void TriggerOnGuiThread(CInst* component, int input)
    {
        TriggerOnGuiThread(component, input, component->NewPassId());
    }
    // Triggers the frame input with a fresh pass id and answers the outputs triggered; a step
    // that runs outside the pass is done after it, and goes out in the next pass, pumped too.
    std::vector<int> Step(CInst* component)
    {
        watcher->triggers.clear();
        TriggerOnGuiThread(component, 0);
        platform::GuiThread::Get().Pump();
        return TriggeredInputs(watcher);
    }

    FrameSource* frames = nullptr;
    RecordingInst* watcher = nullptr;
};

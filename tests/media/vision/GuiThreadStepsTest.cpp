// The vision components' steps belong to the GUI thread: triggers of two other threads at once,
// as the host's user-interface thread and a script's thread send them, reach a step only
// through the GUI thread's tick.

#include "VisionBench.h"

#include "media/vision/CameraSystem.h"
#include "media/vision/InstCamShift.h"
#include "media/vision/InstCannyEdge.h"
#include "media/vision/InstColorDetect.h"
#include "media/vision/InstGaussianBlur.h"
#include "media/vision/InstHaarFace.h"
#include "media/vision/InstImShow.h"
#include "media/vision/InstMotionDetect.h"
#include "media/vision/InstVideoDelay.h"
#include "media/vision/InstVideoSave.h"
#include "media/vision/InstWebCam.h"
#include "support/ThreadCountingSource.h"

namespace
{

// A machine without cameras.
class NoCameras : public ICameraSystem
{
public:
    std::unique_ptr<ICamera> Open(int) override { return nullptr; }
};

class GuiThreadSteps : public VisionFixture
{
protected:
    void SetUp() override { previous = SetCameraSystem(&cameras); }
    void TearDown() override { SetCameraSystem(previous); }

    NoCameras cameras;
    ICameraSystem* previous = nullptr;
};

TEST_F(GuiThreadSteps, TriggersOfTwoOtherThreadsAtOnceReachTheStepOnTheGuiThreadAlone)
{
    // The frame input, except for the camera, whose opening reads the camera's index; the
    // recorder's start reads a frame before it finds no file name.
    for (const GuiThreadWorkCase& c : {GuiThreadWorkCase{CInstCannyEdge::kTypeId, 0, 0},
                                       GuiThreadWorkCase{CInstGaussianBlur::kTypeId, 0, 0},
                                       GuiThreadWorkCase{CInstColorDetect::kTypeId, 0, 0},
                                       GuiThreadWorkCase{CInstMotionDetect::kTypeId, 0, 0},
                                       GuiThreadWorkCase{CInstVideoDelay::kTypeId, 0, 0},
                                       GuiThreadWorkCase{CInstCamShift::kTypeId, 2, 0},
                                       GuiThreadWorkCase{CInstHaarFace::kTypeId, 0, 0},
                                       GuiThreadWorkCase{CInstImShow::kTypeId, 0, 0},
                                       GuiThreadWorkCase{CInstVideoSave::kTypeId, 4, 0},
                                       GuiThreadWorkCase{CInstWebCam::kTypeId, 1, 0}})
        ExpectWorkOnTheGuiThreadAlone(*this, schematic, c,
                                      [](ThreadCountingSource& source)
                                      { source.bitmap = SolidBitmap(32, 24, 0xFF2040C0); });
}

} // namespace

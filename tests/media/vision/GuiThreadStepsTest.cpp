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
#include "platform/sys/DriverLibraries.h"
#include "platform/sys/GuiPass.h"
#include "support/EnvironmentVariable.h"
#include "support/SlowStepProbe.h"
#include "support/TempFolder.h"
#include "support/ThreadCountingSource.h"

#include <functional>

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

    // An object search with a cascade file, and a tracker with a start rectangle.
    CInst* AddObjectSearch()
    {
        CInst* haar = AddVision<CInstHaarFace>();
        Feed(haar, 1, S("/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml"));
        return haar;
    }
    CInst* AddTracker()
    {
        CInst* track = AddVision<CInstCamShift>();
        Feed(track, 1, A(4, 4, 10, 10));
        return track;
    }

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

// A detector's step (the library's work, a cascade's load) runs after the pass that triggered
// it, with the audio mutex free, and its results go out in a later pass.
TEST_F(GuiThreadSteps, EachDetectorsStepRunsOutsideThePassAndItsResultsGoOutInALaterOne)
{
    struct Case
    {
        const char* name;
        std::function<CInst*()> add;
        int stepInput;
    };
    const Case cases[] = {
        {"colour",
         [this]
         {
             CInst* detect = AddVision<CInstColorDetect>();
             Feed(detect, 1, FA({0, 100, 100}));
             Feed(detect, 2, FA({20, 255, 255}));
             return detect;
         },
         0},
        {"motion", [this] { return AddVision<CInstMotionDetect>(); }, 0},
        {"objects", [this] { return AddObjectSearch(); }, 0},
        {"tracking", [this] { return AddTracker(); }, 2},
    };
    for (const Case& c : cases)
    {
        CInst* component = c.add();
        frames->bitmap = SolidBitmap(32, 24, 0xFF2040C0);
        ScopedSlowStepProbe probe;
        // In a pass, as the GUI thread's tick runs it, holding the audio mutex.
        OnGuiThread(
            [&]
            {
                platform::GuiPassScope pass;
                component->L2R_TriggerId(component->NewPassId(), c.stepInput);
            });
        EXPECT_TRUE(probe.RanOutsideTheMutex("vision step")) << c.name;
        EXPECT_TRUE(watcher->triggers.empty()) << c.name;
        platform::GuiThread::Get().Pump();
        EXPECT_FALSE(watcher->triggers.empty()) << c.name;
        EXPECT_EQ(probe.Steps("vision step").size(), 1u) << c.name;
    }
}

// No pass searches for the image library: a component's first step before any search has
// answered leaves the search to the GUI thread after the pass, and the step runs in a later
// pass once it has.
TEST_F(GuiThreadSteps, AStepBeforeTheImageLibrarySearchAnsweredSearchesAfterThePass)
{
    struct Case
    {
        const char* name;
        std::function<CInst*()> add;
        int input;
        // The step goes on to trigger outputs with this frame and these inputs.
        bool triggers;
    };
    const Case cases[] = {
        {"edges", [this] { return AddVision<CInstCannyEdge>(); }, 0, true},
        {"blur", [this] { return AddVision<CInstGaussianBlur>(); }, 0, true},
        {"colour", [this] { return AddVision<CInstColorDetect>(); }, 0, true},
        {"motion", [this] { return AddVision<CInstMotionDetect>(); }, 0, true},
        {"objects", [this] { return AddObjectSearch(); }, 0, true},
        {"tracking", [this] { return AddTracker(); }, 2, true},
        {"show", [this] { return AddVision<CInstImShow>(); }, 0, false},
        {"save", [this] { return AddVision<CInstVideoSave>(); }, 4, true},
        {"camera", [this] { return AddVision<CInstWebCam>(); }, 1, false},
    };
    for (const Case& c : cases)
    {
        CInst* component = c.add();
        frames->bitmap = SolidBitmap(32, 24, 0xFF2040C0);
        // Another search: no earlier answer holds.
        TempFolder folder;
        const ScopedEnvironmentVariable fresh(platform::kDriverLibraryPathVariable, folder.Path());
        ASSERT_FALSE(platform::IsDriverLibrarySetAnswered(platform::DriverLibrarySet::OpenCv));
        ScopedSlowStepProbe probe;
        const uint64_t searches = platform::CountDriverLibrarySetSearches();
        uint64_t searchesInThePass = 0;
        OnGuiThread(
            [&]
            {
                platform::GuiPassScope pass;
                component->L2R_TriggerId(component->NewPassId(), c.input);
                searchesInThePass = platform::CountDriverLibrarySetSearches() - searches;
            });
        EXPECT_EQ(searchesInThePass, 0u) << c.name;
        PumpGuiUntilIdle();
        EXPECT_GT(platform::CountDriverLibrarySetSearches(), searches) << c.name;
        EXPECT_TRUE(platform::IsDriverLibrarySetAnswered(platform::DriverLibrarySet::OpenCv))
            << c.name;
        EXPECT_TRUE(probe.RanOutsideTheMutex("library search")) << c.name;
        EXPECT_EQ(!watcher->triggers.empty(), c.triggers) << c.name;
    }
}

} // namespace

#include "VisionBench.h"

#include "media/vision/CameraSystem.h"
#include "media/vision/InstWebCam.h"
#include "media/vision/VisionLibrary.h"
#include "platform/sys/GuiPass.h"
#include "support/SlowStepProbe.h"

#include <deque>
#include <map>

namespace
{

enum
{
    kCamIndex,
    kCamOpen,
    kCamClose,
    kCamGrab,
    kCamMirror,
};

// Cameras that hand out frames from a script, copied from a buffer of their own as the library's
// cameras do.
class SimulatedCameras : public ICameraSystem
{
public:
    struct Camera : ICamera
    {
        explicit Camera(SimulatedCameras& system) : system(system) { ++system.held; }
        ~Camera() override { --system.held; }
        bool Read(CVisionImage& frame) override
        {
            system.FailIf(kFailRead);
            if (system.frames.empty() || system.frames.front() < 0)
            {
                if (!system.frames.empty())
                    system.frames.pop_front();
                return false;
            }
            buffer.setTo(cv::Scalar(system.frames.front(), 0, 0));
            buffer.at<cv::Vec3b>(0, 0) = cv::Vec3b(0, 0, 255);
            system.frames.pop_front();
            frame = FromLibraryImage(buffer);
            return true;
        }
        void Set(Property property, double value) override
        {
            system.FailIf(kFailSet);
            system.properties[property] = value;
        }

        SimulatedCameras& system;
        cv::Mat buffer = cv::Mat(4, 6, CV_8UC3);
    };

    // The operation that throws a library error, as a capture driver's may.
    enum Failure
    {
        kFailNone,
        kFailOpen,
        kFailSet,
        kFailRead,
    };
    void FailIf(Failure operation) const
    {
        if (failing == operation)
            throw CVisionError("camera failure");
    }

    std::unique_ptr<ICamera> Open(int index) override
    {
        opened.push_back(index);
        FailIf(kFailOpen);
        // As on a system where an open device cannot be opened a second time.
        if (available == 0 || (oneAtATime && held > 0))
            return nullptr;
        --available;
        auto camera = std::make_unique<Camera>(*this);
        last = camera.get();
        return camera;
    }

    // Frame numbers to deliver in order; a negative number is a lost frame.
    std::deque<int> frames;
    int available = 1;
    // Cameras open now; with oneAtATime none opens while one is held.
    int held = 0;
    bool oneAtATime = false;
    std::vector<int> opened;
    std::map<int, double> properties;
    Camera* last = nullptr;
    Failure failing = kFailNone;
};

class WebCam : public VisionFixture
{
protected:
    void SetUp() override
    {
        previous = SetCameraSystem(&cameras);
        camera = Add<CInstWebCam>();
        watcher = Watch(camera);
        Feed(camera, kCamIndex, I(2));
        mirror = Feed(camera, kCamMirror, B(false));
    }
    void TearDown() override
    {
        // The camera goes before the system that counts it.
        Trigger(kCamClose);
        SetCameraSystem(previous);
    }
    // The trigger on the GUI thread, the camera's steps after its pass and their frame in a
    // later one.
    std::vector<int> Trigger(int input)
    {
        watcher->triggers.clear();
        TriggerOnGuiThread(camera, input);
        PumpGuiUntilIdle();
        return TriggeredInputs(watcher);
    }
    // The triggers in one pass, as the GUI thread's tick runs them.
    void TriggerInOnePass(std::initializer_list<int> inputs)
    {
        watcher->triggers.clear();
        OnGuiThread(
            [&]
            {
                platform::GuiPassScope pass;
                for (int input : inputs)
                    camera->L2R_TriggerId(camera->NewPassId(), input);
            });
    }

    SimulatedCameras cameras;
    ICameraSystem* previous = nullptr;
    CInstWebCam* camera = nullptr;
    ValueSource* mirror = nullptr;
};

} // namespace

TEST_F(WebCam, AGrabBeforeOpenOrAfterCloseDoesNothing)
{
    cameras.frames = {1, 2};
    EXPECT_TRUE(Trigger(kCamGrab).empty());
    EXPECT_EQ(camera->GetOutputBitmap(), nullptr);
    Trigger(kCamOpen);
    EXPECT_TRUE(camera->IsOpen());
    EXPECT_EQ(Trigger(kCamGrab), (std::vector<int>{0}));
    EXPECT_NE(camera->GetOutputBitmap(), nullptr);
    Trigger(kCamClose);
    EXPECT_FALSE(camera->IsOpen());
    EXPECT_TRUE(Trigger(kCamGrab).empty());
    EXPECT_EQ(camera->GetOutputBitmap(), nullptr);
    EXPECT_EQ(camera->GetOutputImage(), nullptr);
    EXPECT_EQ(cameras.frames.size(), 1u);
    // A value request does not grab.
    EXPECT_EQ(camera->R2L_GetBitmap(camera->NewPassId(), 0), nullptr);
}

TEST_F(WebCam, OpenTakesTheIndexAndAFrameIsTheComponentsOwn)
{
    cameras.frames = {7, 8};
    Trigger(kCamOpen);
    Trigger(kCamOpen);
    EXPECT_EQ(cameras.opened, (std::vector<int>{2}));
    EXPECT_EQ(cameras.properties[ICamera::kConvertRgb], 1.0);
    Trigger(kCamGrab);
    ASSERT_NE(camera->GetOutputImage(), nullptr);
    EXPECT_EQ(AsLibraryImage(*camera->GetOutputImage()).at<cv::Vec3b>(1, 1)[0], 7);
    // The camera refills its buffer at the next grab; the answer of the last one stays.
    cameras.last->buffer.setTo(cv::Scalar::all(99));
    EXPECT_EQ(AsLibraryImage(*camera->GetOutputImage()).at<cv::Vec3b>(1, 1)[0], 7);
    mirror->value.b = true;
    Trigger(kCamGrab);
    EXPECT_EQ(AsLibraryImage(*camera->GetOutputImage()).at<cv::Vec3b>(1, 1)[0], 8);
    // Mirrored: the marked corner moves to the right.
    EXPECT_EQ(AsLibraryImage(*camera->GetOutputImage()).at<cv::Vec3b>(0, 5), cv::Vec3b(0, 0, 255));
    EXPECT_EQ(camera->GetOutputBitmap()->GetPixel(5, 0), 0xFFFF0000u);
}

TEST_F(WebCam, ALostCameraIsReplacedByAnyCamera)
{
    cameras.available = 2;
    cameras.frames = {1, -1, 5};
    Trigger(kCamOpen);
    Trigger(kCamGrab);
    EXPECT_EQ(Trigger(kCamGrab), (std::vector<int>{0}));
    EXPECT_EQ(cameras.opened, (std::vector<int>{2, -1}));
    EXPECT_EQ(cameras.properties[ICamera::kFrameWidth], 640.0);
    EXPECT_EQ(cameras.properties[ICamera::kFrameHeight], 480.0);
    EXPECT_EQ(AsLibraryImage(*camera->GetOutputImage()).at<cv::Vec3b>(1, 1)[0], 5);
}

TEST_F(WebCam, TheLostCameraIsReleasedBeforeItsReplacementOpens)
{
    cameras.oneAtATime = true;
    cameras.available = 2;
    cameras.frames = {1, -1, 5};
    Trigger(kCamOpen);
    Trigger(kCamGrab);
    EXPECT_EQ(Trigger(kCamGrab), (std::vector<int>{0}));
    EXPECT_TRUE(camera->IsOpen());
    EXPECT_EQ(cameras.opened, (std::vector<int>{2, -1}));
    EXPECT_EQ(cameras.held, 1);
    ASSERT_NE(camera->GetOutputImage(), nullptr);
    EXPECT_EQ(AsLibraryImage(*camera->GetOutputImage()).at<cv::Vec3b>(1, 1)[0], 5);
}

TEST_F(WebCam, AReplacementThatGivesNoFrameEndsTheStepWithoutOne)
{
    cameras.available = 2;
    cameras.frames = {1, -1, -1};
    Trigger(kCamOpen);
    Trigger(kCamGrab);
    EXPECT_TRUE(Trigger(kCamGrab).empty());
    EXPECT_EQ(camera->GetOutputImage(), nullptr);
    EXPECT_EQ(camera->GetOutputBitmap(), nullptr);

    // No replacement at all: the camera is closed.
    cameras.available = 0;
    cameras.frames = {-1};
    EXPECT_TRUE(Trigger(kCamGrab).empty());
    EXPECT_FALSE(camera->IsOpen());
}

TEST_F(WebCam, ALibraryErrorLeavesNoFrameAndIsReported)
{
    const struct
    {
        SimulatedCameras::Failure failing;
        bool opens;
        std::deque<int> frames;
    } cases[] = {
        // Opening fails: the camera stays closed.
        {SimulatedCameras::kFailOpen, false, {}},
        {SimulatedCameras::kFailSet, false, {}},
        // Grabbing fails, and so does setting up a replacement for a lost camera.
        {SimulatedCameras::kFailRead, true, {3}},
        {SimulatedCameras::kFailSet, true, {-1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.failing));
        Trigger(kCamClose);
        cameras.available = 2;
        cameras.frames = {1};
        cameras.failing = c.opens ? SimulatedCameras::kFailNone : c.failing;
        Trigger(kCamOpen);
        ASSERT_EQ(camera->IsOpen(), c.opens);
        if (c.opens)
        {
            ASSERT_EQ(Trigger(kCamGrab), (std::vector<int>{0}));
            cameras.frames = c.frames;
            cameras.failing = c.failing;
            EXPECT_TRUE(Trigger(kCamGrab).empty());
            EXPECT_EQ(camera->GetOutputImage(), nullptr);
            EXPECT_EQ(camera->GetOutputBitmap(), nullptr);
        }
        std::vector<platform::RecordedMessageBox> boxes = platform::TakeRecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "OpenCV Error: camera failure");
        ResetOpenCvErrorReport();

        // The camera works again once the library does.
        cameras.failing = SimulatedCameras::kFailNone;
        cameras.available = 1;
        cameras.frames = {4};
        Trigger(kCamOpen);
        EXPECT_EQ(Trigger(kCamGrab), (std::vector<int>{0}));
        ASSERT_NE(camera->GetOutputImage(), nullptr);
        EXPECT_EQ(AsLibraryImage(*camera->GetOutputImage()).at<cv::Vec3b>(1, 1)[0], 4);
    }
}

// The camera's open and grab (and the reopening of a lost camera) wait for the device outside
// every pass, with the audio mutex free; the frame goes in place and output 0 fires in a later
// pass. A close after a grab in the same pass ends closed and empty.
TEST_F(WebCam, OpenAndGrabRunOutsideEveryPassAndTheFrameComesInALaterOne)
{
    cameras.available = 2;
    cameras.frames = {1, -1, 5, 6};
    {
        ScopedSlowStepProbe probe;
        TriggerInOnePass({kCamOpen, kCamGrab});
        EXPECT_TRUE(probe.RanOutsideTheMutex("camera open"));
        EXPECT_TRUE(probe.RanOutsideTheMutex("camera grab"));
        EXPECT_TRUE(watcher->triggers.empty());
        EXPECT_EQ(camera->GetOutputImage(), nullptr);
        EXPECT_FALSE(camera->IsOpen());
        PumpGuiUntilIdle();
        EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
        EXPECT_TRUE(camera->IsOpen());
        ASSERT_NE(camera->GetOutputImage(), nullptr);
        EXPECT_EQ(AsLibraryImage(*camera->GetOutputImage()).at<cv::Vec3b>(1, 1)[0], 1);
    }
    {
        // The frame is lost: the replacement opens outside the pass too.
        ScopedSlowStepProbe probe;
        TriggerInOnePass({kCamGrab});
        EXPECT_TRUE(probe.RanOutsideTheMutex("camera grab"));
        EXPECT_EQ(cameras.opened, (std::vector<int>{2, -1}));
        EXPECT_TRUE(watcher->triggers.empty());
        EXPECT_EQ(AsLibraryImage(*camera->GetOutputImage()).at<cv::Vec3b>(1, 1)[0], 1);
        PumpGuiUntilIdle();
        EXPECT_EQ(TriggeredInputs(watcher), (std::vector<int>{0}));
        EXPECT_EQ(AsLibraryImage(*camera->GetOutputImage()).at<cv::Vec3b>(1, 1)[0], 5);
    }
    TriggerInOnePass({kCamGrab, kCamClose});
    PumpGuiUntilIdle();
    EXPECT_TRUE(watcher->triggers.empty());
    EXPECT_FALSE(camera->IsOpen());
    EXPECT_EQ(camera->GetOutputImage(), nullptr);
    EXPECT_EQ(cameras.frames, std::deque<int>{6});
}

TEST(WebCamLibrary, ACameraThatIsNotThereDoesNotOpen)
{
    EXPECT_EQ(GetCameraSystem().Open(63), nullptr);
}

/*
 * Searches a drawn face with the object detector and checks its count and first box against a
 * library classifier loaded from the same cascade file. The fixture feeds the cascade's name, a
 * minimum size and three switches, all off, and supplies the face as the frame; tests change these
 * values and step again. The cascade is loaded during a step, so a changed name has no effect
 * before the next one. The rest covers the detection flags, cascades that cannot be loaded, a
 * missing frame and a paint while the audio mutex is busy.
 */
#include "VisionBench.h"

#include "media/vision/InstHaarFace.h"
#include "support/PaintReads.h"
#include "support/TempFolder.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <fstream>

namespace
{

// The tests that expect a face need this file on the machine, as nothing here supplies a
// substitute.
const std::string kCascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";

// Input numbers in the component's order, counted from 0; the fixture feeds all but the frame by
// these names.
enum
{
    kHaarFrame,
    kHaarCascadeFile,
    kHaarMinimumSize,
    kHaarCanny,
    kHaarBiggest,
    kHaarRough,
};

// A drawn face: a light oval with dark eyes, brows and mouth, on a darker background.
cv::Mat FaceImage()
{
    cv::Mat image(240, 320, CV_8UC3, cv::Scalar(60, 60, 60));
    const cv::Point centre(160, 120);
    cv::ellipse(image, centre, cv::Size(60, 80), 0, 0, 360, cv::Scalar(170, 190, 220), cv::FILLED);
    // Mirrors the eye and brow about the centre line: the eyes lie at columns 135 and 185, both on
    // row 100.
    for (int side : {-1, 1})
    {
        cv::ellipse(image, centre + cv::Point(side * 25, -20), cv::Size(12, 7), 0, 0, 360,
                    cv::Scalar(30, 30, 30), cv::FILLED);
        cv::line(image, centre + cv::Point(side * 12, -38), centre + cv::Point(side * 40, -38),
                 cv::Scalar(40, 40, 40), 5);
    }
    cv::line(image, centre + cv::Point(0, -10), centre + cv::Point(0, 20),
             cv::Scalar(120, 130, 160), 5);
    cv::ellipse(image, centre + cv::Point(0, 40), cv::Size(25, 8), 0, 0, 360,
                cv::Scalar(60, 60, 110), cv::FILLED);
    // Softens the hard drawn outlines. Source and destination may be the same image, as the
    // library allows for this filter.
    cv::GaussianBlur(image, image, cv::Size(5, 5), 0);
    return image;
}

class HaarFace : public VisionFixture
{
protected:
    void SetUp() override
    {
        haar = AddVision<CInstHaarFace>();
        cascade = Feed(haar, kHaarCascadeFile, S(kCascade));
        minimumSize = Feed(haar, kHaarMinimumSize, I(0));
        canny = Feed(haar, kHaarCanny, B(false));
        biggest = Feed(haar, kHaarBiggest, B(false));
        rough = Feed(haar, kHaarRough, B(false));
        frames->image = FaceImage();
    }
    // Output 1 is the count and output 0 the box, which is why a step triggers {0, 1}.
    int32_t Count() { return haar->R2L_GetInt(haar->NewPassId(), 1); }

    CInstHaarFace* haar = nullptr;
    ValueSource* cascade = nullptr;
    ValueSource* minimumSize = nullptr;
    ValueSource* canny = nullptr;
    ValueSource* biggest = nullptr;
    ValueSource* rough = nullptr;
};

} // namespace

TEST_F(HaarFace, TheFlagsAndMinimumSizeReachTheLibraryAsMapped)
{
    // Each switch adds its own bit, 1, 4 or 8, so all three together give 1 + 4 + 8 = 13.
    const struct
    {
        bool canny, biggest, rough;
        int flags;
    } cases[] = {{false, false, false, 0},
                 {true, false, false, 1},
                 {false, true, false, 4},
                 {false, false, true, 8},
                 {true, true, true, 13}};
    for (const auto& c : cases)
    {
        canny->value.b = c.canny;
        biggest->value.b = c.biggest;
        rough->value.b = c.rough;
        EXPECT_EQ(Step(haar), (std::vector<int>{0, 1}));
        EXPECT_EQ(haar->GetLastDetection().flags, c.flags);
        EXPECT_EQ(CInstHaarFace::DetectionFlags(c.canny, c.biggest, c.rough), c.flags);
        EXPECT_EQ(haar->GetLastDetection().minimumSize, 0);
        // An exact comparison with a double: a factor kept as a float would not equal 1.1.
        EXPECT_EQ(haar->GetLastDetection().scaleFactor, 1.1);
        EXPECT_EQ(haar->GetLastDetection().minimumNeighbours, 3);
    }
    minimumSize->value.i = 40;
    Step(haar);
    EXPECT_EQ(haar->GetLastDetection().minimumSize, 40);
}

TEST_F(HaarFace, TheCountIsWhatTheLibraryFindsWithTheSameCascadeAndSettings)
{
    // A separate classifier, so the expected boxes do not depend on how the component loads or
    // keeps its own.
    cv::CascadeClassifier classifier(kCascade);
    ASSERT_FALSE(classifier.empty());
    for (int32_t size : {0, 30, 120})
    {
        minimumSize->value.i = size;
        Step(haar);
        std::vector<cv::Rect> objects;
        // The factor 1.1, the 3 neighbours and the flags of 0 repeat what the component uses with
        // every switch off. The single minimum size serves as both width and height.
        classifier.detectMultiScale(frames->image, objects, 1.1, 3, 0, cv::Size(size, size));
        // Without a minimum size the face of the frame is found: equal counts are not both 0.
        if (size == 0)
        {
            ASSERT_EQ(objects.size(), 1u);
        }
        EXPECT_EQ(Count(), int32_t(objects.size())) << size;
        platform::RectF* box = haar->R2L_GetArea(haar->NewPassId(), 0);
        // With no object the box is null rather than an empty rectangle, so a caller has to test
        // it before reading.
        if (objects.empty())
            EXPECT_EQ(box, nullptr);
        else
        {
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->X, float(objects[0].x));
            EXPECT_EQ(box->Width, float(objects[0].width));
        }
    }
}

TEST_F(HaarFace, AnUnreadableCascadeGivesNoObjects)
{
    TempFolder temp;
    // Well-formed XML that names a cascade and gives its size but holds no stages, so the file
    // opens and the load still fails.
    std::ofstream(temp / "old.xml") << "<?xml version=\"1.0\"?>\n<opencv_storage>\n"
                                       "<cascade type_id=\"opencv-haar-classifier\"><size>24 24"
                                       "</size></cascade></opencv_storage>\n";
    // Three ways to fail: unusable content, no such file and an empty name. Each still triggers
    // both outputs, with a count of 0 and no box.
    for (const std::string& file : {temp / "old.xml", temp / "missing.xml", std::string()})
    {
        cascade->value.s = file;
        EXPECT_EQ(Step(haar), (std::vector<int>{0, 1})) << file;
        EXPECT_EQ(Count(), 0);
        EXPECT_EQ(haar->R2L_GetArea(haar->NewPassId(), 0), nullptr);
        EXPECT_FALSE(haar->HasCascade());
    }
    // A readable one is loaded at the next frame and kept.
    cascade->value.s = kCascade;
    Step(haar);
    EXPECT_TRUE(haar->HasCascade());
    // Once a cascade is loaded, a bad name no longer matters: the loaded one stays in use.
    cascade->value.s = temp / "missing.xml";
    Step(haar);
    EXPECT_TRUE(haar->HasCascade());
}

TEST_F(HaarFace, NoFrameTriggersNothing)
{
    // Releasing empties the image, which leaves the step nothing to search. Unlike a failed
    // cascade, this triggers no output at all.
    frames->image.release();
    EXPECT_TRUE(Step(haar).empty());
    EXPECT_TRUE(Step(haar).size() == 0);
}

TEST_F(HaarFace, APaintKeepsItsCopyOfTheResultsWhileTheAudioMutexIsBusy)
{
    Step(haar);
    // The check below needs a result that can change, so the face must have been found first.
    ASSERT_GT(Count(), 0);
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
        schematic.synth, {[this] {
                              return std::to_string(Count()) + " " +
                                     BoxText(haar->R2L_GetArea(haar->NewPassId(), 0));
                          },
                          [this]
                          {
                              // The same size and background without the face, so that the step
                              // replaces the count and box the paint has copied.
                              frames->image = cv::Mat(240, 320, CV_8UC3, cv::Scalar(60, 60, 60));
                              Step(haar);
                          }});
}

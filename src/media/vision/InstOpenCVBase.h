#pragma once
// The base of the vision components: they need the image-library driver group (the vision
// companion, VisionLibrary.h) and take their frames from an image input, which answers either a
// vision image (used as it is, owned upstream) or a bitmap (converted into an image of their own
// for the step).
//
// Image work and the state it changes belong to the GUI thread: a trigger of a thread without
// the GUI lock is delivered again on the GUI thread's next tick (CInstAudioDeferred), so two
// steps never meet.

#include "engine/InstAudioDeferred.h"
#include "hardware/LibrarySearch.h"
#include "media/vision/VisionImage.h"

#include <functional>
#include <memory>

class CVisionError;

class CInstOpenCVBase : public CInstAudioDeferred
{
public:
    // The frame of an input for one step: null when there is none. An owned image goes with
    // the holder; an upstream image is only read.
    struct InputFrame
    {
        const CVisionImage* image = nullptr;
        std::unique_ptr<CVisionImage> owned;
    };

    CInstOpenCVBase(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstOpenCVBase() override;

    uint32_t GetRequiredDllGroups() override;

    // Asks the input for an image, else for a bitmap; an empty image or bitmap is no frame.
    InputFrame GetInputFrame(int index, int32_t passId);

protected:
    // The image library's check for a step (its message shown once), which no pass searches
    // for: before a search has answered, false, and again runs in a later pass once it has
    // (CLibrarySearchOutsidePass; a step of the same key as the last one waiting replaces it).
    bool VisionLibraryChecked(int key, std::function<void()> again);

private:
    CLibrarySearchOutsidePass m_librarySearch;
};

// Logs a library error and shows the first one of the process in a message box
// ("OpenCV Error: " and the error's description).
void ReportOpenCvError(const CVisionError& error);
// Lets the next error show its message box again; for tests.
void ResetOpenCvErrorReport();

#pragma once
// Shows a vision image in a window of the image library, named by input 1, and answers the
// shown image. Only a vision image is taken; a plain bitmap is not shown. Without a display
// nothing is shown. The window closes when its name changes and when the component goes. The
// GUI thread (or a thread that holds the GUI lock) shows and owns the shown image; the audio
// thread reads none, and another thread the one shown at its request, kept for that thread until
// it asks again.
//
// Inputs: 0 Bitmap frame, 1 String window name. Outputs: 0 Bitmap the shown frame.

#include "graph/PublishedValue.h"
#include "media/vision/InstOpenCVBase.h"

#include <optional>
#include <string>

class CInstImShow : public CInstOpenCVBase
{
public:
    static constexpr int16_t kTypeId = 649;
    CInstImShow(CInstCustom* parent, platform::PointF position);
    ~CInstImShow() override;

    void L2R_TriggerId(int32_t passId, int index) override;
    // The shown image, once one is; null before.
    void* R2L_GetImage(int32_t passId, int index) override;

private:
    // Closes the library's window last shown, if any.
    void CloseWindow();

    CPublishedValue<CVisionImage> m_shown;
    // The image library answered: frames are shown.
    bool m_libraryFound = false;
    // The name of the library's window last shown, while it is open.
    std::optional<std::string> m_windowName;
};

#pragma once
// Shows a vision image in a window of the image library, named by input 1, and answers the
// shown image. Only a vision image is taken; a plain bitmap is not shown. Without a display
// nothing is shown. The window closes when its name changes and when the component goes.
//
// Inputs: 0 Bitmap frame, 1 String window name. Outputs: 0 Bitmap the shown frame.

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

    std::unique_ptr<CVisionImage> m_shown;
    bool m_isShown = false;
    // The name of the library's window last shown, while it is open.
    std::optional<std::string> m_windowName;
};

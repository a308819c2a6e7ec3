#pragma once
// The character display of the text LCD boards: writes a text laid out over the display's
// rows, or one character at a position, and sets the cursor, backlight, contrast, brightness,
// screen and screen size. Every device id is served.

#include "hardware/phidgets/InstPhidgets.h"

#include <string>

class CInstPhidgets8_8_8LCD : public CInstPhidgets
{
public:
    static constexpr int16_t kTypeId = 567;

    enum Input
    {
        kInText = 2,
        kInPosition = 3,
        kInCursor = 4,
        kInBacklight = 5,
        kInContrast = 6,
        kInBrightness = 7,
        kInScreen = 8,
        kInScreenSize = 9,
    };

    CInstPhidgets8_8_8LCD(CInstCustom* parent, platform::PointF position);

    void CreateHandle() override;
    bool IsSupportedDevice(int32_t deviceId) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // Attach re-applies the screen and its size before the other linked inputs.
    void OnSyncEvent(SyncEvent& event) override;

    int32_t GetScreenSize() const { return m_screenSize; }

private:
    // Position -1 writes whole rows; 0 up to the cell count one character; anything else
    // nothing.
    void WriteText(const phidgets::Library& library, const std::string& text, int32_t position);
    void ApplyInput(const phidgets::Library& library, int32_t passId, int index);

    int32_t m_screenSize;
};

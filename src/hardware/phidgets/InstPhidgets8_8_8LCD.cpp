/*
 * Turns input triggers into calls on the library's text LCD functions. L2R_TriggerId hands connect
 * and address to the base and passes the rest to ApplyInput only while a device is connected; a
 * linked setting changed before that reaches the device when OnSyncEvent re-applies the inputs
 * after attach. The steps share m_screenSize: ApplyInput stores it, and WriteText takes the rows,
 * columns and valid positions from it.
 */
#include "hardware/phidgets/InstPhidgets8_8_8LCD.h"

#include "engine/Helpers.h"
#include "graph/ConnectorIn.h"
#include "hardware/phidgets/PhidgetsSettings.h"
#include "hardware/phidgets/TextLcdLayout.h"
#include "primitives/system/SyncEvent.h"

namespace
{

// The library's contrast runs from 0 to this, the other way from the input's.
constexpr int64_t kLcdContrastMax = 255;

} // namespace

CInstPhidgets8_8_8LCD::CInstPhidgets8_8_8LCD(CInstCustom* parent, platform::PointF position)
    : CInstPhidgets(kTypeId, parent, position), m_screenSize(kDefaultTextLcdScreenSize)
{
}

void CInstPhidgets8_8_8LCD::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetTextLCD_create(&m_handle);
}

bool CInstPhidgets8_8_8LCD::IsSupportedDevice(int32_t)
{
    return true;
}

void CInstPhidgets8_8_8LCD::L2R_TriggerId(int32_t passId, int index)
{
    // Null while the library search is unanswered; the step then repeats later under a new pass
    // id, since the pass of passId will be over.
    const phidgets::Library* library =
        LibraryForStep(index, [this, index] { L2R_TriggerId(NewPassId(), index); });
    if (library == nullptr || GetSynth() == nullptr)
        return;
    if (index == kInConnect || index == kInAddress)
    {
        CInstPhidgets::L2R_TriggerId(passId, index);
        return;
    }
    if (m_connected)
        ApplyInput(*library, passId, index);
}

void CInstPhidgets8_8_8LCD::ApplyInput(const phidgets::Library& library, int32_t passId, int index)
{
    CConnectorIn* input = GetInput(index);
    if (input == nullptr)
        return;
    switch (index)
    {
    case kInText:
    {
        std::string text = input->GetString(passId);
        CConnectorIn* position = GetInput(kInPosition);
        // A linked input giving 0 writes one character in the first cell; an unlinked one giving 0
        // becomes -1, but one giving 5 keeps it and writes one character.
        int32_t at = position != nullptr ? position->GetInt(passId) : 0;
        // An unlinked position input writes whole rows.
        if (at == 0 && (position == nullptr || !position->HasLinks()))
            at = -1;
        WriteText(library, text, at);
        break;
    }
    case kInCursor:
    {
        // 0 turns the cursor off, 1 shows it steady, and 2 or more makes it blink too.
        int32_t cursor = input->GetInt(passId);
        library.CPhidgetTextLCD_setCursorOn(m_handle, cursor != 0);
        library.CPhidgetTextLCD_setCursorBlink(m_handle, cursor > 1);
        break;
    }
    case kInBacklight:
        library.CPhidgetTextLCD_setBacklight(m_handle, input->GetBoolean(passId));
        break;
    // The constant is 64 bits wide, so the subtraction cannot overflow even for the lowest 32-bit
    // input; an input of 55 gives 200.
    case kInContrast:
        // The input runs the other way from the library's contrast.
        library.CPhidgetTextLCD_setContrast(m_handle,
                                            LimitLcdLevel(kLcdContrastMax - input->GetInt(passId)));
        break;
    case kInBrightness:
        library.CPhidgetTextLCD_setBrightness(m_handle, LimitLcdLevel(input->GetInt(passId)));
        break;
    case kInScreen:
        library.CPhidgetTextLCD_setScreen(m_handle, input->GetInt(passId));
        break;
    case kInScreenSize:
        // Text that does not parse changes nothing. A parsed size is kept as well as sent, or
        // WriteText would lay out rows for the previous size.
        if (std::optional<int32_t> size = ParseTextLcdScreenSize(input->GetString(passId)))
        {
            m_screenSize = *size;
            library.CPhidgetTextLCD_setScreenSize(m_handle, *size);
        }
        break;
    default:
        // The position is read when the text is written.
        break;
    }
}

void CInstPhidgets8_8_8LCD::WriteText(const phidgets::Library& library, const std::string& text,
                                      int32_t position)
{
    if (text.empty())
    {
        library.CPhidgetTextLCD_setDisplayString(m_handle, 0, "");
        library.CPhidgetTextLCD_setDisplayString(m_handle, 1, "");
        return;
    }
    std::string lines = text;
    ReplaceAll(lines, "\r\n", "\n");
    TextLcdGeometry geometry = GetTextLcdGeometry(m_screenSize);
    if (position == -1)
    {
        std::vector<std::string> rows = SplitTextLcdRows(lines, geometry);
        // Counts the display's rows, not the text's, so that rows the text does not fill are
        // blanked.
        for (int32_t row = 0; row < geometry.rows; ++row)
        {
            const char* line = row < static_cast<int32_t>(rows.size()) ? rows[row].c_str() : "";
            library.CPhidgetTextLCD_setDisplayString(m_handle, row, line);
        }
        return;
    }
    // Other negative positions would name cells outside the display: ignored.
    if (position < 0 || position >= geometry.rows * geometry.columns)
        return;
    // With 20 columns, position 25 is row 1, column 5. The cast keeps a byte above 127 from
    // turning negative.
    library.CPhidgetTextLCD_setDisplayCharacter(m_handle, position / geometry.columns,
                                                position % geometry.columns,
                                                static_cast<unsigned char>(lines[0]));
}

void CInstPhidgets8_8_8LCD::OnSyncEvent(SyncEvent& event)
{
    if (event.m_id != kEventAttached)
    {
        CInstPhidgets::OnSyncEvent(event);
        return;
    }
    // Must come first: ReapplyInput goes through L2R_TriggerId, which drops settings while
    // m_connected is false.
    if (!OnAttachedEvent())
        return;
    // Screen and size first, so that the text is laid out for the right display.
    ReapplyInput(kInScreen);
    ReapplyInput(kInScreenSize);
    for (int index = kInText; index < static_cast<int>(m_inputs.size()); ++index)
        ReapplyInput(index);
}

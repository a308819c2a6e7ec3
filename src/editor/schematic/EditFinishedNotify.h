#pragma once
// The record a component sends its schematic window when one of its edits has finished: an
// in-place value edit (notification kInPlaceEdit) or a code, multi-line or script editor
// (kCodeEditor). The window records the change as one undo step when the two states differ,
// then moves to the next edit or presses again as the record asks.

#include "editor/schematic/StateData.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <memory>

class CInst;
class CSchematicWnd;

struct CEditFinishedNotify : platform::NotifyPayload
{
    static constexpr uint32_t kInPlaceEdit = 99000;
    static constexpr uint32_t kCodeEditor = 99001;

    CInst* component = nullptr;
    // Tab ended the edit: the next (previous with Shift) edit component takes over.
    uint8_t moveNext = 0;
    // The press that ended the edit goes on to the schematic at the pointer.
    uint8_t rePress = 0;
    // The change needs the audio code rebuilt (the data-change action's flag).
    uint8_t audioRebuild = 0;
    std::unique_ptr<CStateData> before;
    std::unique_ptr<CStateData> after;
};

// Sends the record to the window under the notification id; false when there is no window.
bool SendEditFinished(CSchematicWnd* window, uint32_t id,
                      std::unique_ptr<CEditFinishedNotify> record);

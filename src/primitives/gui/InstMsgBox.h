#pragma once
// Shows a message box owned by the schematic window when triggered, and reports whether it
// was accepted (OK or Yes).
//
// The box is a question for the user (ModalAsk.h): the GUI thread shows it after its pass and
// the answer fires the output as a pass of its own. A trigger of a thread without the GUI lock
// reaches the component at its next tick; one while the box waits for its answer shows no
// other.

#include "engine/InstAudioDeferred.h"
#include "primitives/gui/ModalAsk.h"

#include <atomic>

class CInstMsgBox final : public CInstAudioDeferred
{
public:
    static constexpr int16_t kTypeId = 18;
    CInstMsgBox(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // No input counts as linked: a new link shows no box.
    bool IsInputLinked(int index) override;
    // Input 0 shows the box; output 0 fires with a fresh pass id once it is answered.
    void L2R_TriggerId(int32_t passId, int index) override;
    // True for OK and Yes, and before the first box.
    bool R2L_GetBoolean(int32_t passId, int index) override;

    // The box type of the button kind (1 OK and Cancel, 2 Yes and No, else OK) and the icon
    // kind (1 information, 2 question, 3 warning, 4 error, else none).
    static unsigned BoxType(int32_t buttonKind, int32_t iconKind);

private:
    std::atomic<int> m_result;
    CModalAsk m_ask;
};

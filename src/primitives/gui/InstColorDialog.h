#pragma once
// Opens the colour chooser when triggered and outputs the chosen colour with an alpha from an
// input; OK and cancel each fire an output of their own. The chooser is a question for the user
// (ModalAsk.h): the GUI thread shows it after its pass, and the choice reaches the component as
// a pass of its own. A trigger of a thread without the GUI lock reaches the component at its
// next tick; one while the chooser shows opens no other.

#include "editor/schematic/StateData.h"
#include "engine/InstAudioDeferred.h"
#include "graph/RequestLock.h"
#include "platform/draw/Color.h"
#include "primitives/gui/ModalAsk.h"

#include <cstdint>
#include <optional>

// The red, green and blue chosen in a colour dialog component (0x00RRGGBB), for undo.
class CColorDialogStateData final : public CStateData
{
public:
    explicit CColorDialogStateData(uint32_t rgb) : m_rgb(rgb & 0x00FFFFFFu) {}
    CStateData* Clone() override { return new CColorDialogStateData(*this); }

    uint32_t m_rgb;
};

class CInstColorDialog final : public CInstAudioDeferred
{
public:
    static constexpr int16_t kTypeId = 171;
    CInstColorDialog(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Red, green and blue bytes.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // No input counts as linked: a new link triggers nothing.
    bool IsInputLinked(int index) override;
    // Input 0 opens the dialog with the colour of input 2 (black without one).
    void L2R_TriggerId(int32_t passId, int index) override;
    // The chosen colour with the low byte of the alpha input (255 when unlinked) as alpha.
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    // Stores the chosen colour and fires output 0.
    void SetData(CStateData* stateData) override;
    CStateData* GetData() override;

    // 0x00RRGGBB.
    uint32_t m_rgb = 0;
    // The colour answered to each requesting thread, kept until it asks again.
    CThreadAnswers<platform::Color> m_answers;

private:
    void Answer(const std::optional<uint32_t>& chosen);

    CModalAsk m_ask;
};

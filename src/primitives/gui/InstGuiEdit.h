#pragma once
// A text field on a front panel: it draws its text in an area of its view and, on a click in
// the area or a trigger, opens a self-closing edit over the area. The text is reported at
// every keystroke, or once when editing ends; a password field shows one bullet per character.

#include "editor/schematic/widgets/EditAutoClose.h"
#include "editor/schematic/widgets/EditorOwner.h"
#include "engine/GuiThreadHandOver.h"
#include "primitives/gui/InstViewAreaControl.h"

#include <atomic>
#include <memory>

class CInstGuiEdit final : public CInstViewAreaControl, public IEditorOwner
{
public:
    static constexpr int16_t kTypeId = 193;
    // The edit's child id in its hosting window.
    static constexpr uint32_t kEditControlId = 4;

    CInstGuiEdit(CInstCustom* parent, platform::PointF position);
    ~CInstGuiEdit() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // The text.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // Output 2: editing.
    bool R2L_GetBoolean(int32_t passId, int index) override;
    // Output 1: the text.
    std::string R2L_GetString(int32_t passId, int index) override;
    // Input 5 takes the text once per pass, input 7 starts editing.
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;

    void OnEditChanged(const std::string& text) override;
    void OnEditFinished(const std::string& startText, const std::string& finalText, bool moveNext,
                        bool second) override;

    std::string GetText() const { return *Text(); }
    CEditAutoClose& GetEdit() { return m_edit; }

    // The window style of the edit for the password and multi-line flags.
    static uint32_t EditStyle(bool password, bool multiLine);

protected:
    // A press in the area starts editing.
    void OnAreaPress(int32_t passId) override { StartEditing(passId); }

private:
    void StartEditing(int32_t passId);

    CEditAutoClose m_edit{this};
    std::shared_ptr<const std::string> Text() const { return m_text.load(); }
    void SetText(std::string text);

    // A trigger of any thread, the editing window and a load replace the text whole, and a
    // paint or a request reads the one in place.
    std::atomic<std::shared_ptr<const std::string>> m_text{std::make_shared<const std::string>()};
    int32_t m_textPassId = -1;
    bool m_suppressChange = false;
    bool m_sendOnFinish = false;
    bool m_showText = true;
    // The edit's window is the GUI thread's: a start of editing triggered on another thread
    // reaches it there.
    CGuiThreadHandOver m_handOver;
};

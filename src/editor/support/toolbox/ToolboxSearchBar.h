#pragma once
// The toolbox's search bar: a window holding the text box in which the filter text is typed,
// with a graphics object of its own (the text shown while the box is hidden). Every change of
// the text is handed to the owner.

#include "editor/support/graphics/GOSingleLineText.h"
#include "platform/ui/EditControl.h"
#include "platform/ui/Window.h"

#include <functional>
#include <memory>
#include <string>

class CToolboxSearchBar : public platform::Window
{
public:
    CToolboxSearchBar();
    ~CToolboxSearchBar() override;

    // Empties the text (also of a text box not made yet), hides the bar's graphics object and
    // repaints at once; the change flag ends set.
    void Reset(uint8_t flag);
    // Shows the text box (made when missing), selects its text unless it has the focus
    // already, gives it the focus and repaints at once.
    void Activate();

    const std::string& GetText() const { return m_text; }
    uint8_t GetChangeFlag() const { return m_changed; }
    bool IsActive() const { return m_active != 0; }
    CGOSingleLineText& GetGraphic() { return m_graphic; }
    platform::EditControl* GetTextBox() const;
    // Called with the new text whenever the user changes it.
    std::function<void(const std::string&)> m_onTextChanged;

protected:
    bool OnCreate() override;
    void OnSize(int32_t width, int32_t height) override;
    void OnPaint(platform::Graphics& graphics, const platform::WindowRect& area) override;

private:
    class TextBox;

    void MakeTextBox();
    void RepaintNow();
    void OnTextBoxChanged(const std::string& text);

    std::string m_text;
    uint8_t m_changed = 0;
    CGOSingleLineText m_graphic;
    std::unique_ptr<TextBox> m_textBox;
    uint8_t m_active = 0;
};

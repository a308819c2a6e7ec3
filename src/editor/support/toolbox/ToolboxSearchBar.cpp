/*
 * Keeps the filter text both in the bar's own string and in the edit control, and calls the owner
 * only when the control's text differs from the string. The control is made when the bar is
 * created or, failing that, on activation, and stays hidden until then. Code that sets the text
 * itself writes the string first, so the control's change notice finds nothing new and ends there.
 */
#include "editor/support/toolbox/ToolboxSearchBar.h"

#include "platform/ui/WindowMessages.h"

#include <algorithm>

namespace
{

constexpr uint32_t kTextBoxId = 1;

} // namespace

class CToolboxSearchBar::TextBox : public platform::EditControl
{
public:
    explicit TextBox(CToolboxSearchBar& bar) : m_bar(bar) {}

protected:
    void OnTextChanged() override
    {
        platform::EditControl::OnTextChanged();
        m_bar.OnTextBoxChanged(GetText());
    }

private:
    CToolboxSearchBar& m_bar;
};

CToolboxSearchBar::CToolboxSearchBar() : m_graphic("", 0, 12.0f, 0) {}

CToolboxSearchBar::~CToolboxSearchBar()
{
    // The box refers back to the bar, so it goes while the bar's members still exist.
    m_textBox.reset();
}

platform::EditControl* CToolboxSearchBar::GetTextBox() const
{
    return m_textBox.get();
}

bool CToolboxSearchBar::OnCreate()
{
    MakeTextBox();
    return true;
}

void CToolboxSearchBar::OnSize(int32_t width, int32_t height)
{
    // The box takes edges, the graphic a size: a bar of 100 by 24 gives 2, 2, 98, 22 and 2, 2, 96,
    // 20.
    if (m_textBox != nullptr)
        m_textBox->Move({2, 2, std::max(width - 2, 3), std::max(height - 2, 3)}, true);
    m_graphic.SetRect({2, 2, float(std::max(width - 4, 1)), float(std::max(height - 4, 1))});
}

void CToolboxSearchBar::MakeTextBox()
{
    if (m_textBox != nullptr || !Exists())
        return;
    auto box = std::make_unique<TextBox>(*this);
    const platform::WindowRect client = GetClientRect();
    if (!box->CreateEdit(platform::kWsChild, {2, 2, std::max(client.Width() - 2, 3),
                                              std::max(client.Height() - 2, 3)},
                         GetHandle(), kTextBoxId))
        return;
    box->SetText(m_text);
    m_textBox = std::move(box);
}

void CToolboxSearchBar::OnTextBoxChanged(const std::string& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_changed = 1;
    if (m_onTextChanged)
        m_onTextChanged(m_text);
}

void CToolboxSearchBar::Reset(uint8_t flag)
{
    m_changed = flag;
    // Cleared before the box, so the owner is not called; an owner with its own copy of the text
    // has to clear that too.
    m_text.clear();
    m_graphic.SetVisible(false);
    if (m_textBox != nullptr)
        m_textBox->SetText("");
    m_changed = 1;
    RepaintNow();
}

void CToolboxSearchBar::Activate()
{
    MakeTextBox();
    if (m_textBox == nullptr)
        return;
    m_textBox->Show(true);
    // Selecting in the middle of typing would let the next key replace the whole text.
    if (!m_textBox->HasFocus())
        m_textBox->SelectAll();
    m_textBox->SetFocus();
    m_active = 1;
    RepaintNow();
}

void CToolboxSearchBar::RepaintNow()
{
    if (!Exists())
        return;
    Invalidate(true);
    Update();
}

void CToolboxSearchBar::OnPaint(platform::Graphics& graphics, const platform::WindowRect& area)
{
    (void)area;
    if (m_graphic.IsVisible())
        m_graphic.Draw(&graphics, 1.0f, {0, 0});
}

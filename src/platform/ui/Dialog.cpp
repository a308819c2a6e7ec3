/*
 * Keeps a dialog's controls as plain data and runs the dialog over them, while a back end does the
 * showing. What the user does is checked by AcceptsInput, changes the control, then goes through
 * Notify to the control's handler and, if that leaves it, to OnCommand. What the program does goes
 * to the change listener instead, so that a window can redraw. DoModal and Create clear the last
 * result and run OnInitDialog before the back end gets the dialog; EndDialog only records the end,
 * which the code around it then reads.
 */
#include "platform/ui/Dialog.h"

#include "platform/AudioThread.h"
#include "platform/sys/GuiPass.h"
#include "platform/ui/EditControl.h"
#include "platform/ui/WindowBackend.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/detail/GuiLock.h"

#include <utility>

namespace platform
{

// Data exchange ------------------------------------------------------------------------------

void DataExchange::Check(uint32_t id, int32_t& value)
{
    // Saving writes the member even when the dialog has no such control: GetCheck then answers 0,
    // GetText an empty string and GetSelection -1.
    if (m_saving)
        value = m_dialog.GetCheck(id);
    else
        m_dialog.SetCheck(id, value);
}

void DataExchange::Text(uint32_t id, std::string& value)
{
    if (m_saving)
        value = m_dialog.GetText(id);
    else
        m_dialog.SetText(id, value);
}

void DataExchange::Selection(uint32_t id, int32_t& value)
{
    if (m_saving)
        value = m_dialog.GetSelection(id);
    else
        m_dialog.SetSelection(id, value);
}

// The dialog -------------------------------------------------------------------------------

Dialog::Dialog(int templateId, std::string title, int32_t width, int32_t height)
    : m_templateId(templateId), m_title(std::move(title)), m_size{width, height}
{
}

Dialog::~Dialog()
{
    DestroyWindow();
}

int Dialog::DoModal()
{
    // Cleared so that the same object can be run again after an earlier end.
    m_ended = false;
    m_result = 0;
    // Nothing may wait for the user on the audio thread, nor read settings or make controls
    // there: the dialog ends as cancelled before it is set up.
    if (IsAudioThread())
    {
        // Ends without OnCancel, so no override runs here; the caller gets kIdCancel.
        EndDialog(kIdCancel);
        return m_result;
    }
    OnInitDialog();
    // OnInitDialog may already have ended the dialog, which is then never shown.
    if (!m_ended)
    {
        detail::GuiLock lock;
        // Waits for the user, without the audio mutex of a pass.
        GuiPassPause pause;
        WindowSystem::Get().GetBackend().RunDialog(*this);
    }
    // Outside the block above, so an OnCancel override runs after the lock and the pause are
    // released. A dialog that has its result already keeps it.
    DialogRunner::Dismiss(*this);
    return m_result;
}

void Dialog::Create()
{
    if (m_created)
        return;
    m_ended = false;
    m_result = 0;
    // Set before OnInitDialog, so a Create call made from inside it returns at once.
    m_created = true;
    OnInitDialog();
    if (IsAudioThread())
        return;
    detail::GuiLock lock;
    WindowSystem::Get().GetBackend().ShowModelessDialog(*this);
}

void Dialog::DestroyWindow()
{
    if (!m_created)
        return;
    // Cleared first: a second call, such as the destructor's after an explicit close, finds
    // nothing to do.
    m_created = false;
    detail::GuiLock lock;
    WindowSystem::Get().GetBackend().CloseModelessDialog(*this);
}

// Closes no window itself: whoever shows the dialog has to look at IsEnded. A later call replaces
// the result of an earlier one.
void Dialog::EndDialog(int result)
{
    m_ended = true;
    m_result = result;
}

bool Dialog::UpdateData(bool saveAndValidate)
{
    DataExchange exchange(*this, saveAndValidate);
    DoDataExchange(exchange);
    // Fail only sets a flag that is read here, after the whole exchange has run, so members saved
    // before or after the failure keep their new values.
    return !exchange.HasFailed();
}

bool Dialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void Dialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(kIdOk);
}

// The reference points into the vector and holds only until the next control is added.
DialogControl& Dialog::AddControl(DialogControl control)
{
    m_controls.push_back(std::move(control));
    return m_controls.back();
}

DialogControl* Dialog::GetDlgItem(uint32_t id)
{
    // With duplicate ids the first control added wins and the later ones can't be reached by id.
    for (DialogControl& control : m_controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

const DialogControl* Dialog::GetDlgItem(uint32_t id) const
{
    return const_cast<Dialog*>(this)->GetDlgItem(id);
}

bool Dialog::IsControlShown(const DialogControl& control) const
{
    if (control.page < 0)
        return true;
    // Every tab control must be on the control's page: with two of them on pages 0 and 1, a
    // control of page 1 stays hidden. Without a tab control it is shown.
    for (const DialogControl& tabs : m_controls)
        if (tabs.kind == DialogControlKind::TabPages && tabs.value != control.page)
            return false;
    return true;
}

void Dialog::SetCheck(uint32_t id, int32_t state)
{
    DialogControl* control = GetDlgItem(id);
    // An unchanged value returns early, so the listener isn't called for nothing.
    if (control == nullptr || control->value == state)
        return;
    control->value = state;
    ProgramChanged();
}

int32_t Dialog::GetCheck(uint32_t id) const
{
    const DialogControl* control = GetDlgItem(id);
    return control != nullptr ? control->value : 0;
}

void Dialog::SetText(uint32_t id, const std::string& text)
{
    DialogControl* control = GetDlgItem(id);
    if (control == nullptr || control->text == text)
        return;
    control->text = text;
    ProgramChanged();
}

void Dialog::SetImage(uint32_t id, const Bitmap* image)
{
    DialogControl* control = GetDlgItem(id);
    // Compares the pointers, not the pixels: a bitmap redrawn in place doesn't count as a change.
    if (control == nullptr || control->image == image)
        return;
    control->image = image;
    ProgramChanged();
}

std::string Dialog::GetText(uint32_t id) const
{
    const DialogControl* control = GetDlgItem(id);
    return control != nullptr ? control->text : std::string();
}

void Dialog::SetSelection(uint32_t id, int32_t index)
{
    DialogControl* control = GetDlgItem(id);
    if (control == nullptr)
        return;
    // With 3 entries, index 2 is kept, while 3 or -5 becomes -1 and clears a drop list's text.
    control->value = index >= 0 && size_t(index) < control->items.size() ? index : -1;
    if (control->kind == DialogControlKind::DropList)
        control->text = control->value >= 0 ? control->items[size_t(control->value)] : "";
    ProgramChanged();
}

int32_t Dialog::GetSelection(uint32_t id) const
{
    const DialogControl* control = GetDlgItem(id);
    return control != nullptr ? control->value : -1;
}

void Dialog::SetProgress(uint32_t id, int32_t position)
{
    DialogControl* control = GetDlgItem(id);
    // With a range of 100, 130 becomes 100 and -5 becomes 0. The range must not be negative, as
    // std::clamp needs ordered bounds.
    const int32_t value = control != nullptr ? std::clamp(position, 0, control->range) : 0;
    if (control == nullptr || control->value == value)
        return;
    control->value = value;
    ProgramChanged();
}

void Dialog::SetControlFont(uint32_t id, const DialogFont& font)
{
    DialogControl* control = GetDlgItem(id);
    if (control == nullptr || control->font == font)
        return;
    control->font = font;
    ProgramChanged();
}

void Dialog::EnableControl(uint32_t id, bool enabled)
{
    DialogControl* control = GetDlgItem(id);
    if (control == nullptr || control->enabled == enabled)
        return;
    control->enabled = enabled;
    ProgramChanged();
}

void Dialog::ProgramChanged()
{
    // Calling an empty std::function would throw.
    if (m_programChanged)
        m_programChanged();
}

bool Dialog::IsControlEnabled(uint32_t id) const
{
    const DialogControl* control = GetDlgItem(id);
    return control != nullptr && control->enabled;
}

bool Dialog::AcceptsInput(const DialogControl* control) const
{
    return control != nullptr && control->enabled && IsControlShown(*control) && !m_ended;
}

void Dialog::Notify(DialogControl& control, uint32_t code)
{
    ++m_changes;
    // The handler may change the controls: it is told by id.
    const uint32_t id = control.id;
    if (control.handler != nullptr && control.handler->OnReflectedNotify(control, code))
        return;
    OnCommand(id, code);
}

bool Dialog::Click(uint32_t id)
{
    DialogControl* control = GetDlgItem(id);
    // OK and Cancel are there whether or not the template lists them.
    if ((id == uint32_t(kIdOk) || id == uint32_t(kIdCancel)) && !m_ended &&
        (control == nullptr || AcceptsInput(control)))
    {
        ++m_changes;
        if (id == uint32_t(kIdOk))
            OnOK();
        else
            OnCancel();
        return true;
    }
    if (!AcceptsInput(control))
        return false;
    switch (control->kind)
    {
    case DialogControlKind::Button:
        break;
    case DialogControlKind::CheckBox:
        // The value changes before Notify, so that the handler already reads the new state. Any
        // state other than 0 turns to 0.
        control->value = control->value == 0 ? 1 : 0;
        break;
    case DialogControlKind::Static:
        if ((control->style & kSsNotify) == 0)
            return false;
        break;
    default:
        return false;
    }
    Notify(*control, kBnClicked);
    return true;
}

bool Dialog::TypeText(uint32_t id, const std::string& text)
{
    DialogControl* control = GetDlgItem(id);
    if (!AcceptsInput(control) || control->kind != DialogControlKind::Edit)
        return false;
    // Text the control already holds is accepted without a notification, which ends the echo when
    // an edit reports what the model gave it.
    if (control->text == text)
        return true;
    control->text = text;
    Notify(*control, kEnChange);
    return true;
}

bool Dialog::Choose(uint32_t id, int32_t index)
{
    DialogControl* control = GetDlgItem(id);
    if (!AcceptsInput(control) || index < 0 || size_t(index) >= control->items.size())
        return false;
    if (control->kind == DialogControlKind::DropList)
    {
        // SetSelection also copies the entry into the control's text. Choosing the current entry
        // again still notifies.
        SetSelection(id, index);
        Notify(*control, kCbnSelChange);
        return true;
    }
    if (control->kind == DialogControlKind::TabPages)
    {
        control->value = index;
        Notify(*control, kTcnSelChange);
        return true;
    }
    return false;
}

void DialogRunner::Dismiss(Dialog& dialog)
{
    if (!dialog.m_ended)
        dialog.OnCancel();
    // An OnCancel override may decline to end the dialog; this ends it regardless, so the caller
    // can rely on IsEnded.
    if (!dialog.m_ended)
        dialog.EndDialog(kIdCancel);
}

} // namespace platform

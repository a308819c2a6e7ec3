/*
 * Relays a save's range and position to the bar, and turns Cancel into a cancel of the owner's
 * active progress counter.
 */
#include "editor/support/export/ProgressDlg.h"

#include "engine/Synth.h"
#include "graph/SerializeProgress.h"

CProgressDlg::CProgressDlg(CSynth* owner)
    : platform::Dialog(kTemplateId, "Exporting", 320, 90), m_owner(owner)
{
    AddControl(
        {kTextId, platform::DialogControlKind::Static, "", platform::ControlRect(12, 10, 296, 16)});
    AddControl({kBarId, platform::DialogControlKind::ProgressBar, "",
                platform::ControlRect(12, 32, 296, 14)});
}

CProgressDlg::~CProgressDlg()
{
    DestroyWindow();
}

void CProgressDlg::SetRange32(int32_t, int32_t upper)
{
    // Only the upper bound is kept, so a range of 0 to 500 stores 500.
    if (platform::DialogControl* bar = GetDlgItem(kBarId))
        bar->range = upper;
}

void CProgressDlg::SetPos(int32_t position)
{
    SetProgress(kBarId, position);
}

void CProgressDlg::DoDataExchange(platform::DataExchange& exchange)
{
    exchange.Text(kTextId, m_text);
}

void CProgressDlg::OnCancel()
{
    // The counter is looked up at the click; with no owner or no active counter only the dialog's
    // own cancel runs.
    if (m_owner != nullptr && m_owner->m_serializeProgress != nullptr)
        m_owner->m_serializeProgress->Cancel();
    platform::Dialog::OnCancel();
}

/*
 * Lays out the path, a fixed question and a tick box in the constructor, then fills in the path at
 * initialisation and exchanges the box with m_stopAsking.
 */
#include "editor/support/export/OverwriteFileDlg.h"

#include <utility>

COverwriteFileDlg::COverwriteFileDlg(std::string path)
    : platform::Dialog(kTemplateId, "Overwrite File", 420, 130), m_path(std::move(path))
{
    AddControl(
        {kPathId, platform::DialogControlKind::Static, "", platform::ControlRect(12, 10, 396, 32)});
    AddControl({0xFFFF, platform::DialogControlKind::Static,
                "already exists. Do you want to replace it?",
                platform::ControlRect(12, 46, 396, 16)});
    AddControl({kStopAskingId, platform::DialogControlKind::CheckBox,
                "Do not ask again before overwriting files",
                platform::ControlRect(12, 70, 396, 16)});
    // Has to follow the AddControl for kPathId, because the heading looks the control up by id and
    // takes over nothing when it is not there.
    m_header.SubclassDlgItem(kPathId, *this);
}

bool COverwriteFileDlg::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    SetText(kPathId, m_path);
    return true;
}

void COverwriteFileDlg::DoDataExchange(platform::DataExchange& exchange)
{
    exchange.Check(kStopAskingId, m_stopAsking);
}

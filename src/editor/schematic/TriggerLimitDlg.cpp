/*
 * Shows one tick box for the trigger limit: the preference fills it when the dialog opens, and OK
 * writes the choice to the preference first and then to the engine, if there is one. Nothing is
 * stored here before OnOK runs, so ticking the box alone has no effect.
 */
#include "editor/schematic/TriggerLimitDlg.h"

#include "engine/EngineSettings.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"

namespace
{

constexpr int32_t kDialogWidth = 300;
constexpr int32_t kDialogHeight = 110;

} // namespace

CTriggerLimitDlg::CTriggerLimitDlg(CSynth* engine)
    : Dialog(kTemplateId, "Trigger Limit", kDialogWidth, kDialogHeight), m_engine(engine)
{
    AddControl({kStandardLimitCheckId,
                platform::DialogControlKind::CheckBox,
                "Standard trigger limit (20 nested triggers)",
                {12, 16, kDialogWidth - 12, 36}});
}

bool CTriggerLimitDlg::OnInitDialog()
{
    m_mode = GetPreferences().m_triggerLimit;
    // Any mode but the high one ticks the box, so pressing OK then replaces an unlisted value with
    // the default mode.
    m_standardChecked = m_mode != kHighTriggerLimitMode ? 1 : 0;
    UpdateData(false);
    return true;
}

void CTriggerLimitDlg::OnOK()
{
    UpdateData(true);
    m_mode = m_standardChecked != 0 ? kDefaultTriggerLimitMode : kHighTriggerLimitMode;
    GetPreferences().m_triggerLimit = m_mode;
    if (m_engine != nullptr)
        m_engine->m_settings->SetTriggerMode(m_mode);
    EndDialog(platform::kIdOk);
}

void CTriggerLimitDlg::DoDataExchange(platform::DataExchange& exchange)
{
    exchange.Check(kStandardLimitCheckId, m_standardChecked);
}

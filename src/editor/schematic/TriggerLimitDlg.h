#pragma once
// The dialog that switches an engine's trigger-nesting limits between the standard and the
// high mode (Ctrl+Shift+Alt+T in the schematic window). The box, when ticked, keeps the
// standard limits; the choice goes into the "Trigger Limit" preference (in memory) and the
// engine's settings.

#include "platform/ui/Dialog.h"

#include <cstdint>

class CSynth;

class CTriggerLimitDlg : public platform::Dialog
{
public:
    static constexpr int kTemplateId = 7300;
    static constexpr uint32_t kStandardLimitCheckId = 7301;

    // The engine the choice applies to; null for none.
    explicit CTriggerLimitDlg(CSynth* engine);

    CSynth* m_engine;
    // 1 the high-limit mode, any other value the standard one.
    int32_t m_mode = 1;
    int32_t m_standardChecked = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(platform::DataExchange& exchange) override;
};

#pragma once
// The progress of writing one export file: a text and a bar that the save's progress counter
// drives, shown modelessly while the file is written. Cancel stops the save at its next step.

#include "platform/ProgressBar.h"
#include "platform/ui/Dialog.h"

#include <string>

class CSynth;

class CProgressDlg : public platform::Dialog, public platform::IProgressBar
{
public:
    static constexpr int kTemplateId = 7400;
    static constexpr uint32_t kTextId = 7401;
    static constexpr uint32_t kBarId = 7402;

    // The engine whose active progress counter Cancel stops.
    explicit CProgressDlg(CSynth* owner);
    ~CProgressDlg() override;

    void SetRange32(int32_t lower, int32_t upper) override;
    void SetPos(int32_t position) override;

    std::string m_text;

protected:
    void DoDataExchange(platform::DataExchange& exchange) override;
    void OnCancel() override;

private:
    CSynth* m_owner;
};

#pragma once
// The question before an existing file is overwritten: the path under a heading, and a box
// that stops such questions from then on.

#include "editor/support/export/SectionHeader.h"
#include "platform/ui/Dialog.h"

#include <cstdint>
#include <string>

class COverwriteFileDlg : public platform::Dialog
{
public:
    static constexpr int kTemplateId = 7200;
    static constexpr uint32_t kPathId = 7201;
    static constexpr uint32_t kStopAskingId = 7202;

    explicit COverwriteFileDlg(std::string path);

    std::string m_path;
    // 1 when the box was ticked at OK.
    int32_t m_stopAsking = 0;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange& exchange) override;

private:
    CSectionHeader m_header;
};

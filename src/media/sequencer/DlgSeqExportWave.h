#pragma once
// The dialog of the wave export: which of the first four channels to write and the sample
// format. Shown through the modal-dialog handler.

#include <cstdint>
#include <vector>

class CDlgSeqExportWave
{
public:
    static constexpr int kTemplateId = 32600;
    static constexpr int kFirstChannelId = 32601; // four check boxes, channels 1 to 4
    static constexpr int kFormatId = 32605;       // the first of the format radio buttons

    // A channel box is checked and enabled when the medium has that channel.
    explicit CDlgSeqExportWave(int32_t channels);

    // True when the dialog was shown and closed with OK.
    bool DoModal();
    // The channel numbers 0 to 3 that are checked and exist, in order.
    std::vector<int32_t> GetChannels() const;
    // The writer's sample format code of the choice.
    int32_t GetFormat() const;

private:
    int32_t m_channels;
    bool m_checked[4] = {};
    int m_choice = 1;
};

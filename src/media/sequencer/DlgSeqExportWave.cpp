/*
 * Collects the channels and the sample format for a wave export. DoModal fills a request from the
 * members, shows it and copies the answers back only after OK, so a cancelled dialog leaves the
 * earlier choices in place. GetChannels and GetFormat then read those members.
 */
#include "media/sequencer/DlgSeqExportWave.h"

#include "media/files/WaveFileWriter.h"
#include "platform/Log.h"
#include "platform/ui/ModalDialog.h"

#include <string>

namespace
{

// The radio choices in the order of the writer's sample format codes.
const char* const kFormatNames[] = {"8-bit", "16-bit", "24-bit", "32-bit", "32-bit float"};

} // namespace

CDlgSeqExportWave::CDlgSeqExportWave(int32_t channels) : m_channels(channels)
{
    for (int i = 0; i < 4; ++i)
        m_checked[i] = channels > i;
}

bool CDlgSeqExportWave::DoModal()
{
    platform::ModalDialogRequest request;
    request.templateId = kTemplateId;
    request.text = "Export wave";
    // Four boxes are listed even for a mono medium; those beyond its channels are passed as
    // disabled.
    for (int i = 0; i < 4; ++i)
        request.checkBoxes.push_back({kFirstChannelId + i, "Channel " + std::to_string(i + 1),
                                      m_checked[i], m_channels >= i + 1});
    request.radioGroup.firstId = kFormatId;
    request.radioGroup.choices.assign(std::begin(kFormatNames), std::end(kFormatNames));
    request.radioGroup.selected = m_choice;
    const platform::ModalDialogResult result = platform::ShowModalDialog(request);
    if (!result.created || result.answer != platform::kIdOk)
        return false;
    // The size check leaves the old tick where the result holds fewer boxes.
    for (size_t i = 0; i < 4 && i < result.checkBoxesTicked.size(); ++i)
        m_checked[i] = result.checkBoxesTicked[i];
    m_choice = result.radioChoice;
    return true;
}

std::vector<int32_t> CDlgSeqExportWave::GetChannels() const
{
    std::vector<int32_t> channels;
    // A tick counts only below m_channels: with 2 channels, ticks on 1 and 2 give {0, 1}.
    for (int32_t i = 0; i < 4; ++i)
        if (m_checked[i] && i < m_channels)
            channels.push_back(i);
    return channels;
}

int32_t CDlgSeqExportWave::GetFormat() const
{
    switch (m_choice)
    {
    case kWaveUnsigned8:
    case kWaveSigned24:
    case kWaveSigned32:
    case kWaveFloat32:
        return m_choice;
    // Any other choice falls back to 16-bit.
    default:
        return kWaveSigned16;
    }
}

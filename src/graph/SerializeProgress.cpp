#include "graph/SerializeProgress.h"

#include "engine/Synth.h"
#include "platform/MessagePump.h"
#include "platform/ProgressBar.h"

#include <algorithm>

CSerializeProgress::~CSerializeProgress()
{
    Detach();
}

void CSerializeProgress::Attach(CSynth* synth, int32_t total)
{
    m_position = 0;
    m_total = total;
    m_step = total / 100;
    m_cancel = false;
    m_progressBar = nullptr;
    m_owner = synth;
    if (m_owner)
        m_owner->m_serializeProgress = this;
}

void CSerializeProgress::Detach()
{
    // A later progress attached to the same engine stays active.
    if (m_owner && m_owner->m_serializeProgress == this)
        m_owner->m_serializeProgress = nullptr;
    m_owner = nullptr;
}

void CSerializeProgress::Step(int32_t count)
{
    if (m_cancel || count < 1 || m_position >= m_total)
        return;
    int32_t oldPercent = Percent();
    // Added in 64 bits: a huge count must not wrap past the total.
    m_position =
        static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(m_position) + count, m_total));
    if (Percent() == oldPercent && m_position != m_total)
        return;
    UpdateBar();
    // Let the dialog paint and its Cancel button work.
    while (platform::PumpOneMessage(platform::kWmSysCommand))
    {
    }
}

void CSerializeProgress::Complete()
{
    m_position = m_total;
    UpdateBar();
}

void CSerializeProgress::SetProgressBar(platform::IProgressBar* progressBar)
{
    m_progressBar = progressBar;
    UpdateBar();
}

void CSerializeProgress::UpdateBar()
{
    if (!m_progressBar)
        return;
    if (m_position != 0 && m_position != m_total)
    {
        m_progressBar->SetPos(m_position);
        return;
    }
    // At either end the bar is moved past the position and back, so that it shows the end
    // at once instead of animating towards it.
    m_progressBar->SetRange32(0, m_total + 1);
    m_progressBar->SetPos(m_position + 1);
    m_progressBar->SetPos(m_position);
    m_progressBar->SetRange32(0, m_total);
}

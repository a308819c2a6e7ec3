/*
 * Counts triggers and passes the result on as an integer, in a plain and a limited variant. A
 * trigger changes the stored count, then fires outputs, and the components behind them fetch the
 * value through R2L_GetInt. The limited variant caches its limits, mode and reset value when their
 * inputs trigger or are unlinked, so a step works from members without reading the inputs. Its end
 * outputs fire before the count output, with the same pass id.
 */
#include "primitives/flow/InstCounter.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"

#include <algorithm>
#include <limits>

namespace
{

// An output that doesn't exist is skipped silently.
void Fire(CInst& component, int output, int32_t passId)
{
    if (CConnectorOut* connector = component.GetOutput(output))
        connector->L2R_TriggerId(passId);
}

} // namespace

// CInstCounter ---------------------------------------------------------------------------------

CInstCounter::CInstCounter(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstCounter::GetName()
{
    return ComponentText(21132, "Counter");
}

std::string CInstCounter::GetHelpText()
{
    return ComponentText(21134, "Counts the triggers at its first input; the second resets it.");
}

void CInstCounter::Load(platform::Archive& archive, int)
{
    // The count is the whole record, so the version doesn't matter.
    m_count = archive.Get<int32_t>();
}

void CInstCounter::Save(platform::Archive& archive)
{
    archive << m_count;
}

bool CInstCounter::IsInputLinked(int)
{
    return false;
}

int32_t CInstCounter::R2L_GetInt(int32_t, int)
{
    return m_paintedCount.Read(GetSynth(), [this] { return m_count; });
}

void CInstCounter::L2R_TriggerId(int32_t, int index)
{
    if (index == 0)
    {
        // Counted with wrap-around; a negative result (past the largest count, or a negative
        // count loaded from a file) starts again at 0.
        const auto next = static_cast<int32_t>(static_cast<uint32_t>(m_count) + 1u);
        m_count = next < 0 ? 0 : next;
    }
    else if (index == 1)
        m_count = 0;
    // Fires even if the count stayed the same, as with a reset at 0; the up/down counter fires its
    // count only on a change.
    Fire(*this, 0, NewPassId());
}

// CInstCounterUpDown ---------------------------------------------------------------------------

CInstCounterUpDown::CInstCounterUpDown(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    // Leads to UpdateOutputs after loading, since the inputs can't be read for their values while
    // Load runs.
    RegisterForUpdateAfterLoad();
}

std::string CInstCounterUpDown::GetName()
{
    return ComponentText(21140, "Counter Up/Down");
}

std::string CInstCounterUpDown::GetHelpText()
{
    return ComponentText(21141, "Counts up, down or back and forth between a minimum and a "
                                "maximum and tells when it reaches either.");
}

void CInstCounterUpDown::Load(platform::Archive& archive, int version)
{
    // The order must match Save: count, direction, maximum, minimum, mode, reset value. Older
    // streams end after the direction, so reading on would take bytes of whatever follows.
    m_count = archive.Get<int32_t>();
    m_up = archive.Get<uint8_t>() != 0;
    if (version < 102)
    {
        m_legacy = true;
        return;
    }
    m_maximum = archive.Get<int32_t>();
    m_minimum = archive.Get<int32_t>();
    m_mode = archive.Get<int32_t>();
    m_resetValue = archive.Get<int32_t>();
}

void CInstCounterUpDown::Save(platform::Archive& archive)
{
    archive << m_count << uint8_t(m_up ? 1 : 0) << m_maximum << m_minimum << m_mode << m_resetValue;
}

void CInstCounterUpDown::UpdateOutputs()
{
    if (!m_legacy)
        return;
    const int32_t passId = NewPassId();
    auto read = [&](int index)
    {
        CConnectorIn* input = GetInput(index);
        return input != nullptr ? input->GetInt(passId) : 0;
    };
    // The limits must be read before the reset value, which Ranged fits between them. The loaded
    // count is left as it is.
    m_maximum = read(kMaximum);
    m_minimum = read(kMinimum);
    m_mode = read(kMode);
    m_resetValue = Ranged(read(kResetValue));
}

void CInstCounterUpDown::OnInputUnlinked(int index)
{
    // Unlinking the step or reset input is left out, as it would otherwise count or reset.
    if (index >= kMaximum && index <= kResetValue)
        L2R_TriggerId(NewPassId(), index);
}

bool CInstCounterUpDown::IsInputLinked(int)
{
    return false;
}

int32_t CInstCounterUpDown::R2L_GetInt(int32_t, int)
{
    return m_paintedCount.Read(GetSynth(), [this] { return m_count; });
}

int32_t CInstCounterUpDown::ReadInput(int index, int32_t passId, int32_t unlinked)
{
    CConnectorIn* input = GetInput(index);
    if (input == nullptr || !input->HasLinks())
        return unlinked;
    return input->GetInt(passId);
}

int32_t CInstCounterUpDown::Ranged(int32_t value) const
{
    // With minimum 10 and maximum 5 a value of 7 gives 5. The limits come from inputs and may
    // cross, a case in which std::clamp would be undefined.
    return std::min(m_maximum, std::max(m_minimum, value));
}

void CInstCounterUpDown::Step(int32_t oldCount, int32_t passId)
{
    // A mode other than 0, 1 or 2 sets neither flag; the count is then only limited.
    const bool up = m_mode == 0 || (m_mode == 2 && m_up);
    const bool down = m_mode == 1 || (m_mode == 2 && !m_up);
    if (up)
    {
        // Stops at the largest integer, since adding 1 there would be signed overflow. In mode 2
        // with maximum 5, a step from 4 gives 5, turns the direction and fires the maximum output;
        // the next step gives 4.
        m_count = m_count == std::numeric_limits<int32_t>::max() ? m_count : m_count + 1;
        m_count = std::min(m_count, m_maximum);
        if (m_count == m_maximum)
        {
            if (m_mode == 2)
                m_up = false;
            // Compared with the count before the step, so further steps against the limit don't
            // announce it again.
            if (oldCount != m_maximum)
                Fire(*this, kMaximumReached, passId);
        }
    }
    else if (down)
    {
        m_count = m_count == std::numeric_limits<int32_t>::min() ? m_count : m_count - 1;
        m_count = std::max(m_count, m_minimum);
        if (m_count == m_minimum)
        {
            if (m_mode == 2)
                m_up = true;
            if (oldCount != m_minimum)
                Fire(*this, kMinimumReached, passId);
        }
    }
    // Limited again: the minimum wins when it exceeds the maximum.
    m_count = std::max(std::min(m_count, m_maximum), m_minimum);
}

void CInstCounterUpDown::L2R_TriggerId(int32_t, int index)
{
    // One new id covers the input reads and the outputs fired for this trigger; the incoming one
    // isn't used.
    const int32_t passId = NewPassId();
    const int32_t oldCount = m_count;
    switch (index)
    {
    case kStep:
        Step(oldCount, passId);
        break;
    case kReset:
        m_count = m_resetValue;
        // An end is announced only if the reset moved the count. When both limits are equal, the
        // minimum output alone fires.
        if (m_count != oldCount)
        {
            if (m_count == m_minimum)
                Fire(*this, kMinimumReached, passId);
            else if (m_count == m_maximum)
                Fire(*this, kMaximumReached, passId);
        }
        if (m_mode == 2)
            m_up = true;
        break;
    case kMaximum:
    case kMinimum:
        if (index == kMaximum)
            m_maximum = ReadInput(kMaximum, passId, std::numeric_limits<int32_t>::max() - 1);
        else
            m_minimum = ReadInput(kMinimum, passId, 0);
        // Comes after the limits, which bound it and supply its fallback. Reading the input again
        // restores a value cut earlier: with an input of 12, raising the maximum from 5 to 20
        // moves the reset value from 5 to 12.
        m_resetValue = Ranged(ReadInput(kResetValue, passId, m_minimum));
        // A count of 8 drops to 5 when the maximum becomes 5. That fires the count output, but not
        // the maximum output.
        m_count = Ranged(m_count);
        break;
    case kMode:
        m_mode = ReadInput(kMode, passId, 0);
        // Mode and reset value act from the next step or reset on, so nothing fires now.
        return;
    case kResetValue:
        m_resetValue = Ranged(ReadInput(kResetValue, passId, m_minimum));
        return;
    default:
        return;
    }
    if (m_count != oldCount)
        Fire(*this, kCount, passId);
}

/*
 * Keeps one snapshot of the local clock and answers reads from it, so the outputs agree with one
 * another between triggers. One table of member pointers sets the order for saving, loading,
 * firing and reading alike.
 */
#include "primitives/system/InstSystemTime.h"

#include "graph/OutputTrigger.h"
#include "platform/Archive.h"

#include <ctime>
#include <iterator>

namespace
{

// The fields in the output order, which is also the stored order.
constexpr uint16_t CInstSystemTime::LocalTime::*kTimeFields[] = {
    &CInstSystemTime::LocalTime::dayOfWeek, &CInstSystemTime::LocalTime::day,
    &CInstSystemTime::LocalTime::month,     &CInstSystemTime::LocalTime::year,
    &CInstSystemTime::LocalTime::hour,      &CInstSystemTime::LocalTime::minute,
    &CInstSystemTime::LocalTime::second,    &CInstSystemTime::LocalTime::millisecond,
};
constexpr int kTimeFieldCount = static_cast<int>(std::size(kTimeFields));

} // namespace

CInstSystemTime::CInstSystemTime(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_time(ReadLocalTime())
{
}

CInstSystemTime::LocalTime CInstSystemTime::ReadLocalTime()
{
    // One reading of the clock supplies both the seconds and the milliseconds, so the two cannot
    // fall on different sides of a second's change.
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local = {};
    localtime_r(&now.tv_sec, &local);
    LocalTime time;
    time.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    time.day = static_cast<uint16_t>(local.tm_mday);
    // tm counts months from 0 and years from 1900: tm_mon 11 and tm_year 124 become 12 and 2024.
    time.month = static_cast<uint16_t>(local.tm_mon + 1);
    time.year = static_cast<uint16_t>(local.tm_year + 1900);
    time.hour = static_cast<uint16_t>(local.tm_hour);
    time.minute = static_cast<uint16_t>(local.tm_min);
    time.second = static_cast<uint16_t>(local.tm_sec);
    // Rounded down: 987654321 ns gives 987.
    time.millisecond = static_cast<uint16_t>(now.tv_nsec / 1000000);
    return time;
}

void CInstSystemTime::Save(platform::Archive& archive)
{
    for (auto field : kTimeFields)
        archive << static_cast<int16_t>(m_time.*field);
}

void CInstSystemTime::Load(platform::Archive& archive, int)
{
    for (auto field : kTimeFields)
        m_time.*field = static_cast<uint16_t>(archive.Get<int16_t>());
}

void CInstSystemTime::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 0)
        return;
    // The whole snapshot is replaced before the first output fires, so a reader that answers
    // output 0 already finds all the new fields.
    m_time = ReadLocalTime();
    for (int output = 0; output < kTimeFieldCount; ++output)
        TriggerOutput(*this, output, passId);
}

int32_t CInstSystemTime::R2L_GetInt(int32_t, int index)
{
    if (index < 0 || index >= kTimeFieldCount)
        return 0;
    return m_time.*kTimeFields[index];
}

#pragma once
// The local date and time, read at construction and on each trigger only.

#include "graph/Inst.h"

#include <cstdint>

class CInstSystemTime final : public CInst
{
public:
    static constexpr int16_t kTypeId = 484;
    CInstSystemTime(CInstCustom* parent, platform::PointF position);

    // The clock's fields in the order of the outputs.
    struct LocalTime
    {
        uint16_t dayOfWeek = 0; // 0 Sunday to 6
        uint16_t day = 0;
        uint16_t month = 0;
        uint16_t year = 0;
        uint16_t hour = 0;
        uint16_t minute = 0;
        uint16_t second = 0;
        uint16_t millisecond = 0;
    };
    static LocalTime ReadLocalTime();

    // The eight fields as 16-bit integers, in the output order.
    void Save(platform::Archive& archive) override;
    void Load(platform::Archive& archive, int version) override;
    // Input 0 reads the clock and fires the eight outputs in order with the pass id.
    void L2R_TriggerId(int32_t passId, int index) override;
    // The field of the output; 0 for any other index.
    int32_t R2L_GetInt(int32_t passId, int index) override;

    LocalTime m_time;
};

#pragma once
// Components that look at and change the bytes of a Mem block they did not make.
//
// CInstMemInfo: input 0 Mem; outputs 0 Int address (upper 32 bits), 1 Int address (lower 32
// bits), 2 Int size in bytes, 3 Int channels.
// CInstMemReadByte: inputs 0 Mem, 1 Int position, 2 Trigger; output 0 Int byte.
// CInstMemWriteByte: inputs 0 Mem, 1 Int position, 2 Int value, 3 Trigger.
// CInstMemCopy: inputs 0 Mem destination, 1 Int offset, 2 Mem source, 3 Trigger.

#include "graph/Inst.h"

class CInstMemInfo : public CInst
{
public:
    static constexpr int16_t kTypeId = 1182;
    CInstMemInfo(CInstCustom* parent, platform::PointF position);

    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_TypeChanged(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;

private:
    int32_t m_addressHigh = 0;
    int32_t m_addressLow = 0;
    int32_t m_size = 0;
    int32_t m_channels = 0;
};

class CInstMemReadByte : public CInst
{
public:
    static constexpr int16_t kTypeId = 378;
    // What the byte output gives without a block, and for a position outside the block.
    static constexpr int32_t kNoBlock = -9999;
    static constexpr int32_t kOutside = 9999;

    CInstMemReadByte(CInstCustom* parent, platform::PointF position);

    void L2R_TriggerId(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
};

class CInstMemWriteByte : public CInst
{
public:
    static constexpr int16_t kTypeId = 380;
    CInstMemWriteByte(CInstCustom* parent, platform::PointF position);

    void L2R_TriggerId(int32_t passId, int index) override;
};

class CInstMemCopy : public CInst
{
public:
    static constexpr int16_t kTypeId = 1181;
    CInstMemCopy(CInstCustom* parent, platform::PointF position);

    void L2R_TriggerId(int32_t passId, int index) override;
};

#pragma once
// Logical negation of a Boolean and bitwise complement of an Int, computed when asked; a
// trigger passes on once per pass.

#include "graph/Inst.h"

class CInstBoolNot final : public CInst
{
public:
    static constexpr int16_t kTypeId = 256;
    CInstBoolNot(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    int32_t m_lastPassId = -1;
};

class CInstIntNot final : public CInst
{
public:
    static constexpr int16_t kTypeId = 1023;
    CInstIntNot(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // All 32 bits inverted: 0 gives -1, 5 gives -6.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    int32_t m_lastPassId = -1;
};

// Triggers output 0 of the component with the pass id when the guard takes it as new.
void PassTriggerOncePerPass(CInst& component, int32_t passId, int32_t& lastPassId);

#pragma once
// Edge detectors: a trigger when the Boolean at the input turns true (or false).

#include "graph/Inst.h"

class CInstBoolEdge : public CInst
{
public:
    std::string GetName() override;
    std::string GetHelpText() override;
    // The state from format version 40 on.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // Reads the input; fires with the pass id when the state turns to the edge's side.
    void L2R_TriggerId(int32_t passId, int index) override;

    bool m_state = false;

protected:
    CInstBoolEdge(int16_t typeId, bool firesOn, CInstCustom* parent, platform::PointF position);

private:
    bool m_firesOn;
};

class CInstBoolToTrue final : public CInstBoolEdge
{
public:
    static constexpr int16_t kTypeId = 197;
    CInstBoolToTrue(CInstCustom* parent, platform::PointF position)
        : CInstBoolEdge(kTypeId, true, parent, position)
    {
    }
};

class CInstBoolToFalse final : public CInstBoolEdge
{
public:
    static constexpr int16_t kTypeId = 198;
    CInstBoolToFalse(CInstCustom* parent, platform::PointF position)
        : CInstBoolEdge(kTypeId, false, parent, position)
    {
    }
};

#pragma once
// The infra-red dots of a connected Wiimote, selected by its number on a trigger at input 0:
// for each of the four dots whether it is visible and where.

#include "graph/Inst.h"
#include "graph/RequestLock.h"

#include <array>

class CInstWiimoteIR : public CInst
{
public:
    static constexpr int16_t kTypeId = 584;
    static constexpr int kDotCount = 4;

    CInstWiimoteIR(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Selects again from input 0.
    void OnInputUnlinked(int index) override;
    // Every output, each with its own fresh pass id.
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;

private:
    struct Dot
    {
        bool visible = false;
        float x = 0;
        float y = 0;
    };

    // What the outputs answer, read whole.
    struct Shown
    {
        bool selected = false;
        std::array<Dot, kDotCount> dots{};
    };

    void Select();
    Shown Read();

    // Changed by the selection under the audio mutex.
    bool m_selected = false;
    std::array<Dot, kDotCount> m_dots{};
    CPaintKept<Shown> m_painted;
};

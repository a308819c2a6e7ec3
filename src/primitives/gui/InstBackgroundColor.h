#pragma once
// Holds the background colour of the engine's window: the first one found in the root module
// and its sub-modules, depth first, colours the window, and the module export writes it.

#include "graph/Inst.h"
#include "platform/draw/Color.h"

class CInstCustom;

class CInstBackgroundColor final : public CInst
{
public:
    static constexpr int16_t kTypeId = 1055;
    CInstBackgroundColor(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Red, green and blue bytes; a loaded colour is opaque.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // Takes the input's colour when it answers one.
    void L2R_TriggerId(int32_t passId, int index) override;

    platform::Color m_colour{0xFFFFFFFFu};
};

// The colour of the first background-colour component in the module and its sub-modules,
// depth first in content order; false when there is none.
bool FindModuleBackgroundColour(CInstCustom* module, uint32_t& colour);

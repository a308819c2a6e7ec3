#pragma once
// Where the loaded schematic lies: output 0 its folder, output 1 its file name (the plug-in's
// own file in the plug-in); empty without an engine.

#include "graph/Inst.h"

class CInstSchematicFolder final : public CInst
{
public:
    static constexpr int16_t kTypeId = 1066;
    // Asks for the outputs update once the schematic has loaded.
    CInstSchematicFolder(CInstCustom* parent, platform::PointF position);

    std::string R2L_GetString(int32_t passId, int index) override;
    // Fires both outputs with one fresh pass id.
    void UpdateOutputs() override;
};

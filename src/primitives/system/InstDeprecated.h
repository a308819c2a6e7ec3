#pragma once
// A component whose type id has been retired. Loading one builds, in its place, a module
// (type code 1) that takes over its label, position and saved data and from then on is an
// ordinary module; it is saved as that module. Retired ids with a replacement get its content;
// every other one becomes an empty module labelled with its id, its saved data read as far as
// the retired kind defines it, and the load goes on.

#include "graph/InstCustom.h"

class CInstDeprecated : public CInstCustom
{
public:
    CInstDeprecated(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    uint16_t GetRetiredTypeId() const { return m_retiredTypeId; }
    // Whether the retired id has replacement content.
    static bool HasReplacement(int retiredTypeId);

    // While the replacement content loads, the module's record; afterwards the retired
    // component's record, keeping the replacement's label when the retired one had none.
    void LoadCommon(platform::Archive& archive, int version) override;
    // The retired component's own saved data, by retired id.
    void Load(platform::Archive& archive, int version) override;
    // The module's update, then what the retired kind did after loading.
    void UpdateOutputs() override;

    uint16_t m_retiredTypeId;
    float m_xValue = 0;
    float m_yValue = 0;

private:
    bool m_loadingReplacement = false;

    float InputFloat(int index, int32_t passId);
    void TriggerInput(int index, bool onlyWhenLinked);
    void SetDragPoint();
};

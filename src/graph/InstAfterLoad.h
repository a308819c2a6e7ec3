#pragma once
// Fires its trigger output once the schematic has been loaded, after the loaded values have
// been pushed. Components of this kind fire in the order in which they were made.

#include "graph/EngineListeners.h"
#include "graph/Inst.h"

#include <string>

constexpr int16_t kTypeIdAfterLoad = 258;

class CInstAfterLoad : public CInst, public IAfterLoadListener
{
public:
    // Registers with the engine of the parent module; without one it registers nowhere.
    CInstAfterLoad(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstAfterLoad() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Detach() override;
    void Attach() override;
    bool IsInputLinked(int index) override;

    void OnAfterLoad() override;
};

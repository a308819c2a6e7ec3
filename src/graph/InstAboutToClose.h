#pragma once
// Fires its trigger output when the plug-in is about to close. When its Boolean input 0 is
// true at that moment the component is busy and holds the close back until a trigger at its
// input 1 says that the schematic is done (the engine bounds that wait).

#include "graph/EngineListeners.h"
#include "graph/Inst.h"

#include <atomic>
#include <string>

constexpr int16_t kTypeIdAboutToClose = 1068;

class CInstAboutToClose : public CInst, public IAboutToCloseListener
{
public:
    // Registers with the engine of the parent module; without one it registers nowhere.
    CInstAboutToClose(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstAboutToClose() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Detach() override;
    void Attach() override;
    bool IsInputLinked(int index) override;
    // A trigger at input 1 clears the busy flag; input 0 takes no triggers.
    void L2R_TriggerId(int32_t passId, int index) override;

    // Reads input 0 into the busy flag, then fires the output.
    void OnAboutToClose() override;
    bool IsBusy() override { return m_busy.load(); }

private:
    // Read by the closing thread while a trigger of another thread clears it.
    std::atomic<bool> m_busy{false};
};

#pragma once
// Tells the schematic whether the host shows the plug-in's editor: its Boolean output reads
// the engine's editor-open flag and fires when the flag changes.

#include "graph/Inst.h"

class CInstVSTEditorOpen : public CInst
{
public:
    static constexpr int16_t kTypeId = 476;
    static constexpr int32_t kNameTextId = 26003;
    static constexpr int32_t kHelpTextId = 26001;

    CInstVSTEditorOpen(CInstCustom* parent, platform::PointF position);
    ~CInstVSTEditorOpen() override;

    // The plug-in editor opened (true) or closed (false): with a changed flag, every
    // registered component fires its first output with one fresh pass id, in registration
    // order. Nothing without an engine or when the flag already has the value.
    static void NotifyEditorOpen(CSynth* engine, bool open);

    std::string GetName() override;
    std::string GetHelpText() override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    // The engine's editor-open flag; false without an engine.
    bool R2L_GetBoolean(int32_t passId, int index) override;

private:
    void Register();
    void Unregister();
};

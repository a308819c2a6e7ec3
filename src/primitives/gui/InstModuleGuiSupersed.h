#pragma once
// The older form of a module's panel view, kept for schematics that contain it: the panel's
// position comes from Float inputs 1 and 2 and its size goes out on Float outputs 1 and 2.
// Type id 16 is an ordinary panel; type id 400 plays the properties panel.

#include "graph/InstModuleGui.h"

class CInstModuleGuiSupersed final : public CInstModuleGui
{
public:
    static constexpr int16_t kPanelTypeId = 16;
    static constexpr int16_t kPropertiesTypeId = 400;

    CInstModuleGuiSupersed(int16_t typeId, CInstCustom* module, platform::PointF position);

    bool IsPropertiesKind() override;
    // Input 4 (type 16) or input 3 (type 400) when linked; else the stored default.
    bool WantsMouseMoves() override;
    // Always for type 400; for type 16 the negation of input 3.
    bool HasBodyBackground() override;
    // With notify, outputs 1 and 2 announce the size.
    void SetViewRect(const platform::RectF& rect, bool notify) override;
    void UpdateLayout() override;
    // Inputs 1 and 2 set the panel's x and y; nothing is laid out or repainted.
    void L2R_TriggerId(int32_t passId, int index) override;
    // Output 1 the panel's width, output 2 its height.
    float R2L_GetFloat(int32_t passId, int index) override;

private:
    bool IsRetiredProperties() const { return m_createdTypeId == kPropertiesTypeId; }
    bool LinkedBoolean(int input, bool fallback);
    void AnnounceSize();

    int16_t m_createdTypeId;
};

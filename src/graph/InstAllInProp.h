#pragma once
// An input pin of a property control module: it reads the values of the component whose
// control this is through the host, pin k showing the owner's value k - 1 and pin 0 the
// owner's label.

#include "graph/InstAllIn.h"

class CEmbeddedModule;

class CInstAllInProp : public CInstAllIn
{
public:
    CInstAllInProp(int16_t typeId, CInstCustom* module, platform::PointF position,
                   CEmbeddedModule* host);

    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    platform::StringFormat* R2L_GetStringFormat(int32_t passId, int index) override;
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    CPaintTool* R2L_GetPaintTool(int32_t passId, int index) override;
    platform::Font* R2L_GetFont(int32_t passId, float zoom, int index) override;
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;
    bool IsPropertyPin() override { return true; }

    // Not owned.
    CEmbeddedModule* m_host;
};

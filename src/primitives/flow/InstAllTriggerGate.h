#pragma once
// Components that separate a value from its triggers: downstream reads input 0's value at any
// time, but the blocker passes no trigger on and the switch passes triggers from its value
// input only while its Boolean input is true.

#include "graph/InstAllBase.h"

class CConnectorIn;
class CFactoryTable;

class CInstAllTriggerGate : public CInstAllBase
{
public:
    bool CanChangeOutputType(int index) override;
    // Each answers input 0's value while the output has the request's type, the empty value
    // otherwise.
    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    platform::StringFormat* R2L_GetStringFormat(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    CPaintTool* R2L_GetPaintTool(int32_t passId, int index) override;
    platform::Font* R2L_GetFont(int32_t passId, float zoom, int index) override;
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;

protected:
    using CInstAllBase::CInstAllBase;

    // Input 0 while output index has the type; null otherwise.
    CConnectorIn* Source(int index, int type);
};

class CInstAllTriggerBlocker final : public CInstAllTriggerGate
{
public:
    static constexpr int16_t kTypeId = 1056;
    CInstAllTriggerBlocker(int16_t createdAs, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    bool CanChangeInputType(int index) override;
    const TypeTable& BuildTypeTable() override;
};

class CInstAllTriggerSwitch final : public CInstAllTriggerGate
{
public:
    static constexpr int16_t kTypeId = 1060;
    CInstAllTriggerSwitch(int16_t createdAs, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Input 0 only: the Boolean input keeps its type.
    bool CanChangeInputType(int index) override;
    // A trigger at input 0 passes with its pass id while input 1 is true.
    void L2R_TriggerId(int32_t passId, int index) override;
    const TypeTable& BuildTypeTable() override;
};

// Registers both under their own and their older ids.
void RegisterTriggerGates(CFactoryTable& table);

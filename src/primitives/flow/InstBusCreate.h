#pragma once
// Gathers named elements onto one Bus output: input 0 holds the names ("a, b, c"), each name
// gets an element input of any type. Requests that arrive over the bus by name are answered
// from the first element of that name (values) or from every element of it (streams, types);
// a trigger on an element leaves the bus under the element's name.

#include "primitives/flow/InstBusBase.h"

class CInstBusCreate : public CInstBusBase
{
public:
    static constexpr int16_t kTypeId = 134;

    CInstBusCreate(int16_t typeId, CInstCustom* parent, platform::PointF position);
    ~CInstBusCreate() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void UpdateOutputs() override;
    void OnInputUnlinked(int index) override;
    void OnOutputUnlinked(int index) override;

    void R2L_BusAllocateOffsets(const std::string& name, int32_t passId, int32_t& runningOffset,
                                int index) override;
    void R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                        unsigned char* codeBuffer, int32_t& codePosition, int index) override;
    void R2L_BusInitData(const std::string& name, int32_t passId, CMonoSoundProcess* soundProcess,
                         int index) override;
    void R2L_BusInitSound(const std::string& name, int32_t passId, CSoundInitCollector* collector,
                          int index) override;
    int32_t R2L_BusGetOffset(const std::string& name, int32_t passId, int index) override;
    float R2L_BusGetFloat(const std::string& name, int32_t passId, int index) override;
    int32_t R2L_BusGetInt(const std::string& name, int32_t passId, int index) override;
    std::string R2L_BusGetString(const std::string& name, int32_t passId, int index) override;
    platform::PointF R2L_BusGetPoint(const std::string& name, int32_t passId, int index) override;
    platform::RectF* R2L_BusGetArea(const std::string& name, int32_t passId, int index) override;
    platform::Color* R2L_BusGetColor(const std::string& name, int32_t passId, int index) override;
    CPaintTool* R2L_BusGetPaintTool(const std::string& name, int32_t passId, int index) override;
    IntArray* R2L_BusGetIntArray(const std::string& name, int32_t passId, int index) override;
    FloatArray* R2L_BusGetFloatArray(const std::string& name, int32_t passId, int index) override;
    StringArray* R2L_BusGetStringArray(const std::string& name, int32_t passId, int index) override;
    PointArray* R2L_BusGetPointArray(const std::string& name, int32_t passId, int index) override;
    float* R2L_BusGetColorMatrix(const std::string& name, int32_t passId, int index) override;
    void R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type,
                             int index) override;
    void R2L_BusGetNames(int32_t passId, std::vector<std::string>& names, int index) override;
    void R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                       EndPointSet& endPoints, int index) override;

    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_ReLink(int32_t passId, int index) override;
    void L2R_OffsetChange(int32_t passId, CInst* component, int index) override;
    bool L2R_StreamIsActive(int32_t passId, int index) override;
    void L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;

    size_t GetSpareCount() const { return m_spares.size(); }

protected:
    size_t GetElementCount() const override;
    CConnectorBase* GetElement(size_t element) const override;
    bool HasElementInputs() const override { return true; }
    void AppendElement() override;
    void ArrangeElements() override;
    void TrimElements() override;
    void RefreshElements() override;
    int GetMinimumRows() const override { return 2; }

private:
    BusElementList<CConnectorIn> Elements() { return {m_inputs, 1, m_spares}; }
    // The input of the first element of that name; null when none is.
    CConnectorIn* FirstInput(const std::string& name);
    // The inputs of every element of that name (every element for an empty name when asked).
    std::vector<CConnectorIn*> Inputs(const std::string& name, bool everyForEmpty);
    void Place(CConnectorIn* input, size_t index);

    std::vector<bool> m_initMarks;
    int32_t m_fullInitPassId = -1;
    int32_t m_reLinkPassId = -1;
    std::vector<std::unique_ptr<CConnectorIn>> m_spares;
};

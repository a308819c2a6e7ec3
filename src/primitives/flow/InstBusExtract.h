#pragma once
// Hands chosen elements of a bus out: input 0 holds the names, input 1 the bus, and each name
// gets an element output of the type its links want. Value requests, stream data and type
// hints go up the bus by name; triggers come down by name to every output of that name.
// Stream elements are copied sample by sample into slots of the component's own data area,
// which starts with 32 bytes of scratch memory.

#include "primitives/flow/InstBusBase.h"

class CInstBusExtract : public CInstBusBase
{
public:
    static constexpr int16_t kTypeId = 200;
    static constexpr int32_t kSlotSize = 32;

    CInstBusExtract(int16_t typeId, CInstCustom* parent, platform::PointF position);
    ~CInstBusExtract() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void UpdateOutputs() override;
    void OnOutputUnlinked(int index) override;

    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition, int index) override;
    void R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index) override;
    int32_t R2L_GetOffset(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    CPaintTool* R2L_GetPaintTool(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    float* R2L_GetColorMatrix(int32_t passId, int index) override;
    void R2L_SetInOutType(int32_t passId, int32_t type, int index) override;
    void R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;

    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_BusTriggerId(const std::string& name, int32_t passId, int index) override;
    void L2R_BusReLink(const std::string& name, int32_t passId, int index) override;
    void L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name,
                             int index) override;
    int32_t L2R_BusGetInputType(const std::string& name, int32_t passId, int index) override;
    bool L2R_StreamIsActive(int32_t passId, int index) override;
    void L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                       EndPointSet& endPoints, int index) override;

    size_t GetSpareCount() const { return m_spares.size(); }
    int32_t GetBaseOffset() const { return m_baseOffset; }

protected:
    void ParseNames() override;
    size_t GetElementCount() const override;
    CConnectorBase* GetElement(size_t element) const override;
    bool HasElementInputs() const override { return false; }
    void AppendElement() override;
    void ArrangeElements() override;
    void TrimElements() override;
    void RefreshElements() override;
    int GetMinimumRows() const override { return 3; }

private:
    BusElementList<CConnectorOut> Elements() { return {m_outputs, 0, m_spares}; }
    void Place(CConnectorOut* output, size_t index);
    // The name of element output index; null beyond the names or the outputs.
    const std::string* ElementName(int index);
    // The type output index's links resolve to; a float-stream output that lost its links
    // asks the bus for a generic Stream, a stream type is announced up the bus.
    int ResolveElementType(size_t index);
    int32_t CountStreamOutputsBelow(size_t index) const;

    std::vector<int32_t> m_elementPassIds;
    int32_t m_streamActivePassId = -1;
    bool m_streamActive = false;
    int32_t m_allocatePassId = -1;
    int32_t m_setTypePassId = -1;
    int32_t m_baseOffset = 0;
    std::vector<std::unique_ptr<CConnectorOut>> m_spares;
};

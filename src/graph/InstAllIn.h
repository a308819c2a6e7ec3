#pragma once
// The input pin of a module: a component inside the module with one output connector, which
// mirrors the module's input connector m_inIndex. Requests that the content sends upstream
// through the pin's output go on to that module connector and from there outside; the pin
// also carries the type rules of the module boundary (Template pins, generic stream pins) and
// the name under which the module shows its connector.

#include "graph/Inst.h"

#include <atomic>

class CConnectorIn;

class CInstAllIn : public CInst
{
public:
    // Built on descriptor 138 whatever the type id; a preset id gives the pin its type.
    CInstAllIn(int16_t typeId, CInstCustom* module, platform::PointF position);
    // Frees a module connector still held from a detach.
    ~CInstAllIn() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void Detach() override;
    void Attach() override;
    void UpdateAll() override {}
    platform::RectF GetLabelRect(platform::PointF point) override;
    void SetLabel(const std::string& text) override;
    void SetInIndex(int index) override { m_inIndex = index; }
    void OnOutputUnlinked(int index) override;
    void SetOutputType(int index, int type) override;
    bool IsOutputTemplate(int index) override;
    bool IsOutputStream(int index) override;
    bool IsOutputStreamBoolean(int index) override;
    bool IsOutputStreamDouble(int index) override;
    bool CanChangeOutputType(int) override { return true; }
    bool CanChangeInputType(int) override { return false; }
    void GetOutputTypes(std::vector<int>& types, int index) override;

    // Requests forwarded to the module's input connector m_inIndex.
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    void R2L_BusAllocateOffsets(const std::string& name, int32_t passId, int32_t& runningOffset,
                                int index) override;
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition, int index) override;
    void R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                        unsigned char* codeBuffer, int32_t& codePosition, int index) override;
    void R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index) override;
    // Binds the pin to the sound process first.
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index) override;
    void R2L_BusInitData(const std::string& name, int32_t passId, CMonoSoundProcess* soundProcess,
                         int index) override;
    void R2L_BusInitSound(const std::string& name, int32_t passId, CSoundInitCollector* collector,
                          int index) override;
    int32_t R2L_GetOffset(int32_t passId, int index) override;
    int32_t R2L_BusGetOffset(const std::string& name, int32_t passId, int index) override;
    void R2L_SetView(int32_t passId, CLink* link, int index) override;
    void R2L_ClearView(int32_t passId, int index) override;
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
    CMemBlock* R2L_GetMem(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    BitmapArray* R2L_GetBitmapArray(int32_t passId, int index) override;
    MemArray* R2L_GetMemArray(int32_t passId, int index) override;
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
    CInstCustom* R2L_GetInstCustom(int32_t passId, int index) override;
    void R2L_InvalidateView(int32_t passId, int index) override;
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index) override;
    void R2L_PresetFloatAutomation(int32_t parameterIndex, float value, int index) override;
    void R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording,
                                            int index) override;
    // Generic stream pins take the concrete stream type of their family and pass it on
    // upstream; a pin with a concrete type of its own ignores the request.
    void R2L_SetInOutType(int32_t passId, int32_t type, int index) override;
    CSchematicControlArea* R2L_GetWndArea(int32_t passId, const platform::RectF& rect, float scale,
                                          int index) override;
    platform::RectF* R2L_GetViewArea(int32_t passId, int index) override;
    void R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type,
                             int index) override;
    float* R2L_GetColorMatrix(int32_t passId, int index) override;
    float* R2L_BusGetColorMatrix(const std::string& name, int32_t passId, int index) override;
    void R2L_BusGetNames(int32_t passId, std::vector<std::string>& names, int index) override;
    CInst* R2L_GetView(int32_t passId, int index) override;
    void R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;
    void R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                       EndPointSet& endPoints, int index) override;

    // Appended to the component operations: true only for the pins of a property control.
    virtual bool IsPropertyPin() { return false; }

    // The follow tests: the pin has a fixed float, boolean or double poly or mono type.
    bool IsFixedFloatStream();
    bool IsFixedBooleanStream();
    bool IsFixedDoubleStream();
    bool IsAnyFixedStream();
    // The pin's own connector (output 0); null only while it has none.
    CConnectorOut* GetPinConnector() { return GetOutput(0); }
    const std::string& GetCaption() const { return m_caption; }

    // Members, in order.
    int32_t m_createdTypeId;
    std::string m_caption;
    // The module input connector taken out by Detach; owned by the pin until Attach.
    CConnectorIn* m_detachedConnector = nullptr;
    int32_t m_inIndex = -1;
    uint8_t m_pinFlags = 0;

protected:
    // The module input connector m_inIndex; null (and one log line per pin) when the pin has
    // no module connector, so that every forwarded request answers its empty value.
    CConnectorIn* ModuleInput(const char* handler);

private:
    std::atomic<bool> m_reportedNoConnector{false};
};

// Creates an input pin for one of the input-pin type ids and gives the module its new input
// connector at the next index; without a module the pin keeps index -1.
CInstAllIn* CreateModuleInputPin(int16_t typeId, CInstCustom* module, platform::PointF position);

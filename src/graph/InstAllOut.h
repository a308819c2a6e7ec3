#pragma once
// The output pin of a module: a component inside the module with one input connector, which
// mirrors the module's output connector m_outIndex. Messages and triggers that the content
// pushes into the pin's input go on to that module connector and from there outside; like the
// input pin it carries the type rules of the module boundary and the connector's name.

#include "graph/Inst.h"

#include <atomic>

class CConnectorOut;

class CInstAllOut : public CInst
{
public:
    // Built on descriptor 139 whatever the type id; a preset id gives the pin its type. Every
    // output pin registers for UpdateOutputs after a load.
    CInstAllOut(int16_t typeId, CInstCustom* module, platform::PointF position);
    // Frees a module connector still held from a detach.
    ~CInstAllOut() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void Detach() override;
    void Attach() override;
    // Pushes a fixed stream type of its own into the module.
    void UpdateOutputs() override;
    void UpdateAll() override {}
    platform::RectF GetLabelRect(platform::PointF point) override;
    void SetLabel(const std::string& text) override;
    void SetOutIndex(int index) override { m_outIndex = index; }
    void OnInputUnlinked(int index) override;
    void SetInputType(int index, int type) override;
    bool IsInputTemplate(int index) override;
    bool IsInputStream(int index) override;
    bool IsInputStreamBoolean(int index) override;
    bool IsInputStreamDouble(int index) override;
    bool CanChangeOutputType(int) override { return false; }
    bool CanChangeInputType(int) override { return true; }
    void GetInputTypes(std::vector<int>& types, int index) override;

    // Messages forwarded to the module's output connector m_outIndex.
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                           int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_BusTriggerId(const std::string& name, int32_t passId, int index) override;
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;
    void L2R_MidiAllNotesOff(int32_t passId, int index) override;
    void L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int index) override;
    void L2R_GetPresetInsts(std::vector<CInst*>& presets, int index) override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
    void L2R_SetVstParameter(int32_t parameterIndex, int32_t flags, float value,
                             int index) override;
    void L2R_SetNProgs(int32_t count, int index, bool clear) override;
    void L2R_SetCurrentProg(int32_t program, int index, bool force) override;
    void L2R_ClearCurrentProg(int index, bool trigger) override;
    void L2R_SaveCurrentProg(int index) override;
    void L2R_SetLock(bool locked, int index) override;
    void* L2R_GetRule(int32_t passId, int index) override;
    void L2R_ReLink(int32_t passId, int index) override;
    void L2R_OffsetChange(int32_t passId, CInst* component, int index) override;
    // A pin with a fixed stream type pushes it back into the module; any other passes the
    // change on outside, once per pass id.
    void L2R_TypeChanged(int32_t passId, int index) override;
    void L2R_BusReLink(const std::string& name, int32_t passId, int index) override;
    void L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name,
                             int index) override;
    // An outside request for a concrete stream type, handed in by the module: generic stream
    // pins take it and pass it into the module, once per pass id.
    void R2L_SetInOutType(int32_t passId, int32_t type, int index) override;
    void L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs,
                             int index) override;
    void L2R_ViewAreaChanged(int32_t passId, int index) override;
    void L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity, int32_t tag,
                      IVoices* voiceOwner, int index) override;
    void L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                         int32_t tag, int index) override;
    void L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                         int32_t tag, int index) override;
    void L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                          int32_t tag, int index) override;
    int32_t L2R_BusGetInputType(const std::string& name, int32_t passId, int index) override;
    void T_Event(CTimedEventBase* event, int index) override;
    // Asks the module output once per pass id and keeps the answer.
    bool L2R_StreamIsActive(int32_t passId, int index) override;
    void L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;
    void L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                       EndPointSet& endPoints, int index) override;

    // Appended to the component operations: true only for the pins of a property control.
    virtual bool IsPropertyPin() { return false; }

    // SetInputType, with the pin flags changed only when asked.
    void ApplyInputType(int index, int type, bool updateFlags);
    // The follow tests: the pin has a fixed float, boolean or double poly or mono type.
    bool IsFixedFloatStream();
    bool IsFixedBooleanStream();
    bool IsFixedDoubleStream();
    bool IsAnyFixedStream();
    // The pin's own connector (input 0); null only while it has none.
    CConnectorIn* GetPinConnector() { return GetInput(0); }
    const std::string& GetCaption() const { return m_caption; }

    // Members, in order.
    int32_t m_createdTypeId;
    int32_t m_streamActivePassId = -1;
    bool m_streamActive = false;
    int32_t m_typeRequestPassId = -1;
    std::string m_caption;
    uint8_t m_pinFlags = 0;
    // The module output connector taken out by Detach; owned by the pin until Attach.
    CConnectorOut* m_detachedConnector = nullptr;
    int32_t m_outIndex = -1;

protected:
    // The module output connector m_outIndex; null (and one log line per pin) when the pin has
    // no module connector, so that every forwarded message has no effect.
    CConnectorOut* ModuleOutput(const char* handler);

private:
    std::atomic<bool> m_reportedNoConnector{false};
};

// Creates an output pin for one of the output-pin type ids and gives the module its new output
// connector at the next index; without a module the pin keeps index -1.
CInstAllOut* CreateModuleOutputPin(int16_t typeId, CInstCustom* module, platform::PointF position);

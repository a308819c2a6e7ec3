#pragma once
// The sending end of a wireless link: one input, no drawn link. It feeds every wireless in of
// the same label and data type inside the sub-modules of its home module (its parent, or its
// parent's parent for type id 419), relaying the messages that reach its input to the output
// of each of its ins. The list of ins is rebuilt by a search of the module tree (UpdateLinks)
// and saved as child-index paths below the home module.

#include "graph/Inst.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInstWirelessIn;

// Type ids of the two ends and of their older forms.
constexpr int16_t kTypeIdWirelessOut = 401;
constexpr int16_t kTypeIdWirelessIn = 402;
constexpr int16_t kTypeIdGrandparentWirelessOut = 419;
constexpr int16_t kTypeIdWirelessOutView = 187;
constexpr int16_t kTypeIdWirelessInView = 188;
constexpr int16_t kTypeIdWirelessOutPreset = 202;
constexpr int16_t kTypeIdWirelessInPreset = 203;

// The flags byte of both ends.
constexpr uint8_t kWirelessExplicitType = 0x1;
constexpr uint8_t kWirelessFloatStream = 0x2;
constexpr uint8_t kWirelessBooleanStream = 0x4;
constexpr uint8_t kWirelessDoubleStream = 0x8;

class CConnectorBase;

// Old type codes that the records map on load.
int MapOldWirelessType(int type);
// Labels a wireless end "Properties" when its own label is empty and the first link of its
// connector comes from a properties panel view (type id 1192 or 400).
void ApplyWirelessPropertiesLabel(CInst* component, CConnectorBase* connector);
// Whether a wireless end whose connector has the type carries a stream of the kind that a
// stream flag names (float, boolean or double): its flags chose the kind, or they chose no type
// and the type is of the kind's family.
bool IsWirelessStreamKind(uint8_t flags, uint8_t streamFlag, int type);
// Whether a wireless link of the type announces its value again on a full update: values do;
// streams, triggers, views and presets do not.
bool IsWirelessValueAnnounced(int type);

// Wireless records older than this version hold a flags byte that is only a yes or no.
constexpr int kWirelessFlagsBitsVersion = 60;

class CInstWirelessOut : public CInst
{
public:
    // A saved path: element 0 the count n, then n child indices, innermost first.
    using SavedPath = std::vector<int32_t>;

    // Type id 187, 202, 401 or 419; the descriptor is 419 for 419, else 401. Registers with the
    // engine and joins the module's attach list.
    CInstWirelessOut(int16_t typeId, CInstCustom* parent, platform::PointF position);
    // Unless the engine or the process is being taken down: leaves the engine and the attach
    // list and unlinks its ins.
    ~CInstWirelessOut() override;

    int16_t GetWirelessTypeId() const { return m_typeId; }
    bool IsGrandparentOut() const { return m_typeId == kTypeIdGrandparentWirelessOut; }
    // The parent, or the parent's parent for type id 419; null when there is none.
    CInstCustom* GetHomeModule();
    // The data type of input 0; 0 without input.
    int GetInputType();
    const std::vector<CInstWirelessIn*>& GetIns() const { return m_ins; }
    uint8_t GetFlags() const { return m_flags; }
    bool HasSavedLinkPaths() const { return m_savedPaths != nullptr; }

    // Matching: equal data types of the connectors and byte-equal labels.
    bool MatchesOut(CInstWirelessOut* other);
    bool MatchesTypeAndLabel(int type, const std::string& label);
    bool MatchesIn(CInstWirelessIn* in);

    // Link list operations. TryLink and InsertIn test the match and do not touch the in's list.
    bool TryLink(CInstWirelessIn* in);
    bool InsertIn(CInstWirelessIn* in, int position);
    void RemoveIn(CInstWirelessIn* in);
    void UnlinkAll();
    // Searches the ins again from the home module and applies the difference to both sides.
    void UpdateLinks();

    // The saved list of ins: a count, then one child-index path per in below the home module.
    void LoadLinkPaths(platform::Archive& archive);
    void SaveLinkPaths(platform::Archive& archive);
    // After a load: links the ins that the saved paths name, or searches when they fail.
    void ResolveSavedLinks();

    // Stream kinds of the input (see the flags).
    bool IsFixedFloatStream();
    bool IsFixedBooleanStream();
    bool IsFixedDoubleStream();
    bool IsAnyFixedStream();
    bool IsBooleanStreamKind();
    bool IsDoubleStreamKind();

    // CInst ---------------------------------------------------------------------------------------
    // From the string table: one pair of texts for type id 419, another for the other outs.
    std::string GetName() override;
    // The radio-wave mark, in the active colour while the component has a partner.
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;
    platform::RectF GetLabelRect(platform::PointF point) override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    void UpdateOutputs() override;
    void UpdateAll() override;
    bool IsWirelessOut() override { return true; }
    void OnInputUnlinked(int index) override;
    void SetInputType(int index, int type) override;
    bool IsInputTemplate(int index) override;
    bool IsInputStream(int index) override;
    bool IsInputStreamBoolean(int index) override;
    bool IsInputStreamDouble(int index) override;
    bool CanChangeInputType(int index) override;
    void GetInputTypes(std::vector<int>& types, int index) override;
    void R2L_SetInOutType(int32_t passId, int32_t type, int index) override;

    // Messages relayed to the output of every in.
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
    void L2R_TypeChanged(int32_t passId, int index) override;
    void L2R_BusReLink(const std::string& name, int32_t passId, int index) override;
    void L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name,
                             int index) override;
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
    void T_Event(CTimedEventBase* event, int index) override;
    bool L2R_StreamIsActive(int32_t passId, int index) override;
    void L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;
    void L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                       EndPointSet& endPoints, int index) override;
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                           int index) override;

    // Members, in order.
    int16_t m_typeId;
    // The ins this out feeds, in link order; not owned.
    std::vector<CInstWirelessIn*> m_ins;
    // Between loading and link resolution only.
    std::unique_ptr<std::vector<SavedPath>> m_savedPaths;
    // Pass-id guard of L2R_TypeChanged and L2R_GetWirelessOuts.
    int32_t m_wirelessPassId = -1;
    uint8_t m_flags = 0;

private:
    // Calls the relay on the output of every in, first to last, on a copy of the list.
    template <typename Call> void ForEachInOutput(Call call);
    // Sends R2L_SetInOutType with a fresh pass id upstream through the input.
    void SendTypeUpstream(int type);
    // A type was chosen, the flags did not choose the stream kind, and the input's type is of
    // the kind's family: the out pushes its own type upstream.
    bool IsFixedStream(uint8_t streamFlag);
};

#pragma once
// An output connector. Requests that arrive over a link are answered by the owner's handler
// with the output's index; messages and triggers that the owner sends go to the links in
// order (mouse messages in reverse order).

#include "graph/ConnectorBase.h"
#include "graph/RemoveListener.h"

#include <memory>

class CGuiItemHandle;
class CInstVoicesToPoly;
class CInstWirelessOut;
class CMidiMessage;
class CMouseEventInfo;
class CMouseTarget;
class CSchematicControlArea;
class CTimedEventBase;
class IVoices;

class CConnectorOut : public CConnectorBase, public IRemoveListener<CMonoSoundProcess>
{
public:
    // For outputs of the plain value types: the value as the running stream code sees it.
    struct ValueRecord
    {
        int32_t passId = -1;
        int32_t offset = 0;
        float value = 0;
        int32_t polyOffset = 0;
        CMonoSoundProcess* soundProcess = nullptr;
        CInstVoicesToPoly* voices = nullptr;
    };

    CConnectorOut(CInst* owner, int index, int16_t x, int16_t y);
    ~CConnectorOut() override;

    bool IsInput() override { return false; }
    // Also frees the value record, so that the next compilation makes a new one.
    void RemoveLink(CLink* link) override;
    bool IsBoundTo(void* object) override;
    // Counts the trigger and sends it along every link in order.
    void L2R_TriggerId(int32_t passId) override;
    // The sound process goes away.
    void OnRemove(CMonoSoundProcess* soundProcess) override;

    // The owner's answers for this output, converted from the output's data type to the type
    // asked for.
    int32_t GetInt(int32_t passId) override;
    float GetFloat(int32_t passId) override;
    bool GetBoolean(int32_t passId) override;
    platform::PointF GetPoint(int32_t passId) override;
    std::string GetString(int32_t passId) override;
    CInst::IntArray* GetIntArray(int32_t passId) override;
    CInst::FloatArray* GetFloatArray(int32_t passId) override;
    CInst::StringArray* GetStringArray(int32_t passId) override;
    CInst::PointArray* GetPointArray(int32_t passId) override;
    platform::Color* GetColor(int32_t passId) override;
    platform::RectF* GetArea(int32_t passId) override;
    platform::Bitmap* GetBitmap(int32_t passId) override;
    // Cached per pass id.
    int32_t GetOffset(int32_t passId) override;

    // Link list ----------------------------------------------------------------------------------
    uint8_t AddLink(CLink* link, bool keepOrder);
    void InsertLinkAtOrder(CLink* link);
    void OrderStoredLinks(bool keepOrder);
    // The component leaves its module: the links leave their inputs (they stay listed here).
    void DetachLinks();
    void AttachLinks();
    // A link was added, removed, detached or attached.
    void OnLinksChanged();
    // Writes the current value into the four lanes at the record's offset of the block.
    void WriteValueTo(unsigned char* dataBlock, bool poly);
    // After a trigger: re-reads the value into the record, the running code's data block and
    // the voices of the poly section it feeds. Nothing without record or engine.
    void PushValue(int32_t passId);

    // Requests from a link, answered by the owner with the output's index ------------------------
    // A value output answers the allocation, offset and initialisation requests itself: it
    // keeps its value in a 16-byte row of the data block and writes it there when triggered.
    void R2L_SetView(int32_t passId, CLink* link);
    void R2L_ClearView(int32_t passId);
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset);
    void R2L_BusAllocateOffsets(const std::string& name, int32_t passId, int32_t& runningOffset);
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition);
    void R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                        unsigned char* codeBuffer, int32_t& codePosition);
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess);
    void R2L_InitSound(int32_t passId, CSoundInitCollector* collector);
    void R2L_BusInitData(const std::string& name, int32_t passId, CMonoSoundProcess* soundProcess);
    void R2L_BusInitSound(const std::string& name, int32_t passId, CSoundInitCollector* collector);
    int32_t R2L_BusGetOffset(const std::string& name, int32_t passId);
    // Reaches the owner only while the output has a link.
    void R2L_SetInOutType(int32_t passId, int32_t type);
    void R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type);
    void R2L_BusGetNames(int32_t passId, std::vector<std::string>& names);
    // Stream outputs: the owner, then the links downstream.
    void R2L_GetPolyStreamEndPoints(int32_t passId, CInst::EndPointSet& endPoints);
    // Bus outputs: the owner, then the links downstream.
    void R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                       CInst::EndPointSet& endPoints);
    float R2L_BusGetFloat(const std::string& name, int32_t passId);
    int32_t R2L_BusGetInt(const std::string& name, int32_t passId);
    std::string R2L_BusGetString(const std::string& name, int32_t passId);
    platform::PointF R2L_BusGetPoint(const std::string& name, int32_t passId);
    platform::RectF* R2L_BusGetArea(const std::string& name, int32_t passId);
    platform::Color* R2L_BusGetColor(const std::string& name, int32_t passId);
    float* R2L_BusGetColorMatrix(const std::string& name, int32_t passId);
    CPaintTool* R2L_BusGetPaintTool(const std::string& name, int32_t passId);
    CInst::IntArray* R2L_BusGetIntArray(const std::string& name, int32_t passId);
    CInst::FloatArray* R2L_BusGetFloatArray(const std::string& name, int32_t passId);
    CInst::StringArray* R2L_BusGetStringArray(const std::string& name, int32_t passId);
    CInst::PointArray* R2L_BusGetPointArray(const std::string& name, int32_t passId);
    CInst::BitmapArray* R2L_GetBitmapArray(int32_t passId);
    float* R2L_GetColorMatrix(int32_t passId);
    platform::Font* R2L_GetFont(int32_t passId, float zoom);
    CInstCustom* R2L_GetInstCustom(int32_t passId);
    void* R2L_GetImage(int32_t passId);
    CMemBlock* R2L_GetMem(int32_t passId);
    CInst::MemArray* R2L_GetMemArray(int32_t passId);
    CInst* R2L_GetView(int32_t passId);
    // A Colour output answers with its converted paint tool: a solid brush of the colour.
    CPaintTool* R2L_GetPaintTool(int32_t passId);
    platform::StringFormat* R2L_GetStringFormat(int32_t passId);
    platform::RectF* R2L_GetViewArea(int32_t passId);
    CSchematicControlArea* R2L_GetWndArea(int32_t passId, const platform::RectF& rect, float scale);
    void R2L_InvalidateView(int32_t passId);
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect);
    void R2L_PresetFloatAutomation(int32_t parameterIndex, float value);
    void R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording);

    // Messages relayed to the links ------------------------------------------------------------
    // From the last link to the first, stopping once the event is handled.
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event);
    // From the last link to the first; a link holding the capture answers at once.
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point);
    // The first answer that is neither 0 nor Template.
    int32_t ResolveInputType(int32_t passId);
    int32_t L2R_BusGetInputType(const std::string& name, int32_t passId);
    // True as soon as one link answers true.
    bool L2R_StreamIsActive(int32_t passId);
    // The first link only.
    void* L2R_GetRule(int32_t passId);
    // Only while the output's type is a stream type, or Bus for the bus form.
    void L2R_GetPolyStreamEndPoints(int32_t passId, CInst::EndPointSet& endPoints);
    void L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                       CInst::EndPointSet& endPoints);
    // Over every link; an event sent over several links is restored before each delivery.
    void T_Event(CTimedEventBase* event);
    // Over every link in order.
    void L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name);
    void L2R_BusReLink(const std::string& name, int32_t passId);
    void L2R_BusTriggerId(const std::string& name, int32_t passId);
    void L2R_ClearCurrentProg(bool trigger);
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags);
    void L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items);
    void L2R_GetPresetInsts(std::vector<CInst*>& presets);
    void L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs);
    void L2R_MidiAllNotesOff(int32_t passId);
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message);
    void L2R_OffsetChange(int32_t passId, CInst* component);
    void L2R_ReLink(int32_t passId);
    void L2R_SaveCurrentProg();
    void L2R_SetCurrentProg(int32_t program, bool force);
    void L2R_SetLock(bool locked);
    void L2R_SetNProgs(int32_t count, bool clear);
    void L2R_SetVstParameter(int32_t parameterIndex, int32_t flags, float value);
    void L2R_TypeChanged(int32_t passId);
    void L2R_ViewAreaChanged(int32_t passId);
    void L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                         int32_t tag);
    void L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity, int32_t tag,
                      IVoices* voiceOwner);
    void L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                          int32_t tag);
    void L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                         int32_t tag);

    // Members, in order.
    std::unique_ptr<ValueRecord> m_valueRecord;
    // The arrays and paint tools that requests make of a value of another type: each
    // requesting thread keeps its own until it asks again.
    struct ConvertedAnswers;
    std::unique_ptr<ConvertedAnswers> m_converted;
    int32_t m_allocationPassId = -1;
    int32_t m_compilePassIds[kCompileStages] = {-1, -1, -1, -1};
    int32_t m_offsetPassId = -1;
    int32_t m_cachedOffset = 0;

private:
    // An output of a plain value type (String, Float, Int, Boolean, Value) with an owner: a
    // constant of the stream code, answered from its value record.
    bool IsValueOutput();
    // The engine allocates the offsets of a poly section.
    bool IsPolyAllocation();
    // The value record, made with the current value when missing.
    ValueRecord& GetValueRecord();
    // The record's value into the four lanes at its offset of its sound process's block.
    void WriteValueToProcess();
};

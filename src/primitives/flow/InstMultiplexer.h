#pragma once
// Routes one value of any type to one of many outputs: the Int input 0 chooses the output, the
// value input 1 reaches the chosen output only. Requests from the other outputs get neutral
// values (streams read a variable that holds zero); triggers, timed events and downstream
// messages leave through the chosen output alone. One unlinked output always follows the
// last linked one; outputs trimmed from the end are kept for reuse.

#include "asm/VarScalar.h"
#include "graph/Inst.h"

#include <memory>
#include <vector>

class CInstMultiplexer : public CInst
{
public:
    static constexpr int16_t kTypeId = 149;
    // The most outputs a loaded multiplexer makes; a larger saved count is cut to it.
    static constexpr int32_t kMaxExtraOutputs = 1024;

    CInstMultiplexer(int16_t typeId, CInstCustom* parent, platform::PointF position);
    ~CInstMultiplexer() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void UpdateOutputs() override;
    platform::RectF GetRect(float zoom) override;
    platform::RectF GetLabelRect(platform::PointF point) override;
    void OnInputUnlinked(int index) override;
    void OnOutputUnlinked(int index) override;
    // The background as wide as the descriptor's body and as high as the rows, the title as
    // wide.
    void DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                const platform::RectF* clip, uint32_t flags) override;
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;

    // Streams.
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    void R2L_BusAllocateOffsets(const std::string& name, int32_t passId, int32_t& runningOffset,
                                int index) override;
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition, int index) override;
    void R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                        unsigned char* codeBuffer, int32_t& codePosition, int index) override;
    void R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index) override;
    void R2L_BusInitData(const std::string& name, int32_t passId, CMonoSoundProcess* soundProcess,
                         int index) override;
    void R2L_BusInitSound(const std::string& name, int32_t passId, CSoundInitCollector* collector,
                          int index) override;
    int32_t R2L_GetOffset(int32_t passId, int index) override;
    int32_t R2L_BusGetOffset(const std::string& name, int32_t passId, int index) override;
    void R2L_SetInOutType(int32_t passId, int32_t type, int index) override;
    void R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type,
                             int index) override;
    void R2L_BusGetNames(int32_t passId, std::vector<std::string>& names, int index) override;
    bool L2R_StreamIsActive(int32_t passId, int index) override;
    void L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;
    void L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                       EndPointSet& endPoints, int index) override;
    void R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;
    void R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                       EndPointSet& endPoints, int index) override;
    void L2R_ReLink(int32_t passId, int index) override;

    // Values and views of the chosen output.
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
    float* R2L_GetColorMatrix(int32_t passId, int index) override;
    CInst* R2L_GetView(int32_t passId, int index) override;
    platform::RectF* R2L_GetViewArea(int32_t passId, int index) override;
    CSchematicControlArea* R2L_GetWndArea(int32_t passId, const platform::RectF& rect, float scale,
                                          int index) override;
    void R2L_InvalidateView(int32_t passId, int index) override;
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index) override;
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
    void R2L_PresetFloatAutomation(int32_t parameterIndex, float value, int index) override;
    void R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording,
                                            int index) override;

    // Messages: leave through the chosen output only.
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_BusTriggerId(const std::string& name, int32_t passId, int index) override;
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;
    void L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int index) override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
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

    int32_t GetChosenIndex() const { return m_chosen; }
    int GetCurrentType() const { return m_type; }
    size_t GetSpareCount() const { return m_spares.size(); }
    int32_t GetZeroOffset() const { return m_zero.GetOffset(); }

private:
    // Reads input 0 with the pass id and clamps it to the outputs, the free last one excluded;
    // true when the choice changed.
    bool UpdateChoice(int32_t passId);
    // Chooses with the pass id; the chosen output.
    CConnectorOut* RelayFrom(int32_t passId, int index);
    // Input 1 when output index is chosen after choosing with the pass id; else null.
    CConnectorIn* ValueFor(int32_t passId, int index);
    bool IsStream() const;
    // Every output and input 1 take the type; the outputs move to the body's right edge.
    void ApplyType();
    void ArrangeOutputs();
    void TrimOutputs();
    // With one unlinked output and an unlinked value input, the type returns to Template.
    void ReturnToTemplateWhenBare();
    void AppendOutput(int type);
    // The x offset of the outputs: the descriptor's width less 2.
    int16_t GetOutputX() const;

    int32_t m_chosen = 0;
    int m_type;
    std::vector<std::unique_ptr<CConnectorOut>> m_spares;
    CVarDouble m_zero{nullptr, "zero", 0.0, 0.0, 0.0, 0.0};
    bool m_streamActive = false;
    int32_t m_streamActivePassId = -1;
    int32_t m_allocatePassId = -1;
    int32_t m_initDataPassId = -1;
    int32_t m_compilePassIds[4] = {-1, -1, -1, -1};
    int32_t m_endPointPassId = -1;
    int32_t m_reLinkPassId = -1;
};

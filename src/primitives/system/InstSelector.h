#pragma once
// A selector of any connector type, streams included: the Int input 0 chooses one of the value
// inputs 1 and up, and the output behaves in every respect as the chosen input's link would.
// It starts untyped (Template), takes the type of the first concrete connector linked to it and
// grows a spare value input whenever its last one is linked; inputs trimmed from the end are
// kept aside for reuse. A change of selection on a stream path re-links the code downstream
// under the audio lock.

#include "graph/Inst.h"

#include <memory>
#include <vector>

// The body of a component whose height follows its connector count: one grid unit left of the
// position, the descriptor's width, 2n + 1 units high with n the largest of minRows, inputs + 1
// and outputs + 1; all times the zoom. The selector, the modulation matrix and the array
// builder and split use it.
platform::RectF GetGrowingBodyRect(CInst& component, float zoom, int minRows = 3);
// Sizes the descriptor's background of such a body to the width and to 2n + 3 units, n the
// larger connector count, and its title to the width.
void SizeGrowingBody(CInst& component, float width);

class CInstSelector : public CInst
{
public:
    static constexpr int16_t kTypeId = 137;
    // The retired id makes the same component, which gives itself kTypeId.
    static constexpr int16_t kRetiredTypeId = 444;
    // The most value inputs a loaded selector makes; a larger saved count is cut to it.
    static constexpr int32_t kMaxExtraInputs = 1024;

    CInstSelector(CInstCustom* parent, platform::PointF position);
    // The factory's form: every type id makes a selector of kTypeId.
    CInstSelector(int16_t typeId, CInstCustom* parent, platform::PointF position);
    ~CInstSelector() override;

    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void UpdateOutputs() override;
    platform::RectF GetRect(float zoom) override;
    void OnInputUnlinked(int index) override;
    // An input typed from outside: the next change of links types every input again.
    void SetInputType(int index, int type) override;
    void OnOutputUnlinked(int index) override;
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;

    // Stream compilation.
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
    void L2R_OffsetChange(int32_t passId, CInst* component, int index) override;

    // Views and values of the chosen input.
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

    // Messages: passed on only from the chosen input.
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_BusTriggerId(const std::string& name, int32_t passId, int index) override;
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;
    void L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int index) override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                           int index) override;
    void L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name,
                             int index) override;
    void L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity, int32_t tag,
                      IVoices* voiceOwner, int index) override;
    void L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                         int32_t tag, int index) override;
    void L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                         int32_t tag, int index) override;
    void L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                          int32_t tag, int index) override;
    void T_Event(CTimedEventBase* event, int index) override;

    int32_t GetSelectedIndex() const { return m_selected; }
    int GetCurrentType() const { return m_type; }
    size_t GetKeptAsideCount() const { return m_keptAside.size(); }

private:
    // Reads input 0 with the pass id and clamps it to the value inputs, the spare excluded;
    // true when the selection changed.
    bool UpdateSelection(int32_t passId);
    // The chosen value input; null when there is none.
    CConnectorIn* Chosen();
    // Brings the selection up to date, then the chosen input.
    CConnectorIn* ChosenAt(int32_t passId);
    // Brings the selection up to date; the output when the message came on the chosen input.
    CConnectorOut* RelayFrom(int32_t passId, int index);
    bool IsStream() const;
    // Every value input and the output take the current type.
    void ApplyType();
    void ApplyOutputType();
    // The links of an input changed: room made, the type taken, the inputs past the last
    // linked one but one kept aside. The first settles in time proportional to the inputs that
    // come or go, and answers false when the type changes or the inputs kept aside or their
    // types may not be as the last settle left them; the second then goes over every input.
    bool SettleLinkChange(int index);
    void SettleAllInputs(int index);
    // How many of the inputs kept first have links, counted up to the first without.
    size_t KeptWithLinks() const;
    void KeepLastAside();
    // The most recently kept input comes back at the end with the current type.
    void TakeBackKept();
    // Appends a value input of the type below the last one.
    void AppendInput(int type);
    // With the spare alone left and nothing linked, the type returns to Template.
    void ReturnToTemplateWhenBare();
    void AdoptOutputType();

    int32_t m_selected = 0;
    int m_type;
    std::vector<std::unique_ptr<CConnectorIn>> m_keptAside;
    // How many of the inputs kept first have links, all others kept having none, and whether
    // every value input but the spare holds the current type, as the last settle left them.
    size_t m_keptLinked = 0;
    bool m_typesFollow = true;
    bool m_loadedUntyped = false;
    bool m_streamActive = false;
    int32_t m_streamActivePassId = -1;
    CMonoSoundProcess* m_dataBlock = nullptr;
    int32_t m_allocatePassId = -1;
    int32_t m_initSoundPassId = -1;
    int32_t m_initDataPassId = -1;
    int32_t m_compilePassIds[4] = {-1, -1, -1, -1};
    int32_t m_endPointPassId = -1;
    int32_t m_reLinkPassId = -1;
    int32_t m_offsetChangePassId = -1;
};

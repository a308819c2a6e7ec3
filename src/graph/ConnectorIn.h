#pragma once
// An input connector. Requests that the owner makes of an input go to its links in order and
// combine their answers; messages that arrive over a link reach the owner with the input's
// index.

#include "graph/ConnectorBase.h"

#include <map>
#include <memory>

class CInstWirelessOut;
class CGuiItemHandle;
class CMidiMessage;
class CMouseEventInfo;
class CMouseTarget;
class CSchematicControlArea;
class CTimedEventBase;
class IVoices;

class CConnectorIn : public CConnectorBase
{
public:
    // For a Bus input with several links: the slots of the bus elements.
    struct BusElementMap
    {
        int32_t temporaryOffset = 0;
        std::map<std::string, int32_t> offsets;
        std::string lastName;
        int32_t lastPassId = -1;
    };
    // What an input keeps to combine several links.
    struct CombinationRecord
    {
        int32_t passId = -1;
        // The input's own 64-byte slot in the data block.
        int32_t slotOffset = 0;
        std::unique_ptr<CInst::FloatArray> floatArray;
        std::unique_ptr<CInst::IntArray> intArray;
        std::unique_ptr<CInst::StringArray> stringArray;
        std::unique_ptr<CInst::PointArray> pointArray;
    };

    CConnectorIn(CInst* owner, int index, int16_t x, int16_t y);
    ~CConnectorIn() override;

    bool IsInput() override { return true; }
    void RemoveLink(CLink* link) override;
    bool IsBoundTo(void* object) override;
    // Counts the trigger and hands it to the owner with the input's index.
    void L2R_TriggerId(int32_t passId) override;

    // Combined values of the links: sums, logical or, concatenation in link order.
    int32_t GetInt(int32_t passId) override;
    float GetFloat(int32_t passId) override;
    bool GetBoolean(int32_t passId) override;
    platform::PointF GetPoint(int32_t passId) override;
    std::string GetString(int32_t passId) override;
    // One link: its array; several: element-wise combination into a cached array, rebuilt
    // under the audio mutex and then the engine's value lock (so a caller that holds the value
    // lock must hold the audio mutex too). The array stays valid until the next such request.
    CInst::IntArray* GetIntArray(int32_t passId) override;
    CInst::FloatArray* GetFloatArray(int32_t passId) override;
    CInst::StringArray* GetStringArray(int32_t passId) override;
    CInst::PointArray* GetPointArray(int32_t passId) override;
    // The first link's answer.
    platform::Color* GetColor(int32_t passId) override;
    platform::RectF* GetArea(int32_t passId) override;
    platform::Bitmap* GetBitmap(int32_t passId) override;

    // Link list ----------------------------------------------------------------------------------
    // Appends the link; with keep order the list follows the links' order numbers, otherwise
    // every link is renumbered by position. Returns the link's number.
    uint8_t AddLink(CLink* link, bool keepOrder);
    // Puts the link back at its order number (appended when beyond the end) and renumbers.
    void InsertLinkAtOrder(CLink* link);
    // Puts the stored links appended by a load in order (AppendStoredLink): with keep order by
    // their order numbers, as AddLink puts each; otherwise renumbered by position.
    void OrderStoredLinks(bool keepOrder);
    // The component leaves its module: the links leave their outputs (they stay listed here).
    void DetachLinks();
    // The component returns: the links go back to their outputs.
    void AttachLinks();
    // A link was added, removed, detached or attached.
    void OnLinksChanged();
    // The type of the output at the far end of the first link; 0 without link.
    int GetSourceType();

    // Stream compilation ------------------------------------------------------------------------
    // Only an input with a type record whose type is a stream type, Template or none takes part;
    // an unlinked input still reserves and answers its own 64-byte slot. Each request runs once
    // per pass id (the compile request once per stage).
    //
    // True when the input combines its links into its own slot: two or more links, or one link
    // from an output of another precision (float, double or boolean streams).
    bool MustCombine();
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset);
    // Relays the stage to the links; an input that combines then appends the code that loads
    // the first link's value, merges every later one and stores the sum in its slot. Raises
    // the conversion code's error when a piece of code is missing.
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition);
    // The data-block offset of the input's value: its own slot, or the offset of the output
    // that it reads directly. Cached per pass id.
    int32_t GetOffset(int32_t passId) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess);
    void R2L_InitSound(int32_t passId, CSoundInitCollector* collector);
    // The bus forms: with several links the input keeps a 32-byte temporary slot and one
    // 32-byte slot per element name that its links deliver.
    void R2L_BusAllocateOffsets(const std::string& name, int32_t passId, int32_t& runningOffset);
    // Emits nothing of its own for an element name that the allocation did not gather.
    void R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                        unsigned char* codeBuffer, int32_t& codePosition);
    int32_t R2L_BusGetOffset(const std::string& name, int32_t passId);
    void R2L_BusInitData(const std::string& name, int32_t passId, CMonoSoundProcess* soundProcess);
    void R2L_BusInitSound(const std::string& name, int32_t passId, CSoundInitCollector* collector);
    void R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                       CInst::EndPointSet& endPoints);

    // Requests relayed to the links --------------------------------------------------------------
    void R2L_SetView(int32_t passId);
    void R2L_ClearView(int32_t passId);
    void R2L_InvalidateView(int32_t passId);
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect);
    void R2L_PresetFloatAutomation(int32_t parameterIndex, float value);
    void R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording);
    void R2L_SetInOutType(int32_t passId, int32_t type);
    void R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type);
    void R2L_BusGetNames(int32_t passId, std::vector<std::string>& names);
    void R2L_GetPolyStreamEndPoints(int32_t passId, CInst::EndPointSet& endPoints);
    // Requests answered by the first link.
    CInst::BitmapArray* R2L_GetBitmapArray(int32_t passId);
    float* R2L_GetColorMatrix(int32_t passId);
    platform::Font* R2L_GetFont(int32_t passId, float zoom);
    void* R2L_GetImage(int32_t passId);
    CMemBlock* R2L_GetMem(int32_t passId);
    CInst::MemArray* R2L_GetMemArray(int32_t passId);
    CInst* R2L_GetView(int32_t passId);
    CPaintTool* R2L_GetPaintTool(int32_t passId);
    platform::StringFormat* R2L_GetStringFormat(int32_t passId);
    platform::RectF* R2L_GetViewArea(int32_t passId);
    CInstCustom* R2L_GetInstCustom(int32_t passId);
    // Every link is asked: an area of the component that last took the mouse wins at once,
    // else the first answer.
    CSchematicControlArea* R2L_GetWndArea(int32_t passId, const platform::RectF& rect, float scale);

    // Bus element values of the links, combined as the plain values are.
    int32_t R2L_BusGetInt(const std::string& name, int32_t passId);
    float R2L_BusGetFloat(const std::string& name, int32_t passId);
    platform::PointF R2L_BusGetPoint(const std::string& name, int32_t passId);
    std::string R2L_BusGetString(const std::string& name, int32_t passId);
    CInst::IntArray* R2L_BusGetIntArray(const std::string& name, int32_t passId);
    CInst::FloatArray* R2L_BusGetFloatArray(const std::string& name, int32_t passId);
    CInst::PointArray* R2L_BusGetPointArray(const std::string& name, int32_t passId);
    CInst::StringArray* R2L_BusGetStringArray(const std::string& name, int32_t passId);
    // The first link's answer.
    platform::RectF* R2L_BusGetArea(const std::string& name, int32_t passId);
    platform::Color* R2L_BusGetColor(const std::string& name, int32_t passId);
    float* R2L_BusGetColorMatrix(const std::string& name, int32_t passId);
    CPaintTool* R2L_BusGetPaintTool(const std::string& name, int32_t passId);

    // Messages from a link, handed to the owner with the input's index ---------------------------
    void L2R_BusTriggerId(const std::string& name, int32_t passId);
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message);
    void L2R_MidiAllNotesOff(int32_t passId);
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event);
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point);
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags);
    void L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items);
    void L2R_GetPresetInsts(std::vector<CInst*>& presets);
    void L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs);
    void* L2R_GetRule(int32_t passId);
    bool L2R_StreamIsActive(int32_t passId);
    // The input's own type when concrete, else the owner's answer.
    int32_t ResolveInputType(int32_t passId);
    int32_t L2R_BusGetInputType(const std::string& name, int32_t passId);
    // Only for stream inputs: the owner, then the links upstream.
    void L2R_GetPolyStreamEndPoints(int32_t passId, CInst::EndPointSet& endPoints);
    void L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                       CInst::EndPointSet& endPoints);
    void L2R_ReLink(int32_t passId);
    void L2R_BusReLink(const std::string& name, int32_t passId);
    void L2R_OffsetChange(int32_t passId, CInst* component);
    void L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name);
    void L2R_TypeChanged(int32_t passId);
    void L2R_ViewAreaChanged(int32_t passId);
    void L2R_SetNProgs(int32_t count, bool clear);
    void L2R_SetCurrentProg(int32_t program, bool force);
    void L2R_ClearCurrentProg(bool trigger);
    void L2R_SaveCurrentProg();
    void L2R_SetLock(bool locked);
    void L2R_SetVstParameter(int32_t parameterIndex, int32_t flags, float value);
    void L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity, int32_t tag,
                      IVoices* voiceOwner);
    void L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                         int32_t tag);
    void L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                         int32_t tag);
    void L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                          int32_t tag);
    void T_Event(CTimedEventBase* event);

    // Members, in order.
    std::unique_ptr<BusElementMap> m_busElements;
    std::unique_ptr<CombinationRecord> m_combination;
    // The arrays combined for a thread that holds the engine's drawing mutex (painting), which
    // only such a thread touches; the other members stay unused.
    std::unique_ptr<CombinationRecord> m_drawingCombination;
    int32_t m_allocationPassId = -1;
    int32_t m_compilePassIds[kCompileStages] = {-1, -1, -1, -1};
    int32_t m_offsetPassId = -1;
    int32_t m_cachedOffset = 0;

private:
    CombinationRecord& Combination();
    CombinationRecord& DrawingCombination();
    // Whether the input's type takes part in stream compilation.
    bool TakesPartInStreams();
    // Gives the input its own 64-byte slot at the counter.
    void ReserveSlot(int32_t& runningOffset);
    CLink* FirstLink() const { return m_links.empty() ? nullptr : m_links.front(); }
    // One link: its array. Several: the cached array of the record member, rebuilt by
    // combining each link's array into it element by element.
    template <typename Element, typename Ask, typename Combine>
    std::vector<Element>*
    CombineArrays(std::unique_ptr<std::vector<Element>> CombinationRecord::*cache, Ask ask,
                  Combine combine);
};

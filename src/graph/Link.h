#pragma once
// A link joins one output connector to one input connector inside a module. The module's
// content owns it; both connectors list it in the order of its order number for their end.
// Requests cross it from the input end to the output end, messages and triggers the other
// way. It counts how deeply triggers and value requests nest through it and marks itself as a
// loop at the engine's limit, steers captured mouse events, and keeps its bend points.

#include "graph/Inst.h"
#include "platform/draw/Geometry.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CConnectorIn;
class CConnectorOut;
class CGuiItemHandle;
class CInstCustom;
class CInstWirelessOut;
class CMidiMessage;
class CMouseEventInfo;
class CMouseTarget;
class CSchematicControlArea;
class CTimedEventBase;
class IVoices;

namespace platform
{
class Archive;
}

// The bend points of a link, x and y in grid units, from the output to the input.
class CLinkPoints
{
public:
    // A list holds at most this many values (16382 points and one more).
    static constexpr int16_t kMaxValueCount = 32765;

    CLinkPoints() = default;
    ~CLinkPoints();
    CLinkPoints(const CLinkPoints& other);
    CLinkPoints& operator=(const CLinkPoints&) = delete;

    // Appends, unless the list is full. Only the low 16 bits of each coordinate are kept.
    void Add(int32_t x, int32_t y);
    int GetPointCount() const { return m_count / 2; }
    // The coordinate of point i; 0 outside the list.
    int16_t GetX(int i) const;
    int16_t GetY(int i) const;
    // Inserts before point i (a negative i counts as 0); nothing for i at or past the end.
    void InsertAt(int i, int32_t x, int32_t y);
    void RemoveAt(int i);
    void SetAt(int i, int32_t x, int32_t y);
    // Adds the offsets, each truncated toward zero, to every point (16-bit wrap-around).
    void Offset(float dx, float dy);
    void Clear();

private:
    bool HasPoint(int i) const { return 2 * i < m_count - 1; }
    // Replaces the array by one of the new count holding the given values.
    void Reallocate(const std::vector<int16_t>& values);

    int16_t* m_values = nullptr;
    int16_t m_count = 0;
};

class CLink
{
public:
    // A null module is reported and kept; the module steps are then skipped.
    explicit CLink(CInstCustom* module);
    // Frees the bend points only; the ends and the module are left alone.
    ~CLink();
    CLink(const CLink&) = delete;
    CLink& operator=(const CLink&) = delete;

    // Leaves both ends (unless detached from them) and the module's link list, and frees the
    // link. The normal way a link ends.
    void Delete();

    // Joins
    // ----------------------------------------------------------------------------------------
    // Leaves the old end's list, then appends itself to the new end's list.
    void SetOutConnector(CConnectorOut* output);
    void SetInConnector(CConnectorIn* input);
    // Back into both ends at the saved order numbers and into the module's list.
    void Connect(bool notify);
    void AttachInput(bool notify);
    void AttachOutput(bool notify);
    // Out of both ends and the module's list; the link object stays.
    void Disconnect(bool notify);
    void DetachInput(bool notify);
    void DetachOutput(bool notify);
    // Sets the pull or push loop mark; the module's error flag follows a change.
    bool SetLoopMark(bool value, bool pull);

    // Persistence (the link record of a module's content)
    // ----------------------------------------------------------------------------------------
    // Writes the bend points (at most 255 pairs with the straight marker), the owners' slot
    // numbers, the connector indexes, the order numbers and the loop marks.
    void Save(platform::Archive& archive);
    // Reads the record at the format version and joins the link to the end of the lists of
    // the connectors it names among the module's slots (empty slots included); the caller puts
    // the lists in order with OrderStoredLinks once it has read every link. Throws
    // std::runtime_error for a slot number outside the slots or naming an empty slot; a
    // connector index out of range leaves that end unset (the caller drops the link).
    void Load(platform::Archive& archive, int version);
    // Puts the lists of the connectors of the links, read at the version, in order once: by
    // their stored order numbers, equal numbers in the order read (as adding each at its
    // number places it); in streams without order numbers numbered by position.
    static void OrderStoredLinks(const std::vector<CLink*>& links, int version);

    // Queries
    // -------------------------------------------------------------------------------------- The
    // input's index; 0 without input.
    int GetInIndex();
    // The output's number among all connectors of its owner (inputs first); 0 without output.
    int GetOutIndex();
    // The output's data type; 0 without output.
    int GetType();
    // True when an end's owner is a module marked purgeable.
    bool TouchesPurgeableModule();
    CConnectorIn* GetInput() const { return m_input; }
    CConnectorOut* GetOutput() const { return m_output; }
    CInstCustom* GetModule() const { return m_module; }

    // Requests forwarded to the output end
    // ---------------------------------------------------------- Nesting guard, form A: too deep
    // answers the empty value without asking.
    int32_t GetInt(int32_t passId);
    float GetFloat(int32_t passId);
    bool GetBoolean(int32_t passId);
    std::string GetString(int32_t passId);
    // Nesting guard, form B: the depth stays raised until the outermost request returns.
    CInst::IntArray* GetIntArray(int32_t passId);
    CInst::FloatArray* GetFloatArray(int32_t passId);
    CInst::StringArray* GetStringArray(int32_t passId);
    // Once per pass id through this link.
    void R2L_GetPolyStreamEndPoints(int32_t passId, CInst::EndPointSet& endPoints);
    // Sets the capture flag and hands the link itself to the output.
    void R2L_SetView(int32_t passId);
    // Clears the capture flag.
    void R2L_ClearView(int32_t passId);
    // Without a guard.
    platform::PointF GetPoint(int32_t passId);
    CInst::PointArray* GetPointArray(int32_t passId);
    platform::Color* GetColor(int32_t passId);
    platform::RectF* GetArea(int32_t passId);
    platform::Bitmap* GetBitmap(int32_t passId);
    int32_t GetOffset(int32_t passId);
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
    void R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type);
    void R2L_BusGetNames(int32_t passId, std::vector<std::string>& names);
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
    CPaintTool* R2L_GetPaintTool(int32_t passId);
    platform::StringFormat* R2L_GetStringFormat(int32_t passId);
    platform::RectF* R2L_GetViewArea(int32_t passId);
    CSchematicControlArea* R2L_GetWndArea(int32_t passId, const platform::RectF& rect, float scale);
    void R2L_InvalidateView(int32_t passId);
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect);
    void R2L_PresetFloatAutomation(int32_t parameterIndex, float value);
    void R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording);
    void R2L_SetInOutType(int32_t passId, int32_t type);

    // Messages forwarded to the input end ---------------------------------------------------------
    // Nesting guard, push form.
    void L2R_TriggerId(int32_t passId);
    // Events of the capture kinds pass only a link that holds the capture.
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event);
    // Once per pass id through this link.
    void L2R_GetPolyStreamEndPoints(int32_t passId, CInst::EndPointSet& endPoints);
    void T_Event(CTimedEventBase* event);
    // Without a guard.
    int32_t L2R_BusGetInputType(const std::string& name, int32_t passId);
    void L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                       CInst::EndPointSet& endPoints);
    void L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name);
    void L2R_BusReLink(const std::string& name, int32_t passId);
    void L2R_BusTriggerId(const std::string& name, int32_t passId);
    void L2R_ClearCurrentProg(bool trigger);
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags);
    void L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items);
    int32_t ResolveInputType(int32_t passId);
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point);
    void L2R_GetPresetInsts(std::vector<CInst*>& presets);
    void* L2R_GetRule(int32_t passId);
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
    bool L2R_StreamIsActive(int32_t passId);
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

    // Drawing
    // ----------------------------------------------------------------------------------------
    // Draws the link in pixels at the scale (pixels per grid unit): the line or curve through
    // the bend points, its arrow head and the order dashes of later links at either end. A
    // clip rectangle (pixels) it does not reach draws nothing. While dragging, a drag point
    // with positive coordinates replaces the input's end.
    void Draw(platform::Graphics* graphics, float scale, const platform::RectF* clip, bool dragging,
              platform::PointF dragPoint, float colourPosition);
    // The output's link colour at the position along the link (0 to 1); the default link
    // colour without output.
    uint32_t GetColour(float position);
    uint32_t GetContrastColour(float position);

    // Members, in order. The nesting depths count every thread's passes through the link at
    // once (a GUI thread's timer and the audio thread may both pass it): each pass undoes its
    // own step, so that no count is lost and the link never stays closed or unguarded.
    std::atomic<int16_t> m_pullDepth{0};
    bool m_detachedFromInput = false;
    bool m_detachedFromOutput = false;
    bool m_pushLoopMark = false;
    bool m_pullLoopMark = false;
    bool m_straight = false;
    bool m_capture = false;
    CLinkPoints* m_points = nullptr;
    CInstCustom* m_module;
    CConnectorOut* m_output = nullptr;
    uint8_t m_outOrder = 0;
    CConnectorIn* m_input = nullptr;
    uint8_t m_inOrder = 0;
    std::atomic<int16_t> m_pushDepth{0};
    // Set by an array request nested past the limit, taken by the outermost one.
    std::atomic<bool> m_pullLimitReached{false};
    int32_t m_lastEndPointPass = -1;

private:
    // The nesting limits of the engine the link belongs to.
    struct TriggerLimitsView
    {
        int32_t limit;
        int32_t grace;
    };
    TriggerLimitsView GetLimits();
    // The link's number among the links of its output (input) end; 0 without that end.
    int GetOrderAtOutput() const;
    int GetOrderAtInput() const;
    // A loop mark took a new value: the module's error flag follows.
    void OnLoopMarkChanged(bool value);
    // Both ends are told; after a cut through a marked loop, the ends run once more.
    void NotifyDetached(CConnectorOut* output, CConnectorIn* input);
    void NotifyAttached();
    void RejoinModule(bool notify);
    template <typename Answer, typename Request> Answer GuardScalar(Request request);
    template <typename Answer, typename Request> Answer* GuardArray(Request request);
};

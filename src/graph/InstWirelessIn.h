#pragma once
// The receiving end of a wireless link: one output, fed by every wireless out that matches it
// within the out's scope. Requests that reach its output are asked of the inputs of its outs;
// with several outs the answers combine as an input combines several links.

#include "graph/Inst.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CInstWirelessOut;

// What an in keeps to combine several outs: pass-id guards, its own slot in the data block and
// the combined arrays.
struct CWirelessInValueCache
{
    int32_t allocatePassId = -1;
    int32_t initPassId = -1;
    int32_t offset = 0;
    int32_t compilePassIds[4] = {-1, -1, -1, -1};
    std::unique_ptr<CInst::FloatArray> floatArray;
    std::unique_ptr<CInst::IntArray> intArray;
    std::unique_ptr<CInst::StringArray> stringArray;
    std::unique_ptr<CInst::PointArray> pointArray;
};

// The slots of the bus elements of an in fed by several outs.
struct CWirelessInBusCache
{
    int32_t scratchOffset = 0;
    std::map<std::string, int32_t> elementOffsets;
    std::string initName;
    int32_t initPassId = -1;
    int32_t allocatePassId = -1;
};

class CInstWirelessIn : public CInst
{
public:
    // Type id 188, 203 or 402, on the descriptor 402; joins the module's attach list.
    CInstWirelessIn(int16_t typeId, CInstCustom* parent, platform::PointF position);
    // Unless the engine or the process is being taken down: every out removes it, and it
    // leaves the attach list.
    ~CInstWirelessIn() override;

    int16_t GetWirelessTypeId() const { return m_typeId; }
    // The data type of output 0; 0 without output.
    int GetOutputType();
    const std::vector<CInstWirelessOut*>& GetOuts() const { return m_outs; }
    uint8_t GetFlags() const { return m_flags; }
    int16_t GetOrderIndex() const { return m_orderIndex; }
    void SetOrderIndex(int16_t index) { m_orderIndex = index; }

    bool MatchesOut(CInstWirelessOut* out);
    bool MatchesTypeAndLabel(int type, const std::string& label);
    bool IsFloatStreamKind();

    // While the engine loads, appends without a test; otherwise only a matching out. True when
    // appended.
    bool AddOut(CInstWirelessOut* out);
    // Removes every occurrence.
    void RemoveOut(CInstWirelessOut* out);
    void AppendLinkedOuts(std::vector<CInstWirelessOut*>& outs);

    // CInst ---------------------------------------------------------------------------------------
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
    void UpdateAll() override;
    bool IsWirelessIn() override { return true; }
    void OnOutputUnlinked(int index) override;
    void SetOutputType(int index, int type) override;
    bool IsOutputTemplate(int index) override;
    bool IsOutputStream(int index) override;
    bool IsOutputStreamBoolean(int index) override;
    bool IsOutputStreamDouble(int index) override;
    bool CanChangeOutputType(int index) override;
    void GetOutputTypes(std::vector<int>& types, int index) override;
    void R2L_SetInOutType(int32_t passId, int32_t type, int index) override;

    // Requests asked of the outs' inputs.
    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    int32_t R2L_BusGetInt(const std::string& name, int32_t passId, int index) override;
    float R2L_BusGetFloat(const std::string& name, int32_t passId, int index) override;
    platform::PointF R2L_BusGetPoint(const std::string& name, int32_t passId, int index) override;
    std::string R2L_BusGetString(const std::string& name, int32_t passId, int index) override;
    FloatArray* R2L_BusGetFloatArray(const std::string& name, int32_t passId, int index) override;
    IntArray* R2L_BusGetIntArray(const std::string& name, int32_t passId, int index) override;
    PointArray* R2L_BusGetPointArray(const std::string& name, int32_t passId, int index) override;
    StringArray* R2L_BusGetStringArray(const std::string& name, int32_t passId, int index) override;
    CSchematicControlArea* R2L_GetWndArea(int32_t passId, const platform::RectF& rect, float scale,
                                          int index) override;
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    platform::StringFormat* R2L_GetStringFormat(int32_t passId, int index) override;
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    CPaintTool* R2L_GetPaintTool(int32_t passId, int index) override;
    platform::Font* R2L_GetFont(int32_t passId, float zoom, int index) override;
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;
    CMemBlock* R2L_GetMem(int32_t passId, int index) override;
    BitmapArray* R2L_GetBitmapArray(int32_t passId, int index) override;
    MemArray* R2L_GetMemArray(int32_t passId, int index) override;
    CInstCustom* R2L_GetInstCustom(int32_t passId, int index) override;
    platform::RectF* R2L_GetViewArea(int32_t passId, int index) override;
    float* R2L_GetColorMatrix(int32_t passId, int index) override;
    CInst* R2L_GetView(int32_t passId, int index) override;
    platform::RectF* R2L_BusGetArea(const std::string& name, int32_t passId, int index) override;
    platform::Color* R2L_BusGetColor(const std::string& name, int32_t passId, int index) override;
    CPaintTool* R2L_BusGetPaintTool(const std::string& name, int32_t passId, int index) override;
    float* R2L_BusGetColorMatrix(const std::string& name, int32_t passId, int index) override;
    void R2L_BusGetNames(int32_t passId, std::vector<std::string>& names, int index) override;
    // Passed to every out, first to last.
    void R2L_SetView(int32_t passId, CLink* link, int index) override;
    void R2L_ClearView(int32_t passId, int index) override;
    void R2L_InvalidateView(int32_t passId, int index) override;
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index) override;
    void R2L_PresetFloatAutomation(int32_t parameterIndex, float value, int index) override;
    void R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording,
                                            int index) override;
    void R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type,
                             int index) override;
    void R2L_BusInitSound(const std::string& name, int32_t passId, CSoundInitCollector* collector,
                          int index) override;
    // The first out's answer.
    void R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                       EndPointSet& endPoints, int index) override;

    // Stream code. With one out every request passes to that out's input, so the link adds no
    // code; with several the in keeps its own slot (16 bytes, or 32 per bus element plus a
    // 32-byte scratch slot) and generates the code that sums the outs' streams into it.
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    int32_t R2L_GetOffset(int32_t passId, int index) override;
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition, int index) override;
    // Binds the in to the sound process first, whatever follows.
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index) override;
    void R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index) override;
    void R2L_BusAllocateOffsets(const std::string& name, int32_t passId, int32_t& runningOffset,
                                int index) override;
    int32_t R2L_BusGetOffset(const std::string& name, int32_t passId, int index) override;
    void R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                        unsigned char* codeBuffer, int32_t& codePosition, int index) override;
    void R2L_BusInitData(const std::string& name, int32_t passId, CMonoSoundProcess* soundProcess,
                         int index) override;

    // Members, in order.
    int16_t m_typeId;
    std::unique_ptr<CWirelessInBusCache> m_busCache;
    std::unique_ptr<CWirelessInValueCache> m_valueCache;
    // The arrays combined for a thread that holds the engine's drawing mutex (painting), which
    // only such a thread touches; the other members stay unused.
    std::unique_ptr<CWirelessInValueCache> m_drawingValueCache;
    // The outs feeding this in, in the order they were linked; not owned.
    std::vector<CInstWirelessOut*> m_outs;
    // Set while detached: the outs in m_outs no longer list this in, and any of them may be
    // deleted before it attaches again.
    bool m_detached = false;
    uint8_t m_flags = 0;
    // Position among the ins of a View out; 20000 for a new in.
    int16_t m_orderIndex = 20000;

private:
    CWirelessInValueCache& ValueCache();
    CWirelessInValueCache& DrawingValueCache();
    CWirelessInBusCache& BusCache();
    // The output exists and carries a stream type, Template or no type.
    bool TakesPartInStreams();
    // The first out's input; null without outs.
    CConnectorIn* FirstOutInput();
    // Element-wise combination of the outs' arrays into the cached array.
    template <typename Element, typename Ask, typename Combine>
    std::vector<Element>*
    CombineArrays(std::unique_ptr<std::vector<Element>> CWirelessInValueCache::*cache, Ask ask,
                  Combine combine);
    // Resets an unpinned float stream output to Stream after its links changed.
    void ResetFloatStream();
};

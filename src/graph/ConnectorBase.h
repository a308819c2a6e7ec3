#pragma once
// What inputs and outputs share: the data type (a type record), the owner, the index, the
// links attached at this end in the order of their order numbers for this end, the label, the
// glyph's offset from the owner and a trigger count.

#include "graph/Inst.h"
#include "platform/draw/Geometry.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CGOConnectorSymbol;
class CLink;
class CMonoSoundProcess;
class CSymbolConnector;

// Where the stream probe area starts in a sound process's data block, and its layout.
constexpr uint32_t kStreamProbeOffset = 4336;
constexpr uint32_t kStreamProbeRingEntries = 256;
constexpr uint32_t kStreamProbeLanes = 4;
// Stream compilation runs in four stages; each connector keeps a pass id per stage.
constexpr int kCompileStages = 4;

class CConnectorBase
{
public:
    CConnectorBase(CInst* owner, int index, int16_t x, int16_t y);
    virtual ~CConnectorBase();
    CConnectorBase(const CConnectorBase&) = delete;
    CConnectorBase& operator=(const CConnectorBase&) = delete;

    // Virtual operations, in table order.
    virtual bool IsInput() = 0;
    virtual bool IsOutput();
    // The label, or the name of the connector's description when the label is empty.
    virtual std::string GetName();
    // Stores the label.
    virtual void SetName(const std::string& name);
    // The description's label when it is not empty, else GetName.
    virtual std::string GetDisplayName();
    // The owner's position plus the offset, in grid units.
    virtual platform::PointF GetPosition();
    // Two by two grid units around the position.
    virtual platform::RectF GetRect();
    virtual bool IsOwnedBy(CInst* component);
    // The owner's index in its module.
    virtual int16_t GetOwnerIndex();
    virtual CInst* GetOwner();
    virtual void SetIndex(int index);
    virtual int GetIndex();
    // Draws the type glyph at the owner's position; phase 1 draws its shadow.
    virtual void Draw(platform::Graphics* graphics, float zoom, float ownerX, float ownerY,
                      int phase);
    // Remembers the current type as the previous one, then takes the record of the code.
    virtual void SetType(int type);
    // The type record's code; 0 without record.
    virtual int GetType();
    virtual int GetPreviousType();
    virtual bool IsType(int type);
    // Stores the record without touching the previous type.
    virtual void SetTypeRecord(CGOConnectorSymbol* record);
    virtual CGOConnectorSymbol* GetTypeRecord();
    // Takes the link out of the list and renumbers the rest.
    virtual void RemoveLink(CLink* link) = 0;
    // The link colours of the type (ARGB), blended by the amount toward the highlighted or
    // contrast colour; 0 while the type record has no colours.
    virtual uint32_t GetLinkColour(float amount);
    virtual uint32_t GetLinkContrastColour(float amount);
    virtual uint64_t GetTriggerCount();
    // The current value as text, read with a fresh pass id.
    virtual std::string GetValueText();
    // The recent samples of the stream behind the connector, lane by lane (4 x 256), and the
    // per-lane minima and maxima; false until the stream code has captured a sample.
    virtual bool GetStreamProbe(float* result, float* minima, float* maxima);
    virtual bool GetStreamProbeDouble(double* result, double* minima, double* maxima);
    // Whether the owner is bound to the object through this connector.
    virtual bool IsBoundTo(void* object) = 0;
    // Counts a trigger.
    virtual void L2R_TriggerId(int32_t passId);
    // Value getters; without links or owner they answer 0, false, empty or null.
    virtual int32_t GetInt(int32_t passId);
    virtual float GetFloat(int32_t passId);
    virtual bool GetBoolean(int32_t passId);
    virtual platform::PointF GetPoint(int32_t passId);
    virtual std::string GetString(int32_t passId);
    virtual CInst::IntArray* GetIntArray(int32_t passId);
    virtual CInst::FloatArray* GetFloatArray(int32_t passId);
    virtual CInst::StringArray* GetStringArray(int32_t passId);
    virtual CInst::PointArray* GetPointArray(int32_t passId);
    virtual platform::Color* GetColor(int32_t passId);
    virtual platform::RectF* GetArea(int32_t passId);
    virtual platform::Bitmap* GetBitmap(int32_t passId);
    // The data-block offset of the connector's stream value.
    virtual int32_t GetOffset(int32_t passId);

    // A fresh pass id from the owner; 0 without owner.
    int32_t NewPassId();
    // The probe area of the sound process when it already captures this connector's value in
    // this form and has written an entry; otherwise switches it to this connector and answers
    // null.
    unsigned char* RequestStreamProbe(CMonoSoundProcess* soundProcess, bool wide);
    const std::vector<CLink*>& GetLinks() const { return m_links; }
    bool HasLinks() const { return !m_links.empty(); }
    // A stored link joins the end of the list while its module's content loads; the content
    // then puts each list in order once (OrderStoredLinks of the input and the output), so a
    // load costs what the lists hold instead of a search or a renumbering for every link.
    void AppendStoredLink(CLink* link) { m_links.push_back(link); }

    // Members, in order.
    CGOConnectorSymbol* m_typeRecord = nullptr;
    CInst* m_owner;
    int m_index;
    std::vector<CLink*> m_links;
    std::string m_label;
    int16_t m_xOffset;
    int16_t m_yOffset;
    int m_previousType = 0;
    // Counted by the passes of every thread.
    std::atomic<uint64_t> m_triggerCount{0};

protected:
    // Calls the operation on every link, in order, over a copy of the list: a link may leave
    // the list while it is served.
    template <typename Call> void ForEachLink(Call call)
    {
        std::vector<CLink*> snapshot = m_links;
        for (CLink* link : snapshot)
            call(link);
    }
    // Deletes every link still in the list, last first. Run by the derived destructors, while
    // the link can still reach this connector's own RemoveLink.
    void DeleteLinks();
    // Link order numbers: one 8-bit number per link and end; the list follows them.
    using OrderMember = uint8_t CLink::*;
    uint8_t AddLinkToList(CLink* link, bool keepOrder, OrderMember order);
    void RemoveLinkFromList(CLink* link, OrderMember order);
    void InsertLinkAtOrderInList(CLink* link, OrderMember order);
    void RenumberLinks(OrderMember order);
    // With keep order the list follows the links' order numbers, equal numbers in the order
    // the links joined (as adding each with keep order places it); otherwise every link is
    // renumbered by position.
    void OrderStoredLinksInList(bool keepOrder, OrderMember order);
    // The name and label of the owner's description of this connector; null when none.
    const CSymbolConnector* GetDescription();

private:
    // While DeleteLinks runs.
    bool m_deletingLinks = false;

    template <typename Value>
    bool ReadStreamProbe(Value* result, Value* minima, Value* maxima, bool wide);
};

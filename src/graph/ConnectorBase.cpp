/*
 * Holds what input and output connectors have in common: place, type, name, value text, stream
 * probe and the ordered list of links. Neutral getters here return zero, empty or null, and
 * GetValueText picks the getter that fits the current type. The probe works by request: one call
 * leaves its wishes in the sound process's data block, and a later call copies out what the
 * renderer has written there. The link helpers take the order field as a parameter, so the same
 * code can number either end of a link.
 */
#include "graph/ConnectorBase.h"

#include "engine/AudioEngineLock.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/GOConnectorSymbol.h"
#include "graph/Link.h"
#include "graph/PaintCopy.h"
#include "platform/Format.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"
#include "streams/MonoSoundProcess.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{

// Arrays show at most this many elements, strings in string arrays at most this many characters.
constexpr size_t kValueTextMaxElements = 30;
// Counted without the dots that are added to a shortened string.
constexpr size_t kValueTextMaxStringLength = 30;
constexpr size_t kLinkReserve = 4;
// The highest order number an 8-bit order field holds.
constexpr size_t kMaxOrderNumber = 255;

// Probe area layout.
constexpr size_t kProbeOffsetField = 0;
constexpr size_t kProbeWideField = 4;
constexpr size_t kProbeWritePositionField = 8;
// Minima and maxima have 32 bytes each, enough for four doubles. The lane count times the sample
// width must stay within that, or the minima would run into the maxima and the maxima into the
// ring.
constexpr size_t kProbeMinimaField = 16;
constexpr size_t kProbeMaximaField = 48;
constexpr size_t kProbeRingField = 80;

// Eight significant digits when the user asked for exact floats.
std::string FormatFloat(float value)
{
    return platform::Format(GetPreferences().m_displayExactFloats ? "%.8g" : "%g",
                            static_cast<double>(value));
}

std::string FormatPoint(const platform::PointF& point)
{
    std::string text = "(";
    text += FormatFloat(point.X);
    text += ", ";
    text += FormatFloat(point.Y);
    text += ")";
    return text;
}

template <typename Element, typename Formatter>
std::string FormatArray(const std::vector<Element>* values, Formatter format)
{
    // A null array and an empty one look the same in the text.
    if (values == nullptr)
        return "[]";
    std::string text = "[";
    for (size_t i = 0; i < values->size(); ++i)
    {
        // Tested before the element is added: 30 elements are shown in full, while 31 give the
        // first 30 followed by ",...".
        if (i == kValueTextMaxElements)
        {
            text += ",...";
            break;
        }
        if (i > 0)
            text += ", ";
        text += format((*values)[i]);
    }
    return text + "]";
}

int32_t ReadInt32(const unsigned char* at)
{
    // The area is raw bytes inside a larger block, so the value is copied rather than read through
    // a cast pointer, which would depend on alignment.
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void WriteInt32(unsigned char* at, int32_t value)
{
    std::memcpy(at, &value, sizeof value);
}

size_t ProbeAreaSize(bool wide)
{
    size_t laneWidth = wide ? sizeof(double) : sizeof(float);
    // The ring comes last, so the size is its start plus entries times lanes times sample width. A
    // wide ring takes twice the bytes of a narrow one.
    return kProbeRingField + kStreamProbeRingEntries * kStreamProbeLanes * laneWidth;
}

} // namespace

CConnectorBase::CConnectorBase(CInst* owner, int index, int16_t x, int16_t y)
    : m_owner(owner), m_index(index), m_xOffset(x), m_yOffset(y)
{
    // Room for the first four links is set aside, so adding them does not reallocate the list.
    m_links.reserve(kLinkReserve);
}

CConnectorBase::~CConnectorBase() = default;

void CConnectorBase::DeleteLinks()
{
    // Each link leaves both ends and its module; the list shrinks as it goes.
    m_deletingLinks = true;
    // Works from the back, so that RemoveLinkFromList, seeing m_deletingLinks, can pop the link
    // without a search or a renumbering.
    while (!m_links.empty())
    {
        CLink* link = m_links.back();
        size_t before = m_links.size();
        link->Delete();
        // If the deleted link did not take itself off the list, it is dropped here; otherwise the
        // loop would meet the same pointer again and never end.
        if (m_links.size() == before)
            m_links.pop_back();
    }
    m_deletingLinks = false;
}

bool CConnectorBase::IsOutput()
{
    return !IsInput();
}

const CSymbolConnector* CConnectorBase::GetDescription()
{
    // A connector without an owner, a symbol or a valid index has no description, and callers must
    // expect null.
    if (m_owner == nullptr || m_owner->m_symbol == nullptr || m_index < 0)
        return nullptr;
    const auto& descriptions =
        IsInput() ? m_owner->m_symbol->GetInputs() : m_owner->m_symbol->GetOutputs();
    // A connector may have an index beyond the symbol's list; it then counts as undescribed.
    if (static_cast<size_t>(m_index) >= descriptions.size())
        return nullptr;
    return descriptions[m_index].get();
}

std::string CConnectorBase::GetName()
{
    // The connector's own label wins over the symbol's name. GetDisplayName looks the other way
    // round, at the symbol's label first and at this name after it.
    if (!m_label.empty())
        return m_label;
    const CSymbolConnector* description = GetDescription();
    return description != nullptr ? description->GetName() : std::string();
}

void CConnectorBase::SetName(const std::string& name)
{
    m_label = name;
}

std::string CConnectorBase::GetDisplayName()
{
    const CSymbolConnector* description = GetDescription();
    if (description != nullptr && !description->GetLabel().empty())
        return description->GetLabel();
    return GetName();
}

platform::PointF CConnectorBase::GetPosition()
{
    float ownerX = m_owner != nullptr ? m_owner->m_x : 0;
    float ownerY = m_owner != nullptr ? m_owner->m_y : 0;
    // Offsets are relative to the owner; without one they count from the origin.
    return {ownerX + m_xOffset, ownerY + m_yOffset};
}

platform::RectF CConnectorBase::GetRect()
{
    platform::PointF position = GetPosition();
    // A square of side 2 centred on the position: a connector at (10, 20) covers 9 to 11 across
    // and 19 to 21 down.
    return {position.X - 1, position.Y - 1, 2, 2};
}

bool CConnectorBase::IsOwnedBy(CInst* component)
{
    return m_owner == component;
}

int16_t CConnectorBase::GetOwnerIndex()
{
    return m_owner != nullptr ? m_owner->m_index : -1;
}

CInst* CConnectorBase::GetOwner()
{
    return m_owner;
}

void CConnectorBase::SetIndex(int index)
{
    m_index = index;
}

int CConnectorBase::GetIndex()
{
    return m_index;
}

void CConnectorBase::Draw(platform::Graphics* graphics, float zoom, float ownerX, float ownerY,
                          int phase)
{
    if (m_typeRecord == nullptr || graphics == nullptr)
        return;
    // Phase 1 draws the shadow and phase 0 the symbol, so a caller can lay all shadows before any
    // symbol. Other phases draw nothing, and visibility is asked for the symbol alone.
    const platform::PointF position{m_xOffset + ownerX, m_yOffset + ownerY};
    if (phase == 1)
        m_typeRecord->DrawShadow(graphics, zoom, position);
    else if (phase == 0 && m_typeRecord->IsVisible())
        m_typeRecord->Draw(graphics, zoom, position);
}

void CConnectorBase::SetType(int type)
{
    // Saved before the record changes. Setting the same type twice therefore makes the previous
    // type equal to the present one.
    m_previousType = GetType();
    m_typeRecord = GetConnectorSymbol(type);
}

int CConnectorBase::GetType()
{
    return m_typeRecord != nullptr ? m_typeRecord->GetCode() : 0;
}

int CConnectorBase::GetPreviousType()
{
    return m_previousType;
}

bool CConnectorBase::IsType(int type)
{
    return GetType() == type;
}

void CConnectorBase::SetTypeRecord(CGOConnectorSymbol* record)
{
    // Unlike SetType, this leaves the previous type as it was.
    m_typeRecord = record;
}

CGOConnectorSymbol* CConnectorBase::GetTypeRecord()
{
    return m_typeRecord;
}

uint32_t CConnectorBase::GetLinkColour(float amount)
{
    return m_typeRecord != nullptr ? m_typeRecord->GetLinkColour(amount) : 0;
}

uint32_t CConnectorBase::GetLinkContrastColour(float amount)
{
    return m_typeRecord != nullptr ? m_typeRecord->GetLinkContrastColour(amount) : 0;
}

uint64_t CConnectorBase::GetTriggerCount()
{
    return m_triggerCount.load(std::memory_order_relaxed);
}

std::string CConnectorBase::GetValueText()
{
    // One new pass id is taken for the whole text, before the type decides which getter receives
    // it.
    int32_t passId = NewPassId();
    switch (GetType())
    {
    case kCtString:
        return GetString(passId);
    case kCtFloat:
        return FormatFloat(GetFloat(passId));
    case kCtInt:
        return platform::Format("%d", GetInt(passId));
    case kCtBoolean:
        return GetBoolean(passId) ? "True" : "False";
    case kCtFloatArray:
        return FormatArray(GetFloatArray(passId), FormatFloat);
    case kCtIntArray:
        return FormatArray(GetIntArray(passId),
                           [](int32_t value) { return platform::Format("%d", value); });
    case kCtPointArray:
        return FormatArray(GetPointArray(passId), FormatPoint);
    case kCtStringArray:
        return FormatArray(GetStringArray(passId),
                           [](const std::string& value)
                           {
                               // A string of 30 characters is shown whole; one of 31 shows its
                               // first 30 and three dots.
                               if (value.size() <= kValueTextMaxStringLength)
                                   return value;
                               return value.substr(0, kValueTextMaxStringLength) + "...";
                           });
    case kCtPoint:
        return FormatPoint(GetPoint(passId));
    default:
        return {};
    }
}

// The first request for an offset and width writes them into the area and returns null. Once the
// write position there is no longer negative, the same request returns the area. The caller must
// hold the audio mutex, as ReadStreamProbe does, because the renderer writes to the same bytes.
unsigned char* CConnectorBase::RequestStreamProbe(CMonoSoundProcess* soundProcess, bool wide)
{
    if (soundProcess == nullptr || !IsBoundTo(soundProcess))
        return nullptr;
    int32_t offset = GetOffset(NewPassId());
    unsigned char* block = soundProcess->GetData().GetBytes();
    // A negative size becomes 0, so the offset test below rejects it instead of seeing a huge
    // unsigned size.
    uint32_t size = static_cast<uint32_t>(std::max(soundProcess->GetData().GetSize(), 0));
    if (offset < 0 || static_cast<uint32_t>(offset) >= size || block == nullptr)
        return nullptr;
    // A block too small to hold the probe area has no probe.
    if (size < kStreamProbeOffset + ProbeAreaSize(wide))
        return nullptr;
    unsigned char* area = block + kStreamProbeOffset;
    int32_t wideFlag = wide ? 1 : 0;
    // A request that already stands is not written again, since that would set the write position
    // back to -1 and the data would never be seen.
    if (ReadInt32(area + kProbeOffsetField) == offset &&
        ReadInt32(area + kProbeWideField) == wideFlag)
        return ReadInt32(area + kProbeWritePositionField) >= 0 ? area : nullptr;
    // The block has a single probe area, so a request with another offset or width replaces the
    // standing one. The position of -1 marks the ring as not yet filled for it.
    WriteInt32(area + kProbeOffsetField, offset);
    WriteInt32(area + kProbeWideField, wideFlag);
    WriteInt32(area + kProbeWritePositionField, -1);
    return nullptr;
}

// The result needs room for the ring entries times the lanes; minima and maxima, when given, need
// one value per lane. The wide flag must agree with Value, true for double and false for float,
// because it fixes the layout that is read here.
template <typename Value>
bool CConnectorBase::ReadStreamProbe(Value* result, Value* minima, Value* maxima, bool wide)
{
    if (m_owner == nullptr)
        return false;
    CSynth* synth = m_owner->GetSynth();
    if (synth == nullptr)
        return false;
    // The audio thread writes the probe area while it renders. A paint holds the drawing mutex,
    // which comes after the audio mutex: it only tries it, and reads nothing while it is busy.
    std::unique_lock<AudioEngineMutex> guard = AudioMutexUnlessPaintWaits(synth);
    if (!guard.owns_lock())
        return false;
    unsigned char* area = RequestStreamProbe(synth->GetMainSoundProcess(), wide);
    if (area == nullptr)
        return false;
    int32_t writePosition = ReadInt32(area + kProbeWritePositionField);
    const size_t entrySize = kStreamProbeLanes * sizeof(Value);
    // If a ring had 8 entries and the last write went to entry 5, the loop would read 6, 7, 0 and
    // so on up to 5, so the newest sample ends up last.
    for (uint32_t k = 0; k < kStreamProbeRingEntries; ++k)
    {
        // Oldest first: the entry after the last one written.
        uint32_t entry = (static_cast<uint32_t>(writePosition) + 1 + k) % kStreamProbeRingEntries;
        // The ring keeps the lanes of one moment side by side, while the result keeps each lane as
        // one run. Lane 2 of step k goes to place 2 times the ring length plus k.
        const unsigned char* at = area + kProbeRingField + entry * entrySize;
        for (uint32_t lane = 0; lane < kStreamProbeLanes; ++lane)
            std::memcpy(&result[lane * kStreamProbeRingEntries + k], at + lane * sizeof(Value),
                        sizeof(Value));
    }
    if (minima != nullptr)
        std::memcpy(minima, area + kProbeMinimaField, kStreamProbeLanes * sizeof(Value));
    if (maxima != nullptr)
        std::memcpy(maxima, area + kProbeMaximaField, kStreamProbeLanes * sizeof(Value));
    return true;
}

bool CConnectorBase::GetStreamProbe(float* result, float* minima, float* maxima)
{
    // A null result returns before anything is requested, so the standing request is not
    // disturbed.
    return result != nullptr && ReadStreamProbe(result, minima, maxima, false);
}

bool CConnectorBase::GetStreamProbeDouble(double* result, double* minima, double* maxima)
{
    return result != nullptr && ReadStreamProbe(result, minima, maxima, true);
}

void CConnectorBase::L2R_TriggerId(int32_t)
{
    // Relaxed order is enough for a plain counter: no other data is published through it.
    m_triggerCount.fetch_add(1, std::memory_order_relaxed);
}

int32_t CConnectorBase::GetInt(int32_t)
{
    // The getters from here on are the neutral answers for connectors that carry no such value;
    // they ignore the pass id.
    return 0;
}

float CConnectorBase::GetFloat(int32_t)
{
    return 0.0f;
}

bool CConnectorBase::GetBoolean(int32_t)
{
    return false;
}

platform::PointF CConnectorBase::GetPoint(int32_t)
{
    return {0, 0};
}

std::string CConnectorBase::GetString(int32_t)
{
    return {};
}

CInst::IntArray* CConnectorBase::GetIntArray(int32_t)
{
    // GetValueText turns this null into "[]", so no check is needed there; other callers have to
    // test for it.
    return nullptr;
}

CInst::FloatArray* CConnectorBase::GetFloatArray(int32_t)
{
    return nullptr;
}

CInst::StringArray* CConnectorBase::GetStringArray(int32_t)
{
    return nullptr;
}

CInst::PointArray* CConnectorBase::GetPointArray(int32_t)
{
    return nullptr;
}

platform::Color* CConnectorBase::GetColor(int32_t)
{
    return nullptr;
}

platform::RectF* CConnectorBase::GetArea(int32_t)
{
    return nullptr;
}

platform::Bitmap* CConnectorBase::GetBitmap(int32_t)
{
    return nullptr;
}

int32_t CConnectorBase::GetOffset(int32_t)
{
    // Zero passes as a real offset in RequestStreamProbe, so this default does not by itself mean
    // that there is no stream.
    return 0;
}

int32_t CConnectorBase::NewPassId()
{
    // Without an owner there is no source of ids, and 0 is used.
    return m_owner != nullptr ? m_owner->NewPassId() : 0;
}

// Link order -------------------------------------------------------------------------------------

void CConnectorBase::RenumberLinks(OrderMember order)
{
    // Order numbers follow the list positions and stop at 255, so that a long list does not wrap
    // round to 0. The links at positions 255 and 256 both get 255.
    for (size_t i = 0; i < m_links.size(); ++i)
        m_links[i]->*order = static_cast<uint8_t>(std::min(i, kMaxOrderNumber));
}

uint8_t CConnectorBase::AddLinkToList(CLink* link, bool keepOrder, OrderMember order)
{
    // With orders 0, 2 and 5 in the list, a stored link of order 2 goes to position 2, between the
    // old 2 and the 5. The search relies on the list being sorted by this same field. Without
    // keepOrder the link goes to the end and the whole list is renumbered.
    if (keepOrder)
    {
        // The list is in order already: the link goes after those of its order and below, as
        // a stable sort would put it, without sorting the list again for every link a stored
        // module adds.
        const auto place = std::upper_bound(m_links.begin(), m_links.end(), link->*order,
                                            [order](uint8_t value, CLink* other)
                                            { return value < other->*order; });
        m_links.insert(place, link);
    }
    else
    {
        m_links.push_back(link);
        RenumberLinks(order);
    }
    // The caller gets the order the link ended up with: its stored one, or its new position.
    return link->*order;
}

void CConnectorBase::OrderStoredLinksInList(bool keepOrder, OrderMember order)
{
    // The sort is stable, so links with equal orders, such as those capped at 255, keep their
    // present sequence.
    if (keepOrder)
        std::stable_sort(m_links.begin(), m_links.end(),
                         [order](CLink* a, CLink* b) { return a->*order < b->*order; });
    else
        RenumberLinks(order);
}

void CConnectorBase::RemoveLinkFromList(CLink* link, OrderMember order)
{
    // A connector that goes deletes its links last first: each leaves the end of the list, and
    // none is renumbered, as all of them go.
    if (m_deletingLinks && !m_links.empty() && m_links.back() == link)
    {
        // The numbers of the remaining links stay right, because nothing behind them has moved.
        m_links.pop_back();
        return;
    }
    auto found = std::find(m_links.begin(), m_links.end(), link);
    if (found != m_links.end())
        m_links.erase(found);
    // Closes the gap: taking the middle link from 0, 1, 2 leaves 0, 1. It also runs when the link
    // was not found, and then just restates the positions.
    RenumberLinks(order);
}

void CConnectorBase::InsertLinkAtOrderInList(CLink* link, OrderMember order)
{
    // A link already in the list keeps its place.
    if (std::find(m_links.begin(), m_links.end(), link) == m_links.end())
    {
        // The link's order is read as the place it should take. Order 1 in a list of three puts it
        // second and moves the others back; order 7 puts it at the end, where the renumbering
        // below makes it 3.
        size_t position = link->*order;
        if (position >= m_links.size())
            m_links.push_back(link);
        else
            m_links.insert(m_links.begin() + static_cast<std::ptrdiff_t>(position), link);
    }
    RenumberLinks(order);
}

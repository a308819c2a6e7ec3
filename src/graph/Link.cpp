/*
 * Joins an output connector to an input connector, carries calls between them and stores the
 * link's bend points. Requests travel to the output end and messages travel to the input end; a
 * missing end yields zero, null, an empty value or no action. Nested value requests and triggers
 * are counted per link, so a loop sets a mark, raises the module's error flag and is finally cut
 * off, while bus and view requests share a depth count per thread. Detaching removes the link from
 * the lists but keeps both connector pointers, which is what lets the attach calls put it back
 * later.
 */
#include "graph/Link.h"

#include "editor/schematic/MouseEventInfo.h"
#include "engine/EngineSettings.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace
{

// Drops the fraction toward zero, so 2.7 gives 2 and -2.7 gives -2.
int32_t TruncateOffset(float value)
{
    // NaN and the infinities have no integer value, so they count as no movement.
    if (!std::isfinite(value))
        return 0;
    // The clamp runs in double because double holds both int32 limits exactly, which float does
    // not. Converting an out-of-range value without it would be undefined behaviour.
    double truncated = std::trunc(static_cast<double>(value));
    return static_cast<int32_t>(
        std::clamp(truncated, static_cast<double>(std::numeric_limits<int32_t>::min()),
                   static_cast<double>(std::numeric_limits<int32_t>::max())));
}

// Keeps the low 16 bits and wraps instead of clamping: 40000 becomes 40000 - 65536 = -25536.
int16_t Low16(int32_t value)
{
    // The casts through unsigned types drop the high bits by modular arithmetic before the sign is
    // applied again.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}

// Bus and view relays pass through components that answer them without a pass id, so links in
// a loop (multiplexers or selectors feeding each other) would relay them without end. Past this
// depth on one thread a relay answers nothing.
constexpr int kMaxRelayDepth = 1024;
// Counted per thread over all links together, not per link, so a chain through many different
// links also uses up the depth.
thread_local int t_relayDepth = 0;

// Counts one relay level for as long as the object lives, so the count drops again on every way
// out of Relay, after the answer has been computed.
class RelayDepth
{
public:
    RelayDepth() { ++t_relayDepth; }
    ~RelayDepth() { --t_relayDepth; }
    // A copy would count down in its destructor without ever having counted up.
    RelayDepth(const RelayDepth&) = delete;
    RelayDepth& operator=(const RelayDepth&) = delete;
};

// The request's answer; a neutral one without an output or too deep.
template <typename Request> auto Relay(CConnectorOut* output, Request request)
{
    using Answer = decltype(request());
    // Testing the output here lets the request lambdas dereference m_output without a test of
    // their own. With a limit of 1024, the 1024th nested relay still runs and the next one returns
    // the neutral answer.
    if (output == nullptr || t_relayDepth >= kMaxRelayDepth)
    {
        // The neutral answer is value-initialised: 0, a null pointer, or an empty string. Callers
        // cannot tell it from a real answer of the same value.
        if constexpr (std::is_void_v<Answer>)
            return;
        else
            return Answer{};
    }
    // Must be constructed before the request runs, since the nested relays happen inside that
    // call.
    RelayDepth depth;
    return request();
}

} // namespace

// Bend points ------------------------------------------------------------------------------------

CLinkPoints::~CLinkPoints()
{
    // The array belongs to this object alone; it is null when there are no points, and delete[]
    // accepts that.
    delete[] m_values;
}

// Makes a deep copy, so the two objects never share an array that both destructors would free.
CLinkPoints::CLinkPoints(const CLinkPoints& other)
{
    if (other.m_count > 0)
        Reallocate(std::vector<int16_t>(other.m_values, other.m_values + other.m_count));
}

// Replaces the whole array with one of exactly the size of the values. The edits below build a
// changed vector first and pass it here, so the old array can be freed before the new one is
// filled.
void CLinkPoints::Reallocate(const std::vector<int16_t>& values)
{
    delete[] m_values;
    m_values = nullptr;
    m_count = static_cast<int16_t>(values.size());
    // With no values the pointer stays null and the count 0, the same state that Clear leaves.
    if (values.empty())
        return;
    m_values = new int16_t[values.size()];
    std::memcpy(m_values, values.data(), values.size() * sizeof(int16_t));
}

// Appends a point to the flat array, where values alternate x, y. At the maximum count the new
// point is dropped without a report.
void CLinkPoints::Add(int32_t x, int32_t y)
{
    if (m_count >= kMaxValueCount)
        return;
    std::vector<int16_t> values(m_values, m_values + m_count);
    values.push_back(Low16(x));
    values.push_back(Low16(y));
    Reallocate(values);
}

// An index outside the points gives 0, which looks the same as a real coordinate of 0.
int16_t CLinkPoints::GetX(int i) const
{
    return i >= 0 && HasPoint(i) ? m_values[2 * i] : 0;
}

int16_t CLinkPoints::GetY(int i) const
{
    return i >= 0 && HasPoint(i) ? m_values[2 * i + 1] : 0;
}

// Inserts before point i: with values {1, 2, 3, 4} and i = 1, the new pair lands at element 2 and
// gives {1, 2, x, y, 3, 4}. It cannot append, since an index without a point is ignored; Add does
// that.
void CLinkPoints::InsertAt(int i, int32_t x, int32_t y)
{
    // A negative index means the front, unlike RemoveAt and SetAt, which ignore it.
    if (i < 0)
        i = 0;
    if (!HasPoint(i) || m_count >= kMaxValueCount)
        return;
    std::vector<int16_t> values(m_values, m_values + m_count);
    values.insert(values.begin() + 2 * i, {Low16(x), Low16(y)});
    Reallocate(values);
}

// Erases the x and y of point i together so the pairs stay aligned: {1, 2, 3, 4} without point 0
// becomes {3, 4}. Removing the last remaining point frees the array.
void CLinkPoints::RemoveAt(int i)
{
    if (i < 0 || !HasPoint(i))
        return;
    std::vector<int16_t> values(m_values, m_values + m_count);
    values.erase(values.begin() + 2 * i, values.begin() + 2 * i + 2);
    Reallocate(values);
}

// Overwrites in place; the count does not change, so the array is kept.
void CLinkPoints::SetAt(int i, int32_t x, int32_t y)
{
    if (i < 0 || !HasPoint(i))
        return;
    m_values[2 * i] = Low16(x);
    m_values[2 * i + 1] = Low16(y);
}

// Moves every point by the same whole-number step. The fractions are cut off on each call, so ten
// moves of 0.5 shift nothing while one move of 5.0 shifts by 5.
void CLinkPoints::Offset(float dx, float dy)
{
    int32_t byX = TruncateOffset(dx);
    int32_t byY = TruncateOffset(dy);
    // The test of i + 1 keeps the loop to complete x, y pairs.
    for (int i = 0; i + 1 < m_count; i += 2)
    {
        // The sum is taken unsigned because signed overflow is undefined; the result then wraps to
        // 16 bits, so 32767 moved by 1 becomes -32768.
        m_values[i] = Low16(
            static_cast<int32_t>(static_cast<uint32_t>(m_values[i]) + static_cast<uint32_t>(byX)));
        m_values[i + 1] = Low16(static_cast<int32_t>(static_cast<uint32_t>(m_values[i + 1]) +
                                                     static_cast<uint32_t>(byY)));
    }
}

// Leaves a null pointer with a zero count, so the object can be filled again or destroyed.
void CLinkPoints::Clear()
{
    delete[] m_values;
    m_values = nullptr;
    m_count = 0;
}

// Life cycle -------------------------------------------------------------------------------------

CLink::CLink(CInstCustom* module) : m_module(module)
{
    // A missing module is only reported and construction goes on, which is why the code below
    // tests m_module before each use.
    if (module == nullptr)
        platform::MessageBox("CLink::CLink>pParentInstCustom==NULL", "", platform::kMbOk);
}

// Frees only the bend points. It does not leave the connectors or the module, so a joined link has
// to be ended through Delete.
CLink::~CLink()
{
    delete m_points;
}

// Leaves the connectors and the module's list, then destroys the link. It sends no change notice
// to the connectors, and the caller must not touch the link afterwards.
void CLink::Delete()
{
    // An end that was detached earlier has already dropped this link from its list, so it is not
    // asked again.
    if (m_output != nullptr && !m_detachedFromOutput)
        m_output->RemoveLink(this);
    if (m_input != nullptr && !m_detachedFromInput)
        m_input->RemoveLink(this);
    if (m_module != nullptr)
        m_module->m_content->RemoveLink(this);
    // Has to come last, since the steps above still read members; it also requires that the link
    // was created with new.
    delete this;
}

// Joins ------------------------------------------------------------------------------------------

void CLink::SetOutConnector(CConnectorOut* output)
{
    // The old connector must forget the link before the pointer is replaced, or it would keep an
    // entry that nothing here could remove. The module's list and the other end are not touched,
    // and no notice is sent.
    if (m_output != nullptr)
        m_output->RemoveLink(this);
    m_output = output;
    // The order from AddLink is kept per end, because a link has one place among the output's
    // links and another among the input's.
    if (output != nullptr)
        m_outOrder = output->AddLink(this, false);
}

void CLink::SetInConnector(CConnectorIn* input)
{
    if (m_input != nullptr)
        m_input->RemoveLink(this);
    m_input = input;
    if (input != nullptr)
        m_inOrder = input->AddLink(this, false);
}

// Undoes Disconnect: the connector pointers survived it, so the link re-enters both connectors and
// the module's list. The module insertion is unconditional, unlike in RejoinModule, so this is
// meant for a link that is out of the list.
void CLink::Connect(bool notify)
{
    if (m_output != nullptr)
        m_output->InsertLinkAtOrder(this);
    if (m_input != nullptr)
        m_input->InsertLinkAtOrder(this);
    if (m_module != nullptr)
        m_module->m_content->AddLink(this);
    // The flags are cleared before the notice, so code that reacts to it sees the link as
    // attached.
    m_detachedFromInput = false;
    m_detachedFromOutput = false;
    if (notify)
        NotifyAttached();
}

// Restores the input end alone, as the counterpart of DetachInput.
void CLink::AttachInput(bool notify)
{
    if (m_input != nullptr)
        m_input->InsertLinkAtOrder(this);
    RejoinModule(notify);
}

void CLink::AttachOutput(bool notify)
{
    if (m_output != nullptr)
        m_output->InsertLinkAtOrder(this);
    RejoinModule(notify);
}

// After one end is attached again: a link that was detached returns to its module's list.
void CLink::RejoinModule(bool notify)
{
    // Both flags are cleared below whichever end came back. After a Disconnect, AttachInput
    // followed by AttachOutput therefore adds the link to the module's list once, on the first of
    // the two calls.
    if ((m_detachedFromInput || m_detachedFromOutput) && m_module != nullptr)
        m_module->m_content->AddLink(this);
    m_detachedFromInput = false;
    m_detachedFromOutput = false;
    if (notify)
        NotifyAttached();
}

// Takes the link out of both connectors and the module but keeps m_output, m_input and the stored
// orders, which Connect needs to restore it.
void CLink::Disconnect(bool notify)
{
    if (m_output != nullptr)
        m_output->RemoveLink(this);
    if (m_input != nullptr)
        m_input->RemoveLink(this);
    if (m_module != nullptr)
        m_module->m_content->RemoveLink(this);
    m_detachedFromInput = true;
    m_detachedFromOutput = true;
    // The notice goes out once the lists no longer hold the link, so the connectors react to the
    // state after the cut.
    if (notify)
        NotifyDetached(m_output, m_input);
}

// The link stays in the output's own list but leaves the module's. Delete relies on the flag set
// here to remove it later from the output only.
void CLink::DetachInput(bool notify)
{
    if (m_input != nullptr)
        m_input->RemoveLink(this);
    if (m_module != nullptr)
        m_module->m_content->RemoveLink(this);
    m_detachedFromInput = true;
    if (notify)
        NotifyDetached(m_output, m_input);
}

void CLink::DetachOutput(bool notify)
{
    if (m_output != nullptr)
        m_output->RemoveLink(this);
    if (m_module != nullptr)
        m_module->m_content->RemoveLink(this);
    m_detachedFromOutput = true;
    if (notify)
        NotifyDetached(m_output, m_input);
}

// Both connectors hear of the change first; only a link that carried a loop mark goes on to the
// extra run.
void CLink::NotifyDetached(CConnectorOut* output, CConnectorIn* input)
{
    if (output != nullptr)
        output->OnLinksChanged();
    if (input != nullptr)
        input->OnLinksChanged();
    if (m_module == nullptr || !(m_pushLoopMark || m_pullLoopMark))
        return;
    // The loop through this link was cut: both ends run once more.
    int32_t passId = m_module->NewPassId();
    // The trigger pushes onward from the input and the string request pulls at the output; its
    // text is not used. Links that this run passes through judge their marks anew in L2R_TriggerId
    // and GuardScalar. This link's own marks stay as they are, so NotifyAttached can raise the
    // error again if the link returns.
    if (input != nullptr)
        input->L2R_TriggerId(passId);
    if (output != nullptr)
        output->GetString(passId);
    m_module->UpdateErrorFlag(true);
}

void CLink::NotifyAttached()
{
    if (m_output != nullptr)
        m_output->OnLinksChanged();
    if (m_input != nullptr)
        m_input->OnLinksChanged();
    if (m_module != nullptr && (m_pushLoopMark || m_pullLoopMark))
        m_module->SetErrorFlag();
}

// Picks the pull or the push mark and acts only on a real change, so setting the same value twice
// does not disturb the module's error flag. The result is the value passed in.
bool CLink::SetLoopMark(bool value, bool pull)
{
    bool& mark = pull ? m_pullLoopMark : m_pushLoopMark;
    if (mark == value)
        return value;
    mark = value;
    OnLoopMarkChanged(value);
    return value;
}

// Setting a mark raises the module's flag directly. Clearing one goes through UpdateErrorFlag
// instead, since the link's other mark may still be set.
void CLink::OnLoopMarkChanged(bool value)
{
    if (m_module == nullptr)
        return;
    if (value)
        m_module->SetErrorFlag();
    else
        m_module->UpdateErrorFlag(true);
}

// Queries ----------------------------------------------------------------------------------------

int CLink::GetInIndex()
{
    return m_input != nullptr ? m_input->GetIndex() : 0;
}

// Numbers an owner's connectors in one sequence with the inputs first: output 1 of a component
// with 3 inputs gives 3 + 1 = 4. Without an owner the plain output index is returned, and without
// an output 0.
int CLink::GetOutIndex()
{
    if (m_output == nullptr)
        return 0;
    CInst* owner = m_output->GetOwner();
    if (owner == nullptr)
        return m_output->GetIndex();
    return static_cast<int>(owner->m_inputs.size()) + m_output->GetIndex();
}

// The output end decides the type of the link; without one the type is 0.
int CLink::GetType()
{
    return m_output != nullptr ? m_output->GetType() : 0;
}

// True when the component at either end is a custom module with m_purgeable set; a missing end or
// owner counts as not purgeable.
bool CLink::TouchesPurgeableModule()
{
    auto purgeable = [](CInst* owner)
    {
        if (owner == nullptr || !owner->IsCustom())
            return false;
        auto* module = dynamic_cast<CInstCustom*>(owner);
        return module != nullptr && module->m_purgeable;
    };
    return (m_input != nullptr && purgeable(m_input->GetOwner())) ||
           (m_output != nullptr && purgeable(m_output->GetOwner()));
}

// Nesting guards ---------------------------------------------------------------------------------

CLink::TriggerLimitsView CLink::GetLimits()
{
    // Looks for the synth in the module, then in the owner of the input, then in that of the
    // output, and uses the default mode's limits when none has one. The guards ask again on each
    // request, so they follow a change of the synth's limits.
    CSynth* synth = m_module != nullptr ? m_module->GetSynth() : nullptr;
    if (synth == nullptr && m_input != nullptr && m_input->GetOwner() != nullptr)
        synth = m_input->GetOwner()->GetSynth();
    if (synth == nullptr && m_output != nullptr && m_output->GetOwner() != nullptr)
        synth = m_output->GetOwner()->GetSynth();
    TriggerLimits limits = synth != nullptr ? synth->GetTriggerLimits()
                                            : GetTriggerLimitsForMode(kDefaultTriggerLimitMode);
    return {limits.limit, limits.grace};
}

// Counts how deep requests through this link are nested and stops a loop. With limit 4 and grace
// 2, depths 1 to 3 run normally, depths 4 and 5 set the mark but still run, and depth 6 returns
// the default answer, which ends the recursion.
template <typename Answer, typename Request> Answer CLink::GuardScalar(Request request)
{
    if (m_output == nullptr)
        return Answer();
    TriggerLimitsView limits = GetLimits();
    // The count includes this request. It is shared with GuardArray, so a loop that mixes scalar
    // and array requests is still noticed.
    const int32_t depth = m_pullDepth.fetch_add(1, std::memory_order_relaxed) + 1;
    bool over = depth >= limits.limit;
    // The mark follows the current depth, so a request below the limit clears a mark left by an
    // earlier one. The module is told only when the value changes.
    if (m_pullLoopMark != over)
    {
        m_pullLoopMark = over;
        OnLoopMarkChanged(over);
    }
    Answer answer = Answer();
    if (!over || depth < limits.limit + limits.grace)
        answer = request();
    // Matches the increment above and must also run when the request was refused, or the count
    // would creep up to the limit without any loop.
    m_pullDepth.fetch_sub(1, std::memory_order_relaxed);
    return answer;
}

// Cuts off loops as GuardScalar does, but changes the mark only once per outermost request. Depth
// counts from 0 here: with limit 4 and grace 2, depths 0 to 5 run and depth 6 returns null.
template <typename Answer, typename Request> Answer* CLink::GuardArray(Request request)
{
    if (m_output == nullptr)
        return nullptr;
    TriggerLimitsView limits = GetLimits();
    const int32_t depth = m_pullDepth.fetch_add(1, std::memory_order_relaxed);
    Answer* answer = depth < limits.limit + limits.grace ? request() : nullptr;
    m_pullDepth.fetch_sub(1, std::memory_order_relaxed);
    // A nested request only records that the limit was reached; the outermost one reads it after
    // everything inside has returned.
    if (depth >= limits.limit)
        m_pullLimitReached.store(true, std::memory_order_relaxed);
    if (depth != 0)
        return answer;
    // The outermost request marks the link when a nested one reached the limit.
    bool over = m_pullLimitReached.exchange(false, std::memory_order_relaxed);
    if (m_pullLoopMark != over)
    {
        m_pullLoopMark = over;
        OnLoopMarkChanged(over);
    }
    return answer;
}

// The same guard for triggers, which travel the other way. Push depth and push mark are separate
// from the pull pair, so a value request made while a trigger is under way does not add to the
// trigger's depth.
void CLink::L2R_TriggerId(int32_t passId)
{
    if (m_input == nullptr)
        return;
    TriggerLimitsView limits = GetLimits();
    const int32_t depth = m_pushDepth.fetch_add(1, std::memory_order_relaxed) + 1;
    bool over = depth >= limits.limit;
    if (m_pushLoopMark != over)
    {
        m_pushLoopMark = over;
        OnLoopMarkChanged(over);
    }
    // Past limit plus grace the trigger is dropped here, which ends the loop.
    if (!over || depth < limits.limit + limits.grace)
        m_input->L2R_TriggerId(passId);
    m_pushDepth.fetch_sub(1, std::memory_order_relaxed);
}

// Requests forwarded to the output end -----------------------------------------------------------

int32_t CLink::GetInt(int32_t passId)
{
    // GuardScalar has tested m_output before it calls the lambda, so the lambda may dereference
    // it.
    return GuardScalar<int32_t>([&] { return m_output->GetInt(passId); });
}

float CLink::GetFloat(int32_t passId)
{
    return GuardScalar<float>([&] { return m_output->GetFloat(passId); });
}

bool CLink::GetBoolean(int32_t passId)
{
    return GuardScalar<bool>([&] { return m_output->GetBoolean(passId); });
}

std::string CLink::GetString(int32_t passId)
{
    return GuardScalar<std::string>([&] { return m_output->GetString(passId); });
}

CInst::IntArray* CLink::GetIntArray(int32_t passId)
{
    return GuardArray<CInst::IntArray>([&] { return m_output->GetIntArray(passId); });
}

CInst::FloatArray* CLink::GetFloatArray(int32_t passId)
{
    return GuardArray<CInst::FloatArray>([&] { return m_output->GetFloatArray(passId); });
}

CInst::StringArray* CLink::GetStringArray(int32_t passId)
{
    return GuardArray<CInst::StringArray>([&] { return m_output->GetStringArray(passId); });
}

// Forwards once per pass, so a loop ends and shared paths are not collected twice. The guard value
// is shared with L2R_GetPolyStreamEndPoints, so a pass that crossed the link in one direction does
// not cross back; each new search needs a fresh pass id.
void CLink::R2L_GetPolyStreamEndPoints(int32_t passId, CInst::EndPointSet& endPoints)
{
    if (passId == m_lastEndPointPass)
        return;
    // Stored before forwarding, because a loop may come back to this link during the call below.
    m_lastEndPointPass = passId;
    if (m_output != nullptr)
        m_output->R2L_GetPolyStreamEndPoints(passId, endPoints);
}

// Marks this link as the holder of the mouse capture, which L2R_Mouse checks, and passes the link
// itself along so the output end knows which link asked. The mark is set even if the relay is
// refused.
void CLink::R2L_SetView(int32_t passId)
{
    m_capture = true;
    Relay(m_output, [&] { m_output->R2L_SetView(passId, this); });
}

void CLink::R2L_ClearView(int32_t passId)
{
    m_capture = false;
    Relay(m_output, [&] { m_output->R2L_ClearView(passId); });
}

// From here the plain requests go straight to the output with no depth count; without an output
// they answer zero or null.
platform::PointF CLink::GetPoint(int32_t passId)
{
    return m_output != nullptr ? m_output->GetPoint(passId) : platform::PointF{0, 0};
}

CInst::PointArray* CLink::GetPointArray(int32_t passId)
{
    return m_output != nullptr ? m_output->GetPointArray(passId) : nullptr;
}

platform::Color* CLink::GetColor(int32_t passId)
{
    return m_output != nullptr ? m_output->GetColor(passId) : nullptr;
}

platform::RectF* CLink::GetArea(int32_t passId)
{
    return m_output != nullptr ? m_output->GetArea(passId) : nullptr;
}

platform::Bitmap* CLink::GetBitmap(int32_t passId)
{
    return m_output != nullptr ? m_output->GetBitmap(passId) : nullptr;
}

int32_t CLink::GetOffset(int32_t passId)
{
    return m_output != nullptr ? m_output->GetOffset(passId) : 0;
}

// runningOffset is passed by reference along the whole chain, so what the output end adds is seen
// by the caller. Without an output it stays unchanged.
void CLink::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset)
{
    if (m_output != nullptr)
        m_output->R2L_AllocateOffsets(passId, runningOffset);
}

// Bus requests go through Relay, because they can pass components that do not check the pass id. A
// refused relay leaves runningOffset as it was.
void CLink::R2L_BusAllocateOffsets(const std::string& name, int32_t passId, int32_t& runningOffset)
{
    Relay(m_output, [&] { m_output->R2L_BusAllocateOffsets(name, passId, runningOffset); });
}

// codePosition is shared by reference with the output end; without an output nothing is written
// and it keeps its value.
void CLink::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                        int32_t& codePosition)
{
    if (m_output != nullptr)
        m_output->R2L_Compile(passId, stage, codeBuffer, codePosition);
}

void CLink::R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                           unsigned char* codeBuffer, int32_t& codePosition)
{
    Relay(m_output,
          [&] { m_output->R2L_BusCompile(name, passId, stage, codeBuffer, codePosition); });
}

void CLink::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess)
{
    if (m_output != nullptr)
        m_output->R2L_InitData(passId, soundProcess);
}

void CLink::R2L_InitSound(int32_t passId, CSoundInitCollector* collector)
{
    if (m_output != nullptr)
        m_output->R2L_InitSound(passId, collector);
}

void CLink::R2L_BusInitData(const std::string& name, int32_t passId,
                            CMonoSoundProcess* soundProcess)
{
    Relay(m_output, [&] { m_output->R2L_BusInitData(name, passId, soundProcess); });
}

void CLink::R2L_BusInitSound(const std::string& name, int32_t passId,
                             CSoundInitCollector* collector)
{
    Relay(m_output, [&] { m_output->R2L_BusInitSound(name, passId, collector); });
}

// Returns 0 when there is no output or the relay is too deep, the same as a real offset of 0.
int32_t CLink::R2L_BusGetOffset(const std::string& name, int32_t passId)
{
    return Relay(m_output, [&] { return m_output->R2L_BusGetOffset(name, passId); });
}

void CLink::R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type)
{
    Relay(m_output, [&] { m_output->R2L_BusSetInOutType(name, passId, type); });
}

// Names are collected into the caller's vector, which a refused relay leaves untouched.
void CLink::R2L_BusGetNames(int32_t passId, std::vector<std::string>& names)
{
    Relay(m_output, [&] { m_output->R2L_BusGetNames(passId, names); });
}

void CLink::R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                          CInst::EndPointSet& endPoints)
{
    Relay(m_output, [&] { m_output->R2L_BusGetPolyStreamEndPoints(name, passId, endPoints); });
}

float CLink::R2L_BusGetFloat(const std::string& name, int32_t passId)
{
    return Relay(m_output, [&] { return m_output->R2L_BusGetFloat(name, passId); });
}

int32_t CLink::R2L_BusGetInt(const std::string& name, int32_t passId)
{
    return Relay(m_output, [&] { return m_output->R2L_BusGetInt(name, passId); });
}

std::string CLink::R2L_BusGetString(const std::string& name, int32_t passId)
{
    return Relay(m_output, [&] { return m_output->R2L_BusGetString(name, passId); });
}

platform::PointF CLink::R2L_BusGetPoint(const std::string& name, int32_t passId)
{
    return Relay(m_output, [&] { return m_output->R2L_BusGetPoint(name, passId); });
}

platform::RectF* CLink::R2L_BusGetArea(const std::string& name, int32_t passId)
{
    return Relay(m_output, [&] { return m_output->R2L_BusGetArea(name, passId); });
}

platform::Color* CLink::R2L_BusGetColor(const std::string& name, int32_t passId)
{
    return Relay(m_output, [&] { return m_output->R2L_BusGetColor(name, passId); });
}

float* CLink::R2L_BusGetColorMatrix(const std::string& name, int32_t passId)
{
    return Relay(m_output, [&] { return m_output->R2L_BusGetColorMatrix(name, passId); });
}

CPaintTool* CLink::R2L_BusGetPaintTool(const std::string& name, int32_t passId)
{
    return Relay(m_output, [&] { return m_output->R2L_BusGetPaintTool(name, passId); });
}

CInst::IntArray* CLink::R2L_BusGetIntArray(const std::string& name, int32_t passId)
{
    return Relay(m_output, [&] { return m_output->R2L_BusGetIntArray(name, passId); });
}

CInst::FloatArray* CLink::R2L_BusGetFloatArray(const std::string& name, int32_t passId)
{
    return Relay(m_output, [&] { return m_output->R2L_BusGetFloatArray(name, passId); });
}

CInst::StringArray* CLink::R2L_BusGetStringArray(const std::string& name, int32_t passId)
{
    return Relay(m_output, [&] { return m_output->R2L_BusGetStringArray(name, passId); });
}

CInst::PointArray* CLink::R2L_BusGetPointArray(const std::string& name, int32_t passId)
{
    return Relay(m_output, [&] { return m_output->R2L_BusGetPointArray(name, passId); });
}

// These requests carry no bus name and are forwarded without the relay depth count; a null answer
// can mean that the link has no output.
CInst::BitmapArray* CLink::R2L_GetBitmapArray(int32_t passId)
{
    return m_output != nullptr ? m_output->R2L_GetBitmapArray(passId) : nullptr;
}

float* CLink::R2L_GetColorMatrix(int32_t passId)
{
    return m_output != nullptr ? m_output->R2L_GetColorMatrix(passId) : nullptr;
}

platform::Font* CLink::R2L_GetFont(int32_t passId, float zoom)
{
    return m_output != nullptr ? m_output->R2L_GetFont(passId, zoom) : nullptr;
}

CInstCustom* CLink::R2L_GetInstCustom(int32_t passId)
{
    return m_output != nullptr ? m_output->R2L_GetInstCustom(passId) : nullptr;
}

void* CLink::R2L_GetImage(int32_t passId)
{
    return m_output != nullptr ? m_output->R2L_GetImage(passId) : nullptr;
}

CMemBlock* CLink::R2L_GetMem(int32_t passId)
{
    return m_output != nullptr ? m_output->R2L_GetMem(passId) : nullptr;
}

CInst::MemArray* CLink::R2L_GetMemArray(int32_t passId)
{
    return m_output != nullptr ? m_output->R2L_GetMemArray(passId) : nullptr;
}

CInst* CLink::R2L_GetView(int32_t passId)
{
    return m_output != nullptr ? m_output->R2L_GetView(passId) : nullptr;
}

CPaintTool* CLink::R2L_GetPaintTool(int32_t passId)
{
    return m_output != nullptr ? m_output->R2L_GetPaintTool(passId) : nullptr;
}

platform::StringFormat* CLink::R2L_GetStringFormat(int32_t passId)
{
    return m_output != nullptr ? m_output->R2L_GetStringFormat(passId) : nullptr;
}

platform::RectF* CLink::R2L_GetViewArea(int32_t passId)
{
    return m_output != nullptr ? m_output->R2L_GetViewArea(passId) : nullptr;
}

CSchematicControlArea* CLink::R2L_GetWndArea(int32_t passId, const platform::RectF& rect,
                                             float scale)
{
    return m_output != nullptr ? m_output->R2L_GetWndArea(passId, rect, scale) : nullptr;
}

void CLink::R2L_InvalidateView(int32_t passId)
{
    if (m_output != nullptr)
        m_output->R2L_InvalidateView(passId);
}

void CLink::R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect)
{
    if (m_output != nullptr)
        m_output->R2L_InvalidateViewArea(passId, rect);
}

void CLink::R2L_PresetFloatAutomation(int32_t parameterIndex, float value)
{
    if (m_output != nullptr)
        m_output->R2L_PresetFloatAutomation(parameterIndex, value);
}

void CLink::R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording)
{
    if (m_output != nullptr)
        m_output->R2L_PresetFloatAutomationRecording(parameterIndex, recording);
}

// A type change travels upstream only as far as there is an output; the link stores no type itself
// and reads it from the output in GetType.
void CLink::R2L_SetInOutType(int32_t passId, int32_t type)
{
    if (m_output != nullptr)
        m_output->R2L_SetInOutType(passId, type);
}

// Messages forwarded to the input end ------------------------------------------------------------

void CLink::L2R_Mouse(int32_t passId, CMouseEventInfo& event)
{
    // Of all the links of an output, only those that hold the capture carry its events.
    if ((event.m_kind == kMouseCaptureEnded || event.m_kind == kMouseCapturedMove) && !m_capture)
        return;
    // A new press ends the old capture. This happens before the event is forwarded, so a receiver
    // that calls R2L_SetView while handling the press keeps its new capture.
    if (m_capture && event.m_kind == kMouseLeftDown)
        m_capture = false;
    if (m_input != nullptr)
        m_input->L2R_Mouse(passId, event);
}

// The counterpart of the R2L version with the same pass guard, so a search that already crossed
// this link in either direction stops here.
void CLink::L2R_GetPolyStreamEndPoints(int32_t passId, CInst::EndPointSet& endPoints)
{
    if (passId == m_lastEndPointPass)
        return;
    m_lastEndPointPass = passId;
    if (m_input != nullptr)
        m_input->L2R_GetPolyStreamEndPoints(passId, endPoints);
}

void CLink::T_Event(CTimedEventBase* event)
{
    if (m_input != nullptr)
        m_input->T_Event(event);
}

// Messages to the input end, bus ones included, test only that an input exists; the link counts no
// depth for them.
int32_t CLink::L2R_BusGetInputType(const std::string& name, int32_t passId)
{
    return m_input != nullptr ? m_input->L2R_BusGetInputType(name, passId) : 0;
}

void CLink::L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                          CInst::EndPointSet& endPoints)
{
    if (m_input != nullptr)
        m_input->L2R_BusGetPolyStreamEndPoints(name, passId, endPoints);
}

void CLink::L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name)
{
    if (m_input != nullptr)
        m_input->L2R_BusOffsetChange(passId, component, name);
}

void CLink::L2R_BusReLink(const std::string& name, int32_t passId)
{
    if (m_input != nullptr)
        m_input->L2R_BusReLink(name, passId);
}

void CLink::L2R_BusTriggerId(const std::string& name, int32_t passId)
{
    if (m_input != nullptr)
        m_input->L2R_BusTriggerId(name, passId);
}

void CLink::L2R_ClearCurrentProg(bool trigger)
{
    if (m_input != nullptr)
        m_input->L2R_ClearCurrentProg(trigger);
}

void CLink::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                     float zoom, const platform::RectF& clip, uint32_t flags)
{
    if (m_input != nullptr)
        m_input->L2R_Draw(passId, graphics, origin, zoom, clip, flags);
}

void CLink::L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items)
{
    if (m_input != nullptr)
        m_input->L2R_GetGuiItems(passId, items);
}

int32_t CLink::ResolveInputType(int32_t passId)
{
    return m_input != nullptr ? m_input->ResolveInputType(passId) : 0;
}

CMouseTarget* CLink::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point)
{
    return m_input != nullptr ? m_input->L2R_GetMousePositionInfo(passId, point) : nullptr;
}

// Carries no pass id, so neither the link nor the receiver can use one to recognise a repeated
// visit.
void CLink::L2R_GetPresetInsts(std::vector<CInst*>& presets)
{
    if (m_input != nullptr)
        m_input->L2R_GetPresetInsts(presets);
}

void* CLink::L2R_GetRule(int32_t passId)
{
    return m_input != nullptr ? m_input->L2R_GetRule(passId) : nullptr;
}

// The link forwards on each call; the pass id is there for the receivers, such as the wireless
// outs, which guard this message and L2R_TypeChanged with it.
void CLink::L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs)
{
    if (m_input != nullptr)
        m_input->L2R_GetWirelessOuts(passId, outs);
}

void CLink::L2R_MidiAllNotesOff(int32_t passId)
{
    if (m_input != nullptr)
        m_input->L2R_MidiAllNotesOff(passId);
}

void CLink::L2R_MidiEvent(int32_t passId, const CMidiMessage& message)
{
    if (m_input != nullptr)
        m_input->L2R_MidiEvent(passId, message);
}

void CLink::L2R_OffsetChange(int32_t passId, CInst* component)
{
    if (m_input != nullptr)
        m_input->L2R_OffsetChange(passId, component);
}

void CLink::L2R_ReLink(int32_t passId)
{
    if (m_input != nullptr)
        m_input->L2R_ReLink(passId);
}

void CLink::L2R_SaveCurrentProg()
{
    if (m_input != nullptr)
        m_input->L2R_SaveCurrentProg();
}

void CLink::L2R_SetCurrentProg(int32_t program, bool force)
{
    if (m_input != nullptr)
        m_input->L2R_SetCurrentProg(program, force);
}

void CLink::L2R_SetLock(bool locked)
{
    if (m_input != nullptr)
        m_input->L2R_SetLock(locked);
}

void CLink::L2R_SetNProgs(int32_t count, bool clear)
{
    if (m_input != nullptr)
        m_input->L2R_SetNProgs(count, clear);
}

void CLink::L2R_SetVstParameter(int32_t parameterIndex, int32_t flags, float value)
{
    if (m_input != nullptr)
        m_input->L2R_SetVstParameter(parameterIndex, flags, value);
}

// Without an input nothing can be listening, so the stream counts as inactive.
bool CLink::L2R_StreamIsActive(int32_t passId)
{
    return m_input != nullptr && m_input->L2R_StreamIsActive(passId);
}

void CLink::L2R_TypeChanged(int32_t passId)
{
    if (m_input != nullptr)
        m_input->L2R_TypeChanged(passId);
}

void CLink::L2R_ViewAreaChanged(int32_t passId)
{
    if (m_input != nullptr)
        m_input->L2R_ViewAreaChanged(passId);
}

void CLink::L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                            int32_t tag)
{
    if (m_input != nullptr)
        m_input->L2R_VoiceAttack(passId, voiceId, pitch, velocity, tag);
}

// Only this voice message passes the owner along; attack, update and release identify the voice by
// voiceId and carry no owner.
void CLink::L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                         int32_t tag, IVoices* voiceOwner)
{
    if (m_input != nullptr)
        m_input->L2R_VoiceNew(passId, voiceId, pitch, velocity, tag, voiceOwner);
}

void CLink::L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                             int32_t tag)
{
    if (m_input != nullptr)
        m_input->L2R_VoiceRelease(passId, voiceId, pitch, velocity, tag);
}

void CLink::L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                            int32_t tag)
{
    if (m_input != nullptr)
        m_input->L2R_VoiceUpdate(passId, voiceId, pitch, velocity, tag);
}

/*
 * Routes one of several value inputs to a single output, picked by the integer on input 0.
 * Requests from the right re-read that integer and go to the chosen input, while messages from the
 * left pass only if they arrive on it. The value inputs share one type, taken from the first typed
 * link, and the list grows and shrinks so that a template-typed spare normally ends it. Stream
 * passes differ: offsets and data are prepared for all value inputs, but code is compiled for the
 * chosen one only, so a changed selection needs an offset change and a relink downstream.
 */
#include "primitives/system/InstSelector.h"

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "platform/Archive.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"
#include "registry/SymbolBuilders.h"
#include "streams/SoundInitCollector.h"

#include <algorithm>

// The body starts one grid unit left of the component and is two units high per row plus one. Four
// inputs and one output with a small minRows give 5 rows, so a height of 11 units before zoom.
// Without a symbol the width is 0.
platform::RectF GetGrowingBodyRect(CInst& component, float zoom, int minRows)
{
    float width = component.m_symbol != nullptr ? component.m_symbol->GetBody().Width : 0;
    int rows = std::max(
        {minRows, int(component.m_inputs.size()) + 1, int(component.m_outputs.size()) + 1});
    return {(component.m_x - 1.0f) * zoom, component.m_y * zoom, width * zoom,
            (2.0f * rows + 1) * zoom};
}

// Must agree with GetGrowingBodyRect: 2 * n + 3 is the same as 2 * (n + 1) + 1, so four inputs
// give 11 here too. Changing one formula alone would make the symbol and the rectangle differ in
// height.
void SizeGrowingBody(CInst& component, float width)
{
    const auto rows = float(std::max(component.m_inputs.size(), component.m_outputs.size()));
    SizeStdSymbolBody(component.m_symbol, width, 2 * rows + 3);
}

CInstSelector::CInstSelector(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_type(kCtTemplate)
{
    RegisterForUpdateAfterLoad();
}

// The type id passed in is ignored; the delegated constructor registers the component under
// kTypeId.
CInstSelector::CInstSelector(int16_t, CInstCustom* parent, platform::PointF position)
    : CInstSelector(parent, position)
{
}

// Connectors still in m_keptAside are owned by it and are destroyed with it.
CInstSelector::~CInstSelector() = default;

// Persistence
// --------------------------------------------------------------------------------------

void CInstSelector::Load(platform::Archive& archive, int)
{
    // The order of the two values must match Save: first the number of inputs beyond the basic
    // two, then the type.
    int32_t extra = 0;
    int32_t type = kCtTemplate;
    archive >> extra >> type;
    // A damaged file must neither make an unbounded number of inputs nor an unknown type.
    extra = std::clamp(extra, 0, kMaxExtraInputs);
    if (type <= kCtNone || type >= kConnectorTypeCount)
        type = kCtTemplate;
    // Remembered for UpdateOutputs, which then tries to take the type from what the output is
    // linked to. An out-of-range type counts as untyped too, as it was replaced just above.
    m_loadedUntyped = type == kCtTemplate;
    for (int32_t i = 0; i < extra; ++i)
        AppendInput(kCtTemplate);
    if (type != kCtTemplate)
    {
        m_type = type;
        ApplyType();
    }
    // ApplyType has typed the spare along with the others, so it is set back here and can accept a
    // link of another kind.
    m_inputs.back()->SetType(kCtTemplate);
}

void CInstSelector::Save(platform::Archive& archive)
{
    // The selection input and one value input are not counted: five inputs are written as 3. The
    // subtraction is unsigned, so the list must never have fewer than two inputs. The selection
    // itself is not written, since it is read again from input 0.
    archive << static_cast<int32_t>(m_inputs.size() - 2) << static_cast<int32_t>(m_type);
}

void CInstSelector::UpdateOutputs()
{
    // A selector stored without a type gets a chance to adopt one from its output now that the
    // links can be followed; one with a stored type keeps it.
    if (m_loadedUntyped)
        OnOutputUnlinked(0);
    UpdateSelection(NewPassId());
}

// Shape, typing and growth
// ----------------------------------------------------------------------------

platform::RectF CInstSelector::GetRect(float zoom)
{
    return GetGrowingBodyRect(*this, zoom);
}

bool CInstSelector::IsStream() const
{
    return IsConnectorTypeInCategory(m_type, kCategoryStream);
}

// Includes the spare at the end but not input 0, which carries the selection. Callers that need
// the spare to stay open must set it back to kCtTemplate afterwards.
void CInstSelector::ApplyType()
{
    for (size_t i = 1; i < m_inputs.size(); ++i)
        m_inputs[i]->SetType(m_type);
    ApplyOutputType();
}

void CInstSelector::ApplyOutputType()
{
    // The output is also placed relative to the body's right side, so a symbol 10 units wide puts
    // it at offset 8.
    m_outputs[0]->SetType(m_type);
    if (m_symbol != nullptr)
        m_outputs[0]->m_xOffset = static_cast<int16_t>(m_symbol->GetBody().Width - 2);
}

// The new connector takes its index from the list's present length and sits two units below the
// last one, so it has to be pushed at the end and nowhere else. The list must not be empty.
void CInstSelector::AppendInput(int type)
{
    const CConnectorIn* last = m_inputs.back();
    auto* input = new CConnectorIn(this, int(m_inputs.size()), last->m_xOffset,
                                   static_cast<int16_t>(last->m_yOffset + 2));
    input->SetType(type);
    m_inputs.push_back(input);
}

// With only the selection input and one value input left, and no link on that value input or the
// output, nothing fixes the type any more. A link on input 0 does not count.
void CInstSelector::ReturnToTemplateWhenBare()
{
    if (m_inputs.size() == 2 && !m_inputs[1]->HasLinks() && !m_outputs[0]->HasLinks())
    {
        m_type = kCtTemplate;
        ApplyType();
    }
}

// A type set from outside may differ from m_type, which breaks what SettleLinkChange relies on.
// Clearing the flag sends the next link change through SettleAllInputs, which types all value
// inputs again.
void CInstSelector::SetInputType(int index, int type)
{
    CInst::SetInputType(index, type);
    m_typesFollow = false;
}

// The short way is tried first and the full one only when it declines. The selection comes last
// because its upper limit depends on how many inputs remain.
void CInstSelector::OnInputUnlinked(int index)
{
    if (!SettleLinkChange(index))
        SettleAllInputs(index);
    ReturnToTemplateWhenBare();
    UpdateSelection(NewPassId());
}

// Counts only the unbroken run at the front of the list: a linked connector behind an unlinked one
// is not included.
size_t CInstSelector::KeptWithLinks() const
{
    size_t linked = 0;
    while (linked < m_keptAside.size() && m_keptAside[linked]->HasLinks())
        ++linked;
    return linked;
}

// Ownership moves from the input list to m_keptAside, and the connector object survives. The last
// one removed is the first one taken back, so each returns to the position and index it had.
void CInstSelector::KeepLastAside()
{
    m_keptAside.emplace_back(m_inputs.back());
    m_inputs.pop_back();
}

// The release hands the connector back to m_inputs. It is typed on the way, because m_type may
// have changed while it was aside.
void CInstSelector::TakeBackKept()
{
    CConnectorIn* input = m_keptAside.back().release();
    m_keptAside.pop_back();
    input->SetType(m_type);
    m_inputs.push_back(input);
}

// Returns false to ask for SettleAllInputs instead. All such exits come before the first change,
// so the full settle starts from an untouched list.
bool CInstSelector::SettleLinkChange(int index)
{
    // The inputs kept aside past those with links hold none, as the last settle left them, and
    // every value input but the spare holds the current type: the inputs that would come back
    // and be kept aside again stay aside, and only the end of the list changes.
    if (!m_typesFollow || index < 0 || size_t(index) >= m_inputs.size())
        return false;
    // A link has come or gone on a connector kept aside, so the stored count no longer tells which
    // of them may be taken back.
    if (KeptWithLinks() != m_keptLinked)
        return false;
    if (index > 0 && m_type == kCtTemplate)
    {
        // The type changes: every input takes it.
        const int source = m_inputs[size_t(index)]->GetSourceType();
        if (source != kCtTemplate && source != kCtNone)
            return false;
    }
    // With nothing to take back, a linked spare becomes an ordinary value input and a new
    // connector has to be made behind it.
    if (m_keptAside.empty() && m_inputs.back()->HasLinks())
    {
        m_inputs.back()->SetType(m_type);
        AppendInput(kCtTemplate);
    }
    // The present last input may stop being the last below, so it gets the real type first;
    // whichever one ends the list is opened again at the end.
    m_inputs.back()->SetType(m_type);
    // One spare follows the last linked input, taken back from those kept when the list ends
    // there, as many as are kept without links.
    size_t last = m_inputs.size() - 1;
    // Input 0 ends the search whether linked or not, so the result is at least 0 and at least two
    // inputs stay.
    while (last > 0 && !m_inputs[last]->HasLinks())
        --last;
    // Of five inputs with links up to index 2, min(5, 4) keeps 4 and one goes aside. If the spare
    // at index 3 is then linked, min(4 + 1, 5) gives 5 and that one comes back.
    const size_t keep = std::min(m_inputs.size() + (m_keptAside.size() - m_keptLinked), last + 2);
    while (m_inputs.size() > keep)
        KeepLastAside();
    while (m_inputs.size() < keep)
        TakeBackKept();
    ApplyOutputType();
    m_inputs.back()->SetType(kCtTemplate);
    return true;
}

// Rebuilds the list from scratch: take back what can be taken back, settle the type, then trim. At
// the end it records the state that lets SettleLinkChange handle later changes by touching only
// the tail.
void CInstSelector::SettleAllInputs(int index)
{
    // Make room: a linked last input gets a spare after it; inputs kept aside come back, the
    // most recently kept first, unless those kept first still have links.
    size_t linked = 0;
    // A linked last input gets a new connector only when none is kept aside.
    if (m_keptAside.empty())
    {
        if (m_inputs.back()->HasLinks())
        {
            m_inputs.back()->SetType(m_type);
            AppendInput(kCtTemplate);
        }
    }
    else
    {
        linked = KeptWithLinks();
        while (m_keptAside.size() > linked)
            TakeBackKept();
    }
    // Only a selector without a type adopts one, and only from a value input. The index is checked
    // against the list because the caller's connector may not be in it.
    if (index > 0 && m_type == kCtTemplate)
    {
        int source = index < int(m_inputs.size()) ? m_inputs[index]->GetSourceType() : kCtTemplate;
        if (source != kCtTemplate && source != kCtNone)
            m_type = source;
    }
    // Typing must come before the trim, so that the connectors going aside carry the current type
    // as well.
    ApplyType();
    // Trim: one spare follows the last linked input.
    while (m_inputs.size() >= 3 && !m_inputs.back()->HasLinks() &&
           !m_inputs[m_inputs.size() - 2]->HasLinks())
        KeepLastAside();
    // Undoes ApplyType for the one input that has to accept any kind of link. If only input 1 of
    // five is linked, the trim has left three inputs and this is input 2.
    m_inputs.back()->SetType(kCtTemplate);
    // Trimmed connectors were added behind the linked ones, so this count still marks where the
    // unlinked part of m_keptAside begins.
    m_keptLinked = linked;
    m_typesFollow = true;
}

// A type already settled is left alone, and an unresolved answer changes nothing, so the selector
// can stay a template.
void CInstSelector::AdoptOutputType()
{
    int32_t type = m_outputs[0]->ResolveInputType(NewPassId());
    if (m_type == kCtTemplate && type != kCtNone && type != kCtTemplate)
    {
        m_type = type;
        ApplyType();
    }
}

// The spare is opened again at the end because both typing steps before it may run ApplyType,
// which also types the last input.
void CInstSelector::OnOutputUnlinked(int)
{
    AdoptOutputType();
    ReturnToTemplateWhenBare();
    UpdateSelection(NewPassId());
    m_inputs.back()->SetType(kCtTemplate);
}

// Draws the switch arm from the output side to the row of the chosen input. Rows are two units
// apart, as in AppendInput, so selection 0 ends at 5 units and selection 2 at 9.
void CInstSelector::DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                             const platform::RectF*, uint32_t)
{
    platform::RectF body = GetRect(1.0f);
    platform::Pen pen(platform::Color(m_outputs[0]->GetLinkColour(0)), 0.4f * zoom);
    float left = body.X - m_x;
    float right = left + body.Width;
    graphics->DrawLine(&pen, (position.X + right - 2) * zoom, (position.Y + 3) * zoom,
                       (position.X + left) * zoom, (position.Y + 5 + 2.0f * m_selected) * zoom);
}

// Selection
// ----------------------------------------------------------------------------------------

bool CInstSelector::UpdateSelection(int32_t passId)
{
    // The selection counts value inputs from 0 and leaves out the spare: five inputs allow 0 to 2.
    // The cast comes before the subtraction so that two inputs give -1, raised to 0, instead of
    // wrapping round.
    int32_t last = std::max(0, int(m_inputs.size()) - 3);
    int32_t selected = std::clamp(m_inputs[0]->GetInt(passId), 0, last);
    if (selected == m_selected)
        return false;
    m_selected = selected;
    // The redraw is asked for only while the module holding this component is the current one. The
    // return value tells callers whether downstream has to hear of a change.
    CSynth* synth = GetSynth();
    if (synth != nullptr && synth->m_currentModule == m_parent)
        synth->RequestRedraw(this, nullptr, false);
    return true;
}

CConnectorIn* CInstSelector::Chosen()
{
    // Skips input 0, so selection 0 means input 1. With only two inputs this is the spare itself.
    return GetInput(m_selected + 1);
}

CConnectorIn* CInstSelector::ChosenAt(int32_t passId)
{
    UpdateSelection(passId);
    return Chosen();
}

// Gate for messages from the left: gives the output for the chosen input and null for the others.
// The selection is read first, so a changed integer takes effect with this very message. Index 0
// never matches, as the selection is never negative.
CConnectorOut* CInstSelector::RelayFrom(int32_t passId, int index)
{
    UpdateSelection(passId);
    return index == m_selected + 1 ? m_outputs[0] : nullptr;
}

void CInstSelector::L2R_TriggerId(int32_t passId, int index)
{
    // A trigger on a value input keeps its pass id on the way through, while a changed selection
    // starts a new pass below.
    if (index > 0)
    {
        if (CConnectorOut* output = RelayFrom(passId, index))
            output->L2R_TriggerId(passId);
        return;
    }
    // A trigger on input 0 that leaves the clamped selection as it was goes no further; with three
    // choices, going from 2 to 7 fires nothing.
    if (!UpdateSelection(passId))
        return;
    m_outputs[0]->L2R_TriggerId(NewPassId());
    CSynth* synth = GetSynth();
    if (synth == nullptr)
        return;
    if (synth->m_currentModule == m_parent)
        synth->RequestRedraw(this, nullptr, false);
    // While m_allocatePassId is -1, downstream is told neither of an offset change nor to relink.
    if (IsStream() && m_allocatePassId != -1)
    {
        // The code downstream re-reads the offset of the newly chosen input.
        m_outputs[0]->L2R_OffsetChange(passId, this);
        if (!synth->m_loading)
        {
            // The relink runs under the audio engine lock and comes after the offset change, so
            // the new offset is known by then. During loading it is left out.
            AudioEngineGuard lock;
            m_outputs[0]->L2R_ReLink(NewPassId());
        }
    }
}

// Stream plumbing -------------------------------------------------------------------------------

void CInstSelector::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int)
{
    if (!IsStream() || !IsNewPass(passId, m_allocatePassId))
        return;
    // All value inputs get offsets, not just the chosen one, so a later switch can point
    // downstream to another input's offset without a new allocation.
    for (size_t i = 1; i < m_inputs.size(); ++i)
        m_inputs[i]->R2L_AllocateOffsets(passId, runningOffset);
}

void CInstSelector::R2L_BusAllocateOffsets(const std::string& name, int32_t passId,
                                           int32_t& runningOffset, int)
{
    for (size_t i = 1; i < m_inputs.size(); ++i)
        m_inputs[i]->R2L_BusAllocateOffsets(name, passId, runningOffset);
}

void CInstSelector::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                                int32_t& codePosition, int)
{
    // The range test has to stand before IsNewPass, since the stage indexes m_compilePassIds. Each
    // stage keeps its own pass id, so one pass can run through all four.
    if (!IsStream() || stage < 0 || stage > 3 || !IsNewPass(passId, m_compilePassIds[stage]))
        return;
    // Only stage 2 reads the selection anew. If it moved, downstream hears of the new offset
    // before the chosen input compiles; the other stages use the selection already kept.
    if (stage == 2 && UpdateSelection(passId))
        m_outputs[0]->L2R_OffsetChange(passId, this);
    if (CConnectorIn* chosen = Chosen())
        chosen->R2L_Compile(passId, stage, codeBuffer, codePosition);
}

void CInstSelector::R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                                   unsigned char* codeBuffer, int32_t& codePosition, int)
{
    if (CConnectorIn* chosen = Chosen())
        chosen->R2L_BusCompile(name, passId, stage, codeBuffer, codePosition);
}

void CInstSelector::R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int)
{
    if (!IsStream() || !IsNewPass(passId, m_initSoundPassId))
        return;
    // The chosen input is handled first, with envelope collecting as the caller set it. On a first
    // pass, or without a collector, it is the only one initialised.
    CConnectorIn* chosen = ChosenAt(NewPassId());
    if (chosen != nullptr)
        chosen->R2L_InitSound(passId, collector);
    if (collector == nullptr || collector->IsFirstPass())
        return;
    // Only the envelopes on the chosen path are collected.
    bool collect = collector->GetCollectEnvelopes();
    collector->SetCollectEnvelopes(false);
    for (size_t i = 1; i < m_inputs.size(); ++i)
        if (m_inputs[i] != chosen)
            m_inputs[i]->R2L_InitSound(passId, collector);
    // Restores the caller's setting rather than switching it on, as it may have been off before.
    collector->SetCollectEnvelopes(collect);
}

void CInstSelector::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int)
{
    if (!IsStream() || !IsNewPass(passId, m_initDataPassId))
        return;
    m_dataBlock = soundProcess;
    // The selection is brought up to date here, but the data of all value inputs is initialised
    // whichever is chosen.
    UpdateSelection(NewPassId());
    for (size_t i = 1; i < m_inputs.size(); ++i)
        m_inputs[i]->R2L_InitData(passId, soundProcess);
}

void CInstSelector::R2L_BusInitData(const std::string& name, int32_t passId,
                                    CMonoSoundProcess* soundProcess, int)
{
    for (size_t i = 1; i < m_inputs.size(); ++i)
        m_inputs[i]->R2L_BusInitData(name, passId, soundProcess);
}

void CInstSelector::R2L_BusInitSound(const std::string& name, int32_t passId,
                                     CSoundInitCollector* collector, int)
{
    for (size_t i = 1; i < m_inputs.size(); ++i)
        m_inputs[i]->R2L_BusInitSound(name, passId, collector);
}

int32_t CInstSelector::R2L_GetOffset(int32_t passId, int)
{
    // The selection is read under a fresh pass id, while the offset request keeps the caller's.
    // The answer thus follows input 0 even when no trigger announced the change.
    CConnectorIn* chosen = ChosenAt(NewPassId());
    return chosen != nullptr ? chosen->GetOffset(passId) : 0;
}

int32_t CInstSelector::R2L_BusGetOffset(const std::string& name, int32_t passId, int)
{
    CConnectorIn* chosen = ChosenAt(NewPassId());
    return chosen != nullptr ? chosen->R2L_BusGetOffset(name, passId) : 0;
}

void CInstSelector::R2L_SetInOutType(int32_t passId, int32_t type, int)
{
    if (!IsNewPass(passId, m_lastPassId))
        return;
    int current = m_outputs[0]->GetType();
    // A type may change only within the float streams or within the boolean streams; any other
    // request is dropped, though its pass id is already used up.
    bool sameFamily = (IsConnectorTypeInCategory(current, kCategoryFloatStream) &&
                       IsConnectorTypeInCategory(type, kCategoryFloatStream)) ||
                      (IsConnectorTypeInCategory(current, kCategoryBooleanStream) &&
                       IsConnectorTypeInCategory(type, kCategoryBooleanStream));
    if (!sameFamily)
        return;
    // Stops before the last input so that the spare stays a template: of five inputs, 1 to 3 are
    // changed. ApplyType would type the spare as well.
    for (size_t i = 1; i + 1 < m_inputs.size(); ++i)
    {
        m_inputs[i]->SetType(type);
        m_inputs[i]->R2L_SetInOutType(passId, type);
    }
    m_outputs[0]->SetType(type);
    m_type = type;
}

void CInstSelector::R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type, int)
{
    if (CConnectorIn* chosen = ChosenAt(passId))
        chosen->R2L_BusSetInOutType(name, passId, type);
}

void CInstSelector::R2L_BusGetNames(int32_t passId, std::vector<std::string>& names, int)
{
    for (size_t i = 1; i < m_inputs.size(); ++i)
        m_inputs[i]->R2L_BusGetNames(passId, names);
}

bool CInstSelector::L2R_StreamIsActive(int32_t passId, int)
{
    // The answer is kept for the pass. The id is stored before asking downstream, so a path
    // leading back here within the same pass gets the kept value instead of recursing without end.
    if (passId != m_streamActivePassId)
    {
        m_streamActivePassId = passId;
        m_streamActive = m_outputs[0]->L2R_StreamIsActive(passId);
    }
    return m_streamActive;
}

// Walks on to both sides, since a selector joins its output with all its value inputs. It shares
// m_endPointPassId with the two R2L versions, so a search coming back from the other side in the
// same pass stops here.
void CInstSelector::L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int)
{
    if (!IsStream() || !IsNewPass(passId, m_endPointPassId))
        return;
    m_outputs[0]->L2R_GetPolyStreamEndPoints(passId, endPoints);
    for (size_t i = 1; i < m_inputs.size(); ++i)
        m_inputs[i]->L2R_GetPolyStreamEndPoints(passId, endPoints);
}

void CInstSelector::R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int)
{
    if (!IsStream() || !IsNewPass(passId, m_endPointPassId))
        return;
    for (size_t i = 1; i < m_inputs.size(); ++i)
        m_inputs[i]->R2L_GetPolyStreamEndPoints(passId, endPoints);
    m_outputs[0]->R2L_GetPolyStreamEndPoints(passId, endPoints);
}

void CInstSelector::L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                                  EndPointSet& endPoints, int)
{
    m_outputs[0]->L2R_BusGetPolyStreamEndPoints(name, passId, endPoints);
}

// Unlike the version without a name, this does not require a stream type, but it uses up the same
// pass id.
void CInstSelector::R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                                  EndPointSet& endPoints, int)
{
    if (!IsNewPass(passId, m_endPointPassId))
        return;
    for (size_t i = 1; i < m_inputs.size(); ++i)
        m_inputs[i]->R2L_BusGetPolyStreamEndPoints(name, passId, endPoints);
    m_outputs[0]->R2L_BusGetPolyStreamEndPoints(name, passId, endPoints);
}

void CInstSelector::L2R_ReLink(int32_t passId, int)
{
    // IsNewPass is asked first, so the pass is used up even when the relink is then skipped.
    // Downstream must get the offset change before the relink.
    if (!IsNewPass(passId, m_reLinkPassId) || m_allocatePassId == -1)
        return;
    CSynth* synth = GetSynth();
    if (synth == nullptr || synth->m_loading)
        return;
    m_outputs[0]->L2R_OffsetChange(passId, this);
    m_outputs[0]->L2R_ReLink(passId);
}

void CInstSelector::L2R_OffsetChange(int32_t passId, CInst* component, int index)
{
    // Only the chosen input's message counts for the pass: the others may come first.
    if (index == m_selected + 1 && IsNewPass(passId, m_offsetChangePassId))
        m_outputs[0]->L2R_OffsetChange(passId, component);
}

// Requests relayed to the chosen input ------------------------------------------------------------

namespace
{
// The chosen input's answer to the request; the empty value without a chosen input.
template <typename Answer, typename Ask> Answer AskChosen(CConnectorIn* chosen, Ask ask)
{
    // Answer{} gives false, 0, a null pointer or an empty string according to the type, so callers
    // of the pointer requests must expect null.
    return chosen != nullptr ? ask(*chosen) : Answer{};
}
} // namespace

// Expects a passId in the calling method and uses it both to read the selection and to make the
// request. The lambda captures by reference and runs at once, so arguments such as name, rect or
// zoom are still alive.
#define SELECTOR_RELAY(Answer, Call)                                                               \
    AskChosen<Answer>(ChosenAt(passId), [&](CConnectorIn& in) -> Answer { return in.Call; })

void CInstSelector::R2L_SetView(int32_t passId, CLink*, int)
{
    if (CConnectorIn* chosen = ChosenAt(passId))
        chosen->R2L_SetView(passId);
}

void CInstSelector::R2L_ClearView(int32_t passId, int)
{
    if (CConnectorIn* chosen = ChosenAt(passId))
        chosen->R2L_ClearView(passId);
}

bool CInstSelector::R2L_GetBoolean(int32_t passId, int)
{
    return SELECTOR_RELAY(bool, GetBoolean(passId));
}

int32_t CInstSelector::R2L_GetInt(int32_t passId, int)
{
    return SELECTOR_RELAY(int32_t, GetInt(passId));
}

float CInstSelector::R2L_GetFloat(int32_t passId, int)
{
    return SELECTOR_RELAY(float, GetFloat(passId));
}

std::string CInstSelector::R2L_GetString(int32_t passId, int)
{
    return SELECTOR_RELAY(std::string, GetString(passId));
}

platform::RectF* CInstSelector::R2L_GetArea(int32_t passId, int)
{
    return SELECTOR_RELAY(platform::RectF*, GetArea(passId));
}

platform::StringFormat* CInstSelector::R2L_GetStringFormat(int32_t passId, int)
{
    return SELECTOR_RELAY(platform::StringFormat*, R2L_GetStringFormat(passId));
}

platform::PointF CInstSelector::R2L_GetPoint(int32_t passId, int)
{
    return SELECTOR_RELAY(platform::PointF, GetPoint(passId));
}

CInst::PointArray* CInstSelector::R2L_GetPointArray(int32_t passId, int)
{
    return SELECTOR_RELAY(PointArray*, GetPointArray(passId));
}

platform::Color* CInstSelector::R2L_GetColor(int32_t passId, int)
{
    return SELECTOR_RELAY(platform::Color*, GetColor(passId));
}

CPaintTool* CInstSelector::R2L_GetPaintTool(int32_t passId, int)
{
    return SELECTOR_RELAY(CPaintTool*, R2L_GetPaintTool(passId));
}

platform::Font* CInstSelector::R2L_GetFont(int32_t passId, float zoom, int)
{
    return SELECTOR_RELAY(platform::Font*, R2L_GetFont(passId, zoom));
}

platform::Bitmap* CInstSelector::R2L_GetBitmap(int32_t passId, int)
{
    return SELECTOR_RELAY(platform::Bitmap*, GetBitmap(passId));
}

CMemBlock* CInstSelector::R2L_GetMem(int32_t passId, int)
{
    return SELECTOR_RELAY(CMemBlock*, R2L_GetMem(passId));
}

CInst::IntArray* CInstSelector::R2L_GetIntArray(int32_t passId, int)
{
    return SELECTOR_RELAY(IntArray*, GetIntArray(passId));
}

CInst::FloatArray* CInstSelector::R2L_GetFloatArray(int32_t passId, int)
{
    return SELECTOR_RELAY(FloatArray*, GetFloatArray(passId));
}

CInst::StringArray* CInstSelector::R2L_GetStringArray(int32_t passId, int)
{
    return SELECTOR_RELAY(StringArray*, GetStringArray(passId));
}

CInst::BitmapArray* CInstSelector::R2L_GetBitmapArray(int32_t passId, int)
{
    return SELECTOR_RELAY(BitmapArray*, R2L_GetBitmapArray(passId));
}

CInst::MemArray* CInstSelector::R2L_GetMemArray(int32_t passId, int)
{
    return SELECTOR_RELAY(MemArray*, R2L_GetMemArray(passId));
}

float* CInstSelector::R2L_GetColorMatrix(int32_t passId, int)
{
    return SELECTOR_RELAY(float*, R2L_GetColorMatrix(passId));
}

CInst* CInstSelector::R2L_GetView(int32_t passId, int)
{
    return SELECTOR_RELAY(CInst*, R2L_GetView(passId));
}

platform::RectF* CInstSelector::R2L_GetViewArea(int32_t passId, int)
{
    return SELECTOR_RELAY(platform::RectF*, R2L_GetViewArea(passId));
}

CSchematicControlArea* CInstSelector::R2L_GetWndArea(int32_t passId, const platform::RectF& rect,
                                                     float scale, int)
{
    return SELECTOR_RELAY(CSchematicControlArea*, R2L_GetWndArea(passId, rect, scale));
}

void CInstSelector::R2L_InvalidateView(int32_t passId, int)
{
    if (CConnectorIn* chosen = ChosenAt(passId))
        chosen->R2L_InvalidateView(passId);
}

void CInstSelector::R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int)
{
    if (CConnectorIn* chosen = ChosenAt(passId))
        chosen->R2L_InvalidateViewArea(passId, rect);
}

float CInstSelector::R2L_BusGetFloat(const std::string& name, int32_t passId, int)
{
    return SELECTOR_RELAY(float, R2L_BusGetFloat(name, passId));
}

int32_t CInstSelector::R2L_BusGetInt(const std::string& name, int32_t passId, int)
{
    return SELECTOR_RELAY(int32_t, R2L_BusGetInt(name, passId));
}

std::string CInstSelector::R2L_BusGetString(const std::string& name, int32_t passId, int)
{
    return SELECTOR_RELAY(std::string, R2L_BusGetString(name, passId));
}

platform::PointF CInstSelector::R2L_BusGetPoint(const std::string& name, int32_t passId, int)
{
    return SELECTOR_RELAY(platform::PointF, R2L_BusGetPoint(name, passId));
}

platform::RectF* CInstSelector::R2L_BusGetArea(const std::string& name, int32_t passId, int)
{
    return SELECTOR_RELAY(platform::RectF*, R2L_BusGetArea(name, passId));
}

platform::Color* CInstSelector::R2L_BusGetColor(const std::string& name, int32_t passId, int)
{
    return SELECTOR_RELAY(platform::Color*, R2L_BusGetColor(name, passId));
}

CPaintTool* CInstSelector::R2L_BusGetPaintTool(const std::string& name, int32_t passId, int)
{
    return SELECTOR_RELAY(CPaintTool*, R2L_BusGetPaintTool(name, passId));
}

CInst::IntArray* CInstSelector::R2L_BusGetIntArray(const std::string& name, int32_t passId, int)
{
    return SELECTOR_RELAY(IntArray*, R2L_BusGetIntArray(name, passId));
}

CInst::FloatArray* CInstSelector::R2L_BusGetFloatArray(const std::string& name, int32_t passId, int)
{
    return SELECTOR_RELAY(FloatArray*, R2L_BusGetFloatArray(name, passId));
}

CInst::StringArray* CInstSelector::R2L_BusGetStringArray(const std::string& name, int32_t passId,
                                                         int)
{
    return SELECTOR_RELAY(StringArray*, R2L_BusGetStringArray(name, passId));
}

CInst::PointArray* CInstSelector::R2L_BusGetPointArray(const std::string& name, int32_t passId, int)
{
    return SELECTOR_RELAY(PointArray*, R2L_BusGetPointArray(name, passId));
}

float* CInstSelector::R2L_BusGetColorMatrix(const std::string& name, int32_t passId, int)
{
    return SELECTOR_RELAY(float*, R2L_BusGetColorMatrix(name, passId));
}

#undef SELECTOR_RELAY

// There is no pass id to hand on, so a fresh one is made just to read the selection.
void CInstSelector::R2L_PresetFloatAutomation(int32_t parameterIndex, float value, int)
{
    if (CConnectorIn* chosen = ChosenAt(NewPassId()))
        chosen->R2L_PresetFloatAutomation(parameterIndex, value);
}

void CInstSelector::R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording,
                                                       int)
{
    if (CConnectorIn* chosen = ChosenAt(NewPassId()))
        chosen->R2L_PresetFloatAutomationRecording(parameterIndex, recording);
}

// Messages from the chosen input ------------------------------------------------------------------

void CInstSelector::L2R_BusTriggerId(const std::string& name, int32_t passId, int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_BusTriggerId(name, passId);
}

void CInstSelector::L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_MidiEvent(passId, message);
}

void CInstSelector::L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_GetGuiItems(passId, items);
}

void CInstSelector::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_Mouse(passId, event);
}

void CInstSelector::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                             float zoom, const platform::RectF& clip, uint32_t flags, int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_Draw(passId, graphics, origin, zoom, clip, flags);
}

CMouseTarget* CInstSelector::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                                      int index)
{
    CConnectorOut* output = RelayFrom(passId, index);
    // Null is both the answer of an input that is not chosen and a possible answer from
    // downstream, so the caller cannot tell them apart.
    return output != nullptr ? output->L2R_GetMousePositionInfo(passId, point) : nullptr;
}

void CInstSelector::L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name,
                                        int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_BusOffsetChange(passId, component, name);
}

void CInstSelector::L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                                 int32_t tag, IVoices* voiceOwner, int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_VoiceNew(passId, voiceId, pitch, velocity, tag, voiceOwner);
}

void CInstSelector::L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch,
                                    int32_t velocity, int32_t tag, int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_VoiceAttack(passId, voiceId, pitch, velocity, tag);
}

void CInstSelector::L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch,
                                    int32_t velocity, int32_t tag, int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_VoiceUpdate(passId, voiceId, pitch, velocity, tag);
}

void CInstSelector::L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch,
                                     int32_t velocity, int32_t tag, int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_VoiceRelease(passId, voiceId, pitch, velocity, tag);
}

// A timed event brings no pass id, so the selection is read under a new one when the event
// arrives, not when it was scheduled.
void CInstSelector::T_Event(CTimedEventBase* event, int index)
{
    if (CConnectorOut* output = RelayFrom(NewPassId(), index))
        output->T_Event(event);
}

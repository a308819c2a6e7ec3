/*
 * Gives a graph component its basic behaviour: it builds connectors from a symbol, stores position
 * and label, draws itself and answers messages with neutral defaults. R2L requests go upstream
 * through the inputs, L2R messages downstream through the outputs. Passes carry an id, and a
 * method that checks it with IsNewPass handles a pass once, which ends loops in the graph. The
 * engine is found through the parent, and the code here copes with having none. A type change runs
 * downstream in L2R_TypeChanged until a concrete stream input turns it back upstream with
 * R2L_SetInOutType.
 */
#include "graph/Inst.h"

#include "editor/schematic/ComponentCaption.h"
#include "editor/schematic/StateData.h"
#include "editor/support/graphics/GOPrimitiveElement.h"
#include "engine/PassIdCounter.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "engine/TimedEventScheduler.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/EmbeddedModule.h"
#include "graph/GOConnectorSymbol.h"
#include "graph/InstCustom.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "graph/SerializeProgress.h"
#include "graph/StateChange.h"
#include "graph/StripedPen.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"
#include "registry/PrimitiveSymbolTable.h"
#include "script/ScriptMidiValue.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace
{

// Descriptor flag of superseded types.
constexpr uint32_t kSupersededFlag = 0x8;
// Positions read from old streams wrap at this value.
constexpr uint16_t kPositionWrap = 1020;
// Streams up to this version store positions as bytes.
constexpr int16_t kLastBytePositionVersion = 120;
// Overlaps up to this width count as none.
constexpr float kCullEpsilon = 1.1920929e-7f;
// Corner diameter (grid units) of a body outline when the body's graphics give none.
constexpr float kDefaultBodyCorner = 1.0f;
// The code that marks MIDI deferred to the GUI thread.
constexpr int32_t kDeferredMidiCode = 99;
// Used for all four values of the rectangle of a component without a symbol. The negative width
// and height make DrawFitted return early and can never overlap a clip.
constexpr float kNoDescriptorRect = -999.0f;
// Width of the label, in grid units, when there is no symbol to take it from.
constexpr float kDefaultLabelWidth = 6.0f;

// The counter for components that have no engine, shared by all of them. It is created on first
// use and is atomic, so two threads never draw the same number from it.
std::atomic<int32_t>& FallbackPassId()
{
    static std::atomic<int32_t> counter{0};
    return counter;
}

// A float truncated toward zero and stored in 16 bits, as positions are.
uint16_t TruncateToGrid(float value)
{
    // Converting NaN or an infinity to an integer is undefined, so they become 0 first.
    if (!std::isfinite(value))
        return 0;
    double truncated = std::trunc(static_cast<double>(value));
    // Clamping to the 32-bit range keeps the first cast defined; the second keeps the low 16 bits.
    // So -1.7 becomes -1 and then 65535, and 70000 becomes 4464. MoveBy, in contrast, stops at the
    // limits.
    truncated = std::clamp(truncated, static_cast<double>(std::numeric_limits<int32_t>::min()),
                           static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<uint16_t>(static_cast<int32_t>(truncated));
}

// A component can hold more connectors than its symbol declares; those beyond the list report type
// 0. The symbol must not be null.
int DeclaredInputType(CPrimitiveSymbol* symbol, size_t index)
{
    return index < symbol->GetInputs().size() ? symbol->GetInputs()[index]->GetTypeCode() : 0;
}

int DeclaredOutputType(CPrimitiveSymbol* symbol, size_t index)
{
    return index < symbol->GetOutputs().size() ? symbol->GetOutputs()[index]->GetTypeCode() : 0;
}

} // namespace

// Tells whether a pass id differs from the last one seen, and remembers it. With 7 stored, 8
// returns true and is stored, and a second 8 returns false. Only one id is kept, so a 7 arriving
// after that counts as new again.
bool IsNewPass(int32_t passId, int32_t& storedPassId)
{
    if (passId == storedPassId)
        return false;
    storedPassId = passId;
    return true;
}

// Affects only components without an engine; the engine's own counter is left alone.
void ResetFallbackPassId(int32_t value)
{
    FallbackPassId().store(value, std::memory_order_relaxed);
}

// Construction -------------------------------------------------------------------------------

CInst::CInst(int16_t typeCode, CInstCustom* parent, platform::PointF position) : m_parent(parent)
{
    // The symbol can be null, so the code below and the other methods test it before use.
    m_symbol = GetPrimitiveSymbol(typeCode);
    m_x = TruncateToGrid(position.X);
    m_y = TruncateToGrid(position.Y);
    // A module gets no connectors here: its pins add them as they are made.
    if (m_symbol != nullptr && typeCode != kModuleTypeCode)
        CreateConnectors();

    // A concrete stream type on an input must spread once the schematic has loaded.
    for (CConnectorIn* input : m_inputs)
    {
        if (!IsConnectorTypeInCategory(input->GetType(), kCategoryConcreteStream))
            continue;
        // The engine is found through the parent, which the initialiser list has already set.
        CSynth* synth = CInst::GetSynth();
        if (synth != nullptr && synth->m_loading)
            synth->m_afterLoadUpdates.push_back(this);
        // One entry is enough, because UpdateOutputs goes through every input of the component.
        break;
    }
}

void CInst::CreateConnectors()
{
    // Both lists are filled from the symbol, so the caller must have checked that it is not null.
    m_symbol->CreateOutputs(this, m_outputs);
    m_symbol->CreateInputs(this, m_inputs);
}

// The engine is looked up through the parent here, so the parent must still exist when a component
// is destroyed.
CInst::~CInst()
{
    // Events still queued for the component would run on freed memory. A closing engine
    // drops every queued event itself.
    CSynth* synth = GetSynth();
    if (synth != nullptr && !synth->m_closing)
        synth->CancelTimedEvents(this, false, {});
    // The connectors go after the events, so no queued event can find the component with its
    // connectors already deleted.
    DeleteConnectors();
}

namespace
{

// Runs the step with the links of the component's connectors leaving their modules' lists
// together: each module's list is closed up once after the step, not searched for every link.
template <typename Step> void WithLinksLeavingTogether(CInst& component, Step step)
{
    // Collected before the step runs, because the step may delete the links that lead to the
    // modules. Each module is listed once, however many links lie in it, so its Begin and End
    // calls stay paired.
    std::vector<CModuleContent*> modules;
    const auto note = [&modules](const CConnectorBase* connector)
    {
        // Links without a module, or whose module has no content, are in no list that needs
        // closing up.
        for (const CLink* link : connector->m_links)
            if (link->m_module != nullptr && link->m_module->m_content != nullptr &&
                std::find(modules.begin(), modules.end(), link->m_module->m_content) ==
                    modules.end())
                modules.push_back(link->m_module->m_content);
    };
    for (const CConnectorIn* input : component.m_inputs)
        note(input);
    for (const CConnectorOut* output : component.m_outputs)
        note(output);
    for (CModuleContent* module : modules)
        module->BeginLinkRemovals();
    step();
    for (CModuleContent* module : modules)
        module->EndLinkRemovals();
}

} // namespace

// Inputs and outputs are deleted and their lists emptied, so that no stale pointers stay behind;
// running it again on empty lists does nothing.
void CInst::DeleteConnectors()
{
    WithLinksLeavingTogether(*this,
                             [this]
                             {
                                 for (CConnectorIn* input : m_inputs)
                                     delete input;
                                 m_inputs.clear();
                                 for (CConnectorOut* output : m_outputs)
                                     delete output;
                                 m_outputs.clear();
                             });
}

// Non-virtual operations ---------------------------------------------------------------------

int32_t CInst::NewPassId()
{
    if (CSynth* synth = GetSynth())
        return TakePassId(synth->m_passId);
    // fetch_add returns the value before the increment, so the first id after a start at 0 is 0.
    // Relaxed order is enough, since only the number itself must be unique.
    return FallbackPassId().fetch_add(1, std::memory_order_relaxed);
}

// Replaces the caller's pass id with a fresh one, so that receivers which have already seen the
// old id accept the message again. In the high trigger limit mode, or without an engine, the id
// stays as it is and repeated messages are still stopped.
int32_t CInst::RenewPassId(int32_t& passId)
{
    CSynth* synth = GetSynth();
    if (synth != nullptr && synth->m_settings->GetTriggerMode() != kHighTriggerLimitMode)
        passId = TakePassId(synth->m_passId);
    return passId;
}

bool CInst::IsEngineClosing()
{
    CSynth* synth = GetSynth();
    // Without an engine the answer is false.
    return synth != nullptr && synth->m_closing;
}

bool CInst::IsNormalTriggerLimit()
{
    CSynth* synth = GetSynth();
    // A component outside any engine falls back to the limit set in the preferences.
    int32_t mode =
        synth != nullptr ? synth->m_settings->GetTriggerMode() : GetPreferences().m_triggerLimit;
    return mode != kHighTriggerLimitMode;
}

bool CInst::IsInTrigger()
{
    CSynth* synth = GetSynth();
    // Without an engine the answer is true, as if a trigger were running.
    return synth == nullptr || synth->m_triggerNesting > 0;
}

void CInst::RegisterForUpdateAfterLoad()
{
    // Outside loading nothing is queued. The list is not searched first, so two calls leave two
    // entries for the same component.
    CSynth* synth = GetSynth();
    if (synth != nullptr && synth->m_loading)
        synth->m_afterLoadUpdates.push_back(this);
}

void CInst::AddToModuleAttachList()
{
    // The same three conditions guard the removal below; change them together, or entries would be
    // added without being removed.
    if (m_parent == nullptr || GetSynth() == nullptr || IsExportedRunMode())
        return;
    m_parent->AddToAttachList(this);
}

void CInst::RemoveFromModuleAttachList()
{
    if (m_parent == nullptr || GetSynth() == nullptr || IsExportedRunMode())
        return;
    m_parent->RemoveFromAttachList(this);
}

bool CInst::IsInsideModule(CInstCustom* module)
{
    if (module == nullptr)
        return false;
    // The walk starts at the parent, so a module is not inside itself. For a component in B, with
    // B in A, both A and B give true.
    for (CInstCustom* ancestor = m_parent; ancestor != nullptr; ancestor = ancestor->m_parent)
        if (ancestor == module)
            return true;
    return false;
}

CConnectorIn* CInst::GetInput(int index)
{
    // The sign is tested before the cast, since -1 as an unsigned size would be huge. With two
    // inputs, index 2 gives null.
    return index >= 0 && static_cast<size_t>(index) < m_inputs.size() ? m_inputs[index] : nullptr;
}

CConnectorOut* CInst::GetOutput(int index)
{
    return index >= 0 && static_cast<size_t>(index) < m_outputs.size() ? m_outputs[index] : nullptr;
}

// The state is cloned and the clone handed over, so the caller keeps ownership of the object it
// passed.
void CInst::ShowDialog(CStateData* stateData)
{
    // The schematic window records the change and applies it; there is none to ask while the
    // engine shows no window.
    if (stateData != nullptr)
        ApplyStateChange(*this, std::unique_ptr<CStateData>(stateData->Clone()));
}

// Draws the component scaled into a target rectangle. A body of 20 by 10 in a target of 100 by 40
// allows factors 5 and 4, and takes 4. With target X 40, body X 6 and component x 5, it draws at
// 40 / 4 - 6 + 5 = 9; the body's own offset of 1 then brings its edge to 10 * 4 = 40.
void CInst::DrawFitted(platform::Graphics* graphics, const platform::RectF& target, uint32_t flags)
{
    platform::RectF body = GetRect(1.0f);
    if (body.Width <= 0 || body.Height <= 0)
        return;
    // The body fits the target both ways.
    float scale = std::min(target.Width / body.Width, target.Height / body.Height);
    // Written as a negation so that NaN is rejected as well as zero and negative scales.
    if (!(scale > 0))
        return;
    // The body rectangle carries the component's own position, which DrawAt adds again: it is
    // taken back out, so that a component that stands anywhere, not only one at (0, 0), lands
    // in the target.
    DrawAt(graphics, {target.X / scale - body.X + m_x, target.Y / scale - body.Y + m_y}, scale,
           nullptr, flags);
}

int16_t CInst::GetTypeId() const
{
    // 0 stands for a component without a symbol.
    return m_symbol != nullptr ? m_symbol->GetId() : 0;
}

// Identity, persistence and attachment --------------------------------------------------------

std::string CInst::GetName()
{
    return {};
}

std::string CInst::GetHelpText()
{
    return {};
}

// Reads what SaveCommon wrote, in the same order: x, y, label, then the data of the class. The
// type id that SaveCommon puts first is not read here and must already be consumed. A cancelled
// operation returns before reading anything, so the archive does not advance.
void CInst::LoadCommon(platform::Archive& archive, int version)
{
    CSynth* synth = GetSynth();
    if (synth != nullptr && synth->m_serializeProgress != nullptr &&
        synth->m_serializeProgress->IsCancelled())
        return;
    // Only the low 16 bits of the version take part in this test, while Load receives the full
    // value.
    if (static_cast<int16_t>(version) <= kLastBytePositionVersion)
    {
        m_x = archive.Get<uint8_t>();
        m_y = archive.Get<uint8_t>();
    }
    else
    {
        m_x = archive.Get<uint16_t>();
        m_y = archive.Get<uint16_t>();
    }
    // Positions of old streams beyond the wrap fold back into the first 1020 units.
    while (m_x > kPositionWrap)
        m_x -= kPositionWrap;
    // The fold repeats until the value fits: 2050 becomes 1030 and then 10. Exactly 1020 is kept.
    while (m_y > kPositionWrap)
        m_y -= kPositionWrap;
    m_label = archive.ReadString();
    Load(archive, version);
}

// Any change to the order or width of these fields must be matched in LoadCommon, or the label and
// class data would be read from the wrong place.
void CInst::SaveCommon(platform::Archive& archive)
{
    CSynth* synth = GetSynth();
    if (synth != nullptr && synth->m_serializeProgress != nullptr &&
        synth->m_serializeProgress->IsCancelled())
        return;
    // A component without a symbol writes no id, and its record begins with the position.
    if (m_symbol != nullptr)
        archive << static_cast<uint16_t>(m_symbol->GetId());
    // Byte positions serve the conversion of a schematic for the first version of the system.
    if (GetPreferences().m_savePositionsAsBytes)
        archive << static_cast<uint8_t>(m_x) << static_cast<uint8_t>(m_y);
    else
        archive << m_x << m_y;
    archive.WriteString(m_label);
    Save(archive);
}

void CInst::Load(platform::Archive&, int) {}

void CInst::Save(platform::Archive&) {}

// Takes the links off while keeping the connectors themselves, in contrast to DeleteConnectors.
// The links leave their modules' lists as one group.
void CInst::Detach()
{
    WithLinksLeavingTogether(*this,
                             [this]
                             {
                                 for (CConnectorIn* input : m_inputs)
                                     input->DetachLinks();
                                 for (CConnectorOut* output : m_outputs)
                                     output->DetachLinks();
                             });
}

// The counterpart of Detach: it runs over the same connectors, inputs first and then outputs.
void CInst::Attach()
{
    for (CConnectorIn* input : m_inputs)
        input->AttachLinks();
    for (CConnectorOut* output : m_outputs)
        output->AttachLinks();
}

void CInst::OnDetach()
{
    // Redraw requests are queued per module.
    if (CSynth* synth = GetSynth(); synth && IsCustom())
        synth->RemoveRedrawRequests(static_cast<CInstCustom*>(this));
}

void CInst::OnAttach() {}

// Announces each concrete stream input in turn. Every announcement draws its own pass id, because
// L2R_TypeChanged would drop the second input if it came with the id of the first.
void CInst::UpdateOutputs()
{
    for (size_t i = 0; i < m_inputs.size(); ++i)
        if (IsConnectorTypeInCategory(m_inputs[i]->GetType(), kCategoryConcreteStream))
            L2R_TypeChanged(NewPassId(), static_cast<int>(i));
}

// The nesting count is up while the update runs; as a count and not a flag, it stays correct when
// one update starts another. The engine pointer is fetched once, so the same engine is counted up
// and down.
void CInst::UpdateAll()
{
    CSynth* synth = GetSynth();
    if (synth != nullptr)
        ++synth->m_updateNesting;
    UpdateOutputs();
    if (synth != nullptr)
        --synth->m_updateNesting;
}

// Position and geometry -----------------------------------------------------------------------

bool CInst::MoveBy(platform::PointF delta)
{
    // Rounds the step to whole units and stops at the ends of the 16-bit range: 10 moved by -25.4
    // gives 0, and 65530 moved by 10 gives 65535. A NaN or infinite step counts as no movement.
    auto move = [](uint16_t value, float by)
    {
        double rounded = std::isfinite(by) ? std::round(static_cast<double>(by)) : 0.0;
        return static_cast<uint16_t>(std::clamp(value + rounded, 0.0, 65535.0));
    };
    uint16_t x = move(m_x, delta.X);
    uint16_t y = move(m_y, delta.Y);
    // Compared after rounding and clamping, so a step of 0.3, or a push against the edge, reports
    // no change.
    bool changed = x != m_x || y != m_y;
    m_x = x;
    m_y = y;
    return changed;
}

bool CInst::Resize(platform::PointF)
{
    return false;
}

bool CInst::HasBodyControl()
{
    return false;
}

uint16_t CInst::GetX()
{
    return m_x;
}

uint16_t CInst::GetY()
{
    return m_y;
}

platform::RectF CInst::GetRect(float zoom)
{
    if (m_symbol == nullptr)
        return {kNoDescriptorRect, kNoDescriptorRect, kNoDescriptorRect, kNoDescriptorRect};
    // The symbol's body is relative to the component. At x 10, a body with offset 1 and width 6 at
    // zoom 2 starts at 22 and is 12 wide.
    platform::RectF body = m_symbol->GetBody();
    return {(body.X + m_x) * zoom, (body.Y + m_y) * zoom, body.Width * zoom, body.Height * zoom};
}

// The label box starts 1.5 units above the point and is 2 units high: for y 10 it spans 8.5 to
// 10.5. The values are unscaled, and the zoom is applied when the caption is drawn.
platform::RectF CInst::GetLabelRect(platform::PointF point)
{
    float width = m_symbol != nullptr ? m_symbol->GetWidth() : kDefaultLabelWidth;
    return {point.X, point.Y - 1.5f, width, 2.0f};
}

// The question passes from parent to parent; a component without a parent has no engine here.
CSynth* CInst::GetSynth()
{
    return m_parent != nullptr ? m_parent->GetSynth() : nullptr;
}

// The label is stored before the trigger is sent, because the panel control reads it in response.
void CInst::SetLabel(const std::string& label)
{
    m_label = label;
    // A component in the property panel shows its label there: its control reads it again.
    if (!IsInPropertyPanel())
        return;
    if (CEmbeddedModule* item = GetPropertyItem())
        item->L2R_TriggerId(NewPassId(), 0);
}

// Kind queries ----------------------------------------------------------------------------------

bool CInst::IsInRootModule()
{
    CSynth* synth = GetSynth();
    // Only a direct child of the engine's current module qualifies; a component deeper inside
    // gives false.
    return synth != nullptr && m_parent != nullptr && m_parent == synth->m_currentModule;
}

// A parent is set at construction, before the component is in any list, so having one proves
// nothing: the parent's content must really contain the component.
bool CInst::IsInSchematic()
{
    return GetSynth() != nullptr && m_parent != nullptr && m_parent->m_content != nullptr &&
           m_parent->m_content->Contains(this);
}

bool CInst::IsSuperseded()
{
    return m_symbol != nullptr && (m_symbol->GetFlags() & kSupersededFlag) != 0;
}

// The kind queries answer false for a plain component, and classes of that kind give their own
// answer. OnDetach casts to CInstCustom on the strength of this one, so true may be returned only
// by classes derived from it.
bool CInst::IsCustom()
{
    return false;
}

bool CInst::IsModule()
{
    return false;
}

bool CInst::IsInPropertyPanel()
{
    return false;
}

bool CInst::IsWirelessIn()
{
    return false;
}

bool CInst::IsWirelessOut()
{
    return false;
}

bool CInst::IsComPort()
{
    return false;
}

bool CInst::IsIOComponent()
{
    return false;
}

bool CInst::IsAllEdit()
{
    return false;
}

bool CInst::IsSpareKind()
{
    return false;
}

bool CInst::IsProperty()
{
    return false;
}

// A true answer makes DrawAt stroke the error mark, unless the component is superseded, since that
// mark comes first.
bool CInst::HasError()
{
    return false;
}

uint32_t CInst::GetRequiredDllGroups()
{
    return 0;
}

// Connector indexes, types and editing --------------------------------------------------------

void CInst::SetOutIndex(int) {}

void CInst::SetInIndex(int) {}

void CInst::OnInputUnlinked(int) {}

// Returns the component to its declared types once an output has lost its last link. It applies
// only to an output declared as a generic stream whose current type differs from the declared one.
void CInst::OnOutputUnlinked(int index)
{
    if (m_symbol == nullptr || index < 0 ||
        static_cast<size_t>(index) >= m_symbol->GetOutputs().size() ||
        static_cast<size_t>(index) >= m_outputs.size())
        return;
    CConnectorOut* output = m_outputs[index];
    // A remaining link still depends on the current type, so nothing is reset yet.
    if (!output->m_links.empty())
        return;
    int declared = DeclaredOutputType(m_symbol, index);
    if (!IsGenericStreamType(declared) || output->GetType() == declared)
        return;

    // The last link of a generic stream output went: the component returns to its declared
    // stream types.
    int32_t passId = NewPassId();
    output->SetType(declared);
    for (size_t i = 0; i < m_inputs.size(); ++i)
    {
        // An input that is not generic, or already has its declared type, is skipped and sends
        // nothing upstream.
        int inputDeclared = DeclaredInputType(m_symbol, i);
        if (!IsGenericStreamType(inputDeclared) || m_inputs[i]->GetType() == inputDeclared)
            continue;
        m_inputs[i]->SetType(inputDeclared);
        // The inputs share one pass id, so an upstream component reached through two of them
        // handles the reset once.
        m_inputs[i]->R2L_SetInOutType(passId, inputDeclared);
    }
    for (size_t i = 0; i < m_outputs.size(); ++i)
    {
        int outputDeclared = DeclaredOutputType(m_symbol, i);
        if (IsGenericStreamType(outputDeclared))
            m_outputs[i]->SetType(outputDeclared);
    }
    // Sent after all connectors have been reset, so receivers that look back at this component
    // find its final types.
    for (CConnectorOut* each : m_outputs)
        if (IsGenericStreamType(each->GetType()))
            each->L2R_TypeChanged(passId);
}

// Looks first at the symbol, then at the types that each connector can be given. The list is
// emptied before each connector, so the answers of one do not mix with those of the next.
bool CInst::UsesType(int type)
{
    if (m_symbol != nullptr && m_symbol->UsesType(type))
        return true;
    std::vector<int> types;
    for (size_t i = 0; i < m_inputs.size(); ++i)
    {
        types.clear();
        GetInputTypes(types, static_cast<int>(i));
        if (std::find(types.begin(), types.end(), type) != types.end())
            return true;
    }
    for (size_t i = 0; i < m_outputs.size(); ++i)
    {
        types.clear();
        GetOutputTypes(types, static_cast<int>(i));
        if (std::find(types.begin(), types.end(), type) != types.end())
            return true;
    }
    return false;
}

void CInst::SetInputType(int index, int type)
{
    // An index outside the list is ignored, as GetInput returns null for it.
    if (CConnectorIn* input = GetInput(index))
        input->SetType(type);
}

void CInst::SetOutputType(int index, int type)
{
    if (CConnectorOut* output = GetOutput(index))
        output->SetType(type);
}

// This and the following type tests compare the exact type and give false for a missing connector.
// An input of the boolean stream type is therefore not reported by IsInputStream.
bool CInst::IsInputTemplate(int index)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr && input->GetType() == kCtTemplate;
}

bool CInst::IsOutputTemplate(int index)
{
    CConnectorOut* output = GetOutput(index);
    return output != nullptr && output->GetType() == kCtTemplate;
}

bool CInst::IsInputStream(int index)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr && input->GetType() == kCtStream;
}

bool CInst::IsOutputStream(int index)
{
    CConnectorOut* output = GetOutput(index);
    return output != nullptr && output->GetType() == kCtStream;
}

bool CInst::IsInputStreamBoolean(int index)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr && input->GetType() == kCtStreamBoolean;
}

bool CInst::IsOutputStreamBoolean(int index)
{
    CConnectorOut* output = GetOutput(index);
    return output != nullptr && output->GetType() == kCtStreamBoolean;
}

bool CInst::IsInputStreamDouble(int index)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr && input->GetType() == kCtStreamDouble;
}

bool CInst::IsOutputStreamDouble(int index)
{
    CConnectorOut* output = GetOutput(index);
    return output != nullptr && output->GetType() == kCtStreamDouble;
}

bool CInst::IsInputLinked(int index)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr && !input->m_links.empty();
}

bool CInst::CanEditInput(int)
{
    return false;
}

bool CInst::CanEditOutput(int)
{
    return false;
}

// -1 means none, because 0 is a valid connector index.
int CInst::GetFirstEditableInput()
{
    return -1;
}

int CInst::GetFirstEditableOutput()
{
    return -1;
}

bool CInst::CanChangeOutputType(int)
{
    return false;
}

bool CInst::CanChangeInputType(int)
{
    return false;
}

// The list is left as it came, so for a plain component UsesType depends on the symbol alone.
void CInst::GetInputTypes(std::vector<int>&, int) {}

void CInst::GetOutputTypes(std::vector<int>&, int) {}

void CInst::OnRemoveInput(int) {}

void CInst::OnInsertInput(int) {}

void CInst::OnMoveInput(int, int) {}

void CInst::OnRemoveOutput(int) {}

void CInst::OnInsertOutput(int) {}

void CInst::OnMoveOutput(int, int) {}

// Drawing and mouse ---------------------------------------------------------------------------

void CInst::AddOutlineToPath(platform::GraphicsPath* path, platform::PointF position, float zoom)
{
    if (m_symbol == nullptr || path == nullptr)
        return;
    // The background's own shape is preferred, so marks follow the visible outline.
    if (auto* background = static_cast<CGOPrimitiveBackground*>(m_symbol->FindBackground()))
    {
        background->AddShapeToPath(*path, zoom, position);
        return;
    }
    // Without a background the body becomes a rounded rectangle. The position is added before
    // scaling, so the zoom applies to both, and the corner grows with the zoom as well.
    const platform::RectF body = m_symbol->GetBody();
    const float corner = kDefaultBodyCorner * zoom;
    AddRoundRectToPath(*path,
                       {(position.X + body.X) * zoom, (position.Y + body.Y) * zoom,
                        body.Width * zoom, body.Height * zoom},
                       corner, corner, corner, corner);
}

namespace
{

// Strokes the component's outline with a striped pen of the two style colours.
void StrokeOutlineMark(CInst& component, platform::Graphics* graphics, platform::PointF position,
                       float zoom, int32_t stripeId, int32_t groundId)
{
    if (graphics == nullptr)
        return;
    platform::GraphicsPath outline;
    component.AddOutlineToPath(&outline, position, zoom);
    // A component without a symbol adds nothing to the path, so there is nothing to stroke.
    if (outline.GetPointCount() == 0)
        return;
    // The pen takes the ground colour first and the stripe colour second, the reverse of this
    // function's parameters. Both of its measures are multiplied by the zoom, so the mark keeps
    // its proportions to the body.
    const auto pen =
        CreateStripedPen(GetSchematicColour(groundId), GetSchematicColour(stripeId), zoom / 8,
                         GetSchematicFloat(kStylePrimitiveOutlineSize) * zoom);
    graphics->DrawPath(pen.get(), &outline);
}

// False when the rectangles overlap by no more than the epsilon in either direction.
bool OverlapsClip(const platform::RectF& rect, const platform::RectF* clip)
{
    // No clip means that everything is drawn.
    if (clip == nullptr)
        return true;
    // The shared width is negative when the rectangles lie apart. A span of 0 to 10 against one of
    // 10 to 20 gives 0, so rectangles that merely touch do not count as overlapping.
    float overlapX =
        std::min(rect.X + rect.Width, clip->X + clip->Width) - std::max(rect.X, clip->X);
    float overlapY =
        std::min(rect.Y + rect.Height, clip->Y + clip->Height) - std::max(rect.Y, clip->Y);
    return overlapX > kCullEpsilon && overlapY > kCullEpsilon;
}

} // namespace

// The test uses the rectangle from GetRect alone: when it lies outside the clip, the connectors
// and the label are skipped too. Both rectangles must be in zoomed coordinates.
void CInst::Draw(platform::Graphics* graphics, float zoom, const platform::RectF* clip,
                 uint32_t flags)
{
    if (!OverlapsClip(GetRect(zoom), clip))
        return;
    DrawAt(graphics, {static_cast<float>(m_x), static_cast<float>(m_y)}, zoom, clip, flags);
}

void CInst::DrawConnectors(platform::Graphics* graphics, float zoom, const platform::RectF* clip,
                           uint32_t flags)
{
    if (!OverlapsClip(GetRect(zoom), clip))
        return;
    // Phase 0 draws the connectors themselves; DrawAt uses phase 1 for their shadows.
    DrawConnectorsAt(graphics, {static_cast<float>(m_x), static_cast<float>(m_y)}, zoom, 0, clip,
                     flags);
}

void CInst::DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                   const platform::RectF* clip, uint32_t flags)
{
    if (m_symbol == nullptr || zoom == 0 || graphics == nullptr)
        return;
    // Shadows of body and connectors are painted first, so that they lie beneath every other part
    // of the component.
    if (platform::GetProcessState().componentShadows)
    {
        m_symbol->DrawGraphics(graphics, zoom, position, true);
        DrawConnectorsAt(graphics, position, zoom, 1, clip, flags);
    }
    // From here on the order decides what covers what: symbol, body, mark, connectors, and the
    // label on top.
    m_symbol->DrawGraphics(graphics, zoom, position, false, this);
    DrawBody(graphics, position, zoom, clip, flags);
    // At most one mark is drawn, so a superseded component with an error shows only the superseded
    // one.
    if (IsSuperseded())
        DrawSupersededMark(graphics, position, zoom, clip, flags);
    else if (HasError())
        DrawErrorMark(graphics, position, zoom, clip, flags);
    DrawConnectorsAt(graphics, position, zoom, 0, clip, flags);
    DrawLabel(graphics, position, zoom, clip, flags);
}

void CInst::DrawBody(platform::Graphics*, platform::PointF, float, const platform::RectF*, uint32_t)
{
}

ConnectorLabelLook CInst::GetConnectorLabelLook(bool, int)
{
    return ConnectorLabelLook::kShown;
}

void CInst::DrawConnectorsAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                             int phase, const platform::RectF* clip, uint32_t)
{
    // A connector whose glyph and shadow lie wholly outside the clip is not drawn: a component
    // of many connectors shows few of them at a time.
    const platform::PointF shadowOffset{GetSchematicFloat(kStylePrimitiveShadowX),
                                        GetSchematicFloat(kStylePrimitiveShadowY)};
    const auto draw = [&](CConnectorBase* connector)
    {
        const CGOConnectorSymbol* glyph = connector->GetTypeRecord();
        // A connector without a glyph has no bounds to test, so it is drawn regardless of the
        // clip.
        if (glyph != nullptr && clip != nullptr &&
            !OverlapsClip(glyph->GetDrawnBounds(zoom,
                                                {position.X + connector->m_xOffset,
                                                 position.Y + connector->m_yOffset},
                                                shadowOffset),
                          clip))
            return;
        connector->Draw(graphics, zoom, position.X, position.Y, phase);
    };
    // Outputs are drawn before inputs, so an input lies on top where the two overlap.
    for (CConnectorOut* output : m_outputs)
        draw(output);
    for (CConnectorIn* input : m_inputs)
        draw(input);
}

void CInst::DrawLabel(platform::Graphics* graphics, platform::PointF position, float zoom,
                      const platform::RectF*, uint32_t)
{
    if (graphics == nullptr || m_label.empty())
        return;
    // The rectangle is unscaled; the zoom goes to the caption separately and must not be applied
    // here as well.
    const platform::RectF rect = GetLabelRect(position);
    DrawComponentCaption(graphics, m_label, {rect.X, rect.Y}, rect.Width, zoom);
}

void CInst::DrawSupersededMark(platform::Graphics* graphics, platform::PointF position, float zoom,
                               const platform::RectF*, uint32_t)
{
    StrokeOutlineMark(*this, graphics, position, zoom, kStylePrimitiveSupersededOutline1,
                      kStylePrimitiveSupersededOutline2);
}

void CInst::DrawErrorMark(platform::Graphics* graphics, platform::PointF position, float zoom,
                          const platform::RectF*, uint32_t)
{
    StrokeOutlineMark(*this, graphics, position, zoom, kStylePrimitiveErrorOutline1,
                      kStylePrimitiveErrorOutline2);
}

void CInst::Invalidate(const platform::RectF& rect)
{
    // Without an engine there is nobody to ask for a redraw, and the call does nothing.
    if (CSynth* synth = GetSynth())
        synth->RequestRedraw(this, &rect, true);
}

void CInst::OnMouse(CMouseEventInfo&) {}

CMouseTarget* CInst::GetMouseTarget(platform::PointF)
{
    return nullptr;
}

void CInst::ReservedHook1(intptr_t, intptr_t, intptr_t) {}

void CInst::ReservedHook2(intptr_t, intptr_t, intptr_t, intptr_t) {}

void CInst::ReservedHook3(intptr_t, intptr_t, intptr_t, intptr_t) {}

bool CInst::HitTestPanel(platform::PointF, float)
{
    return false;
}

// GUI state and property panel ----------------------------------------------------------------

void CInst::SetData(CStateData*) {}

CStateData* CInst::GetData()
{
    // A plain component has no state to give. A class whose state is requested must supply its own
    // version, or the user sees this message and the caller receives null.
    platform::MessageBox("Error: GetData", "", platform::kMbOk);
    return nullptr;
}

bool CInst::IsInputBoundTo(void* object, int)
{
    // An unbound component matches nothing, not even a null object, and the index plays no part.
    return m_boundObject != nullptr && m_boundObject == object;
}

bool CInst::IsOutputBoundTo(void* object, int)
{
    return m_boundObject != nullptr && m_boundObject == object;
}

CEmbeddedModule* CInst::GetPropertyItem()
{
    return nullptr;
}

void CInst::RefreshPropertyItem() {}

void CInst::OnPropertyValue(int32_t, int) {}

void CInst::CreatePropertyControl() {}

void CInst::UpdatePropertyControl() {}

void CInst::DestroyPropertyControl() {}

void CInst::ApplyPropertyEdit() {}

void CInst::ReparseTree() {}

void CInst::NotifyTree() {}

// MIDI ------------------------------------------------------------------------------------------

bool CInst::IsMidiDeferred()
{
    return false;
}

// Handles a message at once, or queues it when the component wants MIDI on the GUI thread. A
// queued message returns through T_Event with code 99, which calls L2R_MidiEvent directly; coming
// back through here it would be deferred again.
void CInst::OnMidiMessage(const CMidiMessage& message, int32_t code)
{
    if (IsMidiDeferred())
    {
        // The GUI queue takes the message to the GUI thread; without an engine there is none.
        // A GUI queue full to its bound refuses it: the GUI thread is far behind the MIDI.
        if (CSynth* synth = GetSynth(); synth && synth->m_scheduler->TakeGuiRoom())
            synth->ScheduleGuiEvent(
                new CTimedEventMIDI(this, message, kDeferredMidiCode, synth->GetTime()));
        return;
    }
    // The code is passed on in the place of the input index.
    L2R_MidiEvent(NewPassId(), message, code);
}

// Stream compilation ----------------------------------------------------------------------------

void CInst::R2L_AllocateOffsets(int32_t, int32_t&, int) {}

// A plain component has no stream code: the compilation handlers do nothing and leave the caller's
// running values untouched, so an offset of 12 is still 12 afterwards.
void CInst::R2L_BusAllocateOffsets(const std::string&, int32_t, int32_t&, int) {}

void CInst::R2L_Compile(int32_t, int32_t, unsigned char*, int32_t&, int) {}

void CInst::R2L_BusCompile(const std::string&, int32_t, int32_t, unsigned char*, int32_t&, int) {}

void CInst::R2L_InitSound(int32_t, CSoundInitCollector*, int) {}

void CInst::R2L_InitData(int32_t, CMonoSoundProcess*, int) {}

void CInst::R2L_BusInitData(const std::string&, int32_t, CMonoSoundProcess*, int) {}

void CInst::R2L_BusInitSound(const std::string&, int32_t, CSoundInitCollector*, int) {}

// Returned because a plain component allocates no offset; on its own the value does not show that
// a slot exists.
int32_t CInst::R2L_GetOffset(int32_t, int)
{
    return 0;
}

int32_t CInst::R2L_BusGetOffset(const std::string&, int32_t, int)
{
    return 0;
}

// Mouse capture ---------------------------------------------------------------------------------

void CInst::R2L_SetView(int32_t, CLink*, int) {}

void CInst::R2L_ClearView(int32_t, int) {}

// Value requests --------------------------------------------------------------------------------

bool CInst::R2L_GetBoolean(int32_t, int)
{
    return false;
}

// Value requests end here with a neutral value, and the pass id is not recorded.
int32_t CInst::R2L_GetInt(int32_t, int)
{
    return 0;
}

float CInst::R2L_GetFloat(int32_t, int)
{
    return 0.0f;
}

std::string CInst::R2L_GetString(int32_t, int)
{
    return {};
}

platform::RectF* CInst::R2L_GetArea(int32_t, int)
{
    // Requests that return pointers use null for no value, so callers must test the result before
    // reading it.
    return nullptr;
}

platform::StringFormat* CInst::R2L_GetStringFormat(int32_t, int)
{
    return nullptr;
}

platform::PointF CInst::R2L_GetPoint(int32_t, int)
{
    return {0, 0};
}

CInst::PointArray* CInst::R2L_GetPointArray(int32_t, int)
{
    return nullptr;
}

platform::Color* CInst::R2L_GetColor(int32_t, int)
{
    return nullptr;
}

CPaintTool* CInst::R2L_GetPaintTool(int32_t, int)
{
    return nullptr;
}

platform::Font* CInst::R2L_GetFont(int32_t, float, int)
{
    return nullptr;
}

platform::Bitmap* CInst::R2L_GetBitmap(int32_t, int)
{
    return nullptr;
}

void* CInst::R2L_GetImage(int32_t, int)
{
    return nullptr;
}

// Null means that there is no block, which a caller can tell apart from a block of size 0.
CMemBlock* CInst::R2L_GetMem(int32_t, int)
{
    return nullptr;
}

CInst::IntArray* CInst::R2L_GetIntArray(int32_t, int)
{
    return nullptr;
}

CInst::FloatArray* CInst::R2L_GetFloatArray(int32_t, int)
{
    return nullptr;
}

CInst::StringArray* CInst::R2L_GetStringArray(int32_t, int)
{
    return nullptr;
}

CInst::BitmapArray* CInst::R2L_GetBitmapArray(int32_t, int)
{
    return nullptr;
}

CInst::MemArray* CInst::R2L_GetMemArray(int32_t, int)
{
    return nullptr;
}

// Bus value requests ----------------------------------------------------------------------------

float CInst::R2L_BusGetFloat(const std::string&, int32_t, int)
{
    return 0.0f;
}

// The bus requests mirror the plain ones, with a name that selects the element; the name is
// ignored here and the neutral value returned.
int32_t CInst::R2L_BusGetInt(const std::string&, int32_t, int)
{
    return 0;
}

std::string CInst::R2L_BusGetString(const std::string&, int32_t, int)
{
    return {};
}

platform::PointF CInst::R2L_BusGetPoint(const std::string&, int32_t, int)
{
    return {0, 0};
}

platform::RectF* CInst::R2L_BusGetArea(const std::string&, int32_t, int)
{
    return nullptr;
}

platform::Color* CInst::R2L_BusGetColor(const std::string&, int32_t, int)
{
    return nullptr;
}

CPaintTool* CInst::R2L_BusGetPaintTool(const std::string&, int32_t, int)
{
    return nullptr;
}

CInst::IntArray* CInst::R2L_BusGetIntArray(const std::string&, int32_t, int)
{
    return nullptr;
}

CInst::FloatArray* CInst::R2L_BusGetFloatArray(const std::string&, int32_t, int)
{
    return nullptr;
}

CInst::StringArray* CInst::R2L_BusGetStringArray(const std::string&, int32_t, int)
{
    return nullptr;
}

CInst::PointArray* CInst::R2L_BusGetPointArray(const std::string&, int32_t, int)
{
    return nullptr;
}

// Further requests and messages -----------------------------------------------------------------

CMouseTarget* CInst::L2R_GetMousePositionInfo(int32_t, platform::PointF, int)
{
    return nullptr;
}

CInstCustom* CInst::R2L_GetInstCustom(int32_t, int)
{
    return nullptr;
}

void CInst::R2L_InvalidateView(int32_t, int) {}

void CInst::R2L_InvalidateViewArea(int32_t, const platform::RectF&, int) {}

void CInst::ReservedRequest1(int32_t, int) {}

void CInst::R2L_PresetFloatAutomation(int32_t, float, int) {}

void CInst::R2L_PresetFloatAutomationRecording(int32_t, int32_t, int) {}

// A trigger stops here and is not passed to the outputs; a class that reacts to it or hands it on
// needs its own version.
void CInst::L2R_TriggerId(int32_t, int) {}

void CInst::L2R_BusTriggerId(const std::string&, int32_t, int) {}

// Immediate and deferred MIDI both end in this handler, the deferred kind with 99 as the index. A
// plain component drops the message.
void CInst::L2R_MidiEvent(int32_t, const CMidiMessage&, int) {}

void CInst::L2R_MidiAllNotesOff(int32_t, int) {}

void CInst::L2R_GetGuiItems(int32_t, std::vector<CGuiItemHandle>&, int) {}

void CInst::L2R_GetPresetInsts(std::vector<CInst*>&, int) {}

void CInst::L2R_Mouse(int32_t, CMouseEventInfo&, int) {}

void CInst::L2R_Draw(int32_t, platform::Graphics*, platform::PointF, float, const platform::RectF&,
                     uint32_t, int)
{
}

int32_t CInst::ResolveInputType(int32_t, int)
{
    return 0;
}

void CInst::L2R_SetVstParameter(int32_t, int32_t, float, int) {}

void CInst::L2R_SetNProgs(int32_t, int, bool) {}

void CInst::L2R_SetCurrentProg(int32_t, int, bool) {}

void CInst::L2R_ClearCurrentProg(int, bool) {}

void CInst::L2R_SaveCurrentProg(int) {}

void CInst::L2R_SetLock(bool, int) {}

void* CInst::L2R_GetRule(int32_t, int)
{
    return nullptr;
}

void CInst::L2R_ReLink(int32_t, int) {}

void CInst::L2R_OffsetChange(int32_t, CInst*, int) {}

// Handles a type change on an input in one of three ways. A concrete stream type is sent upstream,
// a template or generic stream type is passed on to the outputs, and any other type ends the
// message.
void CInst::L2R_TypeChanged(int32_t passId, int index)
{
    // The id is stored before anything is sent, so a message that returns through a loop of links
    // stops here.
    if (!IsNewPass(passId, m_lastPassId))
        return;
    if (CConnectorIn* input = GetInput(index))
    {
        // When the index names no input, this block is skipped and the change goes straight to the
        // outputs.
        int type = input->GetType();
        if (IsConnectorTypeInCategory(type, kCategoryConcreteStream))
        {
            // A concrete stream type travels upstream to the generic connectors there.
            input->R2L_SetInOutType(NewPassId(), type);
            return;
        }
        if (type != kCtTemplate && !IsConnectorTypeInCategory(type, kCategoryGenericStream))
            return;
    }
    // The same pass id travels on, so components already reached in this pass do not handle it
    // again.
    for (CConnectorOut* output : m_outputs)
        output->L2R_TypeChanged(passId);
}

void CInst::L2R_BusReLink(const std::string&, int32_t, int) {}

void CInst::L2R_BusOffsetChange(int32_t, CInst*, const std::string&, int) {}

// Gives the generic stream connectors a type that fits the requested one and passes it on
// upstream. It shares the stored pass id with L2R_TypeChanged, which is why that method asks
// upstream with a fresh id: components already visited in its own pass would otherwise refuse.
void CInst::R2L_SetInOutType(int32_t passId, int32_t type, int)
{
    if (!IsNewPass(passId, m_lastPassId))
        return;
    if (!IsConnectorTypeInCategory(type, kCategoryStream) || m_symbol == nullptr)
        return;
    // The symbol's list and the actual connectors can differ in length, so only indexes present in
    // both are used.
    size_t inputCount = std::min(m_symbol->GetInputs().size(), m_inputs.size());
    for (size_t i = 0; i < inputCount; ++i)
    {
        int declared = DeclaredInputType(m_symbol, i);
        if (!IsConnectorTypeInCategory(declared, kCategoryGenericStream))
            continue;
        // The new type is worked out from the declared type and not from the current one, so an
        // earlier change does not limit a later one.
        int newType = ResolveGenericStreamType(declared, type);
        m_inputs[i]->SetType(newType);
        // The resolved type goes upstream, which may differ from the requested one; the shared
        // pass id ends loops.
        m_inputs[i]->R2L_SetInOutType(passId, newType);
    }
    size_t outputCount = std::min(m_symbol->GetOutputs().size(), m_outputs.size());
    for (size_t i = 0; i < outputCount; ++i)
    {
        // Outputs take their type in the same way, but no message is sent downstream from this
        // method.
        int declared = DeclaredOutputType(m_symbol, i);
        if (IsConnectorTypeInCategory(declared, kCategoryGenericStream))
            m_outputs[i]->SetType(ResolveGenericStreamType(declared, type));
    }
}

void CInst::L2R_GetWirelessOuts(int32_t, std::vector<CInstWirelessOut*>&, int) {}

CSchematicControlArea* CInst::R2L_GetWndArea(int32_t, const platform::RectF&, float, int)
{
    return nullptr;
}

platform::RectF* CInst::R2L_GetViewArea(int32_t, int)
{
    return nullptr;
}

void CInst::L2R_ViewAreaChanged(int32_t, int) {}

void CInst::ReservedRequest2(int32_t, int) {}

void CInst::R2L_BusSetInOutType(const std::string&, int32_t, int32_t, int) {}

float* CInst::R2L_GetColorMatrix(int32_t, int)
{
    return nullptr;
}

float* CInst::R2L_BusGetColorMatrix(const std::string&, int32_t, int)
{
    return nullptr;
}

void CInst::L2R_VoiceNew(int32_t, int32_t, int32_t, int32_t, int32_t, IVoices*, int) {}

void CInst::L2R_VoiceAttack(int32_t, int32_t, int32_t, int32_t, int32_t, int) {}

void CInst::L2R_VoiceUpdate(int32_t, int32_t, int32_t, int32_t, int32_t, int) {}

void CInst::L2R_VoiceRelease(int32_t, int32_t, int32_t, int32_t, int32_t, int) {}

void CInst::R2L_BusGetNames(int32_t, std::vector<std::string>&, int) {}

int32_t CInst::L2R_BusGetInputType(const std::string&, int32_t, int)
{
    return 0;
}

// Null means that the component provides no view.
CInst* CInst::R2L_GetView(int32_t, int)
{
    return nullptr;
}

// Delivers a scheduled event. MIDI, whether from a MIDI event or inside a script value, goes to
// OnMidiMessage, and other kinds are ignored. The index 99 is reserved for deferred MIDI, so it
// cannot also serve as an ordinary index.
void CInst::T_Event(CTimedEventBase* event, int index)
{
    if (event == nullptr)
        return;
    if (index != kDeferredMidiCode)
    {
        if (auto* midi = TimedEventCast<CTimedEventMIDI>(event))
            OnMidiMessage(midi->GetMessage(), index);
        else if (event->GetKind() == kTimedEventValue)
        {
            // A value event need not hold MIDI; null means that it carries something else.
            if (const CMidiMessage* message = GetScriptMidiMessage(event))
                OnMidiMessage(*message, index);
        }
        return;
    }
    // Deferred MIDI reaches the component on the GUI thread, with 99 in place of the index.
    if (auto* midi = TimedEventCast<CTimedEventMIDI>(event))
    {
        // The handler works on a local copy and so does not depend on the event's own storage. A
        // fresh pass id is drawn because none is stored for the deferred message.
        CMidiMessage copy = midi->GetMessage();
        L2R_MidiEvent(NewPassId(), copy, kDeferredMidiCode);
    }
}

// A plain component produces no stream, so it reports itself as inactive.
bool CInst::L2R_StreamIsActive(int32_t, int)
{
    return false;
}

void CInst::L2R_GetPolyStreamEndPoints(int32_t, EndPointSet&, int) {}

void CInst::L2R_BusGetPolyStreamEndPoints(const std::string&, int32_t, EndPointSet&, int) {}

// The set is left unchanged, so a plain component adds no end points to those already collected.
void CInst::R2L_GetPolyStreamEndPoints(int32_t, EndPointSet&, int) {}

void CInst::R2L_BusGetPolyStreamEndPoints(const std::string&, int32_t, EndPointSet&, int) {}

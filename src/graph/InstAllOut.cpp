/*
 * Links the inside of a module to one of its output connectors: what reaches the pin's input is
 * passed to the entry of the parent's m_outputs at m_outIndex. Nearly every message handler goes
 * through ModuleOutput for that lookup and does nothing, or gives a neutral answer, when there is
 * none. The module's m_outputPins and m_outputs run in parallel, so creating, detaching and
 * attaching a pin must change both together. The pin's type lives in its input connector, while
 * m_pinFlags records whether that type was chosen, is a generic stream or was merely adopted from
 * a link. Type changes travel right to the module output, type requests travel left to the source,
 * and pass ids keep either from going round twice.
 */
#include "graph/InstAllOut.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/ModulePinRules.h"
#include "graph/PinList.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/StringTable.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"

#include <algorithm>

namespace
{

constexpr unsigned kNameId = 20166;
constexpr unsigned kHelpId = 20165;
// Pins in streams older than this hold a type but no flags byte.
constexpr int16_t kFirstFlagsVersion = 6;
// Below this version a flags byte only tells zero from non-zero; from here on its bits are taken
// as they are.
constexpr int16_t kFirstFullFlagsVersion = 60;
constexpr int16_t kFirstSwappedLabelVersion = 127;
// Older streams keep the caption in the label behind this marker.
constexpr char kCaptionMarker[] = "{$ss$}";
// Module output connectors stand at the module's right edge as it is created.
constexpr int16_t kModuleOutputX = 5;

} // namespace

// Without a module the pin is returned on its own, with no index assigned and no module connector.
// Otherwise the connector and the pin are appended to their lists together, which keeps one index
// valid for both.
CInstAllOut* CreateModuleOutputPin(int16_t typeId, CInstCustom* module, platform::PointF position)
{
    auto* pin = new CInstAllOut(typeId, module, position);
    if (module == nullptr)
        return pin;
    // Must be read before the pin is appended: with two pins present the new one gets index 2, the
    // place both push_back calls below then fill.
    pin->m_outIndex = static_cast<int32_t>(module->m_outputPins.size());
    auto* output = new CConnectorOut(module, pin->m_outIndex, kModuleOutputX,
                                     ModuleConnectorRow(pin->m_outIndex));
    // The constructor may already have given the inner connector a preset type, so the outer one
    // starts with the same type.
    if (CConnectorIn* inner = pin->GetPinConnector())
        output->SetType(inner->GetType());
    module->m_outputs.push_back(output);
    module->m_outputPins.push_back(pin);
    return pin;
}

// The base always gets kOutputPinTypeId, whatever typeId was asked for; the requested id survives
// only in m_createdTypeId, which Load needs to tell the old stream layouts apart.
CInstAllOut::CInstAllOut(int16_t typeId, CInstCustom* module, platform::PointF position)
    : CInst(kOutputPinTypeId, module, position), m_createdTypeId(typeId)
{
    int type = 0;
    if (GetOutputPinPresetType(typeId, type))
    {
        m_pinFlags = kPinTypeSet;
        // The base version is called directly because ApplyInputType could message the module
        // output, and CreateModuleOutputPin assigns the index only after construction.
        CInst::SetInputType(0, type);
        if (module != nullptr && module->m_parent != nullptr)
            module->ResolveOutputPinTypes();
    }
    RegisterForUpdateAfterLoad();
}

CInstAllOut::~CInstAllOut()
{
    // Destroyed while detached: the module connector and its links go with the pin.
    delete m_detachedConnector;
    m_detachedConnector = nullptr;
    if (m_parent != nullptr)
        ForgetPin(m_parent->m_outputPins, this, m_outIndex);
}

// Returns null without a parent or with an index outside the module's list, so callers must test
// the result. With two outputs, index 2 gives null. The logged flag is shared by all handlers of
// this pin: once one has reported, the others stay silent too. A null handler asks without logging
// and leaves the flag alone.
CConnectorOut* CInstAllOut::ModuleOutput(const char* handler)
{
    if (m_parent != nullptr && m_outIndex >= 0 &&
        static_cast<size_t>(m_outIndex) < m_parent->m_outputs.size())
        return m_parent->m_outputs[m_outIndex];
    // Messages may come on the audio thread: the fault is logged once, never shown. Relaxed:
    // the flag only keeps the message to one, and publishes nothing.
    if (handler != nullptr && !m_reportedNoConnector.exchange(true, std::memory_order_relaxed))
    {
        if (m_outIndex == -1)
            platform::LogF("CInstAllOut::%s> m_outIndex==-1", handler);
        else
            platform::LogF("CInstAllOut::%s> m_outIndex==%d has no module output", handler,
                           m_outIndex);
    }
    return nullptr;
}

std::string CInstAllOut::GetName()
{
    return platform::LoadResourceString(kNameId);
}

std::string CInstAllOut::GetHelpText()
{
    return platform::LoadResourceString(kHelpId);
}

// Saved data -----------------------------------------------------------------------------------

void CInstAllOut::Load(platform::Archive& archive, int version)
{
    CConnectorIn* connector = GetPinConnector();
    auto applyType = [connector](int type)
    {
        if (connector != nullptr)
            connector->SetType(MapLoadedPinType(type));
    };
    auto shortVersion = static_cast<int16_t>(version);
    // The current layout is type, flags, caption, in the order Save writes them. The type is read
    // as an argument of applyType, so the stream advances even when there is no connector to
    // receive it.
    if (shortVersion >= kPinRecordVersion)
    {
        applyType(static_cast<int>(archive.Get<uint32_t>()));
        m_pinFlags = archive.Get<uint8_t>();
        m_caption = archive.ReadString();
        return;
    }
    // In the older layout only pins created with the plain output id carry a type here. Other ids
    // read nothing and keep the type the constructor gave them.
    if (static_cast<int16_t>(m_createdTypeId) == kOutputPinTypeId)
    {
        applyType(static_cast<int>(archive.Get<uint32_t>()));
        if (shortVersion >= kFirstFlagsVersion)
        {
            m_pinFlags = archive.Get<uint8_t>();
            // For example, a byte of 4 from version 59 becomes kPinTypeSet, while from version 60
            // it stays 4.
            if (shortVersion < kFirstFullFlagsVersion && m_pinFlags != 0)
                m_pinFlags = kPinTypeSet;
        }
    }
    // The swap has to come before the marker search, which looks only in the label. An empty
    // caption means there is nothing to exchange, and swapping would blank the label.
    if (shortVersion < kFirstSwappedLabelVersion && !m_caption.empty())
        std::swap(m_label, m_caption);
    size_t marker = m_label.find(kCaptionMarker);
    if (marker != std::string::npos)
    {
        // The caption is copied out before erase cuts the label at the marker. sizeof counts the
        // terminating zero, hence the - 1: in "Gain{$ss$}dB" the marker is at 4 and 6 characters
        // long, so the caption starts at 10 and the result is "Gain" and "dB".
        m_caption = m_label.substr(marker + sizeof(kCaptionMarker) - 1);
        m_label.erase(marker);
    }
}

// Writes the layout Load reads from kPinRecordVersion on, so order and widths must match there. A
// missing connector is stored as type 0 to keep the record complete.
void CInstAllOut::Save(platform::Archive& archive)
{
    CConnectorIn* connector = GetPinConnector();
    archive << static_cast<uint32_t>(connector != nullptr ? connector->GetType() : 0);
    archive << m_pinFlags;
    archive.WriteString(m_caption);
}

// Detach and attach ----------------------------------------------------------------------------

void CInstAllOut::Detach()
{
    CInst::Detach();
    // A second call finds m_detachedConnector set and leaves the module's lists alone. m_outIndex
    // is kept, since Attach needs it to put the pin back.
    if (m_outIndex != -1 && m_parent != nullptr && m_detachedConnector == nullptr)
        DetachModulePin(*m_parent, m_parent->m_outputPins, m_parent->m_outputs, m_outIndex,
                        m_detachedConnector);
}

// Undoes Detach in reverse order: the module connector returns first, then the base attaches.
void CInstAllOut::Attach()
{
    if (m_outIndex != -1 && m_parent != nullptr && m_detachedConnector != nullptr)
    {
        AttachModulePin(*m_parent, m_parent->m_outputPins, m_parent->m_outputs, m_outIndex, this,
                        m_detachedConnector);
        // The module holds the connector again; a pointer left here would make the destructor
        // delete it and would block the next Detach.
        m_detachedConnector = nullptr;
    }
    CInst::Attach();
}

void CInstAllOut::UpdateOutputs()
{
    if (GetSynth() == nullptr)
        return;
    // Only a pin with a fixed stream type has something to announce by itself. L2R_TypeChanged
    // then sends that type back to the source, and the fresh pass id gets it past the
    // once-per-pass test.
    if (IsAnyFixedStream())
        L2R_TypeChanged(NewPassId(), 0);
}

// Label, geometry and types --------------------------------------------------------------------

platform::RectF CInstAllOut::GetLabelRect(platform::PointF point)
{
    float width = m_symbol != nullptr ? m_symbol->GetWidth() : 0.0f;
    // Starts 1.5 above the point, 2 high and one unit narrower than the symbol: a symbol 8 wide at
    // (10, 20) gives left 10, top 18.5, width 7, height 2.
    return {point.X, point.Y - 1.5f, width - 1.0f, 2.0f};
}

void CInstAllOut::SetLabel(const std::string& text)
{
    SplitPinLabel(text, m_label, m_caption);
}

void CInstAllOut::SetInputType(int index, int type)
{
    ApplyInputType(index, type, true);
}

// With updateFlags false the type changes but m_pinFlags keeps what it recorded before;
// SetInputType passes true, so there the flags follow the new type.
void CInstAllOut::ApplyInputType(int index, int type, bool updateFlags)
{
    CInst::SetInputType(index, type);
    // Provisional for generic streams, whose flags are replaced below by those of PinFlagsForType.
    if (updateFlags)
        m_pinFlags = type != kCtTemplate ? kPinTypeSet : 0;
    CConnectorIn* connector = GetInput(index);
    if (IsGenericStreamType(type))
    {
        if (updateFlags)
            m_pinFlags = PinFlagsForType(type);
        if (CConnectorOut* output = ModuleOutput("SetInputType"))
            output->L2R_TypeChanged(NewPassId());
    }
    else if (type == kCtTemplate && index == 0 && connector != nullptr)
    {
        // A pin set to Template while linked takes the source's type at once. Its flags stay as
        // they are, so after SetInputType, which cleared them, IsInputTemplate still answers true.
        int source = connector->GetSourceType();
        connector->SetType(source != 0 ? source : kCtTemplate);
    }
    // Comes last so that the module resolves its pins against the settled type. It is skipped for
    // a module that has no parent of its own.
    if (m_parent != nullptr && m_parent->m_parent != nullptr)
        m_parent->ResolveOutputPinTypes();
}

void CInstAllOut::OnInputUnlinked(int)
{
    CConnectorIn* connector = GetPinConnector();
    if (connector == nullptr)
        return;
    // May be null; the test below then counts the outer side as having no links.
    CConnectorOut* moduleOutput = m_parent != nullptr ? m_parent->GetOutputForPin(this) : nullptr;
    if (connector->GetType() == kCtTemplate)
    {
        // A Template that still has a typed source takes over that type. The flag is added with |=
        // so that flags already set survive.
        int source = connector->GetSourceType();
        if (source != 0 && source != kCtTemplate)
        {
            connector->SetType(source);
            m_pinFlags |= GenericFlagForCategory(source);
        }
    }
    else if ((m_pinFlags & kPinTypeSet) == 0 && !connector->HasLinks() &&
             (moduleOutput == nullptr || !moduleOutput->HasLinks()))
    {
        // A Template pin that lost every link on both sides becomes a Template again; a generic
        // stream output pin keeps its type.
        connector->SetType(kCtTemplate);
        m_pinFlags = 0;
    }
    if (m_parent != nullptr && m_parent->m_parent != nullptr)
        m_parent->ResolveOutputPinTypes();
}

bool CInstAllOut::IsInputTemplate(int index)
{
    // A pin whose type was adopted rather than chosen still counts as a Template, although its
    // connector shows a concrete type.
    return CInst::IsInputTemplate(index) || (m_pinFlags & kPinTypeSet) == 0;
}

// The flag keeps this answer true after the connector has been narrowed from the generic stream to
// a concrete type. The Boolean and double variants below work the same way with their own flags.
bool CInstAllOut::IsInputStream(int index)
{
    return CInst::IsInputStream(index) || (m_pinFlags & kPinGenericStream) != 0;
}

bool CInstAllOut::IsInputStreamBoolean(int index)
{
    return CInst::IsInputStreamBoolean(index) || (m_pinFlags & kPinGenericStreamBoolean) != 0;
}

bool CInstAllOut::IsInputStreamDouble(int index)
{
    return CInst::IsInputStreamDouble(index) || (m_pinFlags & kPinGenericStreamDouble) != 0;
}

void CInstAllOut::GetInputTypes(std::vector<int>& types, int index)
{
    if (index == 0)
        GetAssignableConnectorTypes(types);
}

// Fixed is judged from the flags and the connector's current type together, here and in the three
// tests that follow; without a connector none of them is true.
bool CInstAllOut::IsFixedFloatStream()
{
    CConnectorIn* connector = GetPinConnector();
    return connector != nullptr && IsFixedFloatStreamPin(m_pinFlags, connector->GetType());
}

bool CInstAllOut::IsFixedBooleanStream()
{
    CConnectorIn* connector = GetPinConnector();
    return connector != nullptr && IsFixedBooleanStreamPin(m_pinFlags, connector->GetType());
}

bool CInstAllOut::IsFixedDoubleStream()
{
    CConnectorIn* connector = GetPinConnector();
    return connector != nullptr && IsFixedDoubleStreamPin(m_pinFlags, connector->GetType());
}

bool CInstAllOut::IsAnyFixedStream()
{
    CConnectorIn* connector = GetPinConnector();
    return connector != nullptr && IsAnyFixedStreamPin(m_pinFlags, connector->GetType());
}

// A fixed pin does not pass the change on: it answers by sending its own type back to the source
// as a new request. Any other pin forwards the change to the module output under the same pass id.
void CInstAllOut::L2R_TypeChanged(int32_t passId, int)
{
    bool fixed = IsAnyFixedStream();
    if (!IsNewPass(passId, m_lastPassId))
        return;
    CConnectorIn* connector = GetPinConnector();
    if (fixed)
    {
        if (connector != nullptr)
            connector->R2L_SetInOutType(NewPassId(), connector->GetType());
        return;
    }
    if (CConnectorOut* output = ModuleOutput("L2R_TypeChanged"))
        output->L2R_TypeChanged(passId);
}

void CInstAllOut::R2L_SetInOutType(int32_t passId, int32_t type, int)
{
    // Has its own pass id, apart from the one in L2R_TypeChanged, so a change and a request
    // sharing an id do not block each other.
    if (!IsNewPass(passId, m_typeRequestPassId))
        return;
    CConnectorIn* connector = GetPinConnector();
    if (connector == nullptr)
        return;
    // Only a generic stream pin, by its present type or by its flags, accepts a type from the
    // right; a pin set to another type ends the request here.
    if (!IsGenericStreamType(connector->GetType()) && (m_pinFlags & kPinGenericFlags) == 0)
        return;
    connector->SetType(type);
    // No log here: the module hands this request in without checking the pin's index.
    if (CConnectorOut* output = ModuleOutput(nullptr))
        output->SetType(type);
    // Both of the pin's connectors already have the new type when the request moves on to the
    // source.
    connector->R2L_SetInOutType(passId, type);
}

bool CInstAllOut::L2R_StreamIsActive(int32_t passId, int)
{
    if (passId != m_streamActivePassId)
    {
        // Stored before the output is asked, so a loop that leads back here within the same pass
        // gets the previous answer instead of recursing without end. Later calls in the pass reuse
        // the result; without a module output it is false.
        m_streamActivePassId = passId;
        CConnectorOut* output = ModuleOutput("L2R_StreamIsActive");
        m_streamActive = output != nullptr && output->L2R_StreamIsActive(passId);
    }
    return m_streamActive;
}

// Forwarded messages ---------------------------------------------------------------------------

CMouseTarget* CInstAllOut::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point, int)
{
    CConnectorOut* output = ModuleOutput("L2R_GetMousePositionInfo");
    return output != nullptr ? output->L2R_GetMousePositionInfo(passId, point) : nullptr;
}

void CInstAllOut::L2R_TriggerId(int32_t passId, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_TriggerId"))
        output->L2R_TriggerId(passId);
}

void CInstAllOut::L2R_BusTriggerId(const std::string& name, int32_t passId, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_BusTriggerId"))
        output->L2R_BusTriggerId(name, passId);
}

void CInstAllOut::L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_MidiEvent"))
        output->L2R_MidiEvent(passId, message);
}

void CInstAllOut::L2R_MidiAllNotesOff(int32_t passId, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_MidiAllNotesOff"))
        output->L2R_MidiAllNotesOff(passId);
}

void CInstAllOut::L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_GetGuiItems"))
        output->L2R_GetGuiItems(passId, items);
}

void CInstAllOut::L2R_GetPresetInsts(std::vector<CInst*>& presets, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_GetPresetInsts"))
        output->L2R_GetPresetInsts(presets);
}

// The event goes on by reference, so what a receiver changes in it is visible to the sender.
void CInstAllOut::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_Mouse"))
        output->L2R_Mouse(passId, event);
}

void CInstAllOut::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                           float zoom, const platform::RectF& clip, uint32_t flags, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_Draw"))
        output->L2R_Draw(passId, graphics, origin, zoom, clip, flags);
}

void CInstAllOut::L2R_SetVstParameter(int32_t parameterIndex, int32_t flags, float value, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_SetVstParameter"))
        output->L2R_SetVstParameter(parameterIndex, flags, value);
}

// The unnamed parameter is the input index. It is dropped here as in the other handlers, because
// m_outIndex alone selects the output.
void CInstAllOut::L2R_SetNProgs(int32_t count, int, bool clear)
{
    if (CConnectorOut* output = ModuleOutput("L2R_SetNProgs"))
        output->L2R_SetNProgs(count, clear);
}

void CInstAllOut::L2R_SetCurrentProg(int32_t program, int, bool force)
{
    if (CConnectorOut* output = ModuleOutput("L2R_SetCurrentProg"))
        output->L2R_SetCurrentProg(program, force);
}

void CInstAllOut::L2R_ClearCurrentProg(int, bool trigger)
{
    if (CConnectorOut* output = ModuleOutput("L2R_ClearCurrentProg"))
        output->L2R_ClearCurrentProg(trigger);
}

void CInstAllOut::L2R_SaveCurrentProg(int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_SaveCurrentProg"))
        output->L2R_SaveCurrentProg();
}

void CInstAllOut::L2R_SetLock(bool locked, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_SetLock"))
        output->L2R_SetLock(locked);
}

void* CInstAllOut::L2R_GetRule(int32_t passId, int)
{
    CConnectorOut* output = ModuleOutput("L2R_GetRule");
    return output != nullptr ? output->L2R_GetRule(passId) : nullptr;
}

void CInstAllOut::L2R_ReLink(int32_t passId, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_ReLink"))
        output->L2R_ReLink(passId);
}

void CInstAllOut::L2R_OffsetChange(int32_t passId, CInst* component, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_OffsetChange"))
        output->L2R_OffsetChange(passId, component);
}

void CInstAllOut::L2R_BusReLink(const std::string& name, int32_t passId, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_BusReLink"))
        output->L2R_BusReLink(name, passId);
}

void CInstAllOut::L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name,
                                      int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_BusOffsetChange"))
        output->L2R_BusOffsetChange(passId, component, name);
}

void CInstAllOut::L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_GetWirelessOuts"))
        output->L2R_GetWirelessOuts(passId, outs);
}

void CInstAllOut::L2R_ViewAreaChanged(int32_t passId, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_ViewAreaChanged"))
        output->L2R_ViewAreaChanged(passId);
}

// Only the new-voice message carries the voice owner; attack, update and release below identify
// the voice by voiceId and pass the remaining values on unchanged.
void CInstAllOut::L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                               int32_t tag, IVoices* voiceOwner, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_VoiceNew"))
        output->L2R_VoiceNew(passId, voiceId, pitch, velocity, tag, voiceOwner);
}

void CInstAllOut::L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                                  int32_t tag, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_VoiceAttack"))
        output->L2R_VoiceAttack(passId, voiceId, pitch, velocity, tag);
}

void CInstAllOut::L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                                  int32_t tag, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_VoiceUpdate"))
        output->L2R_VoiceUpdate(passId, voiceId, pitch, velocity, tag);
}

void CInstAllOut::L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                                   int32_t tag, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_VoiceRelease"))
        output->L2R_VoiceRelease(passId, voiceId, pitch, velocity, tag);
}

int32_t CInstAllOut::L2R_BusGetInputType(const std::string& name, int32_t passId, int)
{
    CConnectorOut* output = ModuleOutput("L2R_BusGetInputType");
    // 0 stands for no type, the same value OnInputUnlinked tests for on a source.
    return output != nullptr ? output->L2R_BusGetInputType(name, passId) : 0;
}

void CInstAllOut::T_Event(CTimedEventBase* event, int)
{
    if (CConnectorOut* output = ModuleOutput("T_Event"))
        output->T_Event(event);
}

// Without a module output the caller's set stays as it was, so this branch adds no end points.
void CInstAllOut::L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_GetPolyStreamEndPoints"))
        output->L2R_GetPolyStreamEndPoints(passId, endPoints);
}

void CInstAllOut::L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                                EndPointSet& endPoints, int)
{
    if (CConnectorOut* output = ModuleOutput("L2R_BusGetPolyStreamEndPoints"))
        output->L2R_BusGetPolyStreamEndPoints(name, passId, endPoints);
}

/*
 * Joins the inside of a module to one of its input connectors. Requests that arrive from the right
 * at this pin's output are handed to the module connector with the same index, which ModuleInput
 * looks up; without one they end here with a neutral result. The pin and its connector sit at the
 * same index, m_inIndex, in the module's two lists, so creating, detaching and attaching must
 * change both together. The type is kept in step on both sides, while m_pinFlags remembers whether
 * it was set or which generic stream family it came from, even after the connector has taken a
 * concrete type.
 */
#include "graph/InstAllIn.h"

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

constexpr unsigned kNameId = 20111;
constexpr unsigned kHelpId = 20110;
// Versions at which the older record gained its flag byte (6) and its caption (11), at which the
// flags are kept as stored (60), and from which label and caption are no longer exchanged (127).
constexpr int16_t kFirstFlagsVersion = 6;
constexpr int16_t kFirstCaptionVersion = 11;
constexpr int16_t kFirstFullFlagsVersion = 60;
constexpr int16_t kFirstSwappedLabelVersion = 127;
// Module input connectors stand one unit left of the module.
constexpr int16_t kModuleInputX = -1;

// The concrete type that a generic stream pin of a family takes for a requested type.
int MapToBooleanStream(int type)
{
    // Only the poly and mono requests, float or boolean, narrow the pin. Anything else,
    // kCtPolyDouble included, brings back the generic boolean stream.
    switch (type)
    {
    case kCtPoly:
    case kCtPolyBoolean:
        return kCtPolyBoolean;
    case kCtMono:
    case kCtMonoBoolean:
        return kCtMonoBoolean;
    default:
        return kCtStreamBoolean;
    }
}

// Float poly and mono turn into their double counterparts and concrete double types pass
// unchanged. Other requests, boolean streams among them, give the generic double stream.
int MapToDoubleStream(int type)
{
    switch (type)
    {
    case kCtPoly:
        return kCtPolyDouble;
    case kCtMono:
        return kCtMonoDouble;
    case kCtPolyDouble:
    case kCtMonoDouble:
    case kCtMono4Double:
        return type;
    default:
        return kCtStreamDouble;
    }
}

} // namespace

CInstAllIn* CreateModuleInputPin(int16_t typeId, CInstCustom* module, platform::PointF position)
{
    auto* pin = new CInstAllIn(typeId, module, position);
    // Without a module there is no outer side to pair with, so no connector is made and the pin
    // gets no index.
    if (module == nullptr)
        return pin;
    // Taken before the pin is appended, so the present size is the new pin's index: the third pin
    // gets 2.
    pin->m_inIndex = static_cast<int32_t>(module->m_inputPins.size());
    auto* input =
        new CConnectorIn(module, pin->m_inIndex, kModuleInputX, ModuleConnectorRow(pin->m_inIndex));
    // The constructor may have preset a type from the id; the outer connector has to start with
    // the same one.
    if (CConnectorOut* inner = pin->GetPinConnector())
        input->SetType(inner->GetType());
    // Both lists grow by one in the same step. ModuleInput uses a pin's index on m_inputs, so a
    // pin added without its connector would shift the pairs that follow.
    module->m_inputs.push_back(input);
    module->m_inputPins.push_back(pin);
    return pin;
}

// The base gets kInputPinTypeId whatever id was asked for, so older ids become ordinary pins. The
// id asked for is kept because Load needs it to tell whether an old stream holds a record for this
// pin.
CInstAllIn::CInstAllIn(int16_t typeId, CInstCustom* module, platform::PointF position)
    : CInst(kInputPinTypeId, module, position), m_createdTypeId(typeId)
{
    int type = 0;
    // Ids without a preset leave the type and the flags at their initial state.
    if (!GetInputPinPresetType(typeId, type))
        return;
    m_pinFlags = kPinTypeSet;
    // The base version is named on purpose: the override would work out the flags anew and could
    // look for the module connector, which CreateModuleInputPin makes only after this constructor.
    CInst::SetOutputType(0, type);
    // Only a module that itself sits inside another one resolves its pin types; the same condition
    // guards the other calls of ResolveInputPinTypes here.
    if (module != nullptr && module->m_parent != nullptr)
        module->ResolveInputPinTypes();
}

CInstAllIn::~CInstAllIn()
{
    // Destroyed while detached: the module connector and its links go with the pin.
    delete m_detachedConnector;
    m_detachedConnector = nullptr;
    // The module's pin list must not keep a pointer to a destroyed pin.
    if (m_parent != nullptr)
        ForgetPin(m_parent->m_inputPins, this, m_inIndex);
}

// The lookup behind the forwarders. Each caller has to cope with null, and passes its own name for
// the log line.
CConnectorIn* CInstAllIn::ModuleInput(const char* handler)
{
    // The bounds are tested on each call, since the index and the module's list can disagree while
    // pins are being detached.
    if (m_parent != nullptr && m_inIndex >= 0 &&
        static_cast<size_t>(m_inIndex) < m_parent->m_inputs.size())
        return m_parent->m_inputs[m_inIndex];
    // Requests may come on the audio thread: the fault is logged once, never shown. Relaxed:
    // the flag only keeps the message to one, and publishes nothing.
    if (!m_reportedNoConnector.exchange(true, std::memory_order_relaxed))
    {
        if (m_inIndex == -1)
            platform::LogF("CInstAllIn::%s> m_inIndex==-1", handler);
        else
            platform::LogF("CInstAllIn::%s> m_inIndex==%d has no module input", handler, m_inIndex);
    }
    return nullptr;
}

std::string CInstAllIn::GetName()
{
    return platform::LoadResourceString(kNameId);
}

std::string CInstAllIn::GetHelpText()
{
    return platform::LoadResourceString(kHelpId);
}

// Saved data -----------------------------------------------------------------------------------

void CInstAllIn::Load(platform::Archive& archive, int version)
{
    // Three forms are read: the full record, an older one that grew field by field, and, for pins
    // made under an older id, nothing at all.
    CConnectorOut* connector = GetPinConnector();
    auto applyType = [connector](int type)
    {
        if (connector != nullptr)
            connector->SetType(MapLoadedPinType(type));
    };
    auto shortVersion = static_cast<int16_t>(version);
    // The form that Save writes: a 32-bit type, the flag byte and the caption. It returns early,
    // so the label exchange below never touches it.
    if (shortVersion >= kPinRecordVersion)
    {
        applyType(static_cast<int>(archive.Get<uint32_t>()));
        m_pinFlags = archive.Get<uint8_t>();
        m_caption = archive.ReadString();
        return;
    }
    // A pin made under another id has no record in these streams, and its type stays the one
    // preset by the constructor. Reading here would eat the data of whatever follows.
    if (static_cast<int16_t>(m_createdTypeId) == kInputPinTypeId)
    {
        // The older record stores the type in a single byte, not in four.
        applyType(archive.Get<uint8_t>());
        if (shortVersion >= kFirstFlagsVersion)
        {
            m_pinFlags = archive.Get<uint8_t>();
            // From version 6 to 59 the byte counts only as a yes or no: any nonzero value becomes
            // kPinTypeSet, and 0 stays 0.
            if (shortVersion < kFirstFullFlagsVersion && m_pinFlags != 0)
                m_pinFlags = kPinTypeSet;
        }
        if (shortVersion >= kFirstCaptionVersion)
            m_caption = archive.ReadString();
    }
    // In these streams the stored text belongs in the label. An empty caption is left alone, as
    // the exchange would wipe out a label that is already there.
    if (shortVersion < kFirstSwappedLabelVersion && !m_caption.empty())
        std::swap(m_label, m_caption);
}

void CInstAllIn::Save(platform::Archive& archive)
{
    // Writes 0 as the type when the pin has no connector, so the record keeps its layout. The
    // order must match the first branch of Load.
    CConnectorOut* connector = GetPinConnector();
    archive << static_cast<uint32_t>(connector != nullptr ? connector->GetType() : 0);
    archive << m_pinFlags;
    archive.WriteString(m_caption);
}

// Detach and attach ----------------------------------------------------------------------------

void CInstAllIn::Detach()
{
    CInst::Detach();
    // The last condition makes a second Detach harmless: the connector is already held here, and
    // taking another would remove a different pin's input. While detached it belongs to this pin,
    // whose destructor deletes it.
    if (m_inIndex != -1 && m_parent != nullptr && m_detachedConnector == nullptr)
        DetachModulePin(*m_parent, m_parent->m_inputPins, m_parent->m_inputs, m_inIndex,
                        m_detachedConnector);
}

void CInstAllIn::Attach()
{
    // Does nothing for a pin that holds no detached connector, so an Attach without a Detach
    // before it inserts no second input.
    if (m_inIndex != -1 && m_parent != nullptr && m_detachedConnector != nullptr)
    {
        AttachModulePin(*m_parent, m_parent->m_inputPins, m_parent->m_inputs, m_inIndex, this,
                        m_detachedConnector);
        // The module has the connector again. If the pointer stayed, the destructor would delete a
        // connector that is still in use.
        m_detachedConnector = nullptr;
    }
    // Runs last, mirroring Detach, so the module has its input back before the base attaches the
    // rest.
    CInst::Attach();
}

// Label, geometry and types --------------------------------------------------------------------

platform::RectF CInstAllIn::GetLabelRect(platform::PointF point)
{
    // A symbol 6 units wide at point (10, 20) gives {9, 18.5, 5, 2}; a pin without a symbol counts
    // as width 0.
    float width = m_symbol != nullptr ? m_symbol->GetWidth() : 0.0f;
    return {point.X - 1.0f, point.Y - 1.5f, width - 1.0f, 2.0f};
}

void CInstAllIn::SetLabel(const std::string& text)
{
    SplitPinLabel(text, m_label, m_caption);
}

void CInstAllIn::SetOutputType(int index, int type)
{
    // Worked out from the requested type, before Template is resolved below. A pin set to Template
    // thus still counts as undecided, even when it takes a concrete type from its links at once.
    m_pinFlags = PinFlagsForType(type);
    CConnectorOut* connector = GetOutput(index);
    if (type == kCtTemplate && index == 0 && connector != nullptr)
    {
        // Asks the linked inputs for a type; 0 means that they offer none, and the pin stays
        // Template.
        int resolved = connector->ResolveInputType(NewPassId());
        if (resolved != 0)
            type = resolved;
    }
    CInst::SetOutputType(index, type);
    if (IsGenericStreamType(type) && index == 0 && connector != nullptr)
    {
        connector->L2R_TypeChanged(NewPassId());
        // Announcing the type can make the linked parts give the connector another one. The
        // generic type is then out of date and must not be sent on to the outer side.
        if (connector->GetType() == type)
            if (CConnectorIn* input = ModuleInput("SetOutputType"))
                input->R2L_SetInOutType(NewPassId(), type);
    }
    // Comes after the connector has its final type, which the enclosing module's resolving is to
    // work with.
    if (m_parent != nullptr && m_parent->m_parent != nullptr)
        m_parent->ResolveInputPinTypes();
}

// Settles the type after a change of links, in three cases: an undecided pin adopts what its links
// offer, a generic stream pin without links widens again, and a pin whose type was never set falls
// back to Template. A pin with a set concrete type is left alone.
void CInstAllIn::OnOutputUnlinked(int)
{
    CConnectorOut* connector = GetPinConnector();
    if (connector == nullptr)
        return;
    CConnectorIn* moduleInput = m_parent != nullptr ? m_parent->GetInputForPin(this) : nullptr;
    if (connector->GetType() == kCtTemplate)
    {
        int resolved = connector->ResolveInputType(NewPassId());
        if (resolved != 0 && resolved != kCtTemplate)
        {
            connector->SetType(resolved);
            // Added to the existing flags, not replacing them. A family noted here lets a later
            // unlinking return to the generic type instead of to Template.
            m_pinFlags |= GenericFlagForCategory(resolved);
        }
    }
    else if (!connector->HasLinks())
    {
        // A result of 0 means that the flags name no stream family; the next branch then decides.
        if (int generic = GenericTypeForFlags(m_pinFlags); generic != 0)
        {
            // A generic stream pin that no longer feeds anything returns to its generic type.
            connector->SetType(generic);
            if (CConnectorIn* input = ModuleInput("OnOutputUnlinked"))
            {
                // The outer connector changes its own type first and then passes the request on to
                // whatever feeds it, so both sides of the module border widen together.
                input->SetType(generic);
                input->R2L_SetInOutType(NewPassId(), generic);
            }
        }
        else if ((m_pinFlags & kPinTypeSet) == 0 &&
                 (moduleInput == nullptr || !moduleInput->HasLinks()))
        {
            // Reached only when neither side has a link. While the outer connector is still
            // linked, that link justifies the type, and the pin keeps it.
            connector->SetType(kCtTemplate);
            m_pinFlags = 0;
        }
    }
    if (m_parent != nullptr && m_parent->m_parent != nullptr)
        m_parent->ResolveInputPinTypes();
}

// A pin that merely follows its links still counts as a template, though its connector may hold a
// concrete type by now. Only kPinTypeSet ends that.
bool CInstAllIn::IsOutputTemplate(int index)
{
    return CInst::IsOutputTemplate(index) || (m_pinFlags & kPinTypeSet) == 0;
}

// The flag keeps the answer true after the pin has been narrowed, for instance from the generic
// stream to kCtPoly. The boolean and double tests below work the same way.
bool CInstAllIn::IsOutputStream(int index)
{
    return CInst::IsOutputStream(index) || (m_pinFlags & kPinGenericStream) != 0;
}

bool CInstAllIn::IsOutputStreamBoolean(int index)
{
    return CInst::IsOutputStreamBoolean(index) || (m_pinFlags & kPinGenericStreamBoolean) != 0;
}

bool CInstAllIn::IsOutputStreamDouble(int index)
{
    return CInst::IsOutputStreamDouble(index) || (m_pinFlags & kPinGenericStreamDouble) != 0;
}

// For an index other than 0 the caller's list is left as it was, not emptied.
void CInstAllIn::GetOutputTypes(std::vector<int>& types, int index)
{
    if (index == 0)
        GetAssignableConnectorTypes(types);
}

// The rule needs both the flags and the connector's current type, and a pin without a connector
// counts as not fixed. The three tests that follow differ only in the rule they ask.
bool CInstAllIn::IsFixedFloatStream()
{
    CConnectorOut* connector = GetPinConnector();
    return connector != nullptr && IsFixedFloatStreamPin(m_pinFlags, connector->GetType());
}

bool CInstAllIn::IsFixedBooleanStream()
{
    CConnectorOut* connector = GetPinConnector();
    return connector != nullptr && IsFixedBooleanStreamPin(m_pinFlags, connector->GetType());
}

bool CInstAllIn::IsFixedDoubleStream()
{
    CConnectorOut* connector = GetPinConnector();
    return connector != nullptr && IsFixedDoubleStreamPin(m_pinFlags, connector->GetType());
}

bool CInstAllIn::IsAnyFixedStream()
{
    CConnectorOut* connector = GetPinConnector();
    return connector != nullptr && IsAnyFixedStreamPin(m_pinFlags, connector->GetType());
}

// A linked part on the right asks for a concrete stream type. The pin takes it within its own
// family and hands the result outward, so the source outside learns the same type. The flags stay
// as they are, which lets OnOutputUnlinked undo the narrowing.
void CInstAllIn::R2L_SetInOutType(int32_t passId, int32_t type, int index)
{
    CConnectorOut* connector = GetOutput(index);
    if (connector == nullptr)
        return;
    int current = connector->GetType();
    // The flag is needed beside the type: a pin already narrowed to mono is no longer kCtStream
    // but must still accept a change to poly. Float pins take the requested type without mapping.
    bool floatFamily = current == kCtStream || (m_pinFlags & kPinGenericStream) != 0;
    if (!floatFamily)
    {
        // A boolean stream pin asked for kCtPoly becomes kCtPolyBoolean; a double one becomes
        // kCtPolyDouble.
        if (current == kCtStreamBoolean || (m_pinFlags & kPinGenericStreamBoolean) != 0)
            type = MapToBooleanStream(type);
        else if (current == kCtStreamDouble || (m_pinFlags & kPinGenericStreamDouble) != 0)
            type = MapToDoubleStream(type);
        else
            return; // a pin of a concrete type of its own
    }
    connector->SetType(type);
    // The mapped type goes out, not the requested one, and under the caller's pass id, so it
    // remains one pass across the module border.
    if (CConnectorIn* input = ModuleInput("R2L_SetInOutType"))
    {
        input->SetType(type);
        input->R2L_SetInOutType(passId, type);
    }
}

// Forwarded requests ---------------------------------------------------------------------------

void CInstAllIn::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int)
{
    // The pattern of the forwarders that follow: the pass id goes on unchanged and the output
    // index is ignored, since a pin has a single module input behind it. Without that input the
    // running offset stays as it was.
    if (CConnectorIn* input = ModuleInput("R2L_AllocateOffsets"))
        input->R2L_AllocateOffsets(passId, runningOffset);
}

void CInstAllIn::R2L_BusAllocateOffsets(const std::string& name, int32_t passId,
                                        int32_t& runningOffset, int)
{
    if (CConnectorIn* input = ModuleInput("R2L_BusAllocateOffsets"))
        input->R2L_BusAllocateOffsets(name, passId, runningOffset);
}

void CInstAllIn::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                             int32_t& codePosition, int)
{
    // Without a module input no code is written and codePosition does not move, so the caller's
    // buffer stays consistent.
    if (CConnectorIn* input = ModuleInput("R2L_Compile"))
        input->R2L_Compile(passId, stage, codeBuffer, codePosition);
}

void CInstAllIn::R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                                unsigned char* codeBuffer, int32_t& codePosition, int)
{
    if (CConnectorIn* input = ModuleInput("R2L_BusCompile"))
        input->R2L_BusCompile(name, passId, stage, codeBuffer, codePosition);
}

void CInstAllIn::R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int)
{
    if (CConnectorIn* input = ModuleInput("R2L_InitSound"))
        input->R2L_InitSound(passId, collector);
}

void CInstAllIn::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int)
{
    // Noted before forwarding, and so also set when the module input is missing. The bus form
    // below does not touch it.
    m_boundObject = soundProcess;
    if (CConnectorIn* input = ModuleInput("R2L_InitData"))
        input->R2L_InitData(passId, soundProcess);
}

void CInstAllIn::R2L_BusInitData(const std::string& name, int32_t passId,
                                 CMonoSoundProcess* soundProcess, int)
{
    if (CConnectorIn* input = ModuleInput("R2L_BusInitData"))
        input->R2L_BusInitData(name, passId, soundProcess);
}

void CInstAllIn::R2L_BusInitSound(const std::string& name, int32_t passId,
                                  CSoundInitCollector* collector, int)
{
    if (CConnectorIn* input = ModuleInput("R2L_BusInitSound"))
        input->R2L_BusInitSound(name, passId, collector);
}

int32_t CInstAllIn::R2L_GetOffset(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetOffset");
    // The fallback 0 looks the same to the caller as a real offset of 0; the log line is the only
    // sign of a missing input.
    return input != nullptr ? input->GetOffset(passId) : 0;
}

int32_t CInstAllIn::R2L_BusGetOffset(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_BusGetOffset");
    return input != nullptr ? input->R2L_BusGetOffset(name, passId) : 0;
}

// The link that asked is dropped here; the outer connector receives only the pass id.
void CInstAllIn::R2L_SetView(int32_t passId, CLink*, int)
{
    if (CConnectorIn* input = ModuleInput("R2L_SetView"))
        input->R2L_SetView(passId);
}

void CInstAllIn::R2L_ClearView(int32_t passId, int)
{
    if (CConnectorIn* input = ModuleInput("R2L_ClearView"))
        input->R2L_ClearView(passId);
}

bool CInstAllIn::R2L_GetBoolean(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetBoolean");
    // The short circuit keeps a missing input from being called. Value requests fall back to
    // false, zero or an empty string.
    return input != nullptr && input->GetBoolean(passId);
}

int32_t CInstAllIn::R2L_GetInt(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetInt");
    return input != nullptr ? input->GetInt(passId) : 0;
}

float CInstAllIn::R2L_GetFloat(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetFloat");
    return input != nullptr ? input->GetFloat(passId) : 0.0f;
}

std::string CInstAllIn::R2L_GetString(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetString");
    return input != nullptr ? input->GetString(passId) : std::string();
}

// Requests for objects hand back the pointer that the module input gave, without copying it. Null
// stands for a missing input, so callers must test for it.
platform::RectF* CInstAllIn::R2L_GetArea(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetArea");
    return input != nullptr ? input->GetArea(passId) : nullptr;
}

platform::StringFormat* CInstAllIn::R2L_GetStringFormat(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetStringFormat");
    return input != nullptr ? input->R2L_GetStringFormat(passId) : nullptr;
}

platform::PointF CInstAllIn::R2L_GetPoint(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetPoint");
    return input != nullptr ? input->GetPoint(passId) : platform::PointF{0, 0};
}

CInst::PointArray* CInstAllIn::R2L_GetPointArray(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetPointArray");
    return input != nullptr ? input->GetPointArray(passId) : nullptr;
}

platform::Color* CInstAllIn::R2L_GetColor(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetColor");
    return input != nullptr ? input->GetColor(passId) : nullptr;
}

CPaintTool* CInstAllIn::R2L_GetPaintTool(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetPaintTool");
    return input != nullptr ? input->R2L_GetPaintTool(passId) : nullptr;
}

// The zoom goes on as given; crossing the module border adds no scaling.
platform::Font* CInstAllIn::R2L_GetFont(int32_t passId, float zoom, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetFont");
    return input != nullptr ? input->R2L_GetFont(passId, zoom) : nullptr;
}

platform::Bitmap* CInstAllIn::R2L_GetBitmap(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetBitmap");
    return input != nullptr ? input->GetBitmap(passId) : nullptr;
}

CMemBlock* CInstAllIn::R2L_GetMem(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetMem");
    return input != nullptr ? input->R2L_GetMem(passId) : nullptr;
}

CInst::IntArray* CInstAllIn::R2L_GetIntArray(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetIntArray");
    return input != nullptr ? input->GetIntArray(passId) : nullptr;
}

CInst::FloatArray* CInstAllIn::R2L_GetFloatArray(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetFloatArray");
    return input != nullptr ? input->GetFloatArray(passId) : nullptr;
}

CInst::StringArray* CInstAllIn::R2L_GetStringArray(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetStringArray");
    return input != nullptr ? input->GetStringArray(passId) : nullptr;
}

CInst::BitmapArray* CInstAllIn::R2L_GetBitmapArray(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetBitmapArray");
    return input != nullptr ? input->R2L_GetBitmapArray(passId) : nullptr;
}

CInst::MemArray* CInstAllIn::R2L_GetMemArray(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetMemArray");
    return input != nullptr ? input->R2L_GetMemArray(passId) : nullptr;
}

// The bus requests carry the name of the wanted entry. The pin does not look at it, so an unknown
// name is for the outer side to answer.
float CInstAllIn::R2L_BusGetFloat(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_BusGetFloat");
    return input != nullptr ? input->R2L_BusGetFloat(name, passId) : 0.0f;
}

int32_t CInstAllIn::R2L_BusGetInt(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_BusGetInt");
    return input != nullptr ? input->R2L_BusGetInt(name, passId) : 0;
}

std::string CInstAllIn::R2L_BusGetString(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_BusGetString");
    return input != nullptr ? input->R2L_BusGetString(name, passId) : std::string();
}

platform::PointF CInstAllIn::R2L_BusGetPoint(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_BusGetPoint");
    return input != nullptr ? input->R2L_BusGetPoint(name, passId) : platform::PointF{0, 0};
}

platform::RectF* CInstAllIn::R2L_BusGetArea(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_BusGetArea");
    return input != nullptr ? input->R2L_BusGetArea(name, passId) : nullptr;
}

platform::Color* CInstAllIn::R2L_BusGetColor(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_BusGetColor");
    return input != nullptr ? input->R2L_BusGetColor(name, passId) : nullptr;
}

CPaintTool* CInstAllIn::R2L_BusGetPaintTool(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_BusGetPaintTool");
    return input != nullptr ? input->R2L_BusGetPaintTool(name, passId) : nullptr;
}

CInst::IntArray* CInstAllIn::R2L_BusGetIntArray(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_BusGetIntArray");
    return input != nullptr ? input->R2L_BusGetIntArray(name, passId) : nullptr;
}

CInst::FloatArray* CInstAllIn::R2L_BusGetFloatArray(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_BusGetFloatArray");
    return input != nullptr ? input->R2L_BusGetFloatArray(name, passId) : nullptr;
}

CInst::StringArray* CInstAllIn::R2L_BusGetStringArray(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_BusGetStringArray");
    return input != nullptr ? input->R2L_BusGetStringArray(name, passId) : nullptr;
}

CInst::PointArray* CInstAllIn::R2L_BusGetPointArray(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_BusGetPointArray");
    return input != nullptr ? input->R2L_BusGetPointArray(name, passId) : nullptr;
}

// Answers with the module that the outer side reports, never with the pin's own parent.
CInstCustom* CInstAllIn::R2L_GetInstCustom(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetInstCustom");
    return input != nullptr ? input->R2L_GetInstCustom(passId) : nullptr;
}

void CInstAllIn::R2L_InvalidateView(int32_t passId, int)
{
    if (CConnectorIn* input = ModuleInput("R2L_InvalidateView"))
        input->R2L_InvalidateView(passId);
}

void CInstAllIn::R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int)
{
    // The rectangle is passed on as it is; nothing is converted between the inside and the outside
    // of the module.
    if (CConnectorIn* input = ModuleInput("R2L_InvalidateViewArea"))
        input->R2L_InvalidateViewArea(passId, rect);
}

// This request and the next one carry no pass id; the parameter index and the value go outward
// untouched.
void CInstAllIn::R2L_PresetFloatAutomation(int32_t parameterIndex, float value, int)
{
    if (CConnectorIn* input = ModuleInput("]R2L_PresetFloatAutomation"))
        input->R2L_PresetFloatAutomation(parameterIndex, value);
}

void CInstAllIn::R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording, int)
{
    if (CConnectorIn* input = ModuleInput("]R2L_PresetFloatAutomationRecording"))
        input->R2L_PresetFloatAutomationRecording(parameterIndex, recording);
}

CSchematicControlArea* CInstAllIn::R2L_GetWndArea(int32_t passId, const platform::RectF& rect,
                                                  float scale, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetWndArea");
    // Area and scale are forwarded unchanged, and null means that no control area was found or
    // that the input is missing.
    return input != nullptr ? input->R2L_GetWndArea(passId, rect, scale) : nullptr;
}

platform::RectF* CInstAllIn::R2L_GetViewArea(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetViewArea");
    return input != nullptr ? input->R2L_GetViewArea(passId) : nullptr;
}

// Unlike R2L_SetInOutType, this neither maps the type to a family nor changes the pin or its
// connector: the type concerns one named entry of the bus.
void CInstAllIn::R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type, int)
{
    if (CConnectorIn* input = ModuleInput("R2L_BusSetInOutType"))
        input->R2L_BusSetInOutType(name, passId, type);
}

float* CInstAllIn::R2L_GetColorMatrix(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetColorMatrix");
    return input != nullptr ? input->R2L_GetColorMatrix(passId) : nullptr;
}

float* CInstAllIn::R2L_BusGetColorMatrix(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_BusGetColorMatrix");
    return input != nullptr ? input->R2L_BusGetColorMatrix(name, passId) : nullptr;
}

// The names go into the caller's list, which stays untouched when the module input is missing;
// nothing is cleared here.
void CInstAllIn::R2L_BusGetNames(int32_t passId, std::vector<std::string>& names, int)
{
    if (CConnectorIn* input = ModuleInput("R2L_BusGetNames"))
        input->R2L_BusGetNames(passId, names);
}

CInst* CInstAllIn::R2L_GetView(int32_t passId, int)
{
    CConnectorIn* input = ModuleInput("R2L_GetView");
    return input != nullptr ? input->R2L_GetView(passId) : nullptr;
}

// Fills the caller's set through the module input. A missing input leaves the set as it was, which
// the caller cannot tell from a source without end points.
void CInstAllIn::R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int)
{
    if (CConnectorIn* input = ModuleInput("R2L_GetPolyStreamEndPoints"))
        input->R2L_GetPolyStreamEndPoints(passId, endPoints);
}

void CInstAllIn::R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                               EndPointSet& endPoints, int)
{
    if (CConnectorIn* input = ModuleInput("R2L_BusGetPolyStreamEndPoints"))
        input->R2L_BusGetPolyStreamEndPoints(name, passId, endPoints);
}

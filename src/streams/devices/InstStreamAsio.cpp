/*
 * Lets a schematic take sound from an ASIO driver and send sound to one, picked from a list of
 * drivers. Choosing a row has the engine start the driver; the connectors are then matched to its
 * channels and the streams recompiled. The input side copies each driver block into a buffer that
 * generated code reads one sample per run; the output side gathers samples in WriteFrame and hands
 * the block over in CopyAsioOutput. Both sides enter themselves in the engine under the
 * audio-engine lock, and detaching one stops the driver only when the other has nothing selected.
 */
#include "streams/devices/InstStreamAsio.h"

#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "editor/schematic/MouseEventInfo.h"
#include "engine/AudioDeviceState.h"
#include "engine/AudioEngineLock.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "platform/StringTable.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "streams/MonoSoundProcess.h"
#include "streams/SoundDataBlock.h"
#include "streams/devices/AsioHost.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cstring>

namespace
{

// The text as the system stores it (bare symbols in brackets, 32-bit registers), kept for
// target 1, and a section for 64-bit code: the symbols are addresses loaded into registers,
// and each channel's sample goes into the four lanes of its element of "outs".
const std::string kAsioInCode =
    "__const p_counter;__const p_bufferSize;__const p_buffer;__const p_outputsByteSize;"
    "float outs[32];"
    "x86_32;"
    "mov eax,[p_counter];push ecx;push ebx;mov ecx,p_buffer;mov ebx,0;processChannel:cmp "
    "ebx,[p_outputsByteSize];jnl doneChannels;fld [eax*4+ecx];fst outs[ebx]; fst outs[ebx+4]; "
    "fst outs[ebx+8]; fstp outs[ebx+12];"
    "add ecx,131072;"
    "add ebx,16;jmp processChannel;doneChannels:pop ebx;pop ecx;inc eax;cmp "
    "eax,[p_bufferSize];jl writeCounter;mov eax,0;writeCounter:mov [p_counter],eax;"
    "x86_64;"
    "push rcx;push rbx;push rsi;push rdi;mov rsi,p_counter;mov eax,[rsi];"
    "mov rdi,p_outputsByteSize;mov edi,[rdi];mov rcx,p_buffer;mov ebx,0;"
    "processChannel64:cmp ebx,edi;jnl doneChannels64;fld [rax*4+rcx];fst outs[rbx];"
    "fst outs[rbx+1];fst outs[rbx+2];fstp outs[rbx+3];add rcx,131072;add ebx,16;"
    "jmp processChannel64;doneChannels64:inc eax;mov rdi,p_bufferSize;cmp eax,[rdi];"
    "jl writeCounter64;mov eax,0;writeCounter64:mov [rsi],eax;pop rdi;pop rsi;pop rbx;pop rcx;"
    "x86;";

// The registration is a side effect of initialising this constant. It has to stay below
// kAsioInCode, because objects at namespace scope in one source file are initialised in the order
// they are defined.
const bool kAsioInRegistered = RegisterNamedCodeSource(CInstStreamAsioIn::kCodeName, kAsioInCode);

// One block of kAsioChannelFrames floats per channel, laid end to end. The generated code steps
// 131072 bytes from one channel to the next, which is 32768 floats, so the constant and that text
// must change together.
constexpr size_t kBufferFloats = size_t(kMaxAsioChannels) * size_t(kAsioChannelFrames);
constexpr int32_t kPanelBackground = 274;
constexpr int32_t kPanelIcon = 275;
constexpr int32_t kPanelActiveBackground = 276;
constexpr int32_t kPanelActiveIcon = 277;
constexpr float kPanelButtonSize = 1.6f;
// The icon is laid out on a grid of 8 by 8 units: 8 x 0.2 gives 1.6, the size of the button.
constexpr float kPanelIconUnit = 0.2f;
constexpr float kPanelIconPen = 0.1f;

// The trailing parentheses set every float to zero, so a component is silent until the first block
// or frame arrives.
std::unique_ptr<float[]> NewChannelBuffer()
{
    return std::unique_ptr<float[]>(new float[kBufferFloats]());
}

std::vector<std::string> ChannelNames(int32_t count, std::string (*name)(int32_t))
{
    std::vector<std::string> names;
    for (int32_t channel = 0; channel < count; ++channel)
        names.push_back(name(channel));
    return names;
}

// Outside a load the answer is always yes; during one it depends on the user's preference.
// CInstStreamAsioOut::SelectOption asks this before it starts the driver.
bool MayStartWhileLoading(CSynth& engine)
{
    return !engine.m_loading || GetPreferences().m_allowStartAudio;
}

// The stored number of channel connectors; below 0 makes none. More than a device has
// channels is a damaged record.
int32_t ReadConnectorCount(platform::Archive& archive)
{
    const int32_t count = archive.Get<int32_t>();
    if (count > kMaxAsioChannels)
        platform::ThrowFileCorrupted();
    return std::max(count, 0);
}

// The position in this list doubles as the device number: the constructors pass the engine's
// device index straight to MarkSelected. Sorting or filtering the names here would therefore mark
// the wrong row.
std::vector<std::string> AsioDriverNames()
{
    std::vector<std::string> names;
    FillAsioDriverNames(names);
    return names;
}

} // namespace

// Both components ------------------------------------------------------------------------------

CInstAsioSelector::CInstAsioSelector(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInstOptionSelector(typeId, parent, position)
{
    (void)kAsioInRegistered;
}

// Connectors sit two units apart and the rows need room for the button, so the taller need wins.
// With rows of height 6 and 2 connectors it is max(8, 7) = 8; with 4 connectors it is max(8, 11) =
// 11.
float CInstAsioSelector::GetBodyHeight()
{
    return std::max(CInstOptionSelector::GetBodyHeight() + 2,
                    2.0f * float(CountChannelConnectors()) + 3);
}

// The button keeps 0.5 units from the side it sits on: 2.1 is its size of 1.6 plus that margin. A
// component 10 wide with m_roundedRight false gets it from 7.9 to 9.5. Drawing and hit testing
// both take the rectangle from here, so they can't drift apart.
platform::RectF CInstAsioSelector::GetPanelButtonRect()
{
    const float x = m_roundedRight ? 0.5f : m_width - 2.1f;
    return {x, GetBodyHeight() - 2, kPanelButtonSize, kPanelButtonSize};
}

void CInstAsioSelector::DrawBody(platform::Graphics* graphics, platform::PointF position,
                                 float zoom, const platform::RectF* clip, uint32_t flags)
{
    // The base class is called even without a graphics object; only the button drawing below needs
    // one.
    CInstOptionSelector::DrawBody(graphics, position, zoom, clip, flags);
    if (graphics == nullptr)
        return;
    const platform::RectF button = GetPanelButtonRect();
    const float x = (position.X + button.X) * zoom;
    const float y = (position.Y + button.Y) * zoom;
    const bool active = HasDevice();
    platform::SolidBrush fill{platform::Color(
        GetSchematicSetting(active ? kPanelActiveBackground : kPanelBackground)->colour)};
    graphics->FillEllipse(&fill,
                          platform::RectF{x, y, kPanelButtonSize * zoom, kPanelButtonSize * zoom});
    platform::Pen pen{
        platform::Color(GetSchematicSetting(active ? kPanelActiveIcon : kPanelIcon)->colour),
        kPanelIconPen * zoom};
    // Two open arcs in opposite corners are joined by a diagonal through the button's centre at 4,
    // 4. All lengths scale with the zoom, the pen width included.
    const float u = kPanelIconUnit * zoom;
    graphics->DrawArc(&pen, platform::RectF{x + 1.4f * u, y + 4.6f * u, 2 * u, 2 * u}, 185, 240);
    graphics->DrawArc(&pen, platform::RectF{x + 4.6f * u, y + 1.4f * u, 2 * u, 2 * u}, 15, 240);
    graphics->DrawLine(&pen, x + 3 * u, y + 5 * u, x + 5 * u, y + 3 * u);
}

// The event carries a point in schematic coordinates, so the component's own position is taken off
// before the test against the button. A press that hits the button ends here and never reaches the
// rows.
void CInstAsioSelector::OnMouse(CMouseEventInfo& event)
{
    const platform::PointF relative{event.m_point.X - float(m_x), event.m_point.Y - float(m_y)};
    if (event.m_kind == kMouseLeftDown && HasDevice() && GetPanelButtonRect().Contains(relative))
    {
        ShowAsioControlPanel();
        if (CSynth* engine = GetSynth())
            engine->SyncSampleRateWithDevice(false);
        // Called after the sample rate has been synchronised. CInstStreamAsioOut restarts the
        // driver in it, while the input component keeps the empty base version.
        OnControlPanelClosed();
        return;
    }
    CInstOptionSelector::OnMouse(event);
}

// The point is compared with the button as it comes, so it must already be relative to the
// component, unlike the one in OnMouse. The result points at a member, which the next hit on the
// button writes again.
CMouseTarget* CInstAsioSelector::GetMouseTarget(platform::PointF point)
{
    if (HasDevice() && GetPanelButtonRect().Contains(point))
    {
        m_mouseTarget.m_code = -1;
        return &m_mouseTarget;
    }
    return CInstOptionSelector::GetMouseTarget(point);
}

// Input component -------------------------------------------------------------------------------

CInstStreamAsioIn::CInstStreamAsioIn(CInstCustom* parent, platform::PointF position)
    : CInstAsioSelector(kTypeId, parent, position), m_channels(*this, m_outputs),
      m_buffer(NewChannelBuffer())
{
    m_colourBase = kColourBase;
    SetOptions(AsioDriverNames());
    // The code has to be in use before BindFields, which does nothing when there is no compiled
    // code to bind to.
    m_code.Use(kCodeName, kAsioInCode);
    BindFields();
    if (CSynth* engine = GetSynth())
    {
        {
            // The lock covers both the engine's pointer and the takeover of a running device, so
            // no other holder sees one without the other. RefreshChannelConnectors takes the same
            // lock again inside, so the guard must allow nesting on one thread.
            AudioEngineGuard lock;
            engine->m_asioInput = this;
            // A device the output component chose runs already: this one takes it over.
            if (engine->HasAsioDevice())
            {
                PublishAsioInput(engine, this);
                MarkSelected(engine->GetAsioDeviceIndex());
                RefreshChannelConnectors();
            }
        }
        // Listeners are told after the lock is released, so that whatever they do in response does
        // not run under it.
        engine->NotifyAudioDeviceListeners();
    }
    RegisterForUpdateAfterLoad();
    AddToModuleAttachList();
}

// The engine's pointer is cleared only if it still names this component; a later one may have
// replaced it, and that one must stay registered.
CInstStreamAsioIn::~CInstStreamAsioIn()
{
    AudioEngineGuard lock;
    CSynth* engine = GetSynth();
    if (engine && engine->m_asioInput == this)
        engine->m_asioInput = nullptr;
    UnpublishAsioInput(this);
    RemoveFromModuleAttachList();
}

const std::string& CInstStreamAsioIn::GetCodeText()
{
    return kAsioInCode;
}

// The generated code works on these fields through their addresses, not on copies. That holds
// because m_buffer is allocated once, in the constructor, and never replaced; a reallocation would
// need a new binding.
void CInstStreamAsioIn::BindFields()
{
    CCompiledCode* code = m_code.Get();
    if (!code)
        return;
    code->BindSymbol("p_counter", AddressOf(&m_readPosition));
    code->BindSymbol("p_bufferSize", AddressOf(&m_blockLength));
    code->BindSymbol("p_buffer", AddressOf(m_buffer.get()));
    code->BindSymbol("p_outputsByteSize", AddressOf(&m_outputsByteSize));
}

void CInstStreamAsioIn::ClearBuffer()
{
    std::fill(m_buffer.get(), m_buffer.get() + kBufferFloats, 0.0f);
}

// Channels lie one after the other, so channel 2 starts at 2 x kAsioChannelFrames. The index is
// not checked and must be from 0 up to, but not including, kMaxAsioChannels.
const float* CInstStreamAsioIn::GetChannelBuffer(int32_t channel) const
{
    return m_buffer.get() + size_t(channel) * size_t(kAsioChannelFrames);
}

std::string CInstStreamAsioIn::GetName()
{
    return platform::LoadResourceString(kNameTextId);
}

std::string CInstStreamAsioIn::GetHelpText()
{
    return platform::LoadResourceString(kHelpTextId);
}

// The connector count follows the selector's own data, in the order Save writes it. It is read
// before the lock is taken, so a damaged record throws without touching the connectors.
void CInstStreamAsioIn::Load(platform::Archive& archive, int version)
{
    CInstAsioSelector::Load(archive, version);
    const int32_t count = ReadConnectorCount(archive);
    AudioEngineGuard lock;
    m_channels.MakeUpTo(count, static_cast<int16_t>(m_width));
    // The generated loop runs to this byte count in steps of 16, so it must follow the number of
    // outputs. The cap keeps it inside "outs": 2 outputs give 32 and the loop runs for 0 and 16.
    m_outputsByteSize = 16 * std::min<int32_t>(int32_t(m_outputs.size()), kMaxAsioChannels);
}

void CInstStreamAsioIn::Save(platform::Archive& archive)
{
    CInstAsioSelector::Save(archive);
    archive << static_cast<int32_t>(m_outputs.size());
}

void CInstStreamAsioIn::Detach()
{
    CInstAsioSelector::Detach();
    OnDetach();
    RemoveFromModuleAttachList();
}

void CInstStreamAsioIn::Attach()
{
    CInstAsioSelector::Attach();
    OnAttach();
    AddToModuleAttachList();
}

// Nothing happens unless this component is the engine's current input. The driver is stopped while
// the component is still registered, and only then are the pointers withdrawn under the lock.
void CInstStreamAsioIn::OnDetach()
{
    CSynth* engine = GetSynth();
    if (!engine || engine->m_asioInput != this)
        return;
    IAsioOutputComponent* other = engine->m_asioOutput;
    if (!other || other->GetSelector()->GetSelectedIndex() < 0)
        engine->StopAsio(false);
    {
        AudioEngineGuard lock;
        engine->m_asioInput = nullptr;
        UnpublishAsioInput(this);
    }
    engine->SyncSampleRateWithDevice(false);
    engine->NotifyAudioDeviceListeners();
}

// The component is registered before StartAsio, so the engine already knows its input when the
// driver starts. An existing input is replaced without further checks.
void CInstStreamAsioIn::OnAttach()
{
    CSynth* engine = GetSynth();
    if (!engine)
        return;
    {
        AudioEngineGuard lock;
        engine->m_asioInput = this;
    }
    if (engine->HasAsioDevice())
        engine->StartAsio(false);
    engine->NotifyAudioDeviceListeners();
    engine->SyncSampleRateWithDevice(false);
}

// Without a device the connectors stay as they are, so those that Load made for a saved schematic
// are not removed just because no driver is selected.
void CInstStreamAsioIn::UpdateOutputs()
{
    if (HasDevice())
        RefreshChannelConnectors();
}

void CInstStreamAsioIn::OnOutputUnlinked(int)
{
    if (HasDevice())
        RefreshChannelConnectors();
}

// Count and names are fetched before the lock to keep it short. The connectors and the loop limit
// then change under one lock, so the generated code's limit and the outputs stay in step.
void CInstStreamAsioIn::RefreshChannelConnectors()
{
    const int32_t count = GetAsioInputCount();
    const std::vector<std::string> names = ChannelNames(count, &GetAsioInputName);
    AudioEngineGuard lock;
    m_channels.Refresh(count, static_cast<int16_t>(m_width), names);
    m_outputsByteSize = 16 * std::min<int32_t>(int32_t(m_outputs.size()), kMaxAsioChannels);
}

// Several outputs can lead here in one pass, but the variables are placed only once. Each is bound
// at the current offset, which then moves on by the variable's size.
void CInstStreamAsioIn::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int)
{
    CCompiledCode* code = m_code.Get();
    if (!m_code.IsNewAllocation(passId) || !code)
        return;
    for (CVar* var : code->m_vars)
    {
        // The offset must be noted before AdvanceDataLayout moves it, since R2L_GetOffset counts
        // from the start of the array.
        if (var->GetName() == "outs")
            m_outsOffset = runningOffset;
        code->BindVar(var->GetName(), runningOffset);
        AdvanceDataLayout(runningOffset, var->GetSize());
    }
}

void CInstStreamAsioIn::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                                    int32_t& codePosition, int)
{
    m_code.Compile(passId, stage, codeBuffer, codePosition);
}

void CInstStreamAsioIn::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int)
{
    m_boundObject = soundProcess;
    m_code.InitData(passId, soundProcess);
}

// Each output owns four floats, or 16 bytes, of "outs", so output 3 lies 48 bytes after its start.
int32_t CInstStreamAsioIn::R2L_GetOffset(int32_t, int index)
{
    if (index < 0 || index >= kMaxAsioChannels)
        return 0;
    return m_outsOffset + 16 * index;
}

// The driver is started before the connectors are refreshed, because their number and names come
// from it. The recompile comes after that, so the streams are built with the new set of outputs.
void CInstStreamAsioIn::SelectOption(int32_t index, bool byUser)
{
    CSynth* engine = GetSynth();
    if (index < 0 || index >= int32_t(Options().size()) || !engine)
        return;
    CInstAsioSelector::SelectOption(index, byUser);
    engine->StartAsio(true);
    RefreshChannelConnectors();
    engine->RecompileStreams();
    engine->SyncSampleRateWithDevice(false);
}

// The comparison with the selected row has to come before the base class clears the selection.
// Deselecting a row that isn't the current one leaves the driver running.
void CInstStreamAsioIn::DeselectOption(int32_t index)
{
    if (index < 0 || index >= int32_t(Options().size()))
        return;
    CSynth* engine = GetSynth();
    if (engine && index == GetSelectedIndex())
    {
        engine->StopAsio(true);
        engine->SyncSampleRateWithDevice(false);
    }
    CInstAsioSelector::DeselectOption(index);
}

// Marks the row without going through SelectOption, which would start the driver again.
void CInstStreamAsioIn::SelectAsioDevice(int32_t index)
{
    MarkSelected(index);
    RefreshChannelConnectors();
    InvalidateOptions();
}

void CInstStreamAsioIn::ClearAsioInSelection()
{
    ClearSelection();
    ClearBuffer();
}

// Reading restarts at 0 with each block, even when no inputs are given. With 256 frames the
// generated code reads positions 0 to 255 and then wraps to 0. A channel with a null pointer keeps
// its earlier samples, and frame counts outside the buffer are clamped.
void CInstStreamAsioIn::CaptureAsioInput(float* const* inputs, int32_t frames, int32_t channels)
{
    frames = std::clamp(frames, 0, kAsioChannelFrames);
    m_readPosition = 0;
    m_blockLength = frames;
    if (inputs == nullptr)
        return;
    const int32_t count = std::min(channels, kMaxAsioChannels);
    for (int32_t channel = 0; channel < count; ++channel)
        if (inputs[channel] != nullptr)
            std::memcpy(m_buffer.get() + size_t(channel) * size_t(kAsioChannelFrames),
                        inputs[channel], size_t(frames) * sizeof(float));
}

// Output component ------------------------------------------------------------------------------

CInstStreamAsioOut::CInstStreamAsioOut(CInstCustom* parent, platform::PointF position)
    : CInstAsioSelector(kTypeId, parent, position), m_buffer(NewChannelBuffer()),
      m_channels(*this, m_inputs)
{
    m_colourBase = kColourBase;
    m_roundedRight = false;
    SetOptions(AsioDriverNames());
    RefreshChannelConnectors();
    if (CSynth* engine = GetSynth())
    {
        {
            AudioEngineGuard lock;
            engine->m_asioOutput = this;
            if (engine->HasAsioDevice())
            {
                PublishAsioOutput(engine, this);
                MarkSelected(engine->GetAsioDeviceIndex());
                RefreshChannelConnectors();
                InvalidateOptions();
            }
        }
        engine->NotifyAudioDeviceListeners();
    }
    RegisterForUpdateAfterLoad();
    AddToModuleAttachList();
}

// The sound process and code are released under the same lock that withdraws the component, so no
// holder of the lock finds it registered but half freed.
CInstStreamAsioOut::~CInstStreamAsioOut()
{
    AudioEngineGuard lock;
    CSynth* engine = GetSynth();
    if (engine && engine->m_asioOutput == this)
        engine->m_asioOutput = nullptr;
    UnpublishAsioOutput(this);
    ReleaseResources();
    RemoveFromModuleAttachList();
}

const float* CInstStreamAsioOut::GetChannelBuffer(int32_t channel) const
{
    return m_buffer.get() + size_t(channel) * size_t(kAsioChannelFrames);
}

std::string CInstStreamAsioOut::GetName()
{
    return platform::LoadResourceString(kNameTextId);
}

std::string CInstStreamAsioOut::GetHelpText()
{
    return platform::LoadResourceString(kHelpTextId);
}

void CInstStreamAsioOut::Load(platform::Archive& archive, int version)
{
    CInstAsioSelector::Load(archive, version);
    const int32_t count = ReadConnectorCount(archive);
    AudioEngineGuard lock;
    m_channels.MakeUpTo(count, 0);
}

void CInstStreamAsioOut::Save(platform::Archive& archive)
{
    CInstAsioSelector::Save(archive);
    archive << static_cast<int32_t>(m_inputs.size());
}

void CInstStreamAsioOut::Detach()
{
    CInstAsioSelector::Detach();
    OnDetach();
    RemoveFromModuleAttachList();
}

void CInstStreamAsioOut::Attach()
{
    CInstAsioSelector::Attach();
    OnAttach();
    AddToModuleAttachList();
}

// Mirrors the input side: the driver keeps running for an input component that has a row selected.
// The CPU load is reset as well, since this component was the one rendering.
void CInstStreamAsioOut::OnDetach()
{
    CSynth* engine = GetSynth();
    if (!engine || engine->m_asioOutput != this)
        return;
    IAsioInputComponent* other = engine->m_asioInput;
    if (!other || other->GetSelector()->GetSelectedIndex() < 0)
        engine->StopAsio(false);
    {
        AudioEngineGuard lock;
        engine->m_asioOutput = nullptr;
        UnpublishAsioOutput(this);
    }
    engine->m_cpuLoad.Reset();
    engine->SyncSampleRateWithDevice(false);
    engine->NotifyAudioDeviceListeners();
}

void CInstStreamAsioOut::OnAttach()
{
    CSynth* engine = GetSynth();
    if (!engine)
        return;
    {
        AudioEngineGuard lock;
        engine->m_asioOutput = this;
    }
    if (engine->HasAsioDevice())
    {
        engine->StartAsio(false);
        engine->SyncSampleRateWithDevice(false);
    }
    engine->NotifyAudioDeviceListeners();
    engine->RefreshSchematic(true, false, false);
}

// Runs after a load, and pushes the Mono type upstream even when no device is selected, so links
// are typed before any driver runs.
void CInstStreamAsioOut::UpdateOutputs()
{
    if (HasDevice())
        RefreshChannelConnectors();
    if (GetSynth())
        L2R_TypeChanged(NewPassId(), 0);
}

void CInstStreamAsioOut::OnInputUnlinked(int)
{
    if (HasDevice())
        RefreshChannelConnectors();
}

void CInstStreamAsioOut::RefreshChannelConnectors()
{
    const int32_t count = GetAsioOutputCount();
    const std::vector<std::string> names = ChannelNames(count, &GetAsioOutputName);
    AudioEngineGuard lock;
    m_channels.Refresh(count, 0, names);
}

std::string CInstStreamAsioOut::R2L_GetString(int32_t passId, int)
{
    return GetDeviceOutputCodeListing(*this, *this, HasDevice(), passId);
}

// Fires with the engine's current pass number, or with a new one when there is no engine. The
// relaxed load fetches just the number and orders no other memory access.
void CInstStreamAsioOut::FireCodeText()
{
    CSynth* engine = GetSynth();
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(engine ? engine->m_passId.load(std::memory_order_relaxed)
                                     : NewPassId());
}

// Several inputs can report the same relink, so the pass number is remembered and the code is
// compiled once for it. Nothing is compiled without a device or while compiling is suspended.
void CInstStreamAsioOut::L2R_ReLink(int32_t passId, int)
{
    CSynth* engine = GetSynth();
    if (!engine || !HasDevice() || engine->m_compileSuspended || passId == m_relinkPassId)
        return;
    m_relinkPassId = passId;
    {
        // Compiling and running the init code share one lock, so no one else holding it can meet
        // new code that is not initialised. The listing is fired after the release.
        AudioEngineGuard lock;
        CompileOutputCode(passId);
        RunInitCode();
    }
    FireCodeText();
}

void CInstStreamAsioOut::L2R_TypeChanged(int32_t passId, int)
{
    if (!IsNewPass(passId, m_typePassId))
        return;
    const int32_t fresh = NewPassId();
    // The loop walks a copy of the list, because passing a type upstream may alter the connectors.
    // A fresh pass number keeps this upstream walk apart from the pass that caused it.
    for (CConnectorIn* input : std::vector<CConnectorIn*>(m_inputs))
        input->R2L_SetInOutType(fresh, kCtMono);
}

bool CInstStreamAsioOut::L2R_StreamIsActive(int32_t, int)
{
    return HasDevice();
}

void CInstStreamAsioOut::SelectOption(int32_t index, bool byUser)
{
    CSynth* engine = GetSynth();
    const bool listed = index >= 0 && index < int32_t(Options().size());
    // A listed choice that is not taken (no engine, or a load that may not start audio)
    // changes nothing the listing shows; an unlisted one still tells the listing.
    if (listed && (!engine || !MayStartWhileLoading(*engine)))
        return;
    if (listed)
    {
        // The engine can't be null here, since a listed row without one has returned above. As on
        // the input side, starting, refreshing and recompiling follow in that order.
        CInstAsioSelector::SelectOption(index, byUser);
        engine->StartAsio(false);
        RefreshChannelConnectors();
        engine->RecompileStreams();
        engine->SyncSampleRateWithDevice(false);
    }
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(NewPassId());
}

// Unlike the input component, this one stops the driver for any listed row, selected or not. The
// String output fires last, when the selection is already gone.
void CInstStreamAsioOut::DeselectOption(int32_t index)
{
    if (index < 0 || index >= int32_t(Options().size()))
        return;
    if (CSynth* engine = GetSynth())
    {
        engine->StopAsio(true);
        engine->m_cpuLoad.Reset();
        engine->SyncSampleRateWithDevice(false);
    }
    CInstAsioSelector::DeselectOption(index);
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(NewPassId());
}

void CInstStreamAsioOut::SelectAsioDevice(int32_t index)
{
    MarkSelected(index);
    RefreshChannelConnectors();
    InvalidateOptions();
}

// Restarts the driver once its panel has closed, keeping the component registered throughout.
void CInstStreamAsioOut::OnControlPanelClosed()
{
    if (CSynth* engine = GetSynth())
    {
        engine->StopAsio(false);
        engine->StartAsio(false);
    }
}

// The channel count comes before the frame count here, the reverse of CaptureAsioInput; both are
// int32_t, so a swap would compile. Channels beyond kMaxAsioChannels and null pointers are left
// unwritten.
void CInstStreamAsioOut::CopyAsioOutput(float* const* outputs, int32_t channels, int32_t frames)
{
    if (outputs == nullptr)
        return;
    frames = std::clamp(frames, 0, kAsioChannelFrames);
    const int32_t count = std::min(channels, kMaxAsioChannels);
    for (int32_t channel = 0; channel < count; ++channel)
        if (outputs[channel] != nullptr)
            std::memcpy(outputs[channel], GetChannelBuffer(channel),
                        size_t(frames) * sizeof(float));
}

// The buffer is cleared under the lock so that no samples of the previous code remain. The lock is
// released again before the base class rebuilds.
void CInstStreamAsioOut::Rebuild()
{
    {
        AudioEngineGuard lock;
        std::fill(m_buffer.get(), m_buffer.get() + kBufferFloats, 0.0f);
    }
    IAudioOutputProcessing::Rebuild();
    if (GetSynth())
        FireCodeText();
}

// The recorded pointers lead into the data block of the code just built, so they must be collected
// again after every build.
void CInstStreamAsioOut::OnCodeBuilt(int32_t passId)
{
    CollectDeviceSources(m_soundProcess, m_inputs, passId, m_sources.data(), m_sources.size());
}

// Stores one sample per channel, with each channel in its own stretch: channel 1, frame 5 goes to
// kAsioChannelFrames + 5. A channel without a source is not written; Rebuild is what sets the
// buffer to zero.
void CInstStreamAsioOut::WriteFrame(int32_t frame, int32_t channelCount)
{
    if (frame < 0 || frame >= kAsioChannelFrames)
        return;
    const int32_t count = std::min(channelCount, kMaxAsioChannels);
    for (int32_t channel = 0; channel < count; ++channel)
        if (const float* source = m_sources[size_t(channel)])
            m_buffer[size_t(channel) * size_t(kAsioChannelFrames) + size_t(frame)] =
                LimitDeviceSample(*source);
}

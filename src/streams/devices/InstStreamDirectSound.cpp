/*
 * Connects stereo streams to DirectSound devices, and lets a schematic list the input devices and
 * choose one by number. Captured 16-bit frames become interleaved floats that generated code reads
 * a frame at a time; in the other direction WriteFrame fills an interleaved float buffer that
 * CopyDirectSoundOutput converts back. The selectors register with the engine and start or stop
 * DirectSound through it as rows are chosen. The select component acts on whichever input selector
 * the engine holds, so it keeps no selection of its own.
 */
#include "streams/devices/InstStreamDirectSound.h"

#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "engine/AudioEngineLock.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Format.h"
#include "platform/StringTable.h"
#include "registry/ConnectorTypes.h"
#include "streams/MonoSoundProcess.h"
#include "streams/SoundDataBlock.h"
#include "streams/devices/DirectSound.h"

#include <algorithm>

namespace
{

// The text as the system stores it (symbols inside brackets), kept for target 1, and a
// section for 64-bit code: the symbols are addresses loaded into registers. Each sample copies
// the left float into the four lanes of out0 and the right one into out1, then moves on by one
// frame, wrapping at 16384 floats.
const std::string kDirectSoundInCode =
    "__const p_counter;__const p_bufferSize;__const p_buffer;"
    "x86_32;"
    "mov eax,[p_counter];fld [rax*4+p_buffer]; fst out0[0]; fst out0[1]; fst out0[2]; fstp "
    "out0[3];fld [rax*4+p_buffer+4]; fst out1[0]; fst out1[1]; fst out1[2]; fstp "
    "out1[3];add eax,2;"
    "and eax,16383;"
    "mov [p_counter],eax;"
    "x86_64;"
    "push rsi;push rcx;mov rsi,p_counter;mov eax,[rsi];mov rcx,p_buffer;"
    "fld [rax*4+rcx];fst out0[0];fst out0[1];fst out0[2];fstp out0[3];"
    "fld [rax*4+rcx+4];fst out1[0];fst out1[1];fst out1[2];fstp out1[3];"
    "add eax,2;and eax,16383;mov [rsi],eax;pop rcx;pop rsi;"
    "x86;";

// Depends on kDirectSoundInCode being defined above it, because the initialiser reads that string
// while static objects are being set up.
const bool kDirectSoundInRegistered =
    RegisterNamedCodeSource(CInstStreamDirectSoundIn::kCodeName, kDirectSoundInCode);

// A frame takes two floats, left and right. The generated code wraps its position with a mask of
// 16383, so position 16382 plus 2 becomes 0; this works only for a power of two.
constexpr int32_t kMaxDirectSoundFrames = kDirectSoundBufferFloats / 2;
constexpr float kSampleScale = 32767.0f;
constexpr int kStreamValueBytes = 16;

// Rows and devices are numbered separately. With indices 0, 2, 3 row 1 means device 2; a row of -1
// or one past the end gives -1.
int32_t DeviceOfOption(const std::vector<int32_t>& indices, int32_t option)
{
    return option >= 0 && option < int32_t(indices.size()) ? indices[size_t(option)] : -1;
}

// Two units per connector plus 3, unless the rows need more: 2 connectors need at least 7.
float StreamBodyHeight(float selectorHeight, size_t connectors)
{
    return std::max(selectorHeight, 2.0f * float(connectors) + 3);
}

// The key tells the name list which state its names belong to. It changes from 0 to 1 when an
// input component registers with the engine.
int32_t DirectSoundInKey(const CSynth& engine)
{
    return engine.m_directSoundInput != nullptr ? 1 : 0;
}

// With key 0 the list stays empty and DirectSound isn't asked at all. The device indices are
// dropped, since this list serves names only.
DeviceNames ListDirectSoundInNames(int32_t key)
{
    DeviceNames names;
    names.key = key;
    std::vector<int32_t> indices;
    if (key != 0)
        ListDirectSoundInputs(names.names, indices);
    return names;
}

} // namespace

CDeviceNameList& GetDirectSoundInNameList()
{
    // The list is allocated once, on first use, and never destroyed, so code that runs during
    // program exit can still reach it.
    static CDeviceNameList& list = *new CDeviceNameList(&DirectSoundInKey, &ListDirectSoundInNames);
    return list;
}

void ResetDirectSoundInNames()
{
    GetDirectSoundInNameList().Reset();
}

// Input component -------------------------------------------------------------------------------

CInstStreamDirectSoundIn::CInstStreamDirectSoundIn(int16_t typeId, CInstCustom* parent,
                                                   platform::PointF position)
    : CInstOptionSelector(kTypeId, parent, position), m_createdTypeId(typeId)
{
    (void)kDirectSoundInRegistered;
    // The base class is given kTypeId whatever type number was passed in, so a component created
    // under the older number is an ordinary one from here on. The number it came with is kept for
    // Load.
    m_colourBase = kColourBase;
    std::vector<std::string> names;
    // Names and m_deviceIndices are filled together and must stay in the same order, as a row
    // number is used to look up the device.
    ListDirectSoundInputs(names, m_deviceIndices);
    SetOptions(std::move(names));
    m_code.Use(kCodeName, kDirectSoundInCode);
    if (CCompiledCode* code = m_code.Get())
    {
        // The generated code moves m_readPosition on itself through this address, while
        // CaptureDirectSoundInput sets it back to 0.
        code->BindSymbol("p_counter", AddressOf(&m_readPosition));
        code->BindSymbol("p_buffer", AddressOf(m_buffer.data()));
    }
    if (CSynth* engine = GetSynth())
    {
        {
            AudioEngineGuard lock;
            engine->m_directSoundInput = this;
        }
        engine->NotifyAudioDeviceListeners();
    }
    AddToModuleAttachList();
}

// Only a pointer that still names this component is cleared, so destroying an old input does not
// unregister a newer one.
CInstStreamDirectSoundIn::~CInstStreamDirectSoundIn()
{
    AudioEngineGuard lock;
    CSynth* engine = GetSynth();
    if (engine && engine->m_directSoundInput == this)
        engine->m_directSoundInput = nullptr;
    RemoveFromModuleAttachList();
}

const std::string& CInstStreamDirectSoundIn::GetCodeText()
{
    return kDirectSoundInCode;
}

std::string CInstStreamDirectSoundIn::GetName()
{
    return platform::LoadResourceString(kNameTextId);
}

std::string CInstStreamDirectSoundIn::GetHelpText()
{
    return platform::LoadResourceString(kHelpTextId);
}

// Under the older type number nothing is read from the archive, not even by the base class; the
// first row is toggled instead.
void CInstStreamDirectSoundIn::Load(platform::Archive& archive, int version)
{
    if (m_createdTypeId == kOlderTypeId)
    {
        ToggleOption(0);
        return;
    }
    CInstOptionSelector::Load(archive, version);
}

void CInstStreamDirectSoundIn::Detach()
{
    CInstOptionSelector::Detach();
    OnDetach();
    RemoveFromModuleAttachList();
}

void CInstStreamDirectSoundIn::Attach()
{
    CInstOptionSelector::Attach();
    OnAttach();
    AddToModuleAttachList();
}

// DirectSound is shared by both directions, so it is stopped only if no output device is selected.
// That happens before the engine forgets this component.
void CInstStreamDirectSoundIn::OnDetach()
{
    CSynth* engine = GetSynth();
    if (!engine || engine->m_directSoundInput != this)
        return;
    if (engine->GetDirectSoundOutIndex() < 0)
        engine->StopDirectSound(false);
    {
        AudioEngineGuard lock;
        engine->m_directSoundInput = nullptr;
    }
    engine->m_cpuLoad.Reset();
    engine->SyncSampleRateWithDevice(false);
    engine->NotifyAudioDeviceListeners();
}

// Registration comes first, so that StartDirectSound finds this component as the input. Without a
// device nothing is started, but listeners are still told.
void CInstStreamDirectSoundIn::OnAttach()
{
    CSynth* engine = GetSynth();
    if (!engine)
        return;
    {
        AudioEngineGuard lock;
        engine->m_directSoundInput = this;
    }
    if (engine->HasDirectSoundDevice())
        engine->StartDirectSound();
    engine->NotifyAudioDeviceListeners();
    engine->SyncSampleRateWithDevice(false);
}

float CInstStreamDirectSoundIn::GetBodyHeight()
{
    return StreamBodyHeight(CInstOptionSelector::GetBodyHeight(), m_outputs.size());
}

// The outputs are placed first and in connector order, then the remaining variables. Only the
// first call in a pass does this, however many outputs lead here.
void CInstStreamDirectSoundIn::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int)
{
    CCompiledCode* code = m_code.Get();
    if (!m_code.IsNewAllocation(passId) || !code)
        return;
    m_outputOffsets.assign(m_outputs.size(), 0);
    for (size_t i = 0; i < m_outputs.size(); ++i)
    {
        // The variable's name is built from the connector's position, so connector 1 is "out1" in
        // the code. Each takes 16 bytes, which is four floats with the same sample.
        code->BindVar(platform::Format("out%d", int(i)), runningOffset);
        m_outputOffsets[i] = runningOffset;
        AdvanceDataLayout(runningOffset, kStreamValueBytes);
    }
    for (CVar* var : code->m_vars)
    {
        // Skips what the loop above has placed. The test is on the first three letters alone, so
        // another variable in the code whose name starts with "out" would get no offset here.
        if (var->GetName().rfind("out", 0) == 0)
            continue;
        code->BindVar(var->GetName(), runningOffset);
        AdvanceDataLayout(runningOffset, var->GetSize());
    }
}

void CInstStreamDirectSoundIn::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                                           int32_t& codePosition, int)
{
    m_code.Compile(passId, stage, codeBuffer, codePosition);
}

void CInstStreamDirectSoundIn::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int)
{
    m_boundObject = soundProcess;
    m_code.InitData(passId, soundProcess);
}

// The offsets are those of the latest allocation; before the first one the list is empty and the
// answer is 0 for every index.
int32_t CInstStreamDirectSoundIn::R2L_GetOffset(int32_t, int index)
{
    if (index < 0 || size_t(index) >= m_outputOffsets.size())
        return 0;
    return m_outputOffsets[size_t(index)];
}

// Without an engine the choice is still recorded, and nothing is started. With one, DirectSound
// starts before the streams are recompiled.
void CInstStreamDirectSoundIn::SelectOption(int32_t index, bool byUser)
{
    if (index < 0 || index >= int32_t(Options().size()))
        return;
    CInstOptionSelector::SelectOption(index, byUser);
    if (CSynth* engine = GetSynth())
    {
        engine->StartDirectSound();
        engine->RecompileStreams();
        engine->SyncSampleRateWithDevice(false);
    }
}

// The selection is cleared before DirectSound is stopped, so the engine already sees this
// component without a device.
void CInstStreamDirectSoundIn::DeselectOption(int32_t index)
{
    if (index < 0 || index >= int32_t(Options().size()))
        return;
    CInstOptionSelector::DeselectOption(index);
    if (CSynth* engine = GetSynth())
    {
        engine->StopDirectSound(false);
        engine->SyncSampleRateWithDevice(false);
    }
}

int32_t CInstStreamDirectSoundIn::GetSelectedDeviceIndex()
{
    return DeviceOfOption(m_deviceIndices, GetSelectedIndex());
}

// Clearing the buffer stops the generated code from repeating the last captured block. The lock
// keeps other holders away while it is wiped.
void CInstStreamDirectSoundIn::ClearDirectSoundInSelection()
{
    ClearSelection();
    AudioEngineGuard lock;
    m_buffer.fill(0.0f);
}

// The source holds left and right samples in turn, so 100 frames fill 200 floats. Reading starts
// again at 0 even if no samples are given, and whatever lies beyond the new block stays as it was.
void CInstStreamDirectSoundIn::CaptureDirectSoundInput(const int16_t* samples, int32_t frames)
{
    m_readPosition = 0;
    if (samples == nullptr)
        return;
    const int32_t count = 2 * std::clamp(frames, 0, kMaxDirectSoundFrames);
    // Dividing by 32767 maps the highest sample to exactly 1. The lowest, -32768, comes out
    // slightly below -1.
    for (int32_t i = 0; i < count; ++i)
        m_buffer[size_t(i)] = float(samples[i]) / kSampleScale;
}

// Output component ------------------------------------------------------------------------------

CInstStreamDirectSoundOut::CInstStreamDirectSoundOut(int16_t typeId, CInstCustom* parent,
                                                     platform::PointF position)
    : CInstOptionSelector(kTypeId, parent, position), m_createdTypeId(typeId)
{
    m_colourBase = kColourBase;
    m_roundedRight = false;
    std::vector<std::string> names;
    ListDirectSoundOutputs(names, m_deviceIndices);
    SetOptions(std::move(names));
    if (CSynth* engine = GetSynth())
    {
        {
            AudioEngineGuard lock;
            engine->m_directSoundOutput = this;
        }
        engine->NotifyAudioDeviceListeners();
    }
    // The update after a load is what reaches UpdateOutputs, which types the inputs as Mono once
    // the links exist.
    RegisterForUpdateAfterLoad();
    AddToModuleAttachList();
}

CInstStreamDirectSoundOut::~CInstStreamDirectSoundOut()
{
    AudioEngineGuard lock;
    CSynth* engine = GetSynth();
    if (engine && engine->m_directSoundOutput == this)
        engine->m_directSoundOutput = nullptr;
    ReleaseResources();
    RemoveFromModuleAttachList();
}

std::string CInstStreamDirectSoundOut::GetName()
{
    return platform::LoadResourceString(kNameTextId);
}

std::string CInstStreamDirectSoundOut::GetHelpText()
{
    return platform::LoadResourceString(kHelpTextId);
}

// Same rule as for the input: the older type number carries no selection to read, so the first row
// is toggled. SelectOption may still decline it during a load.
void CInstStreamDirectSoundOut::Load(platform::Archive& archive, int version)
{
    if (m_createdTypeId == kOlderTypeId)
    {
        ToggleOption(0);
        return;
    }
    CInstOptionSelector::Load(archive, version);
}

void CInstStreamDirectSoundOut::Detach()
{
    CInstOptionSelector::Detach();
    OnDetach();
    RemoveFromModuleAttachList();
}

void CInstStreamDirectSoundOut::Attach()
{
    CInstOptionSelector::Attach();
    OnAttach();
    AddToModuleAttachList();
}

// The counterpart of the input's version: a selected input device keeps DirectSound running. The
// pointer is withdrawn under the lock, and the listeners are told after it is released.
void CInstStreamDirectSoundOut::OnDetach()
{
    CSynth* engine = GetSynth();
    if (!engine || engine->m_directSoundOutput != this)
        return;
    if (engine->GetDirectSoundInIndex() < 0)
        engine->StopDirectSound(false);
    {
        AudioEngineGuard lock;
        engine->m_directSoundOutput = nullptr;
    }
    engine->m_cpuLoad.Reset();
    engine->SyncSampleRateWithDevice(false);
    engine->NotifyAudioDeviceListeners();
}

void CInstStreamDirectSoundOut::OnAttach()
{
    CSynth* engine = GetSynth();
    if (!engine)
        return;
    {
        AudioEngineGuard lock;
        engine->m_directSoundOutput = this;
    }
    if (engine->HasDirectSoundDevice())
        engine->StartDirectSound();
    engine->NotifyAudioDeviceListeners();
    engine->RefreshSchematic(true, false, false);
    engine->SyncSampleRateWithDevice(false);
}

void CInstStreamDirectSoundOut::UpdateOutputs()
{
    if (GetSynth())
        L2R_TypeChanged(NewPassId(), 0);
}

float CInstStreamDirectSoundOut::GetBodyHeight()
{
    return StreamBodyHeight(CInstOptionSelector::GetBodyHeight(), m_inputs.size());
}

std::string CInstStreamDirectSoundOut::R2L_GetString(int32_t passId, int)
{
    return GetDeviceOutputCodeListing(*this, *this, GetSelectedIndex() >= 0, passId);
}

// The caller supplies the pass number: the engine's current one after a compile or rebuild, a new
// one after a change of selection.
void CInstStreamDirectSoundOut::FireCodeText(int32_t passId)
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(passId);
}

// Needs an engine, a selected device and compiling not suspended. A pass that has been handled is
// ignored, so two inputs relinked in one pass cause a single compile.
void CInstStreamDirectSoundOut::L2R_ReLink(int32_t passId, int)
{
    CSynth* engine = GetSynth();
    if (!engine || GetSelectedIndex() < 0 || engine->m_compileSuspended || passId == m_relinkPassId)
        return;
    m_relinkPassId = passId;
    {
        // The lock ends before the String output fires, so code that reads the listing does not
        // run under it.
        AudioEngineGuard lock;
        CompileOutputCode(passId);
        RunInitCode();
    }
    FireCodeText(engine->m_passId.load(std::memory_order_relaxed));
}

void CInstStreamDirectSoundOut::L2R_TypeChanged(int32_t passId, int)
{
    if (!IsNewPass(passId, m_typePassId))
        return;
    const int32_t fresh = NewPassId();
    // A copy of the list is walked, so the loop survives a connector being added or removed while
    // the type travels upstream.
    for (CConnectorIn* input : std::vector<CConnectorIn*>(m_inputs))
        input->R2L_SetInOutType(fresh, kCtMono);
}

bool CInstStreamDirectSoundOut::L2R_StreamIsActive(int32_t, int)
{
    return GetSelectedIndex() >= 0;
}

void CInstStreamDirectSoundOut::SelectOption(int32_t index, bool byUser)
{
    if (index < 0 || index >= int32_t(Options().size()))
        return;
    CSynth* engine = GetSynth();
    // A schematic that loads starts no audio unless the preference allows it; its String
    // output is told either way.
    if (!engine || !engine->m_loading || GetPreferences().m_allowStartAudio)
    {
        // The engine may be null here, in which case the row is selected but nothing starts.
        // During a load without permission even the selection is skipped.
        CInstOptionSelector::SelectOption(index, byUser);
        if (engine)
        {
            engine->StartDirectSound();
            engine->RecompileStreams();
            engine->SyncSampleRateWithDevice(false);
        }
    }
    FireCodeText(NewPassId());
}

// An unlisted row changes nothing and fires nothing, while in SelectOption a listed row that is
// not taken still fires.
void CInstStreamDirectSoundOut::DeselectOption(int32_t index)
{
    if (index < 0 || index >= int32_t(Options().size()))
        return;
    CInstOptionSelector::DeselectOption(index);
    if (CSynth* engine = GetSynth())
    {
        engine->StopDirectSound(false);
        engine->m_cpuLoad.Reset();
        engine->SyncSampleRateWithDevice(false);
    }
    FireCodeText(NewPassId());
}

int32_t CInstStreamDirectSoundOut::GetSelectedDeviceIndex()
{
    return DeviceOfOption(m_deviceIndices, GetSelectedIndex());
}

// The cast drops the fraction towards zero: 0.5 x 32767 = 16383.5 becomes 16383. It does not clip,
// so it relies on WriteFrame having limited the values; 1 and -1 give 32767 and -32767, which both
// fit.
void CInstStreamDirectSoundOut::CopyDirectSoundOutput(int16_t* samples, int32_t frames)
{
    if (samples == nullptr)
        return;
    const int32_t count = 2 * std::clamp(frames, 0, kMaxDirectSoundFrames);
    for (int32_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(m_buffer[size_t(i)] * kSampleScale);
}

void CInstStreamDirectSoundOut::Rebuild()
{
    IAudioOutputProcessing::Rebuild();
    if (CSynth* engine = GetSynth())
        FireCodeText(engine->m_passId.load(std::memory_order_relaxed));
}

// Must follow each build, because WriteFrame reads through these pointers into the block that
// belongs to the new code.
void CInstStreamDirectSoundOut::OnCodeBuilt(int32_t passId)
{
    CollectDeviceSources(m_soundProcess, m_inputs, passId, m_sources.data(), m_sources.size());
}

// Frames outside the buffer are ignored. Left and right alternate, so frame 3 goes to positions 6
// and 7; this layout needs exactly two entries in m_sources.
void CInstStreamDirectSoundOut::WriteFrame(int32_t frame, int32_t)
{
    if (frame < 0 || frame >= kMaxDirectSoundFrames)
        return;
    for (size_t channel = 0; channel < m_sources.size(); ++channel)
    {
        const float* source = m_sources[channel];
        // An input without a source writes 0, so unplugging one side silences it rather than
        // leaving old samples behind.
        m_buffer[2 * size_t(frame) + channel] = LimitDeviceSample(source ? *source : 0.0f);
    }
}

// Device list components ------------------------------------------------------------------------

CInstDirectSoundInDevices::CInstDirectSoundInDevices(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position),
      m_names(*this, GetDirectSoundInNameList(), 0, [this] { UpdateOutputs(); })
{
    // The callback passed to m_names leads back to UpdateOutputs, so outputs can also be fired
    // later, when names are handed over.
    m_names.InPlace();
    RegisterForUpdateAfterLoad();
}

// All outputs fire with one pass number, so a receiver linked to both the count and the names can
// treat them as one change. The copied list guards against changes to the links during the loop.
void CInstDirectSoundInDevices::UpdateOutputs()
{
    const int32_t passId = NewPassId();
    for (CConnectorOut* output : std::vector<CConnectorOut*>(m_outputs))
        output->L2R_TriggerId(passId);
}

// Only the index that m_names uses for its hand-over is answered; triggers on other indices are
// ignored.
void CInstDirectSoundInDevices::L2R_TriggerId(int32_t, int index)
{
    if (index == m_names.HandOverIndex())
        m_names.OnHandedOver();
}

// InPlace is called before the count is read, as in the constructor. Every index gets the number
// of names, with 0 for an empty list.
int32_t CInstDirectSoundInDevices::R2L_GetInt(int32_t, int)
{
    m_names.InPlace();
    return int32_t(GetDirectSoundInNameList().Share()->names.size());
}

// The caller receives a pointer into the shared list, not a copy of its own. Indices other than 1
// have no array and give null.
CInst::StringArray* CInstDirectSoundInDevices::R2L_GetStringArray(int32_t, int index)
{
    return index == 1 ? &GetDirectSoundInNameList().Read().names : nullptr;
}

// If InPlace returns false nothing fires here, which leaves it to the callback set in the
// constructor.
void CInstDirectSoundInDevices::OnAudioDevicesChanged()
{
    if (m_names.InPlace())
        UpdateOutputs();
}

CInstDirectSoundInSelect::CInstDirectSoundInSelect(CInstCustom* parent, platform::PointF position)
    : CInstWithTexts(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

// An input without links is not acted on after a load, so an unconnected component can't disturb
// the selection that the input selector restored.
void CInstDirectSoundInSelect::UpdateOutputs()
{
    if (CConnectorIn* input = GetInput(0); input && input->HasLinks())
        L2R_TriggerId(NewPassId(), 0);
}

// A missing connector counts as -1, which means no device. The number is a row of the selector,
// not a device index, and it is passed on unchecked against the upper end.
void CInstDirectSoundInSelect::L2R_TriggerId(int32_t passId, int)
{
    CSynth* engine = GetSynth();
    if (!engine)
        return;
    CConnectorIn* input = GetInput(0);
    const int32_t index = input ? input->GetInt(passId) : -1;
    if (IDirectSoundInputComponent* component = engine->m_directSoundInput)
    {
        CInstOptionSelector* selector = component->GetSelector();
        if (index < 0)
        {
            // Toggling the selected row is how a selection is cleared. The test above is needed
            // because with nothing selected there is no row to toggle.
            if (selector->GetSelectedIndex() >= 0)
                selector->ToggleOption(selector->GetSelectedIndex());
        }
        else
            selector->ToggleOption(index);
    }
    // The device window is repainted even when no input component is registered and nothing was
    // toggled.
    RepaintDeviceWindow(*engine);
}

// Reads the row from the registered selector each time, so it also follows choices made by hand
// there. The result is -1 without an engine, without a selector or with nothing selected.
int32_t CInstDirectSoundInSelect::R2L_GetInt(int32_t, int)
{
    CSynth* engine = GetSynth();
    if (!engine || !engine->m_directSoundInput)
        return -1;
    return engine->m_directSoundInput->GetSelector()->GetSelectedIndex();
}

// Firing the output makes receivers ask R2L_GetInt again, which is how they learn of a selection
// made elsewhere.
void CInstDirectSoundInSelect::OnAudioChannelsChanged()
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(NewPassId());
}

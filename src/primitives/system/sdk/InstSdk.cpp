/*
 * Runs one module of an SDK library as a component of the graph. SetModule binds the module and
 * builds the connectors from its descriptor; CreateInstance makes the live instance. SendEvent
 * then carries triggers, timer ticks and host changes to the module's entry, and the module reads
 * inputs and sets outputs through static callbacks. Audio takes another path: a compiled routine
 * copies samples between the stream and the buffers, and OnBlockEnd hands these to the module.
 * Every call of the entry is made under the audio mutex. Detaching takes the state and frees the
 * instance; attaching makes it again from that state.
 */
#include "primitives/system/sdk/InstSdk.h"

#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "engine/AudioEngineLock.h"
#include "engine/PlaybackInfo.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "hardware/SdkModuleRegistry.h"
#include "platform/Archive.h"
#include "platform/AudioThread.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "primitives/system/LoadableDll.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

namespace
{

constexpr const char* kUnknownModule = "Unknown SDK Module";

// The transfer routine, once per sample, rbp addressing the data block: for each input offset
// up to the first 0, the 16 bytes there go into the matching input buffer at the counter's
// float index; for each output offset, 16 bytes of the matching output buffer come out to
// it; the counter grows by 4 and wraps at 65,536 floats. The stored text is kept for target
// 1; the x86_64 section steps the lists of buffer pointers by 8 (offsets stay 4 bytes).
std::string TransferBody(const char* pointerStep, const char* suffix)
{
    // The arguments must follow the placeholders: two labels, the pointer step, four labels, the
    // step, two labels, the mask. The suffix keeps the labels of the two sections apart, since
    // both stand in one text. movaps faults on an address that is not a multiple of 16, so the
    // counter must stay a multiple of 4 floats: it starts at 0, grows by 4, and goes from 65,532
    // back to 0.
    return platform::Format(
        "push rbx;push rcx;push rdx;push rdi;mov rax,p_counter;mov ebx,[rax];"
        "mov rcx,p_inOffsets;mov rdx,p_inBuffers;"
        "inLoopStart%s:mov eax,[rcx];cmp eax,0;jz inLoopEnd%s;mov rdi,[rdx];"
        "movaps xmm0,[rbp+rax];movaps [rdi+rbx*4],xmm0;add rcx,4;add rdx,%s;jmp inLoopStart%s;"
        "inLoopEnd%s:mov rcx,p_outOffsets;mov rdx,p_outBuffers;"
        "outLoopStart%s:mov eax,[rcx];cmp eax,0;jz outLoopEnd%s;mov rdi,[rdx];"
        "movaps xmm0,[rdi+rbx*4];movaps [rbp+rax],xmm0;add rcx,4;add rdx,%s;"
        "jmp outLoopStart%s;outLoopEnd%s:add ebx,4;and ebx,%d;"
        "mov rax,p_counter;mov [rax],ebx;pop rdi;pop rdx;pop rcx;pop rbx;",
        suffix, suffix, pointerStep, suffix, suffix, suffix, suffix, pointerStep, suffix, suffix,
        CInstSdk::kCounterMask);
}

const std::string& TransferText()
{
    // Built on the first call and kept, so the registration below and later callers get the same
    // string whatever the order of static initialisation. The constants are declared before the
    // sections, so both use the same five names.
    static const std::string text =
        "__const p_counter;__const p_inOffsets;__const p_inBuffers;__const p_outOffsets;"
        "__const p_outBuffers;x86_32;" +
        TransferBody("4", "") + "x86_64;" + TransferBody("8", "64") + "x86;";
    return text;
}

// Runs with the static initialisation of this code, so that the routine is already known by name
// when BuildStreamCode asks for it.
const bool kRegistered = RegisterNamedCodeSource(CInstSdk::kCodeName, TransferText());

// Position (1) and bar start (2) change with every block and send nothing.
constexpr int32_t kHostInfoKinds[] = {kPlaybackTempo, kPlaybackNumerator, kPlaybackDenominator,
                                      kPlaybackOffline, kPlaybackPlaying};

std::string FieldText(const char* field, size_t size)
{
    // The module's text fields are fixed arrays that may be full, with no closing 0: strnlen stops
    // at the field's size. Four bytes holding "Gain" give a text of four characters.
    return std::string(field, strnlen(field, size));
}

void WriteTypes(platform::Archive& archive, const std::vector<int32_t>& types)
{
    // The count goes first, then 32 bits for each type; ReadTypes reads this layout and must
    // change with it.
    archive << uint32_t(types.size());
    for (int32_t type : types)
        archive << uint32_t(type);
}

std::vector<int32_t> ReadTypes(platform::Archive& archive)
{
    uint32_t count = 0;
    archive >> count;
    // The count comes from the archive, so it is checked before the vector takes its size; 4 is
    // the number of bytes that one type takes there.
    archive.CheckCount(count, 4);
    std::vector<int32_t> types(count);
    for (int32_t& type : types)
    {
        uint32_t value = 0;
        archive >> value;
        type = int32_t(value);
    }
    return types;
}

std::vector<uint8_t> ReadBytes(platform::Archive& archive, uint32_t size)
{
    archive.CheckCount(size);
    std::vector<uint8_t> bytes(size);
    if (size > 0)
        archive.Read(bytes.data(), size);
    return bytes;
}

} // namespace

CInstSdk::CInstSdk(CInstCustom* parent, platform::PointF position)
    : CInstStreamBase(kTypeId, parent, position), IStreamEndPoint(CInst::GetSynth()),
      IAboutToCloseListener(CInst::GetSynth()), ISampleRateListener(CInst::GetSynth()),
      IPlaybackInfoListener(CInst::GetSynth())
{
    (void)kRegistered;
    // The callbacks are static functions without an object: the module hands this pointer back as
    // their first argument, and they cast it to the component.
    m_record.context = this;
    m_record.input = &CInstSdk::InputCallback;
    m_record.output = &CInstSdk::OutputCallback;
    m_record.hostInfo = &CInstSdk::HostInfoCallback;
    UpdateHostInfo();
    // The process record points at members of this component, so OnBlockEnd and UpdateHostInfo
    // only write the members in place and the module sees the new values through the same
    // pointers.
    m_process.hostInfo = &m_hostInfo;
    m_process.position = &m_position;
    // Until a module is bound the component keeps an empty descriptor of its own, so that it
    // still saves as type 700.
    BuildPlaceholderSymbol();
    // The attach list is kept apart from the engine registrations: a module detaching its
    // members walks that list and must find the component again to attach it.
    AddToModuleAttachList();
    RegisterListeners();
    RegisterForUpdateAfterLoad();
}

CInstSdk::~CInstSdk()
{
    // Off the engine's lists first: no block end or playback change reaches a freed instance.
    UnregisterListeners();
    // The instance goes before the stream buffers, because the process record that the module has
    // been given still points at them.
    FreeInstance();
    RemoveFromModuleAttachList();
    FreeStreamBuffers();
    // The connectors go before the descriptor they came from.
    DeleteConnectors();
    // The placeholder is freed with the members of this class, before the base destructor runs, so
    // the base must not find a pointer to it. A module's descriptor belongs to the module and
    // outlives the component's use of it.
    if (m_placeholder)
        m_symbol = nullptr;
}

const std::string& CInstSdk::GetCodeText()
{
    return TransferText();
}

void CInstSdk::RegisterListeners()
{
    // Whatever is registered here must be taken off in UnregisterListeners, on which both the
    // destructor and OnDetach rely.
    ISampleRateListener::Register();
    for (int32_t kind : kHostInfoKinds)
        AddPlaybackInfoListener(kind, this);
    IAboutToCloseListener::Register();
    IStreamEndPoint::Register();
    CentralTicker<IWindowsTicker<10>>::Get().Add(this);
}

void CInstSdk::UnregisterListeners()
{
    // May run twice with no registration between: in OnDetach, then in the destructor of a
    // component that was never attached again.
    ISampleRateListener::Unregister();
    for (int32_t kind : kHostInfoKinds)
        RemovePlaybackInfoListener(kind, this);
    IAboutToCloseListener::Unregister();
    IStreamEndPoint::Unregister();
    CentralTicker<IWindowsTicker<10>>::Get().Remove(this);
    // A change marked before is not sent after a later attach.
    m_hostInfoPending.store(false, std::memory_order_relaxed);
}

void CInstSdk::Attach()
{
    CInstStreamBase::Attach();
    AddToModuleAttachList();
}

void CInstSdk::SetModule(CSdkModule* module)
{
    // A component is bound once in its life. This test comes first, so after a binding even a null
    // argument throws; before it, null or a module without a descriptor changes nothing and the
    // placeholder stays.
    if (m_module != nullptr)
        throw std::runtime_error("Can't set SDK module twice");
    if (module == nullptr || !module->m_descriptor)
        return;
    {
        // The audio thread's block end reads the binding under the audio mutex.
        AudioEngineGuard audio;
        m_module = module;
    }
    // The old connectors go while the descriptor they came from still exists, and m_symbol moves
    // to the module's descriptor before the placeholder is freed. Only then are the new connectors
    // made.
    DeleteConnectors();
    m_symbol = module->m_descriptor.get();
    m_placeholder.reset();
    m_symbol->CreateOutputs(this, m_outputs);
    m_symbol->CreateInputs(this, m_inputs);
}

bool CInstSdk::CallModule(int32_t opcode, void* data)
{
    // No module, no entry and an answer of 0 all count as a failed call, so callers need not test
    // for a module first. They must hold the audio mutex.
    return m_module != nullptr && m_module->m_entry != nullptr && m_module->m_entry(opcode, data);
}

bool CInstSdk::CreateInstance(const uint8_t* state, int32_t size)
{
    int32_t period = 0;
    {
        // The transfer is rebound under the audio mutex, which every call of the module holds.
        AudioEngineGuard audio;
        // A second call leaves the running instance as it is and ignores the state given.
        if (m_live)
            return true;
        if (m_module == nullptr)
            return false;
        const VqSdkModuleInfo& info = m_module->m_info;
        // One value cell for each connector that the module declares; a negative count makes none.
        m_inputCells.resize(size_t(std::max(info.inputCount, 0)));
        m_outputCells.resize(size_t(std::max(info.outputCount, 0)));
        VqSdkCreateParams params{};
        params.stateSize = size;
        // With nothing stored the module gets a null pointer and not the address of an empty
        // array.
        params.state = size > 0 ? state : nullptr;
        if (!CallModule(kVqSdkCreate, &params))
            return false;
        // m_live and not the handle tells whether an instance exists, so a module may use 0 as a
        // handle.
        m_instance = params.instance;
        m_record.instance = params.instance;
        m_live = true;
        BuildStreamCode();
        period = info.timerPeriod;
    }
    // The GUI lock of the timer comes before the audio mutex.
    m_timer.reset();
    // The period was copied out under the mutex, for use here after its release; 0 means that the
    // module wants no timer.
    if (period != 0)
        m_timer = std::make_unique<CWindowsTimer>(uint32_t(period), this);
    return true;
}

void CInstSdk::FreeInstance()
{
    // The timer goes before the mutex is taken, for the same lock order as in CreateInstance.
    m_timer.reset();
    AudioEngineGuard audio;
    // This opcode takes the handle itself in the data argument, not the address of a record.
    if (m_live)
        CallModule(kVqSdkDestroy, reinterpret_cast<void*>(m_instance));
    m_live = false;
    m_instance = 0;
    m_record.instance = 0;
    m_process.instance = 0;
    // With the cells gone ReadInput answers null, SetOutput does nothing, and the output getters
    // give their empty values until a new instance is made.
    m_inputCells.clear();
    m_outputCells.clear();
}

// Audio streams -----------------------------------------------------------------------------------

namespace
{

// A zeroed list of count pointers or offsets; null for none.
template <typename T> std::unique_ptr<T[]> NewList(size_t count)
{
    return std::unique_ptr<T[]>(new T[count]());
}

void MakeBuffers(std::vector<SampleBuffer>& buffers, std::unique_ptr<float*[]>& list, int32_t count)
{
    buffers.clear();
    list.reset();
    // With no streams on this side the list stays null. The transfer routine does not read it
    // then, because the matching offset list begins with its closing 0.
    if (count <= 0)
        return;
    list = NewList<float*>(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        buffers.push_back(AllocateSampleBuffer(CInstSdk::kBufferFloats));
        if (!buffers.back())
            throw std::bad_alloc();
        // The vector owns the buffer; the list only repeats its address, in the same order, in the
        // plain pointer form that the module and the routine read.
        list[size_t(i)] = buffers.back().get();
    }
}

} // namespace

void CInstSdk::BuildStreamCode()
{
    if (m_module == nullptr)
        return;
    // CreateInstance already holds this mutex when it calls here, so the mutex must let the same
    // thread lock it again.
    AudioEngineGuard audio;
    m_process.instance = m_instance;
    m_process.count = 0;
    const int32_t inputs = std::max(m_module->m_streamInputCount, 0);
    const int32_t outputs = std::max(m_module->m_streamOutputCount, 0);
    // The lists and buffers are made once per binding and only zeroed for a new instance:
    // audio code compiled before holds their addresses.
    if (!m_streamInputOffsets)
    {
        // One entry more than there are streams, for the closing 0. The list starts zeroed, so the
        // routine copies nothing until R2L_AllocateOffsets has filled it: two inputs make three
        // entries, all 0.
        m_streamInputOffsets = NewList<int32_t>(size_t(inputs) + 1);
        m_streamOutputOffsets = NewList<int32_t>(size_t(outputs) + 1);
        MakeBuffers(m_inputBuffers, m_inputBufferList, inputs);
        MakeBuffers(m_outputBuffers, m_outputBufferList, outputs);
    }
    else
    {
        for (std::vector<SampleBuffer>* buffers : {&m_inputBuffers, &m_outputBuffers})
            for (SampleBuffer& buffer : *buffers)
                std::fill_n(buffer.get(), kBufferFloats, 0.0f);
    }
    m_process.inputs = m_inputBufferList.get();
    m_process.outputs = m_outputBufferList.get();
    // Code known under the name is preferred, and the text is compiled only when there is none.
    // Without either the component goes on without a transfer routine, and R2L_AllocateOffsets
    // leaves the offset lists alone.
    if (!m_code && !UseNamedCode(kCodeName))
        UseOrCompileCode(kCodeName, TransferText());
    if (!m_code)
        return;
    // The routine is given addresses, not values. It counts in m_process.count itself, so the
    // reset in OnBlockEnd also sends the routine back to float 0.
    m_code->BindSymbol("p_counter", AddressOf(&m_process.count));
    m_code->BindSymbol("p_inOffsets", AddressOf(m_streamInputOffsets.get()));
    m_code->BindSymbol("p_inBuffers", AddressOf(m_inputBufferList.get()));
    m_code->BindSymbol("p_outOffsets", AddressOf(m_streamOutputOffsets.get()));
    m_code->BindSymbol("p_outBuffers", AddressOf(m_outputBufferList.get()));
}

void CInstSdk::FreeStreamBuffers()
{
    // Belongs to the end of the component, not of an instance: the routine keeps the bound
    // addresses across instances, and it must not run once the buffers are gone.
    AudioEngineGuard audio;
    m_inputBuffers.clear();
    m_inputBufferList.reset();
    m_streamInputOffsets.reset();
    m_outputBuffers.clear();
    m_outputBufferList.reset();
    m_streamOutputOffsets.reset();
    m_process.inputs = nullptr;
    m_process.outputs = nullptr;
}

bool CInstSdk::IsStreamEndPoint() const
{
    // A module that takes streams and gives none has no consumer through which the compile passes
    // could reach it, so it is a root of its own. Two stream inputs and no output make an end
    // point; two inputs and one output do not, nor does a module without stream inputs.
    return m_module != nullptr && m_module->m_streamInputCount > 0 &&
           m_module->m_streamOutputCount == 0;
}

void CInstSdk::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index)
{
    // The base call comes first: the lists below are copied from m_inputOffsets and
    // m_outputOffsets as it leaves them.
    CInstStreamBase::R2L_AllocateOffsets(passId, runningOffset, index);
    if (!m_code || m_module == nullptr)
        return;
    // Each list ends with a 0 after the offsets of the stream connectors, in connector order.
    auto fill =
        [](int32_t* list, int32_t room, const auto& connectors, const std::vector<int32_t>& offsets)
    {
        if (list == nullptr)
            return;
        int32_t written = 0;
        // Connectors that carry no stream are passed over. A string input and two mono inputs with
        // offsets 0, 16 and 32 give the list 16, 32, 0. The limit on written keeps the closing 0
        // inside the entries that BuildStreamCode allocated.
        for (size_t i = 0; i < connectors.size() && i < offsets.size() && written < room; ++i)
            if (IsConnectorTypeInCategory(connectors[i]->GetType(), kCategoryStream))
                list[written++] = offsets[i];
        list[written] = 0;
    };
    fill(m_streamInputOffsets.get(), m_module->m_streamInputCount, m_inputs, m_inputOffsets);
    fill(m_streamOutputOffsets.get(), m_module->m_streamOutputCount, m_outputs, m_outputOffsets);
}

void CInstSdk::L2R_ReLink(int32_t passId, int index)
{
    if (!IsStreamEndPoint())
    {
        CInstStreamBase::L2R_ReLink(passId, index);
        return;
    }
    // An end point has no stream output to pass the relink along, so the engine's audio output is
    // relinked instead.
    if (CSynth* engine = CInst::GetSynth())
        engine->RelinkAudioOutput(passId);
}

bool CInstSdk::L2R_StreamIsActive(int32_t passId, int index)
{
    // An end point counts as active without asking further, as no consumer can answer for it.
    return IsStreamEndPoint() || CInstStreamBase::L2R_StreamIsActive(passId, index);
}

void CInstSdk::R2L_Compile(int32_t passId, int32_t compilePass, unsigned char* codeBuffer,
                           int32_t& codePosition)
{
    // The forms without a connector index serve end points, and do nothing for a module that is
    // compiled through its consumers. Index 0 is passed because an end point has no stream output
    // to name.
    if (IsStreamEndPoint())
        CInstStreamBase::R2L_Compile(passId, compilePass, codeBuffer, codePosition, 0);
}

void CInstSdk::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset)
{
    // Calls this class's own overload and not the base, so that the module's offset lists are
    // filled too.
    if (IsStreamEndPoint())
        R2L_AllocateOffsets(passId, runningOffset, 0);
}

void CInstSdk::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess)
{
    if (IsStreamEndPoint())
        CInstStreamBase::R2L_InitData(passId, soundProcess, 0);
}

void CInstSdk::OnBlockEnd(int32_t)
{
    // The block holds the audio mutex, under which every other call of the module runs. A
    // caller without it does not wait: while another thread's event runs, the samples stay in
    // the buffers (the count keeps growing) and go to the module after the next block.
    std::unique_lock lock(GetAudioEngineMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    UpdateHostInfo();
    m_position.position = GetPlaybackFloat(kPlaybackPosition);
    m_position.barStart = GetPlaybackFloat(kPlaybackBarStart);
    // A bound module hears of every block, with or without a live instance: then the record
    // carries handle 0 (a freed instance's handle is never handed on) and whatever lists the
    // last instance had.
    CallModule(kVqSdkProcessBlock, &m_process);
    // The module has had these samples, so the next block starts at float 0. The counter grows by
    // 4 floats a sample: a block of 512 leaves it at 2,048. When calls are skipped, 16,384 samples
    // fit before it wraps and the oldest are overwritten.
    m_process.count = 0;
}

// Events and callbacks --------------------------------------------------------------------------

void CInstSdk::SendEvent(int32_t event, int32_t passId)
{
    // What the module's outputs trigger may take the audio mutex: it is taken first.
    AudioEngineGuard audio;
    // Tested under the mutex, so an instance freed while this call waited gets no event.
    if (!m_live)
        return;
    // The module reads the host information of the process record during event -4 too.
    if (event == kVqSdkEventHostInfo)
        UpdateHostInfo();
    m_record.event = event;
    // ReadInput compares this id with the one kept in each cell: a new pass reads the connector
    // afresh, and repeated reads in one pass get the value already held.
    m_currentPassId = passId;
    CallModule(kVqSdkEvent, &m_record);
}

void CInstSdk::L2R_TriggerId(int32_t passId, int index)
{
    // The event number of a trigger is the input's index: input 3 sends event 3. Host information
    // goes as -4, outside the indices.
    SendEvent(int16_t(index), passId);
}

void CInstSdk::UpdateOutputs()
{
    CInst::UpdateOutputs();
    // Each event has a pass of its own, so inputs that the module reads during the second are
    // fetched again.
    SendEvent(kVqSdkEventUpdateOutputs, NewPassId());
    SendEvent(kVqSdkEventHostInfo, NewPassId());
}

void CInstSdk::OnTimer(CWindowsTimer*)
{
    SendEvent(kVqSdkEventTimer, NewPassId());
}

void CInstSdk::OnSampleRateChanged()
{
    // The sample rate is a field of the host information, so its change is sent as that event,
    // which refreshes the whole record first.
    SendEvent(kVqSdkEventHostInfo, NewPassId());
}

void CInstSdk::OnPlaybackInfo(int32_t, int32_t passId)
{
    if (!platform::IsAudioThread())
    {
        SendEvent(kVqSdkEventHostInfo, passId);
        return;
    }
    // The audio thread neither waits for the component nor calls the module: it leaves a mark
    // that the GUI loop's next tick takes. The flag publishes the pass id stored before it.
    m_hostInfoPassId.store(passId, std::memory_order_relaxed);
    m_hostInfoPending.store(true, std::memory_order_release);
}

void CInstSdk::Tick()
{
    // The mark is cleared before the event is sent, so a change marked during the event waits for
    // the next tick. Several changes before one tick make one event with the latest pass id;
    // nothing is lost, since SendEvent reads all current host values.
    if (m_hostInfoPending.exchange(false, std::memory_order_acquire))
        SendEvent(kVqSdkEventHostInfo, m_hostInfoPassId.load(std::memory_order_relaxed));
}

const SdkModuleRecord* CInstSdk::GetSdkModule()
{
    if (m_module == nullptr)
        return nullptr;
    // The record is a member that each call fills again: the pointer stays good while the
    // component lives, but its contents are those of the latest call. A module without a library
    // gets an empty path.
    m_moduleRecord.name = m_module->m_name;
    m_moduleRecord.dllPath = m_module->m_library ? m_module->m_library->GetPath() : std::string();
    m_moduleRecord.embedding = m_module->m_info.embedding;
    return &m_moduleRecord;
}

void CInstSdk::UpdateAll()
{
    SendEvent(kVqSdkEventUpdateAll, NewPassId());
    SendEvent(kVqSdkEventHostInfo, NewPassId());
}

void CInstSdk::MarkUnsupported(const char* callback, int type)
{
    // Only the first trouble is logged, or a module calling many times a second would flood the
    // log. The flag is shared with MarkCallbackFailed and also makes HasError answer true.
    if (!m_unsupported)
        platform::Log(std::string(callback) + ": connector type " + std::to_string(type) +
                      " is not carried to SDK modules");
    m_unsupported = true;
}

// The callbacks are called from the module's code: no exception may cross back into it.

void* CInstSdk::InputCallback(void* context, int32_t input)
{
    if (context == nullptr)
        return nullptr;
    auto* component = static_cast<CInstSdk*>(context);
    try
    {
        return component->ReadInput(input);
    }
    catch (...)
    {
        component->MarkCallbackFailed("InputCallback");
        return nullptr;
    }
}

void CInstSdk::OutputCallback(void* context, int32_t output, const void* value)
{
    if (context == nullptr)
        return;
    auto* component = static_cast<CInstSdk*>(context);
    try
    {
        component->SetOutput(output, value);
    }
    catch (...)
    {
        component->MarkCallbackFailed("OutputCallback");
    }
}

VqSdkHostInfo* CInstSdk::HostInfoCallback(void* context)
{
    if (context == nullptr)
        return nullptr;
    auto* component = static_cast<CInstSdk*>(context);
    try
    {
        // The module may ask at a time when no event is running, so the mutex is taken here. It
        // gets the address of the member itself, whose values later updates overwrite.
        AudioEngineGuard audio;
        component->UpdateHostInfo();
        return &component->m_hostInfo;
    }
    catch (...)
    {
        component->MarkCallbackFailed("HostInfoCallback");
        return nullptr;
    }
}

void CInstSdk::MarkCallbackFailed(const char* callback) noexcept
{
    // Building the text or logging it can throw, and this runs inside the callbacks' own catch
    // blocks. Whatever happens to the log line, the flag below is set.
    try
    {
        if (!m_unsupported)
            platform::Log(std::string(callback) + " failed");
    }
    catch (...)
    {
    }
    m_unsupported = true;
}

void* CInstSdk::ReadInput(int32_t input)
{
    AudioEngineGuard audio;
    // The index comes from the module and must name both a connector and a cell; the cells are
    // missing while no instance lives.
    if (input < 0 || size_t(input) >= m_inputs.size() || size_t(input) >= m_inputCells.size())
        return nullptr;
    CValueCell& cell = m_inputCells[size_t(input)];
    // A value is fetched once per pass. The cell owns it, so the pointer given to the module holds
    // until the same input is read in another pass.
    if (cell.passId != m_currentPassId || !cell.value)
    {
        CConnectorIn* connector = m_inputs[size_t(input)];
        const int32_t pass = m_currentPassId;
        std::unique_ptr<CVariant> value;
        switch (connector->GetType())
        {
        case kCtString:
            value = std::make_unique<CVariantString>(connector->GetString(pass));
            break;
        case kCtFloat:
            value = std::make_unique<CVariantFloat>(connector->GetFloat(pass));
            break;
        case kCtInt:
            value = std::make_unique<CVariantInt>(connector->GetInt(pass));
            break;
        case kCtBoolean:
            value = std::make_unique<CVariantBool>(connector->GetBoolean(pass));
            break;
        case kCtArea:
            value = MakeSdkArea(connector->GetArea(pass));
            break;
        case kCtColour:
            value = MakeSdkColor(connector->GetColor(pass));
            break;
        case kCtBitmap:
            value = std::make_unique<CVariantSdkBitmap>(connector->GetBitmap(pass));
            break;
        case kCtFloatArray:
            value = MakeSdkFloatArray(connector->GetFloatArray(pass));
            break;
        case kCtIntArray:
            value = MakeSdkIntArray(connector->GetIntArray(pass));
            break;
        case kCtPointArray:
            value = MakeSdkPointArray(connector->GetPointArray(pass));
            break;
        case kCtStringArray:
            value = MakeSdkStringArray(connector->GetStringArray(pass));
            break;
        case kCtPoint:
            value = MakeSdkPoint(connector->GetPoint(pass));
            break;
        case kCtMono:
        case kCtTrigger:
        case kCtMonoBoolean:
        case 28: // Mono4
            // Streams and triggers have no value to read here: samples travel in the stream
            // buffers. The empty variant still fills the cell, so the input is not looked up again
            // in this pass.
            value = std::make_unique<CVariantNothing>();
            break;
        default:
            // Nothing is stored for such a type: the cell keeps what it had, and the module gets
            // null.
            MarkUnsupported("InputCallback", connector->GetType());
            return nullptr;
        }
        cell.value = std::move(value);
        cell.passId = m_currentPassId;
    }
    // Text goes to the module as its characters; the other kinds answer through GetData with the
    // form made for the SDK.
    if (auto* text = VariantCast<CVariantString>(cell.value.get()))
        return text->m_value.data();
    return cell.value->GetData();
}

void CInstSdk::SetOutput(int32_t output, const void* value)
{
    AudioEngineGuard audio;
    if (output < 0 || size_t(output) >= m_outputs.size() || size_t(output) >= m_outputCells.size())
        return;
    CConnectorOut* connector = m_outputs[size_t(output)];
    std::unique_ptr<CVariant> made;
    switch (connector->GetType())
    {
    case kCtString:
        made = VariantFromSdkText(static_cast<const char*>(value));
        break;
    case kCtFloat:
        made = VariantFromSdkFloat(static_cast<const float*>(value));
        break;
    case kCtInt:
        made = VariantFromSdkInt(static_cast<const int32_t*>(value));
        break;
    case kCtBoolean:
        made = VariantFromSdkBool(static_cast<const uint8_t*>(value));
        break;
    case kCtArea:
        made = VariantFromSdkArea(static_cast<const VqSdkArea*>(value));
        break;
    case kCtColour:
        made = VariantFromSdkColor(static_cast<const uint32_t*>(value));
        break;
    case kCtBitmap:
        made = VariantFromSdkBitmap(static_cast<const VqSdkBitmap*>(value));
        break;
    case kCtFloatArray:
        made = VariantFromSdkFloatArray(static_cast<const VqSdkFloatArray*>(value));
        break;
    case kCtIntArray:
        made = VariantFromSdkIntArray(static_cast<const VqSdkIntArray*>(value));
        break;
    case kCtPointArray:
        made = VariantFromSdkPointArray(static_cast<const VqSdkPointArray*>(value));
        break;
    case kCtStringArray:
        made = VariantFromSdkStringArray(static_cast<const VqSdkStringArray*>(value));
        break;
    case kCtPoint:
        made = VariantFromSdkPoint(static_cast<const VqSdkPoint*>(value));
        break;
    case kCtMono:
    case kCtTrigger:
    case kCtMonoBoolean:
    case 28: // Mono4
        // The value argument is not looked at for these types; the call serves to trigger the
        // connector.
        made = std::make_unique<CVariantNothing>();
        break;
    default:
        MarkUnsupported("OutputCallback", connector->GetType());
        return;
    }
    // Stored before the trigger, because the components behind this output read the value back
    // through the R2L getters while the trigger runs. The getters do not compare pass ids, so 0
    // serves here.
    m_outputCells[size_t(output)] = {std::move(made), 0};
    connector->L2R_TriggerId(NewPassId());
}

void CInstSdk::UpdateHostInfo()
{
    CSynth* engine = CInst::GetSynth();
    // Without an engine the module is told 44,100 Hz and not 0, which it might divide by.
    m_hostInfo.sampleRate = engine != nullptr ? engine->GetSampleRate() : 44100.0f;
    m_hostInfo.tempo = GetPlaybackFloat(kPlaybackTempo);
    m_hostInfo.numerator = GetPlaybackFloat(kPlaybackNumerator);
    m_hostInfo.denominator = GetPlaybackFloat(kPlaybackDenominator);
    m_hostInfo.playing = GetPlaybackFlag(kPlaybackPlaying) ? 1 : 0;
    m_hostInfo.offline = GetPlaybackFlag(kPlaybackOffline) ? 1 : 0;
}

// Output values ---------------------------------------------------------------------------------

template <typename Kind> Kind* CInstSdk::OutputValue(int index, int connectorType)
{
    // Null for an index out of range, for a connector of another type, for an output not yet set,
    // and for a cell that holds another kind. The getters below turn it into false, 0, an empty
    // text or null: asking a string output for a float gives 0.
    if (index < 0 || size_t(index) >= m_outputs.size() || size_t(index) >= m_outputCells.size() ||
        m_outputs[size_t(index)]->GetType() != connectorType)
        return nullptr;
    return VariantCast<Kind>(m_outputCells[size_t(index)].value.get());
}

bool CInstSdk::R2L_GetBoolean(int32_t, int index)
{
    auto* value = OutputValue<CVariantBool>(index, kCtBoolean);
    return value != nullptr && value->m_value;
}

int32_t CInstSdk::R2L_GetInt(int32_t, int index)
{
    auto* value = OutputValue<CVariantInt>(index, kCtInt);
    return value != nullptr ? value->m_value : 0;
}

float CInstSdk::R2L_GetFloat(int32_t, int index)
{
    auto* value = OutputValue<CVariantFloat>(index, kCtFloat);
    return value != nullptr ? value->m_value : 0.0f;
}

std::string CInstSdk::R2L_GetString(int32_t, int index)
{
    auto* value = OutputValue<CVariantString>(index, kCtString);
    return value != nullptr ? value->m_value : std::string();
}

platform::RectF* CInstSdk::R2L_GetArea(int32_t, int index)
{
    auto* value = OutputValue<CVariantArea>(index, kCtArea);
    // Points into the cell, as the other pointer getters do: it holds until the module sets this
    // output again or the instance is freed.
    return value != nullptr ? &value->m_value : nullptr;
}

platform::PointF CInstSdk::R2L_GetPoint(int32_t, int index)
{
    auto* value = OutputValue<CVariantPoint>(index, kCtPoint);
    return value != nullptr ? value->m_value : platform::PointF{};
}

CInst::PointArray* CInstSdk::R2L_GetPointArray(int32_t, int index)
{
    auto* value = OutputValue<CVariantPointVector>(index, kCtPointArray);
    return value != nullptr ? &value->m_value : nullptr;
}

platform::Color* CInstSdk::R2L_GetColor(int32_t, int index)
{
    auto* value = OutputValue<CVariantColor>(index, kCtColour);
    return value != nullptr ? &value->m_value : nullptr;
}

platform::Bitmap* CInstSdk::R2L_GetBitmap(int32_t, int index)
{
    auto* value = OutputValue<CVariantBitmap>(index, kCtBitmap);
    // The variant is asked for its bitmap through Get, unlike the other kinds, whose m_value is
    // used directly.
    return value != nullptr ? value->Get() : nullptr;
}

CInst::IntArray* CInstSdk::R2L_GetIntArray(int32_t, int index)
{
    auto* value = OutputValue<CVariantIntVector>(index, kCtIntArray);
    return value != nullptr ? &value->m_value : nullptr;
}

CInst::FloatArray* CInstSdk::R2L_GetFloatArray(int32_t, int index)
{
    auto* value = OutputValue<CVariantFloatVector>(index, kCtFloatArray);
    return value != nullptr ? &value->m_value : nullptr;
}

CInst::StringArray* CInstSdk::R2L_GetStringArray(int32_t, int index)
{
    auto* value = OutputValue<CVariantStringVector>(index, kCtStringArray);
    return value != nullptr ? &value->m_value : nullptr;
}

// Texts, state and stored data ------------------------------------------------------------------

std::string CInstSdk::GetName()
{
    if (m_module == nullptr)
        return kUnknownModule;
    const VqSdkModuleInfo& info = m_module->m_info;
    return FieldText(info.name, sizeof(info.name));
}

std::string CInstSdk::GetHelpText()
{
    if (m_module == nullptr)
        return kUnknownModule;
    const VqSdkModuleInfo& info = m_module->m_info;
    return FieldText(info.helpText, sizeof(info.helpText));
}

bool CInstSdk::HasError()
{
    return m_module == nullptr || m_error || m_unsupported;
}

bool CInstSdk::IsInputLinked(int index)
{
    // The answer is the module's own flag for the input and does not look at this component's
    // connectors; without a module, or out of range, it is false.
    return m_module != nullptr && index >= 0 && size_t(index) < m_module->m_inputFlags.size() &&
           m_module->m_inputFlags[size_t(index)];
}

bool CInstSdk::TakeState(std::vector<uint8_t>& state)
{
    AudioEngineGuard audio;
    VqSdkStateParams params{};
    params.instance = m_instance;
    // Two calls: the first has the module write the size into the record, the second has it fill a
    // buffer of that size. A failure of either, or a size of 0 or less, leaves the caller's state
    // as it was.
    params.size = 0;
    if (!CallModule(kVqSdkStateSize, &params) || params.size <= 0)
        return false;
    std::vector<uint8_t> buffer(size_t(params.size));
    params.buffer = buffer.data();
    if (!CallModule(kVqSdkState, &params))
        return false;
    state = std::move(buffer);
    return true;
}

void CInstSdk::RefreshDescription()
{
    // Needs a bound module; Save tests for one before it calls.
    const VqSdkModuleInfo& info = m_module->m_info;
    m_savedName = m_module->m_name;
    m_savedTitle = FieldText(info.title, sizeof(info.title));
    m_savedInputTypes.clear();
    for (CConnectorIn* input : m_inputs)
        m_savedInputTypes.push_back(input->GetType());
    m_savedOutputTypes.clear();
    for (CConnectorOut* output : m_outputs)
        m_savedOutputTypes.push_back(output->GetType());
    // Only a live instance has a state to give; a detached or failed one keeps the state it
    // was made from or gave when it was detached.
    if (m_live)
    {
        // Emptied first, so that an instance with no state to give saves none, and not the state
        // of an earlier save.
        m_savedState.clear();
        TakeState(m_savedState);
    }
    else if (m_statePending)
    {
        m_savedState = m_pendingState;
    }
}

void CInstSdk::Save(platform::Archive& archive)
{
    // Without a module the saved fields are still those that Load read, so a component whose
    // module is absent writes its description and state back unchanged. Load depends on this
    // order: name, title, input types, output types, state, output values.
    if (m_module != nullptr)
        RefreshDescription();
    archive << m_savedName << m_savedTitle;
    WriteTypes(archive, m_savedInputTypes);
    WriteTypes(archive, m_savedOutputTypes);
    archive << uint32_t(m_savedState.size());
    if (!m_savedState.empty())
        archive.Write(m_savedState.data(), m_savedState.size());
    AudioEngineGuard audio;
    archive << uint32_t(m_outputCells.size());
    for (const CValueCell& cell : m_outputCells)
    {
        // An output that was never set is written as type 0 with no value after it.
        const int32_t type = cell.value ? cell.value->GetType() : 0;
        archive << uint32_t(type);
        if (type > 0)
            cell.value->Save(archive);
    }
}

void CInstSdk::Load(platform::Archive& archive, int)
{
    archive >> m_savedName >> m_savedTitle;
    m_savedInputTypes = ReadTypes(archive);
    m_savedOutputTypes = ReadTypes(archive);
    uint32_t size = 0;
    archive >> size;
    m_savedState = ReadBytes(archive, size);
    // The saved name finds the module, which is bound only if it has at least as many connectors
    // as were saved. With two saved inputs, a module that now has three is bound; one that has a
    // single input is not, and the placeholder keeps both connectors.
    CSdkModule* module = CSdkModuleRegistry::GetInstance().GetModule(m_savedName);
    if (module != nullptr && module->m_descriptor &&
        module->m_descriptor->GetInputs().size() >= m_savedInputTypes.size() &&
        module->m_descriptor->GetOutputs().size() >= m_savedOutputTypes.size())
    {
        SetModule(module);
        // The instance is made before the stored outputs are read, since CreateInstance sizes the
        // cells and the module may set outputs meanwhile; the stored values then replace those.
        CreateInstance(m_savedState.data(), int32_t(m_savedState.size()));
    }
    else
    {
        BuildPlaceholderSymbol();
    }
    uint32_t count = 0;
    archive >> count;
    archive.CheckCount(count, 4);
    AudioEngineGuard audio;
    size_t cells = count;
    // Room for every stored value and for every output of the module: two stored values and three
    // outputs make three cells, the last one empty.
    if (m_module != nullptr)
        cells = std::max<size_t>(count, size_t(std::max(m_module->m_info.outputCount, 0)));
    m_outputCells.resize(cells);
    for (uint32_t i = 0; i < count; ++i)
    {
        m_outputCells[i] = {};
        uint32_t type = 0;
        archive >> type;
        std::unique_ptr<CVariant> value = CVariant::NewInstance(int32_t(type));
        value->Load(archive);
        m_outputCells[i].value = std::move(value);
    }
}

void CInstSdk::BuildPlaceholderSymbol()
{
    std::vector<CSdkConnectorText> inputs, outputs;
    for (int32_t type : m_savedInputTypes)
        inputs.push_back({type, {}, {}});
    for (int32_t type : m_savedOutputTypes)
        outputs.push_back({type, {}, {}});
    // The connectors go before m_placeholder is replaced, since they may come from the descriptor
    // that this frees. In the constructor the saved lists are empty, so the first placeholder has
    // no connectors.
    DeleteConnectors();
    m_placeholder = BuildSdkDescriptor(m_savedTitle, inputs, outputs);
    m_symbol = m_placeholder.get();
    m_symbol->CreateOutputs(this, m_outputs);
    m_symbol->CreateInputs(this, m_inputs);
}

void CInstSdk::OnDetach()
{
    UnregisterListeners();
    CInstStreamBase::OnDetach();
    m_pendingState.clear();
    // Remembers that there was an instance even if it gives no state, so that OnAttach makes a new
    // one with an empty state. The state must be taken before FreeInstance, which ends the
    // instance that gives it.
    m_statePending = m_live;
    if (m_live && m_module != nullptr)
        TakeState(m_pendingState);
    FreeInstance();
}

void CInstSdk::OnAttach()
{
    CInstStreamBase::OnAttach();
    RegisterListeners();
    // Nothing is made for a component that had no live instance when it was detached, or that has
    // not been detached.
    if (!m_statePending)
        return;
    CreateInstance(m_pendingState.data(), int32_t(m_pendingState.size()));
    // Cleared only now, because CreateInstance hands the module a pointer to these very bytes.
    m_pendingState.clear();
    m_statePending = false;
}

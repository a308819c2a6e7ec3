/*
 * Fits a component's connectors to the channels of its audio device and links the component's code
 * and samples to the stream. Refresh brings the connector list to the channel count, parking
 * unlinked surplus connectors as spares before it retypes and renames the rest.
 * CollectDeviceSources turns input offsets into pointers into a process's data block, so it has to
 * run again once that block changes. CDeviceInputCode owns one copy of a code entry: Use replaces
 * it under the audio lock, while the allocation, compile and initialisation requests each keep
 * their own pass ids.
 */
#include "streams/devices/DeviceStreamSupport.h"

#include "asm/CodeBufferRoom.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "asm/Disassembler.h"
#include "asm/Var.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/Inst.h"
#include "platform/Format.h"
#include "platform/ProcessState.h"
#include "streams/AudioOutputProcessing.h"
#include "streams/MonoSoundProcess.h"
#include "streams/SoundDataBlock.h"

#include <algorithm>

namespace
{

constexpr int32_t kListedInstructions = 400;

int16_t ChannelRow(size_t index)
{
    return static_cast<int16_t>(2 * index + 3);
}

std::string ListCode(const platform::ExecutableMemory& code, int32_t size)
{
    if (code.Data() == nullptr || size <= 0)
        return {};
    return ListMachineCode(code.Data(), size, 0, kListedInstructions);
}

} // namespace

template <class Connector> void CChannelConnectors<Connector>::Append(Connector* connector)
{
    // A spare may come back as Template from an earlier TypeAndName, so the type is set anew. The
    // index is the size before the push and thus equals the position.
    connector->SetType(kCtMono);
    connector->SetIndex(static_cast<int>(m_connectors.size()));
    m_connectors.push_back(connector);
}

template <class Connector> void CChannelConnectors<Connector>::Grow(int32_t count, int16_t x)
{
    // Spares that still have links stay at the front; from the first link-less one on, all
    // come back, the last first, so each returns to the index it had.
    size_t first = 0;
    while (first < m_spares.size() && m_spares[first]->HasLinks())
        ++first;
    // This loop ignores count, so the list can grow past it; Refresh calls Shrink afterwards to
    // park the surplus again.
    while (m_spares.size() > first)
    {
        // Ownership moves to the raw pointer list. After a shrink from 5 to 2 the spares hold 4,
        // 3, 2, and taking from the back restores 2, 3, 4.
        Append(m_spares.back().release());
        m_spares.pop_back();
    }
    while (static_cast<int32_t>(m_connectors.size()) < count && !m_spares.empty())
    {
        Append(m_spares.back().release());
        m_spares.pop_back();
    }
    while (static_cast<int32_t>(m_connectors.size()) < count)
        Append(new Connector(&m_owner, static_cast<int>(m_connectors.size()), x,
                             ChannelRow(m_connectors.size())));
}

template <class Connector> void CChannelConnectors<Connector>::Shrink(int32_t count)
{
    // With 6 connectors, a count of 2 and a link on index 3, connectors 5 and 4 are parked while 3
    // and 2 stay. The count must not be negative, because back() needs a connector.
    while (static_cast<int32_t>(m_connectors.size()) > count && !m_connectors.back()->HasLinks())
    {
        m_spares.emplace_back(m_connectors.back());
        m_connectors.pop_back();
    }
}

template <class Connector>
void CChannelConnectors<Connector>::TypeAndName(int32_t count,
                                                const std::vector<std::string>& names)
{
    for (size_t i = 0; i < m_connectors.size(); ++i)
    {
        const bool channel = static_cast<int32_t>(i) < count;
        m_connectors[i]->SetType(channel ? kCtMono : kCtTemplate);
        // A channel without an entry in names stays Mono but bears the not-applicable name.
        m_connectors[i]->SetName(channel && i < names.size() ? names[i] : kNotApplicableName);
    }
}

template <class Connector>
void CChannelConnectors<Connector>::Refresh(int32_t count, int16_t x,
                                            const std::vector<std::string>& names)
{
    // Types and names come last because linked connectors may remain beyond count and must become
    // Template.
    Grow(count, x);
    Shrink(count);
    TypeAndName(count, names);
}

template <class Connector> void CChannelConnectors<Connector>::MakeUpTo(int32_t count, int16_t x)
{
    while (static_cast<int32_t>(m_connectors.size()) < count)
        Append(new Connector(&m_owner, static_cast<int>(m_connectors.size()), x,
                             ChannelRow(m_connectors.size())));
}

// The template bodies live in this source file, so other files can link against just these two
// instantiations.
template class CChannelConnectors<CConnectorIn>;
template class CChannelConnectors<CConnectorOut>;

void RepaintDeviceWindow(CSynth& engine)
{
    if (GetRunMode() != 1)
        engine.RequestRedraw(nullptr, nullptr, false);
}

void CollectDeviceSources(CMonoSoundProcess* process, const std::vector<CConnectorIn*>& inputs,
                          int32_t passId, const float** sources, size_t count)
{
    // Every slot is cleared first, so those beyond the inputs or skipped below read as null.
    std::fill(sources, sources + count, nullptr);
    if (process == nullptr)
        return;
    CSoundDataBlock& block = process->GetData();
    count = std::min(count, inputs.size());
    for (size_t i = 0; i < count; ++i)
    {
        if (inputs[i]->GetType() == kCtTemplate)
            continue;
        // An offset outside the new block would read foreign memory.
        const int32_t offset = inputs[i]->GetOffset(passId);
        if (offset >= 0 && block.Contains(offset, sizeof(float)))
            sources[i] = reinterpret_cast<const float*>(block.GetBytes() + offset);
    }
}

std::string GetDeviceOutputCodeListing(CInst& component, IAudioOutputProcessing& processing,
                                       bool deviceSelected, int32_t passId)
{
    if (CSynth* engine = component.GetSynth(); engine && !engine->GetCrashMessage().empty())
        return engine->GetCrashMessage();
    if (!deviceSelected)
        return "No audio code compiled";
    std::string text;
    for (size_t i = 0; i < component.GetInputs().size(); ++i)
        text += platform::Format("in%d=%d\r\n", static_cast<int>(i),
                                 component.GetInputs()[i]->GetOffset(passId));
    // Taken after the offsets are read and held until the return, so it covers both code listings.
    AudioEngineGuard lock;
    text += "\r\n***** Init ***** \r\n";
    text += ListCode(processing.GetInitCode(), processing.GetInitCodeSize());
    text += "\r\n***** Sample Rate ***** \r\n";
    text += ListCode(processing.GetMainCode(), processing.GetMainCodeSize());
    return text;
}

// Defined here, like the destructor, because the unique_ptr needs the complete CCompiledCode,
// which the header merely declares.
CDeviceInputCode::CDeviceInputCode() = default;

CDeviceInputCode::~CDeviceInputCode()
{
    if (m_code)
        m_code->ForgetUsers();
}

void CDeviceInputCode::Use(const std::string& name, const std::string& text)
{
    // Assembled, when the process has not yet, before the audio mutex is taken.
    std::unique_ptr<CCompiledCode> code = CloneNamedCode(name, text);
    AudioEngineGuard lock;
    if (m_code)
        m_code->ForgetUsers();
    // The previous copy is destroyed by this assignment, still under the lock.
    m_code = std::move(code);
}

bool CDeviceInputCode::IsNewAllocation(int32_t passId)
{
    return IsNewPass(passId, m_allocatePassId);
}

void CDeviceInputCode::Compile(int32_t passId, int32_t slot, unsigned char* buffer,
                               int32_t& position)
{
    // The slot is checked before it indexes the pass ids. Each slot has its own id, so one pass
    // can fetch slots 1, 2 and 3 in turn.
    if (slot < 1 || slot > 3 || !IsNewPass(passId, m_compilePassIds[static_cast<size_t>(slot)]))
        return;
    AppendCodeStage(m_code, slot, buffer, position);
}

void CDeviceInputCode::InitData(int32_t passId, CMonoSoundProcess* process)
{
    if (!IsNewPass(passId, m_initPassId) || !m_code || process == nullptr)
        return;
    m_code->AddMonoProcess(process);
    CSoundDataBlock& block = process->GetData();
    // A variable that does not fit whole into the process's block is passed over, so nothing is
    // written outside it.
    for (CVar* var : m_code->m_vars)
        if (block.Contains(var->GetOffset(), var->GetSize()))
            var->WriteValue(passId, block.GetBytes());
}

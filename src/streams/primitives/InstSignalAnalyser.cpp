/*
 * Measures a poly section outside normal playback: on a trigger it compiles what is linked to its
 * poly input into two buffers of its own, one for init code and one for the code run per sample,
 * and runs them for a single voice. L2R_TriggerId holds the audio-engine lock while
 * PolyStreamEndPointCompileAndInit allocates offsets, fills both buffers, sets up a process and
 * passes its data block to RunAnalysis. RunAnalysis stores one value and one cycle count per
 * sample and then triggers the outputs. The results are fetched through R2L_GetFloatArray, the
 * disassembly through R2L_GetString.
 */
#include "streams/primitives/InstSignalAnalyser.h"

#include "asm/CodeBufferRoom.h"
#include "asm/CodeGuard.h"
#include "asm/CodeLibrary.h"
#include "asm/Disassembler.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "graph/RequestLock.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/StringTable.h"
#include "platform/sys/FaultGuard.h"
#include "registry/ConnectorTypes.h"
#include "streams/PolyProcessList.h"
#include "streams/SoundDataBlock.h"
#include "streams/SoundInitCollector.h"

#include <x86intrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

constexpr int kPolyInput = 0;
constexpr int kSampleCountInput = 1;
constexpr int kTriggerInput = 2;
constexpr int kValuesOutput = 0;
constexpr int kListingOutput = 1;
constexpr int kTimingsOutput = 2;
// The library code sits in slot 1 of its objects.
constexpr int32_t kLibrarySlot = 1;
// Compiled in the order given here, not in numerical order.
constexpr int32_t kSampleSlots[] = {2, 1, 3};
constexpr int32_t kInitSlots[] = {0};
constexpr int32_t kListingLines = 400;

// 0xC3 is the x86 near return, so a call into a buffer without other code comes straight back. The
// buffer is made writable for the fill and executable again afterwards.
void FillWithReturns(platform::ExecutableMemory& buffer)
{
    buffer.MakeWritable();
    std::memset(buffer.Data(), 0xC3, buffer.Size());
    buffer.MakeExecutable();
}

} // namespace

CInstSignalAnalyser::CInstSignalAnalyser(int16_t typeCode, CInstCustom* parent,
                                         platform::PointF position)
    : CInst(typeCode, parent, position)
{
    m_sampleCode.Resize(kCodeBufferSize);
    m_initCode.Resize(kCodeBufferSize);
    FillWithReturns(m_sampleCode);
    FillWithReturns(m_initCode);
}

CInstSignalAnalyser::~CInstSignalAnalyser() = default;

std::string CInstSignalAnalyser::GetName()
{
    return platform::LoadResourceString(kNameTextId);
}

std::string CInstSignalAnalyser::GetHelpText()
{
    return platform::LoadResourceString(kHelpTextId);
}

void CInstSignalAnalyser::Detach()
{
    // R2L_GetString answers with an empty string from here until the next compile.
    m_compiled = false;
    CInst::Detach();
}

void CInstSignalAnalyser::UpdateOutputs()
{
    L2R_TypeChanged(NewPassId(), kPolyInput);
}

void CInstSignalAnalyser::L2R_TypeChanged(int32_t passId, int)
{
    // A pass id seen before is ignored, which stops a type change that travels back here within
    // the same pass.
    if (!IsNewPass(passId, m_typeChangePassId) || m_parent == nullptr ||
        m_parent->m_content == nullptr)
        return;
    // The type is passed on only while the component stands in its parent's list at its own index.
    const std::vector<CInst*>& components = m_parent->m_content->m_components;
    if (m_index < 0 || size_t(m_index) >= components.size() || components[size_t(m_index)] != this)
        return;
    if (CConnectorIn* input = GetInput(kPolyInput))
        input->R2L_SetInOutType(passId, kCtPoly);
}

void CInstSignalAnalyser::L2R_TriggerId(int32_t, int index)
{
    CSynth* engine = GetSynth();
    if (index != kTriggerInput || engine == nullptr)
        return;
    std::string report;
    {
        AudioEngineGuard lock;
        // Cleared on every way out, a failed allocation included.
        struct PolyAllocation
        {
            bool& flag;
            explicit PolyAllocation(bool& flag) : flag(flag) { flag = true; }
            ~PolyAllocation() { flag = false; }
        } allocating(engine->m_polyAllocation);
        // The type change shares its pass id with the compile and comes first, so the input is set
        // to poly before its section is compiled.
        const int32_t passId = NewPassId();
        L2R_TypeChanged(passId, kPolyInput);
        report = PolyStreamEndPointCompileAndInit(passId);
    }
    // Never a message box while the audio thread may wait for the lock.
    if (!report.empty())
        platform::MessageBox(report, "", platform::kMbOk);
}

void CInstSignalAnalyser::L2R_GetPolyStreamEndPoints(int32_t, EndPointSet& endPoints, int index)
{
    if (index == kPolyInput)
        endPoints.insert(this);
}

CInst::FloatArray* CInstSignalAnalyser::R2L_GetFloatArray(int32_t, int index)
{
    if (index == kValuesOutput)
        return m_valueAnswers.Answer(GetSynth(), m_values);
    if (index == kTimingsOutput)
        return m_timingAnswers.Answer(GetSynth(), m_timings);
    return nullptr;
}

std::string CInstSignalAnalyser::R2L_GetString(int32_t, int)
{
    CRequestLock lock(GetSynth());
    if (!m_compiled)
        return {};
    return "***** Init ***** \r\n" +
           ListMachineCode(m_initCode.Data(), m_initCodeSize, 0, kListingLines) +
           "\r\n***** Sample Rate ***** \r\n" +
           ListMachineCode(m_sampleCode.Data(), m_sampleCodeSize, 0, kListingLines);
}

// Puts the section's code for the given slots between the library's prologue and epilogue. On
// false, size still holds the position that was reached, which can lie beyond the buffer, so the
// caller must replace it before using it as a length.
bool CInstSignalAnalyser::CompileBuffer(platform::ExecutableMemory& buffer, int32_t& size,
                                        const int32_t* slots, int slotCount, int32_t passId)
{
    buffer.MakeWritable();
    unsigned char* code = buffer.Data();
    // Bytes behind the new code stay returns, with nothing left over from an earlier, longer
    // compile.
    std::memset(code, 0xC3, buffer.Size());
    int32_t position = 0;
    bool fits = true;
    {
        CodeBufferRoom room(code, int32_t(buffer.Size()));
        AppendCodeStage(GetLibraryCode(kLibraryPrologue, false), kLibrarySlot, code, position);
        CConnectorIn* input = GetInput(kPolyInput);
        for (int i = 0; i < slotCount && input != nullptr; ++i)
            input->R2L_Compile(passId, slots[i], code, position);
        AppendCodeStage(GetLibraryCode(kLibraryEpilogue, false), kLibrarySlot, code, position);
        // Asked while room still exists, and only after the epilogue, which needs space too.
        fits = !room.Overflowed() && position <= int32_t(buffer.Size());
    }
    // Code cut off somewhere must never run: the buffer returns at once.
    if (!fits)
        code[0] = 0xC3;
    buffer.MakeExecutable();
    size = position;
    return fits;
}

std::string CInstSignalAnalyser::PolyStreamEndPointCompileAndInit(int32_t passId)
{
    CConnectorIn* input = GetInput(kPolyInput);
    // Offsets are allocated before any code is compiled. The count starts behind the block's
    // header and later goes to Rebuild as the data size.
    int32_t dataSize = kDataBlockHeaderSize;
    if (input != nullptr)
        input->R2L_AllocateOffsets(passId, dataSize);

    std::string report;
    const bool sampleFits = CompileBuffer(m_sampleCode, m_sampleCodeSize, kSampleSlots,
                                          int(std::size(kSampleSlots)), passId);
    const bool initFits =
        CompileBuffer(m_initCode, m_initCodeSize, kInitSlots, int(std::size(kInitSlots)), passId);
    for (int32_t size : {m_sampleCodeSize, m_initCodeSize})
        if (size > kCodeWarningSize)
        {
            if (!report.empty())
                report += "\r\n";
            report += platform::Format("CInstSignalAnalyser::PolyStreamEndPointCompileAndInit> "
                                       "error: using more than %d bytes",
                                       kCodeWarningSize);
        }
    // R2L_GetString gives nothing while this is false, so it is set before the listing output is
    // triggered.
    m_compiled = true;
    if (CConnectorOut* listing = GetOutput(kListingOutput))
        listing->L2R_TriggerId(passId);
    if (!sampleFits || !initFits)
    {
        // Only the listings' lengths stay within the buffers.
        m_sampleCodeSize = sampleFits ? m_sampleCodeSize : 1;
        m_initCodeSize = initFits ? m_initCodeSize : 1;
        return report + platform::Format("\r\nThe code does not fit into the %d bytes of the "
                                         "analyser's buffers and was not run.",
                                         kCodeBufferSize);
    }

    CPolyProcessList processes(GetSynth());
    CSoundInitCollector collector(this);
    collector.SetPassId(passId);
    collector.SetFirstPass(true);
    if (input != nullptr)
        input->R2L_InitSound(passId, &collector);
    processes.Rebuild(0, collector, dataSize);
    // Without a process nothing is run, and the values and timings of the last run stay.
    if (CPolySoundProcess* process = processes.AddProcess(nullptr))
    {
        // The template gave the block the values of the section's value outputs; the code's
        // variables start at their initial values.
        CSoundDataBlock& block = process->GetData();
        collector.InitAllLanes(passId, block);
        // Only voice 0 sounds.
        const uint32_t mask[kDataBlockLanes] = {0xFFFFFFFFu, 0, 0, 0};
        std::memcpy(block.GetBytes() + kChannelMaskOffset, mask, sizeof(mask));
        RunAnalysis(block);
    }
    return report;
}

void CInstSignalAnalyser::RunAnalysis(CSoundDataBlock& block)
{
    const int32_t passId = NewPassId();
    CConnectorIn* input = GetInput(kPolyInput);
    const int32_t requested = GetInput(kSampleCountInput) != nullptr
                                  ? GetInput(kSampleCountInput)->GetInt(passId)
                                  : kDefaultSampleCount;
    // A request of 0 or less becomes 1, so at least one sample is run; anything above
    // kMaxSampleCount is cut to it.
    m_sampleCount = std::clamp(requested, 1, kMaxSampleCount);
    // Filled with zeros, which remain as the result when the section's offset cannot be read.
    std::vector<float> values(size_t(m_sampleCount), 0.0f);
    std::vector<uint64_t> cycles(size_t(m_sampleCount), 0);
    {
        platform::ScopedCodeFpuControl fpu;
        // Runs once before the first sample; the samples then work on the same block, so state in
        // it carries over from one to the next.
        CallGeneratedCode(m_initCode.Data(), m_initCodeSize, block.GetBytes(), 0);
        const int32_t offset = input != nullptr ? input->GetOffset(passId) : -1;
        // Checked once for the whole row, although only its first float, that of voice 0, is
        // copied below.
        const bool readable = block.Contains(offset, kDataBlockRowSize);
        for (int32_t i = 0; i < m_sampleCount; ++i)
        {
            // The difference is in raw time-stamp counter ticks and includes the overhead of
            // CallGeneratedCode and whatever interrupts the thread. The value is copied after the
            // second reading, so the copy is not counted.
            const uint64_t start = __rdtsc();
            CallGeneratedCode(m_sampleCode.Data(), m_sampleCodeSize, block.GetBytes(), i);
            cycles[size_t(i)] = __rdtsc() - start;
            if (readable)
                std::memcpy(&values[size_t(i)], block.GetBytes() + offset, sizeof(float));
        }
    }
    m_values.assign(values.begin(), values.end());
    m_timings.resize(cycles.size());
    // A float holds whole numbers exactly only up to 16777216; larger counts are rounded.
    for (size_t i = 0; i < cycles.size(); ++i)
        m_timings[i] = float(cycles[i]);
    // Both arrays are stored by now, so a receiver that reads back at once finds values and
    // timings of the same run.
    if (CConnectorOut* output = GetOutput(kValuesOutput))
        output->L2R_TriggerId(passId);
    if (CConnectorOut* output = GetOutput(kTimingsOutput))
        output->L2R_TriggerId(passId);
}

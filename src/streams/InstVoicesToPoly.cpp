/*
 * Builds the machine code that renders a section's voices and manages the processes whose data
 * blocks hold them, one voice per lane. A build gathers the end points behind the outputs, gives
 * them offsets in one common data layout, lets each append its code and collects initial values.
 * The full build is staged: laid out under the audio-engine lock, finished without it and
 * published under it again. Relink instead compiles anew on the existing layout, under the lock
 * throughout. Voice events find or take a lane under the same lock.
 */
#include "streams/InstVoicesToPoly.h"

#include "asm/CodeBufferRoom.h"
#include "asm/CodeGuard.h"
#include "asm/CodeLibrary.h"
#include "asm/Disassembler.h"
#include "asm/Var.h"
#include "engine/AudioEngineLock.h"
#include "engine/CodeBuffer.h"
#include "engine/StagedBuild.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/StringTable.h"
#include "platform/sys/FaultGuard.h"
#include "streams/PolyStreamEndPoint.h"
#include "streams/Voices.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace
{

constexpr int32_t kPolyLibrarySlot = 1;
// The poly code runs slots 2, 1 and 3 of each end point in turn; the initialisation code slot 0.
constexpr int32_t kPolyCodeSlots[] = {2, 1, 3};
constexpr int32_t kPolyInitSlots[] = {0};
// Spare processes a build makes: as many as the list keeps, so that voices start on the audio
// thread by copying a block, without allocating, up to that many processes.
constexpr int kBuildSpareProcesses = int(CPolyProcessList::kMaxSpareProcesses);
// Processes that start while a build is staged, kept for its initialisation code without
// allocating.
constexpr size_t kInitPendingRoom = 64;
// Lines of a code listing at most.
constexpr int32_t kListingLines = 400;

// The data-block offsets of the voice value outputs, by output index.
constexpr int32_t kVoiceValueOffsets[] = {
    kPitchFrequencyOffset, kPitchOffset, kVelocityOffset,  kChannelGateOffset,
    kChannelTriggerOffset, kTagOffset,   kChannelIdOffset, kChannelGlobalIdOffset,
};

bool IsDoubleVar(const CVar* var)
{
    return var->GetType() == kVarDouble || var->GetType() == kVarDoubleArray;
}

// The width of one lane of a double variable, and of the 32-byte group that holds its four
// lanes.
constexpr int32_t kDoubleLaneSize = 8;
constexpr int32_t kDoubleGroupSize = kDataBlockLanes * kDoubleLaneSize;

} // namespace

CInstVoicesToPoly::CInstVoicesToPoly(int16_t typeCode, CInstCustom* parent,
                                     platform::PointF position)
    : CInst(typeCode, parent, position), m_collector(this), m_processes(CInst::GetSynth())
{
    // Both buffers start small; a build gives them the code buffer size.
    ResizeCodeBuffer(&m_initCode, m_initCodeSize, 16);
    ResizeCodeBuffer(&m_polyCode, m_polyCodeSize, 16);
    m_initPending.reserve(kInitPendingRoom);
    // Built here rather than at the first voice, which starts on the audio thread.
    GetPitchFrequencyTable();
    if (CSynth* synth = GetSynth())
        synth->AddVoicesToPoly(this);
    AddToModuleAttachList();
}

CInstVoicesToPoly::~CInstVoicesToPoly()
{
    // In a destructor the call resolves to this class's version, whatever a derived type
    // overrides.
    OnDetach();
    RemoveFromModuleAttachList();
}

std::string CInstVoicesToPoly::GetName()
{
    return platform::LoadResourceString(kNameTextId);
}

std::string CInstVoicesToPoly::GetHelpText()
{
    return platform::LoadResourceString(kHelpTextId);
}

void CInstVoicesToPoly::Detach()
{
    CInst::Detach();
    OnDetach();
    RemoveFromModuleAttachList();
}

void CInstVoicesToPoly::Attach()
{
    CInst::Attach();
    OnAttach();
    AddToModuleAttachList();
}

void CInstVoicesToPoly::OnDetach()
{
    CInst::OnDetach();
    CSynth* synth = GetSynth();
    if (synth != nullptr)
    {
        AudioEngineGuard lock;
        m_processes.Clear();
        synth->RemoveVoicesToPoly(this);
        // Also while the engine goes: an end point that leaves first forgets itself here
        // (ForgetEndPoint), so every one in the set still exists and must forget this one.
        for (IPolyStreamEndPoint* endPoint : std::vector(m_endPoints.begin(), m_endPoints.end()))
            endPoint->DetachVoices(this);
    }
    // A later OnDetach finds the set empty and has no end point left to notify.
    m_endPoints.clear();
}

void CInstVoicesToPoly::OnAttach()
{
    // Only the engine registration comes back here; the end-point set stays empty until the next
    // CollectEndPoints.
    if (CSynth* synth = GetSynth())
        synth->AddVoicesToPoly(this);
}

int32_t CInstVoicesToPoly::R2L_GetOffset(int32_t, int index)
{
    // Index 2 gives kVelocityOffset, for example; an index outside the table gives 0.
    if (index < 0 || size_t(index) >= std::size(kVoiceValueOffsets))
        return 0;
    return kVoiceValueOffsets[index];
}

std::string CInstVoicesToPoly::R2L_GetString(int32_t, int)
{
    return m_paintedText.Read(GetSynth(), [this] { return m_processes.DumpText(); });
}

// Tries a free lane of a process already in use first and starts another process only when there
// is none. In a shared process only the new voice's lane may be initialised, because other lanes
// may hold sounding voices; in a newly started one the whole block is.
void CInstVoicesToPoly::L2R_VoiceNew(int32_t, int32_t voiceId, int32_t pitch, int32_t velocity,
                                     int32_t tag, IVoices* voiceOwner, int)
{
    // Without end points no code would render the voice, so no lane is taken.
    if (m_endPoints.empty() || GetSynth() == nullptr)
        return;
    AudioEngineGuard lock;
    const CPolyProcessList::LanePlace place = m_processes.TakeFreeLane();
    if (place.process != nullptr)
    {
        // Pitch and velocity narrow to one byte, so only values from 0 to 255 arrive unchanged.
        place.process->StartVoice(place.lane, voiceId, uint8_t(pitch), uint8_t(velocity), tag);
        // The order counts: the initialisation code runs last, on a block that already holds the
        // voice's values and what the collector wrote for the lane.
        m_collector.InitLane(NewPassId(), place.process->GetData(), place.lane);
        InitVoiceLane(place.process->GetData(), place.lane);
        KeepForInitCode(place.process);
        return;
    }
    CPolySoundProcess* process = m_processes.AddProcess(voiceOwner);
    if (process == nullptr)
    {
        // No process holds the voice (no layout, or every process the code runs is taken): it
        // has ended for its owner at once, which would otherwise keep its record for good.
        if (voiceOwner != nullptr && IVoices::IsLive(voiceOwner))
            voiceOwner->ReleaseVoice(voiceId);
        return;
    }
    process->StartVoice(0, voiceId, uint8_t(pitch), uint8_t(velocity), tag);
    // Lane 0 holds the voice. The other lanes have none yet but still get their values written,
    // since the whole block is initialised next.
    for (int16_t lane = 1; lane < CPolySoundProcess::kLaneCount; ++lane)
        process->WriteLaneValues(lane);
    m_collector.InitAllLanes(NewPassId(), process->GetData());
    // Runs directly on the block, without the scratch copy of InitVoiceLane, as no other voice
    // shares this process yet.
    if (!m_initCodeEmpty)
        RunInitCode(process->GetData());
    KeepForInitCode(process);
}

// While no initialisation code fits the layout, RunInitCode does nothing; the processes remembered
// here get it from Publish. A second voice in the same process finds it already listed, so the
// code runs once per block.
void CInstVoicesToPoly::KeepForInitCode(CPolySoundProcess* process)
{
    if (m_initCodeCompiled ||
        std::find(m_initPending.begin(), m_initPending.end(), process) != m_initPending.end())
        return;
    m_initPending.push_back(process);
}

void CInstVoicesToPoly::L2R_VoiceAttack(int32_t, int32_t voiceId, int32_t pitch, int32_t velocity,
                                        int32_t tag, int)
{
    WithVoice(voiceId, [&](CPolySoundProcess& process, int16_t lane)
              { process.Attack(lane, uint8_t(pitch), uint8_t(velocity), tag); });
}

void CInstVoicesToPoly::L2R_VoiceUpdate(int32_t, int32_t voiceId, int32_t pitch, int32_t velocity,
                                        int32_t tag, int)
{
    WithVoice(voiceId, [&](CPolySoundProcess& process, int16_t lane)
              { process.Update(lane, uint8_t(pitch), uint8_t(velocity), tag); });
}

void CInstVoicesToPoly::L2R_VoiceRelease(int32_t, int32_t voiceId, int32_t, int32_t, int32_t, int)
{
    WithVoice(voiceId,
              [this](CPolySoundProcess& process, int16_t lane)
              {
                  process.Release(lane);
                  // Reached only when the voice was found, so a release for an unknown id is not
                  // counted.
                  m_processes.CountRelease();
              });
}

// Applies a change to the lane that plays the voice, holding the audio-engine lock for both the
// lookup and the change so that the lane cannot pass to another voice in between. An id that no
// process holds is ignored.
template <typename Change> void CInstVoicesToPoly::WithVoice(int32_t voiceId, Change change)
{
    if (GetSynth() == nullptr)
        return;
    AudioEngineGuard lock;
    const CPolyProcessList::LanePlace place = m_processes.FindVoice(voiceId);
    if (place.process != nullptr)
        change(*place.process, place.lane);
}

// A build of the section staged by StageBuild; see IStagedBuild.
class CStagedPolyBuild : public IStagedBuild
{
public:
    CStagedPolyBuild(CInstVoicesToPoly& component, CSynth& engine, int32_t passId)
        : m_component(component), m_engine(engine), m_passId(passId)
    {
    }
    ~CStagedPolyBuild() override
    {
        // Holds what this build still owns: the spares it made if Publish returned early,
        // otherwise those that AddSpares handed back. In Build they are deleted after the lock has
        // been released.
        for (CPolySoundProcess* spare : m_spares)
            delete spare;
    }

    // Makes the code executable and allocates memory. Build calls it outside the lock, so that the
    // audio thread need not wait for this work.
    void Finish() override
    {
        MakeStagedCodeExecutable(m_poly);
        MakeStagedCodeExecutable(m_init);
        // StageBuild leaves 0 here when the layout was too large; the build then has no use for
        // spares or a scratch block.
        if (m_dataSize <= 0)
            return;
        // Spares start as a copy of the template when taken into use: only their size counts.
        CSoundDataBlock shape(true);
        if (!shape.Allocate(m_dataSize) || !m_scratch.Allocate(m_dataSize))
            return;
        for (size_t i = 0; i < m_sparesToMake; ++i)
            m_spares.push_back(m_component.m_processes.MakeSpare(shape));
    }

    void Publish() override
    {
        CInstVoicesToPoly& component = m_component;
        // The engine is asked first, by address alone, because the component may have gone while
        // the lock was free; its fields may be read only after that. A different generation means
        // that a later StageBuild has replaced the layout this code was made for.
        if (!m_engine.HasVoicesToPoly(&component) || m_generation != component.m_buildGeneration)
            return;
        CInstVoicesToPoly::PutCodeInPlace(m_poly, component.m_polyCode, component.m_polyCodeSize,
                                          m_polyEmpty, CInstVoicesToPoly::kPolyCodeTooBigTextId,
                                          m_tooBig);
        component.m_polyCodeEmpty = m_polyEmpty;
        component.m_polyCodeCompiled = true;
        CInstVoicesToPoly::PutCodeInPlace(m_init, component.m_initCode, component.m_initCodeSize,
                                          m_initEmpty, CInstVoicesToPoly::kInitCodeTooBigTextId,
                                          m_tooBig);
        component.m_initCodeEmpty = m_initEmpty;
        // From here on RunInitCode lets the code run, which the loop over the pending processes
        // below relies on.
        component.m_initCodeCompiled = true;
        // The swap leaves the component's old block in this build, to be freed with it. After a
        // failed allocation the sizes differ and the component keeps its old block, whose size
        // InitVoiceLane checks before use.
        if (m_scratch.GetSize() == component.m_dataSize)
            component.m_scratch.Swap(m_scratch);
        m_spares = component.m_processes.AddSpares(std::move(m_spares));
        for (IPolyStreamEndPoint* endPoint :
             std::vector(component.m_endPoints.begin(), component.m_endPoints.end()))
            endPoint->OnPolyProcessesChanged(m_passId);
        // The voices that started since the layout missed their initialisation code.
        std::vector<CPolySoundProcess*>& pending = component.m_initPending;
        // The walk goes over the active processes, not the pending ones: a pending pointer may
        // belong to a process that is no longer active, so it is compared but never followed.
        if (!component.m_initCodeEmpty)
            for (CPolySoundProcess* process : component.m_processes.GetActiveProcesses())
                if (std::find(pending.begin(), pending.end(), process) != pending.end())
                    component.RunInitCode(process->GetData());
        pending.clear();
    }

    void Report() override
    {
        // Publish filled the list under the lock; the messages wait until Build has released it,
        // because a message box stays open until the user answers.
        for (const CInstVoicesToPoly::CodeTooBig& report : m_tooBig)
            CInstVoicesToPoly::ShowCodeTooBig(report);
    }

    StagedCode m_poly;
    StagedCode m_init;
    bool m_polyEmpty = true;
    bool m_initEmpty = true;
    int32_t m_dataSize = 0;
    // The number of spares the process list lacked when the build was staged.
    size_t m_sparesToMake = 0;
    // The component's build count at staging time, compared in Publish to detect a newer build.
    uint64_t m_generation = 0;

private:
    // May refer to a component that is already gone by the time of Publish, which therefore checks
    // before using it.
    CInstVoicesToPoly& m_component;
    CSynth& m_engine;
    int32_t m_passId;
    CSoundDataBlock m_scratch{true};
    std::vector<CPolySoundProcess*> m_spares;
    std::vector<CInstVoicesToPoly::CodeTooBig> m_tooBig;
};

// Runs the phases of one build back to back. The lock is free during Finish, so voices may start
// and another build may be staged meanwhile; KeepForInitCode covers the first case and the
// generation check in Publish the second.
void CInstVoicesToPoly::Build(int32_t passId)
{
    std::unique_ptr<IStagedBuild> build;
    {
        AudioEngineGuard lock;
        build = StageBuild(passId);
    }
    if (!build)
        return;
    build->Finish();
    {
        AudioEngineGuard lock;
        build->Publish();
    }
    build->Report();
}

// Offsets are allocated before the code is laid out and the initial values are collected, since
// both refer to places in the data block. The caller holds the audio-engine lock.
std::unique_ptr<IStagedBuild> CInstVoicesToPoly::StageBuild(int32_t passId)
{
    CSynth* synth = GetSynth();
    // Nothing runs the section while no audio runs (only outside the exported run times).
    if (synth == nullptr || !synth->IsAudioRunning() || passId == m_lastBuildPass)
        return nullptr;
    // Relink compares against the same field, so a pass id that has built the section does not
    // relink it as well, nor the other way round.
    m_lastBuildPass = passId;
    auto build = std::make_unique<CStagedPolyBuild>(*this, *synth, passId);
    synth->m_polyAllocation = true;
    CollectEndPoints(passId);
    // One running offset passes through all end points, each continuing where the last one
    // stopped. If the header took 64 bytes and two end points 128 and 32, the data size would be
    // 224.
    int32_t offset = kDataBlockHeaderSize;
    for (IPolyStreamEndPoint* endPoint : std::vector(m_endPoints.begin(), m_endPoints.end()))
    {
        endPoint->AttachVoices(this);
        endPoint->AllocatePolyOffsets(passId, offset);
    }
    m_dataSize = offset;
    if (IsDataLayoutTooLarge(m_dataSize))
    {
        // No data block holds the layout: no voice gets a process, and nothing is allocated.
        platform::Log(platform::Format("The voices' streams need more than the %d bytes a data "
                                       "block holds: they stay silent",
                                       kMaxDataBlockSize));
        m_processes.Clear();
        m_processes.GetTemplate().Free();
        // Size 0 carries the failure on: Finish makes no spares and MarkDoubleRows marks no rows.
        m_dataSize = 0;
    }
    m_codeTooBig.clear();
    // The fault belonged to the code being replaced; the new code gets its own first run.
    m_initCodeFaulted = false;
    LayOutBuffer(build->m_poly, build->m_polyEmpty, kPolyCodeSlots, int(std::size(kPolyCodeSlots)),
                 true, passId);
    LayOutBuffer(build->m_init, build->m_initEmpty, kPolyInitSlots, int(std::size(kPolyInitSlots)),
                 false, passId);
    // The old initialisation code does not fit the new layout.
    m_initCodeCompiled = false;
    // Processes noted for an earlier build are dropped; those that start from now on are noted for
    // this one.
    m_initPending.clear();
    CollectInit(NewPassId(), true);
    CollectInit(NewPassId(), false);
    // Spares of the same size stay; the others go, and the build makes them anew.
    m_processes.Rebuild(0, m_collector, m_dataSize);
    // Needs the new data size and the variables just collected, so it comes after both.
    MarkDoubleRows();
    synth->m_polyAllocation = false;
    build->m_dataSize = m_dataSize;
    // If the list may keep 8 spares and 3 are left, 5 are made. The min keeps the unsigned
    // subtraction from wrapping when the list holds more than that.
    build->m_sparesToMake =
        size_t(kBuildSpareProcesses) -
        std::min(m_processes.GetSpareProcesses().size(), size_t(kBuildSpareProcesses));
    // A build staged earlier but not yet published now carries an older number, so its Publish
    // returns without touching the component.
    build->m_generation = ++m_buildGeneration;
    return build;
}

void CInstVoicesToPoly::Relink(int32_t passId)
{
    CSynth* synth = GetSynth();
    // A call turned away here leaves m_lastBuildPass as it was, so the same pass can still relink
    // once the conditions hold.
    if (synth == nullptr || synth->GetMainSoundProcess() == nullptr || synth->m_compileSuspended ||
        !synth->IsAudioRunning() || passId == m_lastBuildPass)
        return;
    m_lastBuildPass = passId;
    {
        AudioEngineGuard lock;
        RelinkUnderLock(synth, passId);
    }
    // Called after the guard's scope has closed, because it shows message boxes.
    ReportCodeTooBig();
}

void CInstVoicesToPoly::RelinkUnderLock(CSynth* synth, int32_t passId)
{
    synth->m_polyAllocation = true;
    CollectEndPoints(passId);
    for (IPolyStreamEndPoint* endPoint : std::vector(m_endPoints.begin(), m_endPoints.end()))
        endPoint->AttachVoices(this);
    CompileCode(passId);
    CollectInit(NewPassId(), true);
    CollectInit(NewPassId(), false);
    // The layout and the processes stay; only the code objects and envelope records renew.
    m_processes.Rebuild(0, m_collector, 0);
    MarkDoubleRows();
    synth->m_polyAllocation = false;
    // The end points took their code in CompileCode (OnPolyProcessesChanged); once the stream
    // below each has relinked, each binds to the section again and tells its listing output.
    const std::vector<IPolyStreamEndPoint*> endPoints(m_endPoints.begin(), m_endPoints.end());
    for (IPolyStreamEndPoint* endPoint : endPoints)
    {
        endPoint->ReLinkMono(passId);
        endPoint->OnPolyProcessesChanged(passId);
    }
    m_processes.RaiseReleaseStages();
}

// Hands the code to the first caller in a pass and null to later callers with the same pass id, so
// of several end points asking in turn only one receives it.
const uint8_t* CInstVoicesToPoly::TakePolyCode(int32_t passId)
{
    if (passId == m_lastCodeRequestPass)
        return nullptr;
    m_lastCodeRequestPass = passId;
    return m_polyCode.Data();
}

void CInstVoicesToPoly::SetValueInProcesses(int32_t offset, float value)
{
    m_processes.SetValueInProcesses(offset, value);
}

void CInstVoicesToPoly::ForgetEndPoint(IPolyStreamEndPoint* endPoint)
{
    AudioEngineGuard lock;
    // Erases from the set itself, so a loop that an end point may call this from, such as the one
    // in OnDetach, has to walk a copy.
    m_endPoints.erase(endPoint);
}

std::string CInstVoicesToPoly::GetCodeText() const
{
    // Until the first compile the buffers are the small ones from the constructor, with nothing to
    // list.
    if (!m_polyCodeCompiled)
        return "No compiled yet";
    std::string text = platform::Format("Data Size=%d\r\nInit Code Size=%d\r\nCode Size=%d\r\n",
                                        m_dataSize, m_initCodeSize, m_polyCodeSize);
    text += "***** Init ***** \r\n";
    text += ListMachineCode(m_initCode.Data(), m_initCodeSize, 0, kListingLines);
    text += "\r\n***** Sample Rate ***** \r\n";
    text += ListMachineCode(m_polyCode.Data(), m_polyCodeSize, 0, kListingLines);
    return text;
}

// Keeps the active end points that have no poly code of their own. If the old set was A and B and
// the new one is B and C, A is detached here, while C is attached by the caller afterwards.
void CInstVoicesToPoly::CollectEndPoints(int32_t passId)
{
    EndPointSet found;
    for (CConnectorOut* output : std::vector<CConnectorOut*>(m_outputs))
        output->L2R_GetPolyStreamEndPoints(passId, found);
    std::set<IPolyStreamEndPoint*> kept;
    for (CInst* component : found)
    {
        auto* endPoint = dynamic_cast<IPolyStreamEndPoint*>(component);
        if (endPoint != nullptr && !endPoint->HasOwnPolyCode() && endPoint->IsActive())
            kept.insert(endPoint);
    }
    // An end point that left the section forgets this component: it must neither run the
    // section's code nor hold on to the component once it is gone.
    for (IPolyStreamEndPoint* endPoint : m_endPoints)
        if (kept.count(endPoint) == 0)
            endPoint->DetachVoices(this);
    // Replaced last, because the loop above compares the old set with the new one.
    m_endPoints = std::move(kept);
}

void CInstVoicesToPoly::CompileCode(int32_t passId)
{
    m_codeTooBig.clear();
    m_initCodeFaulted = false;
    BuildBuffer(m_polyCode, m_polyCodeSize, m_polyCodeEmpty, kPolyCodeSlots,
                int(std::size(kPolyCodeSlots)), true, passId, kPolyCodeTooBigTextId);
    m_polyCodeCompiled = true;
    BuildBuffer(m_initCode, m_initCodeSize, m_initCodeEmpty, kPolyInitSlots,
                int(std::size(kPolyInitSlots)), false, passId, kInitCodeTooBigTextId);
    m_initCodeCompiled = true;
    // The end points take the code's address in this call, so both buffers must already be in
    // place.
    for (IPolyStreamEndPoint* endPoint : std::vector(m_endPoints.begin(), m_endPoints.end()))
        endPoint->OnPolyProcessesChanged(passId);
}

// Writes the prologue, the optional voice counter, the end points' code, the counter's restore
// code and the epilogue, in this order. With the slots 2, 1 and 3, end points A and B give A2, A1,
// A3, B2, B1, B3: one end point is complete before the next begins.
void CInstVoicesToPoly::LayOutBuffer(StagedCode& code, bool& empty, const int32_t* slots,
                                     int slotCount, bool voiceCounter, int32_t passId)
{
    ReserveStagedCode(code);
    unsigned char* bytes = code.bytes.get();
    int32_t position = 0;
    // Set up before the first append, so that its overflow flag covers them all.
    CodeBufferRoom room(bytes, code.capacity);
    AppendCodeStage(GetLibraryCode(kLibraryPrologue, false), kPolyLibrarySlot, bytes, position);
    // The voice counter makes ECX the samples since the process's last voice event.
    if (voiceCounter)
        AppendCodeStage(GetLibraryCode(kLibraryVoiceCounter, false), kPolyLibrarySlot, bytes,
                        position);
    const int32_t start = position;
    for (IPolyStreamEndPoint* endPoint : std::vector(m_endPoints.begin(), m_endPoints.end()))
        for (int i = 0; i < slotCount; ++i)
            endPoint->CompilePoly(passId, slots[i], bytes, position);
    // The prologue and the voice counter do not count as content: if the end points add nothing,
    // position still equals start and the code is marked empty.
    empty = position == start;
    if (voiceCounter)
        AppendCodeStage(CompileNamedCode(kVoiceCounterRestoreCode, kVoiceCounterRestoreCode),
                        kPolyLibrarySlot, bytes, position);
    AppendCodeStage(GetLibraryCode(kLibraryEpilogue, false), kPolyLibrarySlot, bytes, position);
    // Kept even when the code does not fit, as the message reports it as the number of bytes
    // needed.
    code.length = position;
    code.fits = !room.Overflowed() && position <= code.capacity;
}

// Runs all the steps for one buffer in a single call under the caller's lock; reports collect in
// m_codeTooBig until ReportCodeTooBig shows them.
void CInstVoicesToPoly::BuildBuffer(platform::ExecutableMemory& buffer, int32_t& size, bool& empty,
                                    const int32_t* slots, int slotCount, bool voiceCounter,
                                    int32_t passId, int32_t tooBigTextId)
{
    StagedCode code;
    LayOutBuffer(code, empty, slots, slotCount, voiceCounter, passId);
    MakeStagedCodeExecutable(code);
    PutCodeInPlace(code, buffer, size, empty, tooBigTextId, m_codeTooBig);
}

// Swaps rather than copies, so the old buffer moves into the staged code and is freed along with
// it. If no executable code is ready, the old buffer stays where it is but is marked empty.
void CInstVoicesToPoly::PutCodeInPlace(StagedCode& code, platform::ExecutableMemory& buffer,
                                       int32_t& size, bool& empty, int32_t tooBigTextId,
                                       std::vector<CodeTooBig>& tooBig)
{
    if (!code.ready)
    {
        empty = true;
        return;
    }
    std::swap(buffer, code.buffer);
    std::swap(size, code.size);
    if (!code.fits)
        tooBig.push_back({tooBigTextId, code.length, code.capacity});
}

void CInstVoicesToPoly::ReportCodeTooBig()
{
    std::vector<CodeTooBig> reports;
    {
        AudioEngineGuard lock;
        // The swap empties the member under the lock, so each report is shown once and the message
        // boxes open with the lock released.
        reports.swap(m_codeTooBig);
    }
    for (const CodeTooBig& report : reports)
        ShowCodeTooBig(report);
}

void CInstVoicesToPoly::ShowCodeTooBig(const CodeTooBig& report)
{
    const std::string text = platform::LoadResourceStringOr(
        unsigned(report.textId),
        platform::Format("The voice code needs %d bytes, more than the %d bytes of its code "
                         "buffer. The voices stay silent.",
                         report.needed, report.size));
    platform::MessageBox(text, "", platform::kMbOk);
}

// Only the first pass resets the collector, so the second adds to what the first gathered. The two
// calls must therefore come as a pair, in the order true, false.
void CInstVoicesToPoly::CollectInit(int32_t passId, bool firstPass)
{
    if (firstPass)
    {
        m_collector.Reset();
        m_collector.SetCollectEnvelopes(true);
        m_collector.SetPassId(passId);
    }
    m_collector.SetFirstPass(firstPass);
    m_collector.SetOwner(this);
    for (IPolyStreamEndPoint* endPoint : std::vector(m_endPoints.begin(), m_endPoints.end()))
        endPoint->InitPolySound(passId, &m_collector);
}

void CInstVoicesToPoly::RunInitCode(CSoundDataBlock& block)
{
    // Returns without running anything while a staged build is between layout and publishing,
    // since the old code would write to offsets of the old layout.
    if (!m_initCodeCompiled || m_initCodeFaulted || m_initCode.Data() == nullptr ||
        block.GetBytes() == nullptr)
        return;
    platform::ScopedCodeFpuControl fpu;
    // Code that faulted once faults at every voice: one fault (and one log line) is enough.
    if (!CallGeneratedCode(m_initCode.Data(), m_initCodeSize, block.GetBytes(), 0))
        m_initCodeFaulted = true;
}

// The initialisation code works on the whole block, so running it on a shared one could reset
// voices in the other lanes. It runs on a copy instead, from which only the new voice's lane is
// taken back. A negative lane means that the whole block may be initialised in place.
void CInstVoicesToPoly::InitVoiceLane(CSoundDataBlock& block, int lane)
{
    if (m_initCodeEmpty)
        return;
    if (lane < 0)
    {
        RunInitCode(block);
        return;
    }
    // The scratch block can still have the size of an earlier layout until Publish swaps in a new
    // one; copying a larger block into it would run past its end.
    if (lane >= kDataBlockLanes || m_scratch.GetSize() != block.GetSize())
        return;
    std::memcpy(m_scratch.GetBytes(), block.GetBytes(), size_t(block.GetSize()));
    RunInitCode(m_scratch);
    // Only the lane's part of each row goes back: 4 bytes, or 8 in the rows of a double
    // variable, whose four lanes fill 32 bytes.
    const int32_t rows = block.GetSize() / kDataBlockRowSize;
    for (int32_t row = 0; row < rows; ++row)
    {
        // Lanes lie differently in these rows: the 4 bytes at lane 1 would be the second half of
        // lane 0's double. The loop over the variables below copies them instead.
        if (size_t(row) < m_doubleRows.size() && m_doubleRows[size_t(row)] != 0)
            continue;
        // With 16-byte rows, row 3 and lane 2 give 3 * 16 + 2 * 4 = 56.
        const int32_t position = row * kDataBlockRowSize + lane * int32_t(sizeof(uint32_t));
        std::memcpy(block.GetBytes() + position, m_scratch.GetBytes() + position, sizeof(uint32_t));
    }
    for (const CVar* var : m_collector.GetVars())
    {
        if (!IsDoubleVar(var) || !block.Contains(var->GetOffset(), var->GetSize()))
            continue;
        // An array of 96 bytes has groups at 0, 32 and 64; a remainder shorter than a full group
        // is not copied.
        for (int32_t group = 0; group + kDoubleGroupSize <= var->GetSize();
             group += kDoubleGroupSize)
        {
            // A variable at offset 128, group 32 and lane 3 give 128 + 32 + 24 = 184, so bytes 184
            // to 191 are copied.
            const int32_t position = var->GetOffset() + group + lane * kDoubleLaneSize;
            std::memcpy(block.GetBytes() + position, m_scratch.GetBytes() + position,
                        kDoubleLaneSize);
        }
    }
}

// Keeps one mark per row of the layout, so that InitVoiceLane can tell double rows apart without
// searching the variables for each row. It must run again whenever the layout or the collected
// variables change.
void CInstVoicesToPoly::MarkDoubleRows()
{
    m_doubleRows.assign(size_t(std::max(m_dataSize, 0) / kDataBlockRowSize), 0);
    for (const CVar* var : m_collector.GetVars())
    {
        if (!IsDoubleVar(var) || var->GetOffset() < 0 || var->GetSize() <= 0)
            continue;
        const int32_t first = var->GetOffset() / kDataBlockRowSize;
        // The end is exclusive and rounded down. With 16-byte rows, offset 64 and size 32 give
        // first 4 and end 6, so rows 4 and 5 are marked.
        const int64_t end = (var->GetOffset() + var->GetSize()) / kDataBlockRowSize;
        // The second test stops at the last row of the layout, even for a variable that reaches
        // beyond it.
        for (int32_t row = first; row < end && size_t(row) < m_doubleRows.size(); ++row)
            m_doubleRows[size_t(row)] = 1;
    }
}

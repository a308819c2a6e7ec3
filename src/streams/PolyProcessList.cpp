/*
 * Keeps the sound processes that play a section's voices, moving them between an active vector, a
 * spare vector and deletion. Rebuild must lay out the template block before AddProcess can hand
 * out a process, which starts as a copy of that template. A new voice asks TakeFreeLane first;
 * lanes come free again through FreeEndedVoices, which turns emptied processes into spares. Every
 * change to the active vector has to be followed by RefreshTable, because generated code reaches
 * the blocks through the table alone, and a removal must also return the index and reset the full
 * prefix.
 */
#include "streams/PolyProcessList.h"

#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "dsp/InstStreamEnvelope.h"
#include "engine/AudioEngineLock.h"
#include "platform/Format.h"
#include "streams/SoundInitCollector.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

namespace
{

// Active processes that fit before the vector has to reallocate: 64 processes of four lanes hold
// 256 voices.
constexpr size_t kActiveRoom = 64;

// The value in the four 32-bit lanes of the row at the offset, when the row lies in the block.
void WriteValueRow(CSoundDataBlock& block, int32_t offset, float value)
{
    // The whole row must fit, not just its first lane, since all four floats are written below.
    if (!block.Contains(offset, kDataBlockRowSize))
        return;
    for (int32_t lane = 0; lane < kDataBlockLanes; ++lane)
        std::memcpy(block.GetBytes() + offset + lane * sizeof(float), &value, sizeof(float));
}

} // namespace

CPolyProcessList::CPolyProcessList(CSynth* engine) : m_engine(engine)
{
    // Each place that adds a spare stops at kMaxSpareProcesses, so this vector never grows past
    // its first allocation.
    m_spare.reserve(kMaxSpareProcesses);
    m_active.reserve(kActiveRoom);
}

CPolyProcessList::~CPolyProcessList()
{
    // Declared outside the condition so that the lock lasts to the end of the destructor body,
    // covering both the deletions and the farewell to the code objects.
    std::optional<AudioEngineGuard> lock;
    if (m_engine != nullptr)
        lock.emplace();
    Clear();
    std::set<CCompiledCode*> codeObjects;
    codeObjects.swap(m_codeObjects);
    for (CCompiledCode* code : codeObjects)
        code->RemovePolyProcessList(this);
}

void CPolyProcessList::Clear()
{
    // Taken out first: a process tells its voice owner while it goes, and the owner may ask
    // the list again.
    std::vector<CPolySoundProcess*> processes;
    processes.swap(m_active);
    processes.insert(processes.end(), m_spare.begin(), m_spare.end());
    m_spare.clear();
    // With m_active already empty, this nulls the table entries before the blocks they point to
    // are freed.
    RefreshTable();
    m_usedIndices = {};
    ForgetFullPrefix();
    for (CPolySoundProcess* process : processes)
        delete process;
    // The swap gave the reserved storage away to the local vector, so the room is made again here.
    m_active.reserve(kActiveRoom);
}

void CPolyProcessList::EndVoices()
{
    // One at a time, taken out first: a process tells its voice owner while it goes, and the
    // owner may ask the list again.
    while (!m_active.empty())
    {
        CPolySoundProcess* process = m_active.front();
        m_active.erase(m_active.begin());
        // Index, prefix and table are all settled before the delete, so an owner that calls back
        // meets a consistent list without this process.
        ReturnIndex(process->m_index);
        ForgetFullPrefix();
        RefreshTable();
        delete process;
    }
}

void CPolyProcessList::Rebuild(int count, const CSoundInitCollector& collector, int32_t dataSize)
{
    for (CCompiledCode* code : m_codeObjects)
        code->RemovePolyProcessList(this);
    m_codeObjects = collector.CollectCodeObjects();
    for (CCompiledCode* code : m_codeObjects)
        code->AddPolyProcessList(this);

    // Refilled in place: the processes hold the address of this vector, so those already active
    // read the new records too.
    m_envelopeRecords.clear();
    for (CInstStreamEnvelope* envelope : collector.GetEnvelopes())
        if (const EnvelopeRecord* record = envelope->GetEnvelopeRecord())
            m_envelopeRecords.push_back(record);

    // A size of 0 renews only the code objects and records; the template and the spares stay, and
    // sounding voices keep their layout.
    if (dataSize == 0 || !m_template.Allocate(dataSize))
        return;
    // Has to come before the spares are made below, as they are built from the template.
    collector.WriteValues(m_template);
    // Spares of another layout go here rather than when a voice starts on the audio thread.
    std::erase_if(m_spare,
                  [this](CPolySoundProcess* spare)
                  {
                      if (spare->m_data.GetSize() == m_template.GetSize())
                          return false;
                      delete spare;
                      return true;
                  });
    // A negative count gives no spares and a large one is cut: -1 becomes 0, 40 becomes 16.
    const size_t spares = std::min(size_t(std::max(count, 0)), kMaxSpareProcesses);
    while (m_spare.size() < spares)
        m_spare.push_back(new CPolySoundProcess(this, m_template, &m_envelopeRecords));
}

CPolySoundProcess* CPolyProcessList::AddProcess(IVoices* voiceOwner)
{
    if (m_template.GetBytes() == nullptr || m_active.size() >= kMaxActiveProcesses)
        return nullptr;
    CPolySoundProcess* process = nullptr;
    while (process == nullptr && !m_spare.empty())
    {
        CPolySoundProcess* spare = m_spare.back();
        m_spare.pop_back();
        if (spare->m_data.GetSize() == m_template.GetSize())
        {
            // The template may have changed since the spare was made, because SetValueInProcesses
            // does not write to spares; the copy brings it up to date.
            std::memcpy(spare->m_data.GetBytes(), m_template.GetBytes(),
                        size_t(m_template.GetSize()));
            // As a new process: every lane free, no voice id of its earlier use left to report.
            spare->m_lanes = {};
            process = spare;
        }
        else
        {
            delete spare;
        }
    }
    if (process == nullptr)
        process = new CPolySoundProcess(this, m_template, &m_envelopeRecords);
    // The limit checked at the top leaves at least one index clear here.
    process->m_index = TakeIndex();
    process->m_voiceOwner = voiceOwner;
    m_active.push_back(process);
    RefreshTable();
    return process;
}

int32_t CPolyProcessList::TakeIndex()
{
    // The lowest number that no active process uses: the first clear bit.
    for (size_t word = 0; word < m_usedIndices.size(); ++word)
    {
        // Example: with word 0 full and the low three bits of word 1 set, the lowest free bit is 3
        // and the index is 64 + 3 = 67.
        const uint64_t free = ~m_usedIndices[word];
        if (free == 0)
            continue;
        const int bit = std::countr_zero(free);
        m_usedIndices[word] |= uint64_t(1) << bit;
        return int32_t(word * kIndexWordBits) + bit;
    }
    return int32_t(kMaxActiveProcesses);
}

void CPolyProcessList::ReturnIndex(int32_t index)
{
    // The range check also turns away kMaxActiveProcesses, the value TakeIndex gives when no bit
    // is clear.
    if (index >= 0 && size_t(index) < kMaxActiveProcesses)
        m_usedIndices[size_t(index) / kIndexWordBits] &=
            ~(uint64_t(1) << (size_t(index) % kIndexWordBits));
}

CPolySoundProcess* CPolyProcessList::MakeSpare(const CSoundDataBlock& shape)
{
    return new CPolySoundProcess(this, shape, &m_envelopeRecords);
}

std::vector<CPolySoundProcess*> CPolyProcessList::AddSpares(std::vector<CPolySoundProcess*> spares)
{
    std::vector<CPolySoundProcess*> left;
    for (CPolySoundProcess* spare : spares)
    {
        // The size is compared again because the template may have been laid out anew since
        // MakeSpare ran.
        if (m_spare.size() < kMaxSpareProcesses && spare->m_data.GetSize() == m_template.GetSize())
            m_spare.push_back(spare);
        else
            left.push_back(spare);
    }
    return left;
}

CPolyProcessList::LanePlace CPolyProcessList::FindFreeLane() const
{
    // A lane is freed only by FreeEndedVoices, which starts the look at the front again; new
    // processes come at the end: the full processes before the prefix stay full.
    for (; m_fullPrefix < m_active.size(); ++m_fullPrefix)
    {
        CPolySoundProcess* process = m_active[m_fullPrefix];
        const int16_t lane = process->FirstFreeLane();
        if (lane >= 0)
            return {process, lane};
    }
    return {};
}

CPolyProcessList::LanePlace CPolyProcessList::TakeFreeLane()
{
    LanePlace place = FindFreeLane();
    // With 10 active processes, two releases are too few (2 * 4 = 8) and the third triggers the
    // look (12). FreeEndedVoices then sets the counter back to 0.
    if (place.process == nullptr && m_releasedSinceLook > 0 &&
        m_releasedSinceLook * CPolySoundProcess::kLaneCount >= m_active.size())
    {
        FreeEndedVoices();
        place = FindFreeLane();
    }
    return place;
}

CPolyProcessList::LanePlace CPolyProcessList::FindVoice(int32_t voiceId) const
{
    for (CPolySoundProcess* process : m_active)
    {
        const int16_t lane = process->FindVoice(voiceId);
        if (lane >= 0)
            return {process, lane};
    }
    return {};
}

void CPolyProcessList::FreeEndedVoices()
{
    m_releasedSinceLook = 0;
    ForgetFullPrefix();
    // One pass: the processes that keep a voice move up in their order, the others leave.
    bool removed = false;
    size_t kept = 0;
    for (size_t i = 0; i < m_active.size(); ++i)
    {
        CPolySoundProcess* process = m_active[i];
        process->FreeEndedLanes();
        if (!process->AllLanesFree())
        {
            // kept never passes i, so no entry is overwritten before it has been read.
            m_active[kept++] = process;
            continue;
        }
        ReturnIndex(process->m_index);
        removed = true;
        if (m_spare.size() < kMaxSpareProcesses)
        {
            // A spare process owns no voice any more: its owner must not hear of the voice ids
            // again when the process goes.
            process->m_voiceOwner = nullptr;
            m_spare.push_back(process);
        }
        else
        {
            delete process;
        }
    }
    m_active.resize(kept);
    if (removed)
        RefreshTable();
}

void CPolyProcessList::RefreshTable()
{
    const int32_t count = int32_t(std::min(m_active.size(), size_t(kProcessTableSize)));
    for (int32_t i = 0; i < count; ++i)
        m_table.blocks[i] = m_active[size_t(i)]->m_data.GetBytes();
    // Entries from the count on are always null, so clearing can stop at the first null: going
    // from 5 processes to 3 clears entries 3 and 4 and ends at 5.
    for (int32_t i = count; i < kProcessTableSize && m_table.blocks[i] != nullptr; ++i)
        m_table.blocks[i] = nullptr;
    m_table.count = count;
}

void CPolyProcessList::RaiseReleaseStages()
{
    for (CPolySoundProcess* process : m_active)
        process->RaiseReleaseStages();
}

void CPolyProcessList::SetValueInProcesses(int32_t offset, float value)
{
    // Spares are left out, since AddProcess copies the template over them before use.
    for (CPolySoundProcess* process : m_active)
        WriteValueRow(process->GetData(), offset, value);
    WriteValueRow(m_template, offset, value);
}

// Unlike SetValueInProcesses this leaves the template alone, so a process started later does not
// get the value from here.
void CPolyProcessList::ForEachProcessBlock(CVar* var, int32_t passId)
{
    for (CPolySoundProcess* process : m_active)
        if (process->GetData().Contains(var->GetOffset(), var->GetSize()))
            var->WriteValue(passId, process->GetData().GetBytes());
}

bool CPolyProcessList::AddCode(CCompiledCode* code)
{
    return m_codeObjects.insert(code).second;
}

void CPolyProcessList::RemoveCode(CCompiledCode* code)
{
    m_codeObjects.erase(code);
}

std::string CPolyProcessList::DumpText() const
{
    if (m_active.empty())
        return "No Sound Processes";
    std::string text = platform::Format("Sound Processes = %u\r\n", unsigned(m_active.size()));
    int number = 1;
    for (const CPolySoundProcess* process : m_active)
    {
        const auto& lanes = process->GetLanes();
        // A lane counts as a note until it is freed, even when its note is already shown as Off.
        const int notes = int(std::count_if(lanes.begin(), lanes.end(),
                                            [](const auto& lane) { return lane.free == 0; }));
        text += platform::Format("\r\n***** Process %d : ", number++);
        text += platform::Format("Notes = %d ****\r\n\r\n", notes);
        for (int lane = 0; lane < CPolySoundProcess::kLaneCount; ++lane)
        {
            const CPolySoundProcess::Lane& record = lanes[size_t(lane)];
            text += platform::Format("Channel %d ", lane + 1);
            text += platform::Format("pitch=%d ", int(record.pitch));
            text += platform::Format("velocity=%d ", int(record.velocity));
            text += platform::Format("note=%s ", record.noteOn != 0 ? "On" : "Off");
            text += platform::Format("tag=%d ", record.tag);
            // Built from the process index, not the printed process number: lane 1 of the process
            // with index 2 gives 1 + 4 * 2 = 9. The number is only the position in active order
            // and shifts when earlier processes leave.
            text += platform::Format("chanId=%d ",
                                     lane + CPolySoundProcess::kLaneCount * process->GetIndex());
            text += platform::Format("channel=%s ", record.free != 0 ? "Free" : "Used");
        }
    }
    return text;
}

#include "streams/InstFrameDll.h"

#include "engine/Paths.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "script/classes/ScriptFrameBlock.h"

#include <algorithm>

namespace
{

// Blocks kept in the pool for frames in flight: a frame takes one or two.
constexpr int32_t kReservedBlocks = 16;

} // namespace

CInstFrameDll::CInstFrameDll(CInstCustom* parent, platform::PointF position)
    : CInstAudioDeferred(kTypeId, parent, position), m_samples(size_t(kMaxFrameSamples))
{
    WantFrameBlocks(kReservedBlocks);
}

CInstFrameDll::~CInstFrameDll()
{
    Publish(nullptr);
    CloseLibrary();
    WantFrameBlocks(-kReservedBlocks);
}

std::string CInstFrameDll::GetName()
{
    return ComponentText(22135, "Frame DLL");
}

std::string CInstFrameDll::GetHelpText()
{
    return ComponentText(22134, "Passes each frame through a function of a shared library, which "
                                "may change its samples, and sends it on. The function takes the "
                                "sample count, the samples, the parameter count and the "
                                "parameters.");
}

// Persistence
// --------------------------------------------------------------------------------------

void CInstFrameDll::Load(platform::Archive& archive, int)
{
    int32_t count = 0;
    archive >> m_libraryName >> m_functionName >> count;
    if (count < 0 || count > kMaxParameters)
        throw platform::ArchiveException(platform::ArchiveException::kCorrupted, "File corrupted!");
    archive.CheckCount(uint64_t(count), sizeof(float));
    m_parameters.assign(size_t(count), 0.0f);
    for (float& parameter : m_parameters)
        archive >> parameter;
    Rebind(true);
}

void CInstFrameDll::Save(platform::Archive& archive)
{
    archive << m_libraryName << m_functionName << static_cast<int32_t>(m_parameters.size());
    for (float parameter : m_parameters)
        archive << parameter;
}

// Names and parameters
// ----------------------------------------------------------------------------------

void CInstFrameDll::L2R_TriggerId(int32_t passId, int index)
{
    if (index < 1 || index > 3 || DeferToGuiThread(index))
        return;
    CConnectorIn* input = GetInput(index);
    if (input == nullptr)
        return;
    switch (index)
    {
    case 1:
        m_libraryName = input->GetString(passId);
        Rebind(true);
        break;
    case 2:
        m_functionName = input->GetString(passId);
        Rebind(false);
        break;
    default:
        if (const FloatArray* values = input->GetFloatArray(passId))
            m_parameters = *values;
        else
            m_parameters.clear();
        Rebind(false);
        break;
    }
}

void CInstFrameDll::Rebind(bool reopen)
{
    if (reopen && (m_libraryName != m_openLibraryName || m_library == nullptr))
    {
        // The function belongs to the library: no call may use it once the library closes.
        Publish(nullptr);
        CloseLibrary();
        if (!m_libraryName.empty())
            m_library = platform::LoadSharedLibrary(NativePath(m_libraryName));
        if (m_library != nullptr)
            ++m_libraryOpens;
        m_openLibraryName = m_libraryName;
    }
    auto binding = std::make_unique<Binding>();
    binding->parameters = m_parameters;
    if (m_library != nullptr && !m_functionName.empty())
        binding->function =
            reinterpret_cast<FrameFunction>(platform::FindLibrarySymbol(m_library, m_functionName));
    Publish(std::move(binding));
}

void CInstFrameDll::CloseLibrary()
{
    if (m_library != nullptr)
        platform::FreeSharedLibrary(m_library);
    m_library = nullptr;
    m_openLibraryName.clear();
}

void CInstFrameDll::Publish(std::unique_ptr<Binding> binding)
{
    Binding* old = m_binding.exchange(binding.release(), std::memory_order_seq_cst);
    // Sequentially consistent on both sides: either the audio thread raised its flag after this
    // exchange, and so reads the new binding, or this load sees the flag and waits for the call
    // that may use the old one to end. The user's function may take long: this thread sleeps
    // until the audio thread, which never waits, lowers the flag and wakes it.
    while (m_calling.load(std::memory_order_seq_cst))
        m_calling.wait(true, std::memory_order_seq_cst);
    delete old;
}

bool CInstFrameDll::HasFunction() const
{
    const Binding* binding = m_binding.load(std::memory_order_acquire);
    return binding != nullptr && binding->function != nullptr;
}

// Frames
// ----------------------------------------------------------------------------------------------

void CInstFrameDll::T_Event(CTimedEventBase* event, int index)
{
    if (index != 0)
        return;
    // Frames only, in blocks or as a plain Frame value; a script's Array is no frame. An empty
    // frame still goes through the function and on.
    const CFrameEventSamples incoming(event);
    if (!incoming.IsFrame())
        return;
    const int32_t count = std::min(incoming.Count(), kMaxFrameSamples);
    float* samples = m_samples.data();
    for (int32_t i = 0; i < count; ++i)
        samples[i] = incoming[i];

    m_calling.store(true, std::memory_order_seq_cst);
    if (const Binding* binding = m_binding.load(std::memory_order_seq_cst);
        binding != nullptr && binding->function != nullptr)
        binding->function(count, samples, int32_t(binding->parameters.size()),
                          binding->parameters.data());
    m_calling.store(false, std::memory_order_seq_cst);
    // Wakes a rebinding thread that waits for the call to end (a system call only while one
    // waits).
    m_calling.notify_all();

    // On in sample time, in pooled blocks: nothing here allocates or waits.
    CSynth* engine = GetSynth();
    CConnectorOut* output = GetOutput(0);
    if (engine == nullptr || output == nullptr)
        return;
    CFrameBlockRef first = TakeFrameBlock();
    CFrameBlockRef second = count > kFrameBlockSamples ? TakeFrameBlock() : CFrameBlockRef();
    if (!first || (count > kFrameBlockSamples && !second))
        return; // every pooled block is in flight: the frame is dropped
    first->count = std::min(count, kFrameBlockSamples);
    std::copy_n(samples, first->count, first->samples);
    if (second)
    {
        second->count = count - kFrameBlockSamples;
        std::copy_n(samples + kFrameBlockSamples, second->count, second->samples);
    }
    auto* sent = new (std::nothrow) CTimedEventFrame(std::move(first));
    if (sent == nullptr)
        return;
    sent->m_tail = std::move(second);
    sent->m_time = engine->GetTime();
    sent->m_connector = output;
    engine->ScheduleEvent(sent);
}

/*
 * Turns triggers into device calls that run outside the passes and brings their results back in a
 * later one. A trigger becomes a Call, Ask queues it, RunCalls works on the device alone, and
 * PutInPlace then updates the members before it fires the outputs. Beside this queue, Tick,
 * Disconnect, ConnectByIndex and RefreshDeviceList use the device at once on the calling thread.
 * The connected flag is the component's own view of the link, which Tick compares with the
 * transport. The reply and the lists change only under the audio lock, since requests read them.
 */
#include "hardware/InstHID.h"

#include "engine/AudioEngineLock.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"

namespace
{

// The values are connector indices, and the range test in L2R_TriggerId relies on their order.
enum HidInput
{
    kInPosition,
    kInConnect,
    kInDisconnect,
    kInReport,
    kInSendNow,
    kInRefresh,
};

enum HidOutput
{
    kOutConnected,
    kOutProducts,
    kOutMakers,
    kOutHardwareIds,
    kOutReply,
};

} // namespace

CInstHID::CInstHID(CInstCustom* parent, platform::PointF position)
    : CInstHID(kTypeId, parent, position)
{
}

CInstHID::CInstHID(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInstIOComponentTickerBase(typeCode, parent, position),
      m_calls(&RunCalls, [this](Outcomes& outcomes) { PutInPlace(outcomes); })
{
    RegisterForUpdateAfterLoad();
}

std::string CInstHID::GetName()
{
    return ComponentText(22435, "HID");
}

std::string CInstHID::GetHelpText()
{
    return ComponentText(22436, "Lists HID devices, sends reports to one and reads its reports.");
}

void CInstHID::OnDetach()
{
    CInstIOComponentTickerBase::OnDetach();
    m_device.Close();
    m_connected = false;
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    m_reply.clear();
}

void CInstHID::UpdateOutputs()
{
    // Listing opens every device: it runs after the pass, and the lists' outputs fire again in
    // the later pass that puts them in place; while the plug-in is made, at once.
    if (SlowWorkRunsAtOnce(GetSynth()))
        RefreshDeviceList();
    else
        Ask(Call{});
    TriggerAllOutputs(*this, NewPassId());
}

bool CInstHID::R2L_GetBoolean(int32_t, int index)
{
    return index == kOutConnected && m_connected;
}

std::string CInstHID::R2L_GetString(int32_t, int index)
{
    return index == kOutReply ? m_paintedReply.Read(GetSynth(), [this] { return m_reply; })
                              : std::string();
}

CInst::StringArray* CInstHID::R2L_GetStringArray(int32_t, int index)
{
    // Taken before the lists are read, because TakeLists may swap them. Each output has an answer
    // cell of its own, so asking for the makers leaves the products handed out before untouched.
    CRequestLock lock(GetSynth());
    switch (index)
    {
    case kOutProducts:
        return m_answers[0].Answer(GetSynth(), m_lists.products);
    case kOutMakers:
        return m_answers[1].Answer(GetSynth(), m_lists.makers);
    case kOutHardwareIds:
        return m_answers[2].Answer(GetSynth(), m_lists.hardwareIds);
    default:
        return nullptr;
    }
}

void CInstHID::L2R_TriggerId(int32_t passId, int index)
{
    // Position and report are only read when another trigger needs them, so triggering index 0 or
    // 3 ends here. Defer comes last, so that only real triggers are handed to the GUI thread.
    if (index < kInConnect || index > kInRefresh || index == kInReport ||
        m_handOver.Defer(*this, index))
        return;
    Call call;
    switch (index)
    {
    case kInConnect:
    {
        call.kind = Call::kConnect;
        CConnectorIn* input = GetInput(kInPosition);
        call.position = input != nullptr ? input->GetInt(NewPassId()) : -1;
        break;
    }
    case kInDisconnect:
        call.kind = Call::kDisconnect;
        break;
    case kInSendNow:
    {
        call.kind = Call::kWrite;
        CConnectorIn* report = GetInput(kInReport);
        // Read now, in the trigger's pass: RunCalls cannot ask connectors, and a later change of
        // the input does not alter a report already queued.
        call.text = report != nullptr ? report->GetString(passId) : std::string();
        break;
    }
    default:
        call.kind = Call::kRefresh;
        break;
    }
    Ask(std::move(call));
}

void CInstHID::Ask(Call call)
{
    m_calls.RequestCallOrRunAtOnce(GetSynth(), m_sharedDevice, std::move(call), kMostWaitingCalls,
                                   "HID: a device call is refused: too many wait for the device");
}

// Gives one outcome for each call, in order, and being static has no component to touch. Several
// calls may run before PutInPlace sees the first outcome: refresh, connect, write yields three,
// the last of which changes nothing there.
CInstHID::Outcomes CInstHID::RunCalls(Calls& calls)
{
    CHidDevice& device = *calls.device;
    Outcomes outcomes;
    for (const Call& call : calls.calls)
    {
        Outcome& outcome = outcomes.emplace_back();
        outcome.kind = call.kind;
        switch (call.kind)
        {
        case Call::kRefresh:
        {
            const CSlowStep slow("hid list");
            device.Enumerate(outcome.lists.products, outcome.lists.makers,
                             outcome.lists.hardwareIds);
            break;
        }
        case Call::kConnect:
        case Call::kDisconnect:
        {
            const CSlowStep slow("hid connect");
            outcome.closed = device.IsOpen();
            if (outcome.closed)
                device.Close();
            // With three devices counted, positions 0 to 2 are started; 3 or -1 leaves the device
            // closed.
            if (call.kind == Call::kConnect && call.position >= 0 &&
                static_cast<size_t>(call.position) < device.GetDeviceCount())
                outcome.opened = device.Start(call.position);
            break;
        }
        case Call::kConnectChosen:
        {
            const CSlowStep slow("hid connect");
            outcome.closed = device.IsOpen();
            if (outcome.closed)
                device.Close();
            device.Enumerate(outcome.lists.products, outcome.lists.makers,
                             outcome.lists.hardwareIds);
            // The chooser sees the lists just made, so its position fits the device's current
            // enumeration. It is called unchecked and must not be empty, while the opened callback
            // may be.
            outcome.position = call.choose(outcome.lists);
            if (outcome.position >= 0 &&
                static_cast<size_t>(outcome.position) < device.GetDeviceCount())
                outcome.opened = device.Start(outcome.position);
            if (outcome.opened && call.opened)
                call.opened(outcome.position, outcome.lists);
            break;
        }
        case Call::kClose:
            if (device.IsOpen())
            {
                const CSlowStep slow("hid close");
                device.Close();
            }
            break;
        case Call::kWrite:
            // Tested when the call runs, not when it was asked for: a write queued right behind a
            // connect goes out, and one that finds the device closed is dropped.
            if (device.IsOpen())
            {
                const CSlowStep slow("hid write");
                device.WriteReport(call.text);
            }
            break;
        }
    }
    return outcomes;
}

void CInstHID::PutInPlace(Outcomes& outcomes)
{
    for (Outcome& outcome : outcomes)
    {
        // Taken in the pass that asked for it.
        if (outcome.kind == Call::kClose)
            continue;
        if (outcome.kind == Call::kRefresh)
        {
            TakeLists(outcome.lists);
            const int32_t fresh = NewPassId();
            for (int output : {kOutProducts, kOutMakers, kOutHardwareIds})
                TriggerOutput(*this, output, fresh);
            continue;
        }
        if (outcome.kind == Call::kConnectChosen)
            TakeLists(outcome.lists);
        // The close is taken before the open, so changing from one device to another fires the
        // connected output twice, first with false, then with true.
        if (outcome.closed)
        {
            TakeClose();
            if (outcome.kind == Call::kConnectChosen)
                OnDisconnected();
        }
        if (outcome.opened)
        {
            m_connected = true;
            TriggerOutput(*this, kOutConnected, NewPassId());
        }
        if (outcome.kind == Call::kDisconnect)
            TriggerOutput(*this, kOutReply, NewPassId());
        // Passes m_lists because TakeLists swapped: outcome.lists now holds the previous lists.
        if (outcome.kind == Call::kConnectChosen)
            OnChosenConnect(outcome.position, m_lists);
    }
}

void CInstHID::ConnectChosen(Chooser choose, Opened opened)
{
    Call call;
    call.kind = Call::kConnectChosen;
    call.choose = std::move(choose);
    call.opened = std::move(opened);
    Ask(std::move(call));
}

void CInstHID::OnChosenConnect(int32_t, const DeviceLists&) {}

// The swap keeps the lock short; the argument leaves with the old lists, which are freed after the
// lock is released.
void CInstHID::TakeLists(DeviceLists& lists)
{
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    std::swap(m_lists, lists);
}

// The flag and the reply change before the trigger, so that receivers asking back see the closed
// state, and the lock is released before they run. OnDisconnected is left to the callers.
void CInstHID::TakeClose()
{
    m_connected = false;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_reply.clear();
    }
    TriggerOutput(*this, kOutConnected, NewPassId());
}

void CInstHID::Tick()
{
    // Comes first, so that the test below already sees a lost device as closed.
    m_device.CloseIfLost();
    // The transport's own open state: a board on another link answers for that link.
    if (m_connected && !IsOpen())
    {
        m_connected = false;
        TriggerOutput(*this, kOutConnected, NewPassId());
        OnDisconnected();
    }
    // Asked again, since the trigger or OnDisconnected above may have changed the link.
    if (IsOpen())
        PollReply();
}

void CInstHID::Disconnect()
{
    if (!m_device.IsOpen())
        return;
    m_device.Close();
    TakeClose();
}

void CInstHID::CloseAfterPass()
{
    if (!m_device.IsOpen())
        return;
    Call call;
    call.kind = Call::kClose;
    // Queued before TakeClose fires its output: a connect that a receiver asks for in answer then
    // runs after this close and is not undone by it.
    Ask(std::move(call));
    TakeClose();
}

// Receivers fetch the text from m_reply, so PollReply stores it before calling this.
void CInstHID::OnReply(const std::string&)
{
    TriggerOutput(*this, kOutReply, NewPassId());
}

bool CInstHID::QueueSend(const std::string& text)
{
    if (!m_device.IsOpen())
        return false;
    m_device.QueueReport(text);
    return true;
}

void CInstHID::OnDisconnected() {}

void CInstHID::CancelQueued(const std::string& text)
{
    m_device.CancelQueued(text);
}

bool CInstHID::IsOpen()
{
    return m_device.IsOpen();
}

std::string CInstHID::GetReply()
{
    return m_device.GetLastReport();
}

void CInstHID::AfterPoll() {}

CInstHID::DeviceLists CInstHID::RefreshDeviceList()
{
    DeviceLists lists;
    m_device.Enumerate(lists.products, lists.makers, lists.hardwareIds);
    // Copied first, because TakeLists leaves the old lists in its argument.
    DeviceLists kept = lists;
    TakeLists(lists);
    return kept;
}

bool CInstHID::ConnectByIndex(int32_t position)
{
    // The open device is closed even when the position then proves to be out of range.
    Disconnect();
    if (position < 0)
    {
        CConnectorIn* input = GetInput(kInPosition);
        position = input != nullptr ? input->GetInt(NewPassId()) : -1;
    }
    if (position < 0 || static_cast<size_t>(position) >= m_device.GetDeviceCount())
        return m_connected;
    m_device.Start(position);
    if (m_device.IsOpen())
    {
        m_connected = true;
        TriggerOutput(*this, kOutConnected, NewPassId());
    }
    return m_connected;
}

// Compares with the last reply, so "01", "01", "02" on three ticks calls OnReply on the first and
// third. AfterPoll runs on each of them.
void CInstHID::PollReply()
{
    std::string reply = GetReply();
    if (reply != m_reply)
    {
        {
            OptionalAudioEngineGuard lock(GetSynth() != nullptr);
            m_reply = reply;
        }
        OnReply(reply);
    }
    AfterPoll();
}

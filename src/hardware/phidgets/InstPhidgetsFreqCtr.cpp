/*
 * Maps a flat range of input and output indices onto channels, and carries counter readings from
 * the library's threads to the outputs. CountHandler and the reset input both go through
 * PostCounts, which posts one event per output; OnSyncEvent stores the totals in m_channels and
 * triggers the output. The frequency takes another path: its event only causes the trigger, and
 * R2L_GetFloat asks the library for the value. Setting inputs act only while a device is
 * connected.
 */
#include "hardware/phidgets/InstPhidgetsFreqCtr.h"

#include "graph/OutputTrigger.h"
#include "hardware/phidgets/PhidgetsSettings.h"
#include "primitives/gui/InputValues.h"
#include "primitives/system/SyncEvent.h"

#include <memory>

namespace
{

constexpr int32_t kFreqCtrIds[] = {53};
// The time-out set when the time-out input has no link, in milliseconds.
constexpr int32_t kDefaultTimeout = 1000;

} // namespace

CInstPhidgetsFreqCtr::CInstPhidgetsFreqCtr(CInstCustom* parent, platform::PointF position)
    : CInstPhidgets(kTypeId, parent, position)
{
}

void CInstPhidgetsFreqCtr::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetFrequencyCounter_create(&m_handle);
}

// Needs m_handle created and the library bound. The count handler is set before the base adds
// attach and detach.
void CInstPhidgetsFreqCtr::RegisterHandlers()
{
    phidgets::BoundLibrary()->CPhidgetFrequencyCounter_set_OnCount_Handler(m_handle, &CountHandler,
                                                                           UserPointer());
    CInstPhidgets::RegisterHandlers();
}

bool CInstPhidgetsFreqCtr::IsSupportedDevice(int32_t deviceId)
{
    return ServesDevice(kFreqCtrIds, deviceId);
}

// The time and counts of this one notification are ignored, because PostCounts reads the running
// totals instead.
int CInstPhidgetsFreqCtr::CountHandler(phidgets::Handle handle, void* user, int channel, int, int)
{
    CInstPhidgets* self = FromUserPointer(user);
    const phidgets::Library* library = phidgets::BoundLibrary();
    if (self == nullptr || library == nullptr)
        return 0;
    double frequency = 0;
    library->CPhidgetFrequencyCounter_getFrequency(handle, channel, &frequency);
    PostCounts(*self, *library, handle, channel, frequency);
    return 0;
}

// Static and given the base type, so that a call from a library thread cannot reach m_channels,
// which may already be destroyed.
void CInstPhidgetsFreqCtr::PostCounts(CInstPhidgets& component, const phidgets::Library& library,
                                      phidgets::Handle handle, int channel, double frequency)
{
    // A channel outside the range would yield ids past the last output: channel 2 would post 7 to
    // 9.
    if (channel < 0 || channel >= kChannels)
        return;
    long long count = 0;
    long long time = 0;
    library.CPhidgetFrequencyCounter_getTotalCount(handle, channel, &count);
    library.CPhidgetFrequencyCounter_getTotalTime(handle, channel, &time);
    // The outputs show the low 32 bits of the totals.
    int first = kOutFirst + kOutputsPerChannel * channel;
    // Channel 1 starts at 1 + 3 * 1 = 4, so its frequency, time and count are posted as 4, 5 and
    // 6.
    component.PostSyncEvent(
        std::make_unique<SyncEventFloat>(static_cast<float>(frequency), first + kOutFrequency));
    component.PostSyncEvent(
        std::make_unique<SyncEventInt>(static_cast<int32_t>(time), first + kOutTotalTime));
    // A count of 3000000000 arrives as -1294967296.
    component.PostSyncEvent(
        std::make_unique<SyncEventInt>(static_cast<int32_t>(count), first + kOutTotalCount));
}

float CInstPhidgetsFreqCtr::R2L_GetFloat(int32_t, int index)
{
    int channel = (index - kOutFirst) / kOutputsPerChannel;
    // The index needs its own lower test: for index 0 the division -1 / 3 gives channel 0, not a
    // negative channel. Index 4 passes as the frequency of channel 1, while 5 is a total and
    // returns 0.
    if (index < kOutFirst || channel >= kChannels ||
        (index - kOutFirst) % kOutputsPerChannel != kOutFrequency)
        return 0;
    // Read when asked: the counter's frequency decays between counts.
    double frequency = 0;
    if (const phidgets::Library* library = HandleLibrary())
        library->CPhidgetFrequencyCounter_getFrequency(m_handle, channel, &frequency);
    return static_cast<float>(frequency);
}

int32_t CInstPhidgetsFreqCtr::R2L_GetInt(int32_t, int index)
{
    int channel = (index - kOutFirst) / kOutputsPerChannel;
    if (index < kOutFirst || channel >= kChannels)
        return 0;
    // Totals come from the last events handled, not from the library, so they agree with what was
    // last triggered.
    switch ((index - kOutFirst) % kOutputsPerChannel)
    {
    case kOutTotalTime:
        return m_channels[channel].totalTime;
    case kOutTotalCount:
        return m_channels[channel].totalCount;
    default:
        return 0;
    }
}

void CInstPhidgetsFreqCtr::L2R_TriggerId(int32_t passId, int index)
{
    if (GetSynth() == nullptr)
        return;
    if (index < kInFirst)
    {
        CInstPhidgets::L2R_TriggerId(passId, index);
        return;
    }
    const phidgets::Library* library = ConnectedLibrary();
    // Index 8 gives channel 1 and remainder 2, its time-out.
    int channel = (index - kInFirst) / kInputsPerChannel;
    if (library == nullptr || channel >= kChannels)
        return;
    switch ((index - kInFirst) % kInputsPerChannel)
    {
    case kInEnabled:
        library->CPhidgetFrequencyCounter_setEnabled(m_handle, channel,
                                                     InputBoolean(*this, index, passId));
        break;
    case kInFilter:
        library->CPhidgetFrequencyCounter_setFilter(
            m_handle, channel, FrequencyCounterFilterCode(InputInt(*this, index, passId)));
        break;
    case kInTimeout:
        library->CPhidgetFrequencyCounter_setTimeout(
            m_handle, channel,
            IsInputConnected(*this, index) ? InputInt(*this, index, passId) : kDefaultTimeout);
        break;
    // Posts the totals straight after the reset, so the outputs are refreshed without waiting for
    // the next count.
    case kInReset:
        library->CPhidgetFrequencyCounter_reset(m_handle, channel);
        PostCounts(*this, *library, m_handle, channel, 0);
        break;
    default:
        break;
    }
}

void CInstPhidgetsFreqCtr::OnSyncEvent(SyncEvent& event)
{
    // The base's attach and detach ids, 0 and -1, become -1 and -2 here and go to the base; the
    // sign has to be tested because both divide to channel 0. Id 5 becomes 4, the total time of
    // channel 1.
    int output = event.m_id - kOutFirst;
    int channel = output / kOutputsPerChannel;
    if (output < 0 || channel >= kChannels)
    {
        CInstPhidgets::OnSyncEvent(event);
        return;
    }
    // A frequency only triggers its output, which reads the library when asked.
    if (event.GetFloat() == nullptr)
    {
        const int32_t* total = event.GetInt();
        if (total == nullptr)
            return;
        Channel& values = m_channels[channel];
        if (output % kOutputsPerChannel == kOutTotalTime)
            values.totalTime = *total;
        else
            values.totalCount = *total;
    }
    TriggerOutput(*this, event.m_id, NewPassId());
}

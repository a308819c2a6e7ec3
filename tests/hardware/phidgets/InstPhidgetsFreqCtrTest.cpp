// The frequency counter against the fake library: counts on their channel's outputs, the
// frequency read when asked, filters, time-outs and resets.
#include "hardware/phidgets/InstPhidgetsFreqCtr.h"

#include "hardware/phidgets/PhidgetsBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using FreqCtr = CInstPhidgetsFreqCtr;

class PhidgetsFreqCtr : public PhidgetsBench
{
protected:
    // Connects a counter to its own device and leaves the log empty, so a test can compare all
    // that is logged from there on.
    FreqCtr* AddConnected()
    {
        auto* counter = Add<FreqCtr>();
        PlugAndConnect(counter, Source(counter, CInstPhidgets::kInAddress, kCtString), 1000, 53,
                       "FrequencyCounter");
        return counter;
    }
};

TEST_F(PhidgetsFreqCtr, CountsShowOnTheirChannelsOutputs)
{
    FreqCtr* counter = AddConnected();
    RecordingInst* watcher = Watch(counter);
    fake.SetValue("CPhidgetFrequencyCounter_getFrequency", 1, 440.5);
    // More than 32 bits: the int output gives the low part, 4294967296 + 2500 becoming 2500.
    fake.SetValue("CPhidgetFrequencyCounter_getTotalTime", 1, 4294967296.0 + 2500);
    fake.SetValue("CPhidgetFrequencyCounter_getTotalCount", 1, 1101);
    // Each channel has three outputs in a row, frequency, time and count, so channel 1 uses 4 to
    // 6. The totals come from the library's getters, not from the 20 and 9 of the event. Channel 2
    // does not exist and its event triggers nothing.
    fake.FireTimeCount(1000, "Count", 1, 20, 9);
    fake.FireTimeCount(1000, "Count", 2, 20, 9);
    Deliver();
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(4, 5, 6));
    EXPECT_EQ(counter->R2L_GetFloat(0, 4), 440.5f);
    EXPECT_EQ(counter->R2L_GetInt(0, 5), 2500);
    EXPECT_EQ(counter->R2L_GetInt(0, 6), 1101);
    // The frequency is the library's at the moment it is read.
    fake.SetValue("CPhidgetFrequencyCounter_getFrequency", 1, 12);
    EXPECT_EQ(counter->R2L_GetFloat(0, 4), 12.0f);
    EXPECT_EQ(counter->R2L_GetFloat(0, 1), 0.0f);
}

TEST_F(PhidgetsFreqCtr, InputsSetFiltersTimeOutsAndResets)
{
    FreqCtr* counter = AddConnected();
    RecordingInst* watcher = Watch(counter);
    // Each channel has four inputs from 2 on: enable, filter, time-out and reset. Input 7 is thus
    // the filter of channel 1.
    Source(counter, 2, kCtBoolean)->boolValue = true;
    Trigger(counter, 2);
    RecordingInst* filter = Source(counter, 7, kCtInt);
    // Filters are limited to 0 to 2 and passed on one higher: -3 becomes 0 and is sent as 1, 1 is
    // sent as 2, and 9 becomes 2 and is sent as 3.
    for (int32_t value : {-3, 1, 9})
    {
        filter->intValue = value;
        Trigger(counter, 7);
    }
    // Nothing is linked to this time-out, so 1000 is sent.
    Trigger(counter, 4);
    Source(counter, 8, kCtInt)->intValue = 250;
    Trigger(counter, 8);
    fake.SetValue("CPhidgetFrequencyCounter_getTotalCount", 0, 0);
    Trigger(counter, 5);
    EXPECT_THAT(fake.TakeLog(), ElementsAre("CPhidgetFrequencyCounter_setEnabled(0, 1)",
                                            "CPhidgetFrequencyCounter_setFilter(1, 1)",
                                            "CPhidgetFrequencyCounter_setFilter(1, 2)",
                                            "CPhidgetFrequencyCounter_setFilter(1, 3)",
                                            "CPhidgetFrequencyCounter_setTimeout(0, 1000)",
                                            "CPhidgetFrequencyCounter_setTimeout(1, 250)",
                                            "CPhidgetFrequencyCounter_reset(0)"));
    // The reset posts the fresh totals.
    Deliver();
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(1, 2, 3));
}

TEST_F(PhidgetsFreqCtr, NothingIsSetWhileNotConnected)
{
    auto* counter = Add<FreqCtr>();
    // Covers the four inputs of both channels. Reading a frequency without a device gives 0.
    for (int input = 2; input <= 9; ++input)
        Trigger(counter, input);
    EXPECT_THAT(fake.TakeLog(), IsEmpty());
    EXPECT_EQ(counter->R2L_GetFloat(0, 1), 0.0f);
}

} // namespace

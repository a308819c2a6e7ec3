// The outputs of the system components that their triggers change under the audio mutex, as a
// paint reads them: never waiting for the mutex, and while it is busy the earlier paint's copy;
// a paint computes nothing a trigger would.

#include "platform/draw/StringFormat.h"
#include "primitives/flow/MathsBench.h"
#include "primitives/system/InstFormatString.h"
#include "primitives/system/InstStateMachine.h"
#include "primitives/system/InstStringFormat.h"
#include "primitives/system/InstTextFile.h"
#include "primitives/system/InstTriggerToIndex.h"
#include "support/ManualGuiLoop.h"
#include "support/OtherThreadLock.h"
#include "support/PaintReads.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace
{

// A format string whose value source gives value and whose format is "<%d>".
CInstFormatString* AddFormatString(TestSchematic& schematic, RecordingInst*& value,
                                   RecordingInst*& format)
{
    // The value source feeds input 0 and the format source input 1. Both sources go back through
    // the reference parameters, so a test can change what they give and see what was asked of
    // them.
    auto* formatter = AddComponent<CInstFormatString>(schematic);
    value = schematic.Add(0, 1, kCtInt);
    format = schematic.Add(0, 1, kCtString);
    schematic.Link(value, 0, formatter, 0);
    schematic.Link(format, 0, formatter, 1);
    format->stringValue = "<%d>";
    return formatter;
}

// One row of the table. make builds the component with its sources in the schematic and returns
// two callables: the first reads the output as text, the second changes it through a trigger. They
// capture plain pointers to the components, so the schematic must outlive them.
struct SystemOutputCase
{
    const char* name;
    PaintedOutput (*make)(TestSchematic& schematic, const TempFolder& folder);
};

// In each row the text read before the change must differ from the text read after it, or an old
// copy could not be told from a new answer. The lambdas capture nothing, which lets them convert
// to the plain function pointer in make.
const SystemOutputCase kSystemOutputs[] = {
    {"FormatString",
     [](TestSchematic& schematic, const TempFolder&) -> PaintedOutput
     {
         RecordingInst* value = nullptr;
         RecordingInst* format = nullptr;
         CInstFormatString* formatter = AddFormatString(schematic, value, format);
         // Formats as "<1>" before the change and "<2>" after it.
         value->intValue = 1;
         return {[formatter] { return formatter->R2L_GetString(formatter->NewPassId(), 0); },
                 [formatter, value]
                 {
                     value->intValue = 2;
                     formatter->L2R_TriggerId(formatter->NewPassId(), 0);
                 }};
     }},
    {"StateMachine",
     [](TestSchematic& schematic, const TempFolder&) -> PaintedOutput
     {
         auto* machine = AddComponent<CInstStateMachine>(schematic);
         RecordingInst* event = schematic.Add(0, 1, kCtInt);
         schematic.Link(event, 0, machine, 0);
         machine->ParseText("s0; 5->2; s2;");
         // This trigger comes before the event is set to 5, so the step 5->2 from state 0 is left
         // for the change, which triggers input 0.
         machine->L2R_TriggerId(machine->NewPassId(), 2);
         event->intValue = 5;
         return {[machine] { return std::to_string(machine->R2L_GetInt(machine->NewPassId(), 0)); },
                 [machine] { machine->L2R_TriggerId(machine->NewPassId(), 0); }};
     }},
    {"TextLoad",
     [](TestSchematic& schematic, const TempFolder& folder) -> PaintedOutput
     {
         auto* load = AddComponent<CInstTextLoad>(schematic);
         RecordingInst* path = schematic.Add(0, 1, kCtString);
         schematic.Link(path, 0, load, 0);
         path->stringValue = folder / "text.txt";
         // The stream is a temporary, destroyed at the end of this statement, so the text is
         // flushed and the file closed before any load starts.
         std::ofstream(path->stringValue) << "loaded";
         // The file is read after the trigger's pass, and the text put in place in a later one.
         return {[load] { return load->R2L_GetString(load->NewPassId(), 0); },
                 [load]
                 {
                     TriggerAsGuiThread(load, 1);
                     // Pumping goes on until a round handles nothing, because one step may queue
                     // the next. Stopping earlier could end the change before the text is in
                     // place.
                     while (platform::GuiThread::Get().Pump() > 0)
                     {
                     }
                 }};
     }},
    {"TriggerToIndex",
     [](TestSchematic& schematic, const TempFolder&) -> PaintedOutput
     {
         auto* index = AddComponent<CInstTriggerToIndex>(schematic);
         // Input 1 first and input 3 in the change, so the two reads give different numbers.
         index->L2R_TriggerId(index->NewPassId(), 1);
         return {[index] { return std::to_string(index->R2L_GetInt(index->NewPassId(), 0)); },
                 [index] { index->L2R_TriggerId(index->NewPassId(), 3); }};
     }},
};

// ManualGuiLoop is the first base, so it is set up before the test's schematic exists and goes
// away after it. The text load row needs it for its pumping.
class SystemOutputs : protected ManualGuiLoop, public ::testing::TestWithParam<SystemOutputCase>
{
};

TEST_P(SystemOutputs, APaintKeepsItsCopyWhileTheAudioMutexIsBusy)
{
    TempFolder folder;
    TestSchematic schematic;
    const PaintedOutput output = GetParam().make(schematic, folder);
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(schematic.synth, output);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Components, SystemOutputs, ::testing::ValuesIn(kSystemOutputs),
                         [](const ::testing::TestParamInfo<SystemOutputCase>& info)
                         { return std::string(info.param.name); });

// The format string's first request formats, unless it is a paint: a paint computes nothing.
TEST(FormatStringPaint, APaintBeforeAnyFormatAnswersNothingAndFormatsNothing)
{
    TestSchematic schematic;
    RecordingInst* value = nullptr;
    RecordingInst* format = nullptr;
    CInstFormatString* formatter = AddFormatString(schematic, value, format);
    value->intValue = 7;
    // The paint has to come first: an ordinary read would format, and would leave a text for the
    // paint to find.
    EXPECT_EQ(PaintRead(schematic.synth,
                        [&] { return formatter->R2L_GetString(formatter->NewPassId(), 0); }),
              "");
    EXPECT_TRUE(format->requestOrder.empty()) << "the paint read the format input";
    // The same call outside a paint does format, 7 through "<%d>", which shows that the empty
    // answer came from the paint and not from a missing link.
    EXPECT_EQ(formatter->R2L_GetString(formatter->NewPassId(), 0), "<7>");
}

} // namespace

// The string format is published whole at each change: a paint reads the latest format without
// waiting for the audio mutex, also while another thread holds it.
TEST(StringFormatPaint, APaintReadsThePublishedFormatWithoutWaitingForTheAudioMutex)
{
    TestSchematic schematic;
    auto* format = AddComponent<CInstStringFormat>(schematic);
    RecordingInst* alignment = schematic.Add(0, 1, kCtString);
    schematic.Link(alignment, 0, format, 1);
    format->L2R_TriggerId(format->NewPassId(), 0);
    const auto paint = [&]
    {
        // Holding the redraw mutex is what makes this read a paint's. The answer is used while the
        // lock is still held, and -1 stands for no format at all.
        std::lock_guard painting(schematic.synth.m_redrawMutex);
        const platform::StringFormat* answer = format->R2L_GetStringFormat(format->NewPassId(), 0);
        return answer != nullptr ? int(answer->GetAlignment()) : -1;
    };
    EXPECT_EQ(paint(), 0);
    alignment->stringValue = "far";
    format->L2R_TriggerId(format->NewPassId(), 1);
    // Held in an optional so that the lock can be let go in the middle of the test.
    std::optional<OtherThreadLock<AudioEngineMutex>> busy(std::in_place, GetAudioEngineMutex());
    // The paint runs on its own thread, so that one which blocks shows up as a timeout instead of
    // hanging the test here.
    std::future<int> painted = std::async(std::launch::async, paint);
    EXPECT_EQ(painted.wait_for(std::chrono::minutes(1)), std::future_status::ready)
        << "the paint waited for the audio mutex";
    // Released before get(), and after a check that does not end the test on failure. A paint
    // stuck on the mutex can then finish; otherwise get(), or the destructor of the future, would
    // wait forever.
    busy.reset();
    // "far" reads as alignment 2, where the first paint saw 0, so this is the newly published
    // format and not an earlier copy.
    EXPECT_EQ(painted.get(), 2);
}

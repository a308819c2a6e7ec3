// The outputs of the flow components that their triggers change under the audio mutex, as a
// paint reads them: never waiting for the mutex, and while it is busy the earlier paint's copy.

#include "MathsBench.h"
#include "primitives/flow/InstCounter.h"
#include "primitives/flow/InstFloatSlide.h"
#include "primitives/flow/InstIntLoop.h"
#include "support/PaintReads.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Runs one shared check over a table of flow components. Each row builds its component in the
// schematic it is given and returns two closures: one reads an output as text, the other fires the
// trigger that changes that output. The parameterised test builds a fresh schematic for each row
// and passes the pair, with the schematic's synth, to
// ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy, which does the checking. The closures hold
// plain component pointers, so they may run only while that schematic lives.
struct FlowOutputCase
{
    const char* name;
    // A lambda without captures converts to this plain function pointer, so a row's maker must
    // capture nothing; the closures it returns may.
    PaintedOutput (*make)(TestSchematic& schematic);
};

template <typename T> std::string IntText(T* component, int output)
{
    // A new pass id for each read keeps it from counting as a repeat within an earlier pass.
    return std::to_string(component->R2L_GetInt(component->NewPassId(), output));
}

// A source of the type on the component's input.
RecordingInst* Fed(TestSchematic& schematic, CInst* component, int input, int type)
{
    RecordingInst* source = schematic.Add(0, 1, type);
    schematic.Link(source, 0, component, input);
    return source;
}

const FlowOutputCase kFlowOutputs[] = {
    {"Counter",
     [](TestSchematic& schematic) -> PaintedOutput
     {
         auto* counter = AddComponent<CInstCounter>(schematic);
         return {[counter] { return IntText(counter, 0); },
                 [counter] { counter->L2R_TriggerId(counter->NewPassId(), 0); }};
     }},
    {"CounterUpDown",
     [](TestSchematic& schematic) -> PaintedOutput
     {
         auto* counter = AddComponent<CInstCounterUpDown>(schematic);
         // Without a link the maximum is the largest count.
         counter->L2R_TriggerId(counter->NewPassId(), CInstCounterUpDown::kMaximum);
         return {[counter] { return IntText(counter, CInstCounterUpDown::kCount); }, [counter]
                 { counter->L2R_TriggerId(counter->NewPassId(), CInstCounterUpDown::kStep); }};
     }},
    {"IntLoop",
     [](TestSchematic& schematic) -> PaintedOutput
     {
         auto* loop = AddComponent<CInstIntLoop>(schematic);
         Fed(schematic, loop, CInstIntLoop::kCount, kCtInt)->intValue = 3;
         return {[loop] { return IntText(loop, CInstIntLoop::kIndex); },
                 [loop] { loop->L2R_TriggerId(loop->NewPassId(), CInstIntLoop::kRun); }};
     }},
    {"FloatSlide",
     [](TestSchematic& schematic) -> PaintedOutput
     {
         auto* slide = AddComponent<CInstFloatSlide>(schematic);
         // A trigger on kCurrent makes the slide take its source's value at once, here 0.5,
         // without waiting for a timer step.
         Fed(schematic, slide, CInstFloatSlide::kCurrent, kCtFloat)->floatValue = 0.5f;
         return {[slide] { return std::to_string(slide->R2L_GetFloat(slide->NewPassId(), 0)); },
                 [slide] { slide->L2R_TriggerId(slide->NewPassId(), CInstFloatSlide::kCurrent); }};
     }},
};

class FlowOutputs : public ::testing::TestWithParam<FlowOutputCase>
{
};

TEST_P(FlowOutputs, APaintKeepsItsCopyWhileTheAudioMutexIsBusy)
{
    TestSchematic schematic;
    const PaintedOutput output = GetParam().make(schematic);
    ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(schematic.synth, output);
}

// The row's name becomes the test's suffix, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Components, FlowOutputs, ::testing::ValuesIn(kFlowOutputs),
                         [](const ::testing::TestParamInfo<FlowOutputCase>& info)
                         { return std::string(info.param.name); });

} // namespace

// The signal analyser: compiles the poly code behind its input into buffers of its own and runs
// it in one temporary process, sample by sample.

#include "streams/primitives/InstSignalAnalyser.h"
#include "asm/CodeGuard.h"
#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineStateData.h"
#include "graph/ConnectorOut.h"
#include "graph/GraphFixture.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "streams/PolyEndPointFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// An assembler component supplies a poly stream to the analyser's input 0, an integer source gives
// the sample count at input 1, and a trigger at input 2 compiles and runs the stream. The results
// stay readable afterwards: the values on output 0, the code's text on output 1 and the timings on
// output 2. A test calls Analyse, then Trigger, then reads. Faults and message boxes are recorded
// for the whole process, so SetUp clears what an earlier test may have left.
class SignalAnalyserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::ResetProcessState();
        SetRunMode(2);
        ClearGeneratedCodeFault();
        // Taking the boxes empties the record, so a test can count its own exactly.
        platform::TakeRecordedMessageBoxes();
        analyser = dynamic_cast<CInstSignalAnalyser*>(
            AddComponentOfType(schematic.root, CInstSignalAnalyser::kTypeId));
        // A component of another type would give null here, and the links below need the analyser.
        ASSERT_NE(analyser, nullptr);
        // Eight samples unless a test changes the count's value.
        count = new IntOutputSource(schematic.root, 8);
        schematic.root->m_content->AddComponent(count);
        LinkAsEditor(schematic.root, count, 0, analyser, 1);
    }
    void TearDown() override
    {
        // A fault caused on purpose must not be seen by the next test.
        ClearGeneratedCodeFault();
        platform::ResetProcessState();
    }

    // An assembler component with the text, on the analyser's poly input.
    CInstStreamCode* Analyse(const std::string& text)
    {
        auto* code =
            static_cast<CInstStreamCode*>(AddComponentOfType(schematic.root, kTypeIdAsmCode));
        CMultiLineStateData state;
        state.text = text;
        code->SetData(&state);
        // Output 0 of a code component carries its text; the declared outputs follow.
        LinkAsEditor(schematic.root, code, 1, analyser, 0);
        return code;
    }
    // Uses a new pass id each time, so one test can trigger several runs.
    void Trigger() { analyser->L2R_TriggerId(analyser->NewPassId(), 2); }

    TestSchematic schematic;
    // Both pointers refer to components placed in the schematic; the fixture does not delete them.
    CInstSignalAnalyser* analyser = nullptr;
    IntOutputSource* count = nullptr;
};

} // namespace

TEST_F(SignalAnalyserTest, NothingBeforeTheFirstTrigger)
{
    EXPECT_EQ(analyser->R2L_GetString(0, 1), "");
    // Before any run the arrays are empty but not null, so a reader can use them directly. Output
    // 1 is text and gives null when asked for an array.
    EXPECT_TRUE(analyser->R2L_GetFloatArray(0, 0)->empty());
    EXPECT_TRUE(analyser->R2L_GetFloatArray(0, 2)->empty());
    EXPECT_EQ(analyser->R2L_GetFloatArray(0, 1), nullptr);
    EXPECT_TRUE(analyser->HasOwnPolyCode());
}

TEST_F(SignalAnalyserTest, GivesTheInputAfterEachSampleAndItsCycles)
{
    // The code adds 1 to its own output at each sample. Starting from 0 it gives 1, 2 and so on up
    // to 8, which shows that a value is taken after its sample has run and that the stream keeps
    // its state between samples.
    Analyse("streamout out;float step=1;movaps xmm0,out;addps xmm0,step;movaps out,xmm0;");
    Trigger();
    ASSERT_TRUE(analyser->IsCompiled());
    const CInst::FloatArray& values = *analyser->R2L_GetFloatArray(0, 0);
    const CInst::FloatArray& timings = *analyser->R2L_GetFloatArray(0, 2);
    ASSERT_EQ(values.size(), 8u);
    ASSERT_EQ(timings.size(), 8u);
    for (size_t i = 0; i < values.size(); ++i)
    {
        EXPECT_EQ(values[i], float(i + 1)) << i;
        // The cycles differ from run to run, so they are just required to be positive.
        EXPECT_GT(timings[i], 0.0f) << i;
    }
    // Searching backwards from position 0 can match at the start alone, so this tests how the text
    // begins.
    EXPECT_EQ(analyser->R2L_GetString(0, 1).rfind("***** Init ***** \r\n", 0), 0u);
    EXPECT_NE(analyser->R2L_GetString(0, 1).find("\r\n***** Sample Rate ***** \r\n"),
              std::string::npos);
}

TEST_F(SignalAnalyserTest, ValuesFeedingTheAnalysedStreamKeepTheirValues)
{
    CInstStreamCode* code = Analyse("streamin in;streamout out;movaps xmm0,in;movaps out,xmm0;");
    auto* value = new IntOutputSource(schematic.root, 3);
    schematic.root->m_content->AddComponent(value);
    // The constant 3 enters through the code's own input. The analyser compiles separately, so it
    // must bring this value along for each of the eight samples.
    LinkAsEditor(schematic.root, value, 0, code, 0);
    Trigger();
    ASSERT_TRUE(analyser->IsCompiled());
    const CInst::FloatArray& values = analyser->GetValues();
    ASSERT_EQ(values.size(), 8u);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], 3.0f) << i;
}

TEST_F(SignalAnalyserTest, SampleCountBelowTwoGivesOneEntry)
{
    Analyse("streamout out;float step=1;movaps xmm0,out;addps xmm0,step;movaps out,xmm0;");
    // One analyser serves all the counts. Going from 1000 to 2 also shows that a run replaces the
    // earlier arrays and does not add to them.
    for (const auto& [requested, expected] :
         {std::pair{1000, 1000u}, std::pair{2, 2u}, std::pair{1, 1u}, std::pair{0, 1u},
          std::pair{-3, 1u}})
    {
        count->value = requested;
        Trigger();
        EXPECT_EQ(analyser->GetValues().size(), expected) << requested;
        EXPECT_EQ(analyser->GetTimings().size(), expected) << requested;
    }
}

TEST_F(SignalAnalyserTest, OnlyVoiceZeroSounds)
{
    // 10 x lane 0 of the mask (as 1 or 0) plus the number of sounding lanes.
    Analyse("streamout out;float one=1;float ten=10;movaps xmm0,_CHANNEL_MASK_OFFSET;"
            "andps xmm0,one;movaps xmm2,xmm0;mulps xmm2,ten;movaps xmm1,xmm0;movhlps xmm1,xmm1;"
            "addps xmm0,xmm1;movaps xmm1,xmm0;shufps xmm1,xmm1,1;addps xmm0,xmm1;"
            "addps xmm0,xmm2;movaps out,xmm0;");
    Trigger();
    ASSERT_FALSE(analyser->GetValues().empty());
    // 11 is 10 for lane 0 plus 1 for a single sounding lane. All four lanes would give 14, and one
    // lane other than 0 would give 1.
    EXPECT_EQ(analyser->GetValues()[0], 11.0f);
}

TEST_F(SignalAnalyserTest, FaultIsReportedAndTheRunGoesOn)
{
    // Writes to address 0. The fault must be caught and recorded, and both arrays must still get
    // their eight entries.
    Analyse("streamout out;mov eax,0;mov [eax],eax;");
    Trigger();
    EXPECT_NE(GetGeneratedCodeFault()->faultAddress.load(), nullptr);
    EXPECT_EQ(analyser->GetValues().size(), 8u);
    EXPECT_EQ(analyser->GetTimings().size(), 8u);
}

TEST_F(SignalAnalyserTest, CodeTooLargeForItsBuffersIsRefused)
{
    std::string text = "streamout out;";
    // 3 bytes each: well past the 120000 bytes of a buffer.
    for (int i = 0; i < 45000; ++i)
        text += "addps xmm0,xmm1;";
    Analyse(text);
    Trigger();
    EXPECT_TRUE(analyser->GetValues().empty()) << "the code ran";
    // The refusal must come before the code outgrows its buffer, not after the bytes have been
    // written past its end.
    EXPECT_LE(analyser->GetSampleCodeSize(), CInstSignalAnalyser::kCodeBufferSize);
    const auto boxes = platform::TakeRecordedMessageBoxes();
    // One box carries both parts: the size error and the note that the code was not run.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("error: using more than 90000 bytes"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("was not run"), std::string::npos);
}

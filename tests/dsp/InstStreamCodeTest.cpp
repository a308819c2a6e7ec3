// The code component: connectors from the declarations of its code, translation once per
// text, saving and loading at the stored versions with their compatibility rewrites, and the
// rule that a stored code object is used only when it is native code of the current format.
#include "StreamComponentFixture.h"

#include "asm/Var.h"
#include "dsp/InstStreamCode.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"

#include <gtest/gtest.h>

namespace
{

// Drives a code component through its text, its connectors and its archive. AddCode puts a
// component into a schematic and calls SetData only for a non-empty text, so a component made with
// "" shows just what a later load gave it. Saved and LoadInto move the state through a memory
// archive, while OldLayout writes by hand the bytes of earlier versions. The tests then look at
// the connectors, the spare lists, the variable offsets and whether the code was taken from the
// archive or assembled anew.
CInstStreamCode* AddCode(TestSchematic& schematic, int16_t typeId, const std::string& text)
{
    auto* code = new CInstStreamCode(typeId, schematic.root, {0, 0});
    schematic.root->m_content->AddComponent(code);
    if (!text.empty())
    {
        CMultiLineStateData state;
        state.text = text;
        code->SetData(&state);
    }
    return code;
}

std::vector<uint8_t> Saved(CInstStreamCode* code)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    code->Save(archive);
    return file.GetBytes();
}

// The caller names the version, as it is passed beside the bytes. The same bytes can therefore be
// read as 170 or as 160 to choose the path taken by Load.
void LoadInto(CInstStreamCode* code, const std::vector<uint8_t>& bytes, int version)
{
    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    code->Load(archive, version);
}

// The old layout (before version 154) with the text and no code objects.
std::vector<uint8_t> OldLayout(const std::string& text, int version,
                               const std::vector<int32_t>& markers = {})
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    archive << uint8_t(0);
    archive.WriteString(text);
    archive << 20.0f << 18.0f << uint8_t(0) << uint8_t(0);
    archive.WriteString("ignored");
    archive << uint8_t(0);
    // One more byte is present from version 86 on, and the marker list from 144 on. Both
    // conditions must match what Load expects, or later fields would be read from the wrong
    // position.
    if (version >= 86)
        archive << uint8_t(0);
    if (version >= 144)
    {
        // The count precedes the values, so an empty list is still written as a zero.
        archive << int32_t(markers.size());
        for (int32_t value : markers)
            archive << value;
    }
    return file.GetBytes();
}

TEST(InstStreamCode, DeclarationsMakeNamedConnectors)
{
    TestSchematic schematic;
    CInstStreamCode* code = AddCode(schematic, kTypeIdDspCode, kHalfCode);
    ASSERT_NE(code->GetCode(), nullptr);
    ASSERT_EQ(code->m_inputs.size(), 1u);
    ASSERT_EQ(code->m_outputs.size(), 2u);
    // Output 0 is the string connector that carries the assembly text; declared outputs follow it,
    // which is why "out" has index 1.
    EXPECT_EQ(code->m_outputs[0]->GetType(), kCtString);
    EXPECT_EQ(code->m_inputs[0]->GetName(), "in");
    EXPECT_EQ(code->m_outputs[1]->GetName(), "out");
    EXPECT_EQ(code->m_inputs[0]->GetType(), kCtStream);
    EXPECT_EQ(code->m_outputs[1]->GetType(), kCtStream);
    EXPECT_TRUE(code->IsOutputStream(1));
    EXPECT_FALSE(code->IsOutputStream(0));
    EXPECT_TRUE(code->IsInputName("in"));
    EXPECT_TRUE(code->IsOutputName("out"));
    EXPECT_FALSE(code->IsInputName("in0"));
    // Outputs sit two units beyond the right edge of the body, so the offset moves with the width.
    EXPECT_EQ(code->m_outputs[1]->m_xOffset, int16_t(code->GetWidth() + 2));
}

TEST(InstStreamCode, TranslatesADspTextOnce)
{
    TestSchematic schematic;
    CInstStreamCode* code = AddCode(schematic, kTypeIdDspCode, kHalfCode);
    EXPECT_FALSE(code->IsTranslationPending());
    const std::string first = code->R2L_GetString(1, 0);
    EXPECT_NE(first.find("mulps"), std::string::npos) << first;
    // A new pass id must still give the same text, with no second translation pending.
    EXPECT_EQ(code->R2L_GetString(2, 0), first);
    CMultiLineStateData state;
    state.text = "streamout out; out = 1;";
    code->SetData(&state);
    EXPECT_TRUE(code->IsTranslationPending() == false);
    // The new text declares no input. The unlinked "in" connector leaves m_inputs and waits in the
    // spare list.
    EXPECT_EQ(code->m_inputs.size(), 0u);
    EXPECT_EQ(code->GetSpareInputCount(), 1u);
}

TEST(InstStreamCode, StreamSizesAndOffsetsFollowTheDeclaredOutputs)
{
    TestSchematic schematic;
    CInstStreamCode* code =
        AddCode(schematic, kTypeIdDspCode, "streamout a; streamout b; float s; a = 1; b = s;");
    int32_t counter = 100;
    // Each stream variable takes 16 bytes, four lanes of a float. Starting from 100, a lies at
    // 100, b at 116 and the plain variable s at 132.
    code->R2L_AllocateOffsets(5, counter, 0);
    // The string output has no place in the data block and reports 0, as does index 3, which is
    // past the last output.
    EXPECT_EQ(code->R2L_GetOffset(5, 0), 0);
    EXPECT_EQ(code->R2L_GetOffset(5, 1), 100);
    EXPECT_EQ(code->R2L_GetOffset(5, 2), 116);
    EXPECT_EQ(code->R2L_GetOffset(5, 3), 0);
    EXPECT_EQ(code->GetCode()->FindVar("a")->GetOffset(), 100);
    EXPECT_EQ(code->GetCode()->FindVar("s")->GetOffset(), 132);
}

TEST(InstStreamCode, LinkedSurplusStaysAndUnlinkedSurplusIsReused)
{
    TestSchematic schematic;
    CInstStreamCode* code =
        AddCode(schematic, kTypeIdDspCode, "streamout a; streamout b; a = 1; b = 2;");
    ASSERT_EQ(code->m_outputs.size(), 3u);
    RecordingInst* sink = schematic.Add(2, 0, kCtMono);
    // The link is what protects output 1 below; output 2 stays without one.
    schematic.Link(code, 1, sink, 0);

    CMultiLineStateData state;
    // This text declares no stream outputs, so both a and b become surplus.
    state.text = "float x;";
    code->SetData(&state);
    // Output 1 is linked and stays; output 2 goes to the spare list.
    EXPECT_EQ(code->m_outputs.size(), 2u);
    EXPECT_EQ(code->GetSpareOutputCount(), 1u);

    state.text = "streamout a; streamout b; streamout c; a = 1; b = 2; c = 3;";
    code->SetData(&state);
    // The string output, the linked output 1, output 2 taken back from the spare list, and a new
    // one for c.
    ASSERT_EQ(code->m_outputs.size(), 4u);
    EXPECT_EQ(code->GetSpareOutputCount(), 0u);
    EXPECT_FALSE(code->m_outputs[2]->HasLinks());
    // The index has to be right again after the connector's stay in the spare list.
    EXPECT_EQ(code->m_outputs[2]->GetIndex(), 2);
    EXPECT_EQ(code->m_outputs[3]->GetName(), "c");
    EXPECT_TRUE(code->m_outputs[1]->HasLinks());
}

TEST(InstStreamCode, RoundTripAtTheCurrentVersionKeepsTheStoredCode)
{
    TestSchematic schematic;
    CInstStreamCode* original = AddCode(schematic, kTypeIdDspCode, kHalfCode);
    CMultiLineStateData state;
    state.text = kHalfCode;
    // Set together with the text, so that the archive also holds a marker with a negative value.
    state.markers = {{2, 5}, {7, -1}};
    original->SetData(&state);
    const std::vector<uint8_t> bytes = Saved(original);

    CInstStreamCode* loaded = AddCode(schematic, kTypeIdDspCode, "");
    LoadInto(loaded, bytes, 170);
    ASSERT_NE(loaded->GetCode(), nullptr);
    EXPECT_FALSE(loaded->IsAnnouncing()) << "the stored object is used and nothing assembled";
    EXPECT_EQ(loaded->GetState().text, kHalfCode);
    EXPECT_EQ(loaded->GetState().markers, (std::map<int32_t, int32_t>{{2, 5}, {7, -1}}));
    EXPECT_EQ(loaded->m_inputs.size(), 1u);
    EXPECT_EQ(loaded->m_outputs.size(), 2u);
    EXPECT_EQ(loaded->m_outputs[1]->GetName(), "out");
    // Comparing whole archives also covers fields that have no check of their own above, and shows
    // that loading loses nothing that is saved.
    EXPECT_EQ(Saved(loaded), bytes);
}

TEST(InstStreamCode, OlderOrForeignStoredCodeIsAssembledAnew)
{
    TestSchematic schematic;
    CInstStreamCode* original = AddCode(schematic, kTypeIdDspCode, kHalfCode);
    const std::vector<uint8_t> bytes = Saved(original);

    CInstStreamCode* older = AddCode(schematic, kTypeIdDspCode, "");
    // The bytes are those of a current save; only the version number makes the stored object too
    // old to be used.
    LoadInto(older, bytes, 160);
    ASSERT_NE(older->GetCode(), nullptr);
    // Announcing is the visible trace of a fresh assembly; it stays false when the stored object
    // is used, as in the round trip above.
    EXPECT_TRUE(older->IsAnnouncing());
    EXPECT_EQ(older->m_outputs.size(), 2u);

    // Stored for the 32-bit target: assembled anew for this processor.
    platform::GetProcessState().saveTargetArchitecture = kTargetX86;
    const std::vector<uint8_t> foreign = Saved(original);
    // The target is process-wide state, so it goes back before anything else is loaded or saved.
    // Left at the 32-bit target it would also affect later tests.
    platform::GetProcessState().saveTargetArchitecture = kTargetX64;
    CInstStreamCode* loaded = AddCode(schematic, kTypeIdDspCode, "");
    LoadInto(loaded, foreign, 170);
    ASSERT_NE(loaded->GetCode(), nullptr);
    EXPECT_EQ(loaded->GetCode()->m_target, kTargetX64);
    EXPECT_TRUE(loaded->IsAnnouncing());
}

TEST(InstStreamCode, WithoutEngineDspTextIsKeptButNothingAssembled)
{
    TestSchematic schematic;
    CInstStreamCode* original = AddCode(schematic, kTypeIdDspCode, kHalfCode);
    const std::vector<uint8_t> bytes = Saved(original);

    // The null parent means there is no engine to reach. The old layout has no code object either,
    // so code could come only from translating the text.
    CInstStreamCode detached(kTypeIdDspCode, nullptr, {0, 0});
    LoadInto(&detached, OldLayout(kHalfCode, 150), 150);
    EXPECT_EQ(detached.GetCode(), nullptr);
    EXPECT_EQ(detached.GetAssemblyText(), "");
    EXPECT_EQ(detached.GetState().text, kHalfCode);
    EXPECT_FALSE(detached.IsAnnouncing());
}

TEST(InstStreamCode, WhileReadingTheSchematicTextIsNeitherKeptNorWritten)
{
    TestSchematic schematic;
    CInstStreamCode* original = AddCode(schematic, kTypeIdDspCode, kHalfCode);
    const std::vector<uint8_t> bytes = Saved(original);
    // Set after the first save, so that bytes still contains the text and can serve as the longer
    // side of the size comparison below.
    schematic.synth.m_readingSchematic = true;
    CInstStreamCode* loaded = AddCode(schematic, kTypeIdDspCode, "");
    LoadInto(loaded, bytes, 170);
    EXPECT_EQ(loaded->GetState().text, "");
    // The code and its connectors come from the stored object, and so they are there although the
    // text was dropped.
    ASSERT_NE(loaded->GetCode(), nullptr);
    EXPECT_EQ(loaded->m_outputs.size(), 2u);
    const std::vector<uint8_t> written = Saved(original);
    // The original still holds its text; the archive shrinks because the text is left out of the
    // save.
    EXPECT_LT(written.size(), bytes.size());
    schematic.synth.m_readingSchematic = false;
}

// An old text, the version it is read at and its expected form. The loaded member leaves out the
// compatibility line, which the test puts in front.
struct CompatibilityCase
{
    int16_t typeId;
    int version;
    const char* saved;
    const char* loaded;
};

TEST(InstStreamCode, OldTextsAreRewrittenOnLoad)
{
    const std::string line = "# COMPATIBILITY_3_0_8 // remove this line and check for errors\r\n";
    // The rewrite turns stage 1 into stage 2 and drops blanks around the number, at each
    // occurrence. "stage 10" must stay, since its 1 is only the start of a longer number. At
    // version 120 the DSP text keeps "stage(1)" but still receives the compatibility line.
    const CompatibilityCase cases[] = {
        {kTypeIdAsmCode, 100, "stage 1;movaps xmm0,xmm1;", "stage2;movaps xmm0,xmm1;"},
        {kTypeIdAsmCode, 100, "stage 10;", "stage 10;"},
        {kTypeIdAsmCode, 112, "stage  1 ;x;stage  1 ;", "stage2;x;stage2;"},
        {kTypeIdDspCode, 100, "stage ( 1 ); a = 1;", "stage(2); a = 1;"},
        {kTypeIdDspCode, 100, "stage(10);", "stage(10);"},
        {kTypeIdDspCode, 120, "stage(1);", "stage(1);"},
    };
    for (const CompatibilityCase& c : cases)
    {
        SCOPED_TRACE(c.saved);
        CInstStreamCode code(c.typeId, nullptr, {0, 0});
        LoadInto(&code, OldLayout(c.saved, c.version), c.version);
        EXPECT_EQ(code.GetState().text, line + c.loaded);
    }
    // Version 140 is past the rewrites: neither the stage nor the first line changes.
    CInstStreamCode current(kTypeIdAsmCode, nullptr, {0, 0});
    LoadInto(&current, OldLayout("stage 1;", 140), 140);
    EXPECT_EQ(current.GetState().text, "stage 1;");
}

TEST(InstStreamCode, OldMarkerListsBecomeLineMarkers)
{
    CInstStreamCode code(kTypeIdAsmCode, nullptr, {0, 0});
    LoadInto(&code, OldLayout("x", 150, {0, 4, 9}), 150);
    // Each value becomes the marker of the line given by its position in the list: 4 at position 1
    // and 9 at position 2. The 0 at position 0 leaves no marker.
    EXPECT_EQ(code.GetState().markers, (std::map<int32_t, int32_t>{{1, 4}, {2, 9}}));
}

TEST(InstStreamCode, ACountBeyondTheStreamIsRefused)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    // This is the current layout, which starts with the size rather than the text, cut off right
    // after the marker count.
    archive << 20.0f << 18.0f << uint8_t(0) << uint8_t(0);
    archive.WriteString("");
    archive << int32_t(100000000);
    CInstStreamCode code(kTypeIdAsmCode, nullptr, {0, 0});
    // The count promises a hundred million values and none follow. Load has to throw instead of
    // reserving memory for them or reading past the end.
    EXPECT_THROW(LoadInto(&code, file.GetBytes(), 170), platform::ArchiveException);
}

TEST(InstStreamCode, GeometryKeepsRoomForTheConnectors)
{
    CInstStreamCode code(kTypeIdAsmCode, nullptr, {0, 0});
    // The editor offers the resize corner only to a body that can be resized.
    EXPECT_TRUE(code.HasBodyControl());
    // The request is smaller than the minimum, so the body stops at 1 by 2, yet the call still
    // reports success.
    EXPECT_TRUE(code.Resize({3, 1}));
    EXPECT_EQ(code.GetWidth(), 1);
    EXPECT_EQ(code.GetHeight(), 2); // room for output 0
    code.Resize({30.4f, 12.6f});
    // The numbers fit a margin of 4 in width and 2 in height taken off before rounding: 30.4 - 4 =
    // 26.4 gives 26, and 12.6 - 2 = 10.6 gives 11.
    EXPECT_EQ(code.GetWidth(), 26);
    EXPECT_EQ(code.GetHeight(), 11);
    EXPECT_EQ(code.m_outputs[0]->m_xOffset, 28);
    const platform::RectF rect = code.GetRect(2);
    EXPECT_EQ(rect.X, -2);
    // The margins return in the rectangle, scaled by 2: 2 * (26 + 4) = 60 and 2 * (11 + 2) = 26.
    EXPECT_EQ(rect.Width, 60);
    EXPECT_EQ(rect.Height, 26);
}

TEST(InstStreamCode, NonStreamInputsFeedTheirVariables)
{
    TestSchematic schematic;
    CInstStreamCode* code =
        AddCode(schematic, kTypeIdDspCode, "floatarrayin gain[4]; streamout out; out = gain[0];");
    ASSERT_EQ(code->m_inputs.size(), 1u);
    EXPECT_EQ(code->m_inputs[0]->GetName(), "gain");
    // The variable holds the connector itself, so the array's values can be fetched through it.
    EXPECT_EQ(code->GetCode()->FindVar("gain")->GetConnector(), code->m_inputs[0]);
    // IsInputName answers for stream inputs only; "in" in the first test is one, this array is
    // not.
    EXPECT_FALSE(code->IsInputName("gain"));
}

} // namespace

// Code whose variables no data block can hold: typed into a code component, stored in a
// plug-in, or spread over many components of one output. Each is refused (the code as an
// assembly error, the layout as a whole) before anything is laid out or allocated for it, and
// the rest of the schematic keeps sounding.

#include "PolyEndPointFixture.h"
#include "asm/CodeGuard.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "asm/VarArray.h"
#include "asm/VarScalar.h"
#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineStateData.h"
#include "engine/AudioEngineLock.h"
#include "engine/CodeBuffer.h"
#include "engine/FileVersion.h"
#include "engine/HostBlockRenderer.h"
#include "graph/GraphFixture.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"
#include "streams/InstStreamVstOutput.h"
#include "streams/MonoSoundProcess.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr int kBoundBlockSize = 64;

class DataBlockBoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGeneratedCodeState();
        schematic.synth.SetSampleRate(44100.0f, true);
        output = AddHostOutput(schematic.root, 2);
        // Channel 1 sounds a constant from code of its own.
        CInstStreamCode* constant = AddCode(kTypeIdDspCode, "streamout out;out = 0.25;");
        LinkAsEditor(schematic.root, constant, 1, output, 0);
    }
    void TearDown() override
    {
        platform::ResetProcessState();
        ResetCodeBufferSize();
    }

    CInstStreamCode* AddCode(int16_t typeId, const std::string& text)
    {
        auto* code = static_cast<CInstStreamCode*>(AddComponentOfType(schematic.root, typeId));
        CMultiLineStateData state;
        state.text = text;
        code->SetData(&state);
        return code;
    }
    // Links the connectors the code declared, as a user would: its first stream output to
    // channel 2, an array source to its first input.
    void LinkDeclared(CInstStreamCode* code)
    {
        if (code->GetOutput(1) != nullptr)
            LinkAsEditor(schematic.root, code, 1, output, 1);
        if (code->GetInput(0) != nullptr && code->GetInput(0)->GetType() == kCtFloatArray)
        {
            source = new RecordingInst(schematic.root, 0, 1, kCtFloatArray);
            schematic.root->m_content->AddComponent(source);
            source->floatArray.assign(16, 1.0f);
            LinkAsEditor(schematic.root, source, 0, code, 0);
        }
    }
    // Builds the streams, sends the array (when there is a source) and renders two blocks as
    // the plug-in does; the last sample of each channel.
    std::vector<float> Render()
    {
        schematic.synth.RecompileStreams();
        schematic.Resume();
        CHostBlockRenderer renderer(schematic.synth);
        std::vector<float> left(kBoundBlockSize), right(kBoundBlockSize);
        for (int block = 0; block < 2; ++block)
        {
            if (source != nullptr)
                source->GetOutput(0)->L2R_TriggerId(source->NewPassId());
            AudioEngineGuard lock;
            float* outputs[] = {left.data(), right.data()};
            renderer.ProcessBlock(nullptr, outputs, kBoundBlockSize, true);
        }
        return {left.back(), right.back()};
    }

    TestSchematic schematic;
    CInstStreamVstOutput* output = nullptr;
    RecordingInst* source = nullptr;
};

struct TypedCase
{
    const char* name;
    int16_t typeId;
    const char* text;
};

// DSP code fails at the array's size, in the translation; assembly in the assembler.
bool IsAssembly(const TypedCase& typed)
{
    return typed.typeId == kTypeIdAsmCode;
}

class TypedArrayBound : public DataBlockBoundTest, public ::testing::WithParamInterface<TypedCase>
{
};

const TypedCase kTypedCases[] = {
    {"DspFloatArray", kTypeIdDspCode, "float buf[0x10000000];streamout out;out = buf[5];"},
    {"DspLargestArray", kTypeIdDspCode,
     "float a[2147483647];streamout out;a[2147483646] = 1;out = a[2147483646];"},
    {"AsmArrayInput", kTypeIdAsmCode,
     "floatarrayin a[200000000];streamout out;movaps xmm0,a;movaps out,xmm0;"},
    {"AsmDoubleArray", kTypeIdAsmCode,
     "double d[70000000];streamout out;movaps xmm0,d;movaps out,xmm0;"},
    {"AsmLargestArray", kTypeIdAsmCode,
     "float a[2147483647];streamout out;movaps xmm0,a;movaps out,xmm0;"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TypedArrayBound, ::testing::ValuesIn(kTypedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(TypedArrayBound, IsRefusedAsAnErrorAndTheRestSounds)
{
    CInstStreamCode* code = AddCode(GetParam().typeId, GetParam().text);
    LinkDeclared(code);
    const std::vector<float> last = Render();

    ASSERT_NE(code->GetCode(), nullptr);
    EXPECT_EQ(code->GetCode()->m_hasError, IsAssembly(GetParam()));
    EXPECT_TRUE(code->GetCode()->m_vars.empty());
    EXPECT_EQ(code->GetOutput(1), nullptr);
    // The refusal shows on the component, and on the module that holds it.
    EXPECT_TRUE(code->HasError());
    EXPECT_TRUE(schematic.root->HasError());
    EXPECT_EQ(last[0], 0.25f);
    EXPECT_EQ(last[1], 0.0f);
    EXPECT_EQ(GetGeneratedCodeFault()->faultAddress.load(), nullptr);
}

// The bytes of a component as stored in a plug-in, with its code object replaced by code.
std::vector<uint8_t> StoredWithCode(CInstStreamCode* component, const CCompiledCode& code)
{
    platform::MemFile whole;
    platform::Archive wholeArchive(whole, platform::Archive::kStore);
    component->Save(wholeArchive);
    platform::MemFile own;
    platform::Archive ownArchive(own, platform::Archive::kStore);
    component->GetCode()->Save(ownArchive);
    std::vector<uint8_t> bytes = whole.GetBytes();
    bytes.resize(bytes.size() - own.GetBytes().size());
    platform::MemFile replaced;
    platform::Archive replacedArchive(replaced, platform::Archive::kStore);
    code.Save(replacedArchive);
    const std::vector<uint8_t> tail = replaced.GetBytes();
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

TEST_F(DataBlockBoundTest, StoredCodeWhoseArraysTogetherPassTheBoundIsRefused)
{
    // Two arrays of 0x4000000 floats: each passes the stored count's check, together they
    // need 2 GiB.
    const std::string text = "float a[0x4000000];float b[0x4000000];streamout out;"
                             "movaps xmm0,a;addps xmm0,b;movaps out,xmm0;";
    CInstStreamCode* code = AddCode(kTypeIdAsmCode, text);
    CCompiledCode stored;
    stored.m_target = kTargetX64;
    stored.m_outputs.push_back({"out", kCtStream});
    stored.m_vars.push_back(new CVarFloat(&stored, "out", 0, 0, 0, 0));
    stored.m_vars.push_back(new CVarFloatArray(&stored, "a", 0x4000000));
    stored.m_vars.push_back(new CVarFloatArray(&stored, "b", 0x4000000));
    const std::vector<uint8_t> bytes = StoredWithCode(code, stored);

    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    code->Load(archive, GetCurrentFileVersion());
    code->UpdateOutputs();
    LinkDeclared(code);
    const std::vector<float> last = Render();

    ASSERT_NE(code->GetCode(), nullptr);
    EXPECT_TRUE(code->GetCode()->m_hasError);
    EXPECT_TRUE(code->GetCode()->m_vars.empty());
    EXPECT_TRUE(code->HasError());
    EXPECT_EQ(last[0], 0.25f);
    EXPECT_EQ(last[1], 0.0f);
}

TEST_F(DataBlockBoundTest, LayoutOfManyComponentsPastTheBoundIsRefused)
{
    // Nine components of 256 MiB each, one after another before channel 2: each fits a data
    // block, together they need 2.25 GiB.
    CInst* previous = nullptr;
    std::vector<CInstStreamCode*> codes;
    for (int i = 0; i < 9; ++i)
    {
        CInstStreamCode* code = AddCode(
            kTypeIdDspCode, "streamin in;streamout out;float buf[0x1000000];out = in + buf[1];");
        ASSERT_FALSE(code->GetCode()->m_hasError);
        if (previous != nullptr)
            LinkAsEditor(schematic.root, previous, 1, code, 0);
        previous = code;
        codes.push_back(code);
    }
    LinkAsEditor(schematic.root, previous, 1, output, 1);
    const std::vector<float> last = Render();

    // No process: nothing was allocated, and the output stays silent.
    EXPECT_EQ(schematic.synth.GetMainSoundProcess(), nullptr);
    EXPECT_EQ(last[0], 0.0f);
    EXPECT_EQ(last[1], 0.0f);
    EXPECT_EQ(GetGeneratedCodeFault()->faultAddress.load(), nullptr);
    // The component whose variables passed the bound shows it, as a code error shows: the
    // eighth, laid out after the seven that feed it.
    std::vector<bool> errors;
    for (CInstStreamCode* code : codes)
        errors.push_back(code->HasError());
    EXPECT_EQ(errors,
              (std::vector<bool>{false, false, false, false, false, false, false, true, false}));
    EXPECT_TRUE(schematic.root->HasError());
}

} // namespace

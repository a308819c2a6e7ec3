// The frame of the stream primitives: the class texts as the classes build them, their
// assembly for both targets, one compile per key and process, private copies per instance,
// legacy type ids, and the components' life without an engine.

#include "asm/AsmCompiler.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "platform/Log.h"
#include "registry/FactoryTable.h"
#include "registry/PrimitiveSymbolTable.h"
#include "streams/StreamBench.h"
#include "streams/primitives/InstStreamCompare.h"
#include "streams/primitives/InstStreamMath.h"
#include "streams/primitives/InstStreamOscSine.h"
#include "streams/primitives/InstStreamPack.h"
#include "streams/primitives/InstStreamRound.h"
#include "streams/primitives/InstStreamSelect.h"
#include "streams/primitives/InstStreamSin1.h"
#include "streams/primitives/InstStreamToDouble.h"
#include "streams/primitives/InstStreamToFloat.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// The class texts whose every byte is fixed, as the component's type id builds them.
struct ClassTextCase
{
    // Passed to the bench to create the component whose texts are compared.
    int typeId;
    // The name under which the code library stores the compiled code: the class, followed by a
    // colon and the operation where one class serves several.
    const char* key;
    // Compared with GetClassText, the part shared with the 32-bit target, and not with the full
    // text that may add a 64-bit section.
    const char* text;
};

// Adjacent literals join with nothing between them, so line breaks are free but a space inside the
// quotes counts. In the table readers a phase of 0.25 becomes 16384, and 1.25 becomes 81920, which
// the mask 65535 folds back to 16384. The float tables scale the index by 4 in the address; the
// double ones shift it left by 3 beforehand. Four fld push the lanes on the x87 stack, so the fstp
// run from lane 3 down to 0. The greater-than forms use the negated predicates 6 and 5, which are
// also true for NaN.
const ClassTextCase kClassTexts[] = {
    {33, "CInstStreamOscSine",
     "float fTABLESIZE=65536;int iTABLEMASK=65535;float fHALF=0.5;float ramp=0;float lastsync=0;"
     "int tmp=0;movaps xmm2,in2;movaps xmm1,lastsync;movaps lastsync,xmm2;andnps xmm1,xmm2;"
     "andnps xmm1,ramp;movaps xmm0,in0;mulps xmm0,fHALF;addps xmm0,xmm1;cvttps2dq xmm2,xmm0;"
     "cvtdq2ps xmm2,xmm2;subps xmm0,xmm2;movaps ramp,xmm0;addps xmm1,in1;mulps xmm1,fTABLESIZE;"
     "cvtps2dq xmm1,xmm1;pand xmm1,iTABLEMASK;movaps tmp,xmm1;mov eax,tmp[0];fld [sine+eax*4];"
     "mov eax,tmp[1];fld [sine+eax*4];mov eax,tmp[2];fld [sine+eax*4];mov eax,tmp[3];"
     "fld [sine+eax*4];fstp out0[3];fstp out0[2];fstp out0[1];fstp out0[0];"},
    {42, "CInstStreamSin1",
     "float fTABLESIZE=65536;int iTABLEMASK=65535;int tmp=0;movaps xmm0,in0;"
     "mulps xmm0,fTABLESIZE;cvtps2dq xmm0,xmm0;pand xmm0,iTABLEMASK;movaps tmp,xmm0;"
     "mov eax,tmp[0];fld [sine+eax*4];mov eax,tmp[1];fld [sine+eax*4];mov eax,tmp[2];"
     "fld [sine+eax*4];mov eax,tmp[3];fld [sine+eax*4];fstp out0[3];fstp out0[2];fstp out0[1];"
     "fstp out0[0];"},
    {43, "CInstStreamCos1",
     "float fTABLESIZE=65536;int iTABLEMASK=65535;int tmp=0;movaps xmm0,in0;"
     "mulps xmm0,fTABLESIZE;cvtps2dq xmm0,xmm0;pand xmm0,iTABLEMASK;movaps tmp,xmm0;"
     "mov eax,tmp[0];fld [cosine+eax*4];mov eax,tmp[1];fld [cosine+eax*4];mov eax,tmp[2];"
     "fld [cosine+eax*4];mov eax,tmp[3];fld [cosine+eax*4];fstp out0[3];fstp out0[2];"
     "fstp out0[1];fstp out0[0];"},
    {1145, "CInstStreamSin1Double",
     "streamdoublein in0;streamdoubleout out0;double dTABLESIZE=65536;int iTABLEMASK=65535;"
     "int tmp=0;movapd xmm0,in0[0];mulpd xmm0,dTABLESIZE;cvtpd2dq xmm0,xmm0;movapd xmm1,in0[2];"
     "mulpd xmm1,dTABLESIZE;cvtpd2dq xmm1,xmm1;shufps xmm0,xmm1,68;pand xmm0,iTABLEMASK;"
     "pslld xmm0,3;movaps tmp,xmm0;mov eax,tmp[0];dfld [dsine+eax];mov eax,tmp[1];"
     "dfld [dsine+eax];mov eax,tmp[2];dfld [dsine+eax];mov eax,tmp[3];dfld [dsine+eax];"
     "dfstp out0[3];dfstp out0[2];dfstp out0[1];dfstp out0[0];"},
    {1146, "CInstStreamCos1Double",
     "streamdoublein in0;streamdoubleout out0;double dTABLESIZE=65536;int iTABLEMASK=65535;"
     "int tmp=0;movapd xmm0,in0[0];mulpd xmm0,dTABLESIZE;cvtpd2dq xmm0,xmm0;movapd xmm1,in0[2];"
     "mulpd xmm1,dTABLESIZE;cvtpd2dq xmm1,xmm1;shufps xmm0,xmm1,68;pand xmm0,iTABLEMASK;"
     "pslld xmm0,3;movaps tmp,xmm0;mov eax,tmp[0];dfld [dcosine+eax];mov eax,tmp[1];"
     "dfld [dcosine+eax];mov eax,tmp[2];dfld [dcosine+eax];mov eax,tmp[3];dfld [dcosine+eax];"
     "dfstp out0[3];dfstp out0[2];dfstp out0[1];dfstp out0[0];"},
    {15, "CInstStreamMath:add", "movaps xmm0,in0;addps xmm0,in1;movaps out0,xmm0;"},
    {295, "CInstStreamMath:sub", "movaps xmm0,in0;subps xmm0,in1;movaps out0,xmm0;"},
    {20, "CInstStreamMath:mul", "movaps xmm0,in0;mulps xmm0,in1;movaps out0,xmm0;"},
    {294, "CInstStreamMath:div", "movaps xmm0,in0;divps xmm0,in1;movaps out0,xmm0;"},
    {86, "CInstStreamMath:min", "movaps xmm0,in0;minps xmm0,in1;movaps out0,xmm0;"},
    {85, "CInstStreamMath:max", "movaps xmm0,in0;maxps xmm0,in1;movaps out0,xmm0;"},
    {38, "CInstStreamMath:rcp", "rcpps xmm0,in0;movaps out0,xmm0;"},
    {1133, "CInstStreamMath:abs",
     "float mask=0x7fffffff;movaps xmm0,mask;andps xmm0,in0;movaps out0,xmm0;"},
    {1135, "CInstStreamMath:inv", "xorps xmm0,xmm0;subps xmm0,in0;movaps out0,xmm0;"},
    {1137, "CInstStreamMath:sqrt", "sqrtps xmm0,in0;movaps out0,xmm0;"},
    {522, "CInstStreamMathDouble:add",
     "streamdoublein in0;streamdoublein in1;streamdoubleout out0;movapd xmm0,in0[0];"
     "movapd xmm1,in0[2];addpd xmm0,in1[0];addpd xmm1,in1[2];movapd out0[0],xmm0;"
     "movapd out0[2],xmm1;"},
    {1132, "CInstStreamMathDouble:rcp",
     "streamdoublein in0;streamdoubleout out0;double f1=1;movapd xmm0,f1;movapd xmm1,xmm0;"
     "divpd xmm0,in0[0];divpd xmm1,in0[2];movapd out0[0],xmm0;movapd out0[2],xmm1;"},
    {318, "CInstStreamCompare:lt", "movaps xmm0,in0;cmpps xmm0,in1,1;movaps out0,xmm0;"},
    {319, "CInstStreamCompare:lte", "movaps xmm0,in0;cmpps xmm0,in1,2;movaps out0,xmm0;"},
    {320, "CInstStreamCompare:gt", "movaps xmm0,in0;cmpps xmm0,in1,6;movaps out0,xmm0;"},
    {321, "CInstStreamCompare:gte", "movaps xmm0,in0;cmpps xmm0,in1,5;movaps out0,xmm0;"},
    {1123, "CInstStreamCompare:eq", "movaps xmm0,in0;cmpps xmm0,in1,0;movaps out0,xmm0;"},
    {1125, "CInstStreamCompareDouble:lt",
     "streamdoublein in0;streamdoublein in1;streamdoubleout out0;movapd xmm0,in0[0]; "
     "movapd xmm1,in0[2];cmppd xmm0,in1[0],1; cmppd xmm1,in1[2],1;shufps xmm0,xmm1,136;"
     "movaps out0,xmm0;"},
    {1139, "CInstStreamSelect",
     "float mask=0xffffffff;xorps xmm2,xmm2;cmpps xmm2,in2,4;movaps xmm0,mask;xorps xmm0,xmm2;"
     "andps xmm0,in0; movaps xmm1,xmm2;andps xmm1,in1;orps xmm1,xmm0;movaps out0,xmm1;"},
    {1140, "CInstStreamSelectDouble",
     "streamdoublein in0;streamdoublein in1;streamboolin in2;streamdoubleout out0;"
     "float mask=0xffffffff;xorpd xmm3,xmm3;cvtps2pd xmm2,in2;cmppd xmm2,xmm3,4;"
     "movapd xmm0,mask;xorpd xmm0,xmm2;andpd xmm0,in0[0]; movapd xmm1,xmm2;andpd xmm1,in1[0];"
     "orpd xmm1,xmm0;movapd out0[0],xmm1;movaps xmm2,in2;shufps xmm2,xmm2,14;"
     "cvtps2pd xmm2,xmm2;cmppd xmm2,xmm3,4;movapd xmm0,mask;xorpd xmm0,xmm2;andpd xmm0,in0[2]; "
     "movapd xmm1,xmm2;andpd xmm1,in1[2];orpd xmm1,xmm0;movapd out0[2],xmm1;"},
    {1121, "CInstStreamRound:nearest", "cvtps2dq xmm0,in0;cvtdq2ps xmm0,xmm0;movaps out0,xmm0;"},
    {1122, "CInstStreamRound:floor", "cvttps2dq xmm0,in0;cvtdq2ps xmm0,xmm0;movaps out0,xmm0;"},
    {523, "CInstStreamRoundDouble:nearest",
     "streamdoublein in0;streamdoubleout out0;cvtpd2dq xmm0,in0[0];cvtpd2dq xmm1,in0[2];"
     "cvtdq2pd xmm0,xmm0;cvtdq2pd xmm1,xmm1;movapd out0[0],xmm0;movapd out0[2],xmm1;"},
    {1120, "CInstStreamRoundDouble:floor",
     "streamdoublein in0;streamdoubleout out0;cvttpd2dq xmm0,in0[0];cvttpd2dq xmm1,in0[2];"
     "cvtdq2pd xmm0,xmm0;cvtdq2pd xmm1,xmm1;movapd out0[0],xmm0;movapd out0[2],xmm1;"},
    {205, "CInstStreamPack",
     "fld in0[0];fstp out0[0];fld in1[0];fstp out0[1];fld in2[0];fstp out0[2];fld in3[0];"
     "fstp out0[3];"},
    {1130, "CInstStreamPackDouble",
     "streamdoublein in0;streamdoublein in1;streamdoublein in2;streamdoublein in3;"
     "streamdoubleout out0;dfld in0[0];dfstp out0[0];dfld in1[0];dfstp out0[1];dfld in2[0];"
     "dfstp out0[2];dfld in3[0];dfstp out0[3];"},
    {206, "CInstStreamUnpack",
     "fld in0[0];fstp out0[0];fld in0[1];fstp out1[0];fld in0[2];fstp out2[0];fld in0[3];"
     "fstp out3[0];"},
    {1131, "CInstStreamUnpackDouble",
     "streamdoublein in0;streamdoubleout out0;streamdoubleout out1;streamdoubleout out2;"
     "streamdoubleout out3;dfld in0[0];dfstp out0[0];dfld in0[1];dfstp out1[0];dfld in0[2];"
     "dfstp out2[0];dfld in0[3];dfstp out3[0];"},
    {520, "CInstStreamToDouble",
     "streamin in0;streamdoubleout out0;fld in0[0];dfstp out0[0];fld in0[1];dfstp out0[1];"
     "fld in0[2];dfstp out0[2];fld in0[3];dfstp out0[3];"},
    {521, "CInstStreamDoubleToStream",
     "streamdoublein in0;streamout out0;dfld in0[0];fstp out0[0];dfld in0[1];fstp out0[1];"
     "dfld in0[2];fstp out0[2];dfld in0[3];fstp out0[3];"},
    {227, "CInstStreamToFloat", "__const p_floatOut;fld in0[0];fstp [p_floatOut];"},
};

// Every type id of the stream primitives, legacy ids included.
const int kAllTypeIds[] = {
    15,   20,   33,   38,   42,   43,   44,   78,   85,   86,   205,  206,  227,  294,  295,  296,
    297,  298,  307,  308,  318,  319,  320,  321,  322,  323,  324,  325,  520,  521,  522,  523,
    524,  525,  1114, 1118, 1119, 1120, 1121, 1122, 1123, 1124, 1125, 1126, 1127, 1128, 1130, 1131,
    1132, 1133, 1134, 1135, 1136, 1137, 1138, 1139, 1140, 1145, 1146, 1147, 1148};

// Kept at namespace scope because CountForm receives no context of its own. The test that reads it
// sets it to zero first.
int g_encodedForms = 0;
// Observer for the assembler: it ignores which instruction and form were encoded and only counts
// the calls, so a count of zero means that nothing was assembled while it was installed.
void CountForm(const AsmInstruction&, const AsmInstructionForm&)
{
    ++g_encodedForms;
}

// Copies the bytes out so that two code objects can be compared by content, with a length
// difference also counting as a mismatch.
std::vector<uint8_t> SlotBytes(const CCompiledCode* code, int slot)
{
    const uint8_t* bytes = code->GetStageCode(slot);
    return std::vector<uint8_t>(bytes, bytes + code->GetStageSize(slot));
}

} // namespace

// A changed byte fails here even when the new text would assemble and compute the same. Whoever
// edits a class text on purpose has to update its row in kClassTexts too.
TEST(StreamPrimitiveTexts, ClassTextsAreTheClassesOwnPiecesByteForByte)
{
    StreamBench bench;
    for (const ClassTextCase& c : kClassTexts)
    {
        auto* component = bench.Add<CInstStreamPrimitive>(c.typeId);
        // A null component would be dereferenced by the next lines, so this one has to stop the
        // test, whereas a text mismatch lets the remaining rows be checked.
        ASSERT_NE(component, nullptr) << c.typeId;
        EXPECT_EQ(component->GetPrimitiveCode().key, c.key) << c.typeId;
        EXPECT_EQ(component->GetClassText(), c.text) << c.key;
    }
}

// The two targets take different inputs: 32-bit gets the bare class text, 64-bit the full text, in
// which a class may carry a section of its own. Assembling both directly is independent of the
// code the component already received from the library on creation.
TEST(StreamPrimitiveTexts, EveryClassTextAssemblesForBothTargets)
{
    StreamBench bench;
    for (int typeId : kAllTypeIds)
    {
        auto* component = bench.Add<CInstStreamPrimitive>(typeId);
        ASSERT_NE(component, nullptr) << typeId;
        const StreamPrimitiveCode& code = component->GetPrimitiveCode();
        // AssembleCode hands over a new object, so each result is held by a unique_ptr and freed
        // at the end of the round.
        std::unique_ptr<CCompiledCode> x86(
            CAsmCompiler::AssembleCode(code.classText.c_str(), kTargetX86));
        EXPECT_FALSE(x86->m_hasError) << code.key;
        std::unique_ptr<CCompiledCode> x64(
            CAsmCompiler::AssembleCode(code.text.c_str(), kTargetX64));
        EXPECT_FALSE(x64->m_hasError) << code.key;
        ASSERT_NE(component->GetCode(), nullptr) << code.key;
        EXPECT_FALSE(component->GetCode()->m_hasError) << code.key;
        // Stage 1 must hold bytes as well, because code can be free of errors and still be empty.
        EXPECT_GT(component->GetCode()->GetStageSize(1), 0u) << code.key;
        // The text is one the library is asked for, so the library's own check covers it.
        bool registered = false;
        // Name and source have to match in the same entry. A key registered with another text
        // would otherwise pass although the library compiles something else.
        for (const NamedCodeSource& source : GetNamedCodeSources())
            registered = registered || (source.name == code.key && source.source == code.text);
        EXPECT_TRUE(registered) << code.key;
    }
}

// A table or symbol used as a direct memory operand relies on an address that fits the
// instruction's 32-bit field, which a 64-bit address need not do. These classes therefore wrap the
// class text in an x86_32 part and follow it with a separate x86_64 part.
TEST(StreamPrimitiveTexts, TextsThatAddressTablesOrSymbolsGetA64BitSectionOfTheirOwn)
{
    for (const StreamPrimitiveCode* code :
         {&CInstStreamOscSine::GetCodeOfClass(), &CInstStreamOscSineDouble::GetCodeOfClass(),
          &GetTableFunctionCode(TableFunction::kTangent, false),
          &GetTableFunctionCode(TableFunction::kSine, true), &CInstStreamToFloat::GetCodeOfClass()})
    {
        // rfind with start position 0 can match only at the very beginning, so this is a prefix
        // test. It also shows that the class text stands in the 32-bit part unaltered.
        EXPECT_EQ(code->text.rfind("x86_32;" + code->classText + "x86_64;", 0), 0u) << code->key;
        EXPECT_EQ(code->text.find('['), code->text.find('[', 7)) << code->key;
        const std::string section64 = code->text.substr(code->text.find("x86_64;"));
        // The fragment occurs in sine+, cosine+, dsine+ and dcosine+ alike, so one search covers
        // the direct use of those four tables.
        EXPECT_EQ(section64.find("sine+"), std::string::npos) << code->key;
        // Catches a symbol used directly as an address, as the 32-bit text of the float converter
        // does with [p_floatOut].
        EXPECT_EQ(section64.find("[p_"), std::string::npos) << code->key;
    }
    // The counterexample: an addition touches only its connectors and registers, so one text
    // serves both targets and no section markers are added.
    const StreamPrimitiveCode& add = CInstStreamMath::GetCodeOfType(15);
    EXPECT_EQ(add.text, add.classText);
}

// The first instance fills the library, and the observer is installed only around the creation of
// the second. The oscillator suits the byte comparison at the end because its two copies are
// expected to be identical, unlike the float converter's, which differ in a bound address.
TEST(StreamPrimitiveFrame, ASecondInstanceCopiesTheStoredCodeAndAssemblesNothing)
{
    StreamBench bench;
    CInst* first = bench.Add(33);
    const CCompiledCode* master = GetNamedCode("CInstStreamOscSine", false);
    ASSERT_NE(master, nullptr);
    // Set to zero after the first instance exists, so the forms encoded while compiling it for the
    // library don't count.
    g_encodedForms = 0;
    auto previous = CAsmCompiler::SetFormObserverForTest(CountForm);
    CInst* second = bench.Add(33);
    // Put back before the first expectation, so that the observer doesn't stay installed for later
    // tests.
    CAsmCompiler::SetFormObserverForTest(previous);
    EXPECT_EQ(g_encodedForms, 0);
    // The stored entry must also be the same object as before. A replaced one would leave earlier
    // pointers to it in doubt.
    EXPECT_EQ(GetNamedCode("CInstStreamOscSine", false), master);
    auto* a = static_cast<CInstStreamPrimitive*>(first)->GetCode();
    auto* b = static_cast<CInstStreamPrimitive*>(second)->GetCode();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Three distinct objects: the stored code and one private copy for each instance. Sharing
    // would let what one instance binds show up in the other.
    EXPECT_NE(a, b);
    EXPECT_NE(a, master);
    EXPECT_EQ(SlotBytes(a, 1), SlotBytes(b, 1));
}

// The float converter writes its result through an address of its own, named p_floatOut in the
// text. That address is patched into the machine code, so two instances need separate copies with
// different values in the same place.
TEST(StreamPrimitiveFrame, BindingInOneInstanceLeavesTheOtherAlone)
{
    StreamBench bench;
    auto* first = bench.Add<CInstStreamToFloat>(227);
    auto* second = bench.Add<CInstStreamToFloat>(227);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Finds the 64-bit reference to the symbol and reads the eight bytes stored at its place in
    // the stage code. Zero is returned when there is no such reference, so a non-zero result shows
    // that it was both found and bound.
    auto addressIn = [](const CCompiledCode* code)
    {
        for (const SymbolRef& ref : code->GetSymbolRefs())
            if (ref.name == "p_floatOut" && ref.is64)
            {
                uint64_t address;
                // The address is embedded in an instruction stream and need not be aligned to
                // eight bytes, hence memcpy instead of a pointer cast.
                std::memcpy(&address, code->GetStageCode(ref.stage) + ref.offset, 8);
                return address;
            }
        return uint64_t(0);
    };
    const uint64_t firstAddress = addressIn(first->GetCode());
    const uint64_t secondAddress = addressIn(second->GetCode());
    EXPECT_NE(firstAddress, 0u);
    EXPECT_NE(secondAddress, 0u);
    EXPECT_NE(firstAddress, secondAddress);
    // The library's code keeps a zero there. If binding wrote into it, a later copy would start
    // out with the address of an earlier instance.
    EXPECT_EQ(addressIn(GetNamedCode("CInstStreamToFloat", false)), 0u);
}

// The components are created with a null parent and so have no engine to reach. The ids mix table
// readers, plain arithmetic and the symbol user, and each must still construct and report null
// code.
TEST(StreamPrimitiveFrame, WithoutAnEngineThereIsNoCode)
{
    platform::ResetProcessState();
    for (int typeId : {33, 42, 15, 1148, 227})
    {
        // No parent takes the component over, so the test owns it.
        std::unique_ptr<CInst> component(CreateInstById(typeId, nullptr, {0, 0}));
        ASSERT_NE(component, nullptr) << typeId;
        EXPECT_EQ(static_cast<CInstStreamPrimitive*>(component.get())->GetCode(), nullptr)
            << typeId;
    }
}

TEST(StreamPrimitiveFrame, ATextThatDoesNotAssembleGivesTheEmptyFlaggedCodeAndLogsItsKey)
{
    StreamBench bench;
    // The first instruction is valid and the second is not, so the error arises in the middle of a
    // text. The result must still be empty, not the part assembled up to that point.
    const StreamPrimitiveCode broken =
        MakeStreamCode("CInstStreamBrokenForTest", "movaps xmm0,in0;nosuchop xmm0;", 0, 0);
    std::string log;
    // The sink captures the local string by reference, so it has to be replaced again before the
    // string goes out of scope.
    auto previous = platform::SetLogSink([&log](const std::string& line) { log += line + "\n"; });
    for (int i = 0; i < 2; ++i)
    {
        // Constructed directly with type id 0 and the broken code, because creation by type id
        // would choose a registered class text instead.
        auto* component = new CInstStreamPrimitive(0, bench.GetRoot(), {0, 0}, broken);
        bench.GetRoot()->m_content->AddComponent(component);
        // After a failed assembly the code is present but flagged and has no bytes in stage 1.
        // That differs from a component without an engine, whose code is null.
        ASSERT_NE(component->GetCode(), nullptr);
        EXPECT_TRUE(component->GetCode()->m_hasError);
        EXPECT_EQ(component->GetCode()->GetStageSize(1), 0u);
    }
    platform::SetLogSink(previous);
    EXPECT_NE(log.find("ASM Code Error near: nosuchop"), std::string::npos) << log;
    EXPECT_NE(log.find("CInstStreamBrokenForTest"), std::string::npos) << log;
    // Compiled once: the second instance copies the stored flagged code without a word.
    EXPECT_EQ(log.find("CInstStreamBrokenForTest"), log.rfind("CInstStreamBrokenForTest"));
}

// A legacy id is accepted on creation only. From then on the component reports the base id, for
// example 15 after being created as 298, and key, symbol and clones all follow from it.
TEST(StreamPrimitiveFrame, LegacyTypeIdsComputeTheirBaseOperationAndSaveUnderIt)
{
    StreamBench bench;
    struct Case
    {
        int legacyId;
        int baseId;
        const char* key;
    };
    const Case cases[] = {
        {298, 15, "CInstStreamMath:add"},    {297, 295, "CInstStreamMath:sub"},
        {78, 20, "CInstStreamMath:mul"},     {296, 294, "CInstStreamMath:div"},
        {308, 85, "CInstStreamMath:max"},    {307, 86, "CInstStreamMath:min"},
        {322, 318, "CInstStreamCompare:lt"}, {323, 319, "CInstStreamCompare:lte"},
        {324, 320, "CInstStreamCompare:gt"}, {325, 321, "CInstStreamCompare:gte"},
    };
    for (const Case& c : cases)
    {
        auto* component = bench.Add<CInstStreamPrimitive>(c.legacyId);
        ASSERT_NE(component, nullptr) << c.legacyId;
        EXPECT_EQ(component->GetTypeId(), c.baseId) << c.legacyId;
        EXPECT_EQ(component->GetPrimitiveCode().key, c.key) << c.legacyId;
        EXPECT_EQ(component->GetSymbol(), GetPrimitiveSymbol(c.baseId)) << c.legacyId;
        // The clone is made without a parent and is therefore owned here. It checks that the base
        // id survives copying and the legacy id doesn't come back.
        std::unique_ptr<CInst> copy(CloneInst(component, nullptr));
        ASSERT_NE(copy, nullptr) << c.legacyId;
        EXPECT_EQ(copy->GetTypeId(), c.baseId) << c.legacyId;
    }
}

TEST(StreamPrimitiveFrame, DescriptorsGiveTheConnectorsOfEachClass)
{
    StreamBench bench;
    struct Case
    {
        int typeId;
        std::vector<int> inputs;
        std::vector<int> outputs;
    };
    // The order inside each list is the connector order. Besides pure stream classes it holds the
    // mixed ones: 227 takes a trigger next to its mono input and gives a plain float, and
    // comparison 318 turns two streams into a boolean stream.
    const Case cases[] = {
        {33, {kCtStream, kCtStream, kCtStreamBoolean}, {kCtStream}},
        {1148, {kCtStreamDouble, kCtStreamDouble, kCtStreamBoolean}, {kCtStreamDouble}},
        {44, {kCtStream}, {kCtStream}},
        {1147, {kCtStreamDouble}, {kCtStreamDouble}},
        {205, {kCtMono, kCtMono, kCtMono, kCtMono}, {kCtMono4}},
        {206, {kCtMono4}, {kCtMono, kCtMono, kCtMono, kCtMono}},
        {1130, {kCtMonoDouble, kCtMonoDouble, kCtMonoDouble, kCtMonoDouble}, {kCtMono4Double}},
        {227, {kCtMono, kCtTrigger}, {kCtFloat}},
        {318, {kCtStream, kCtStream}, {kCtStreamBoolean}},
        {1139, {kCtStream, kCtStream, kCtStreamBoolean}, {kCtStream}},
        {520, {kCtStream}, {kCtStreamDouble}},
        {521, {kCtStreamDouble}, {kCtStream}},
    };
    for (const Case& c : cases)
    {
        CInst* component = bench.Add(c.typeId);
        ASSERT_NE(component, nullptr) << c.typeId;
        std::vector<int> inputs, outputs;
        for (CConnectorIn* input : component->GetInputs())
            inputs.push_back(input->GetType());
        // Outputs are walked by index until GetOutput returns null, which marks the end of the
        // list.
        for (int i = 0; component->GetOutput(i) != nullptr; ++i)
            outputs.push_back(component->GetOutput(i)->GetType());
        // Comparing whole vectors covers the number of connectors as well as their types and
        // order, so an extra or absent connector fails too.
        EXPECT_EQ(inputs, c.inputs) << c.typeId;
        EXPECT_EQ(outputs, c.outputs) << c.typeId;
    }
}

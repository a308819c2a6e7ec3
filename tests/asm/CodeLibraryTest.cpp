// The library of named and numbered code: one assembled object per text, clones for callers,
// the numbered entries and their texts, and the conversion code's bindings and errors.

#include "asm/CodeLibrary.h"
#include "asm/AsmCompiler.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "registry/ConnectorTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes of a slot, so that results compare by value and stay valid after the code
// object is rebound or destroyed. An empty slot gives an empty vector.
Bytes Stage(const CCompiledCode& code, int slot)
{
    const std::uint8_t* bytes = code.GetStageCode(slot);
    return Bytes(bytes, bytes + code.GetStageSize(slot));
}

// A look-up by name does not compile anything, whether or not a clone is asked for. This holds as
// long as no other test stores this name, and the tests here each use names of their own for the
// same reason.
TEST(NamedCode, AbsentNameGivesNull)
{
    EXPECT_EQ(GetNamedCode("CInstNeverStored", false), nullptr);
    EXPECT_EQ(GetNamedCode("CInstNeverStored", true), nullptr);
}

TEST(NamedCode, CompiledCodeIsStoredAndHandedOutOrCloned)
{
    CCompiledCode* stored = CompileNamedCode("CInstStoredForTest", "movaps xmm0,xmm1;");
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->m_hasError);
    EXPECT_EQ(stored->m_target, kTargetX64);
    EXPECT_EQ(Stage(*stored, 1), (Bytes{0x0F, 0x28, 0xC1}));
    // With false the caller gets the stored object itself and must not delete it. With true it
    // gets a copy that it owns, which is why the results below go into unique_ptr.
    EXPECT_EQ(GetNamedCode("CInstStoredForTest", false), stored);

    std::unique_ptr<CCompiledCode> first(GetNamedCode("CInstStoredForTest", true));
    std::unique_ptr<CCompiledCode> second(GetNamedCode("CInstStoredForTest", true));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.get(), stored);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(Stage(*first, 1), Stage(*stored, 1));
    // Destroying a clone must leave the stored bytes intact, so the two may not share memory that
    // the clone frees.
    first.reset();
    EXPECT_EQ(Stage(*stored, 1), (Bytes{0x0F, 0x28, 0xC1}));
}

TEST(NamedCode, NamesAreCaseSensitive)
{
    CompileNamedCode("CInstCaseForTest", "ret;");
    EXPECT_EQ(GetNamedCode("cinstcasefortest", false), nullptr);
}

TEST(NamedCode, CompilingAStoredNameKeepsTheStoredObject)
{
    CCompiledCode* stored = CompileNamedCode("CInstTwiceForTest", "ret;");
    // The name alone decides: the new text is dropped without notice, and the single byte of the
    // first ret remains. Changing the code under a name therefore takes a new name.
    EXPECT_EQ(CompileNamedCode("CInstTwiceForTest", "cdq;"), stored);
    EXPECT_EQ(Stage(*stored, 1), Bytes{0xC3});
}

TEST(NamedCode, CloneCompilesOnceAndGivesCopies)
{
    std::unique_ptr<CCompiledCode> first =
        CloneNamedCode("CInstCloneForTest", "float x; movaps xmm0,x;");
    CCompiledCode* stored = GetNamedCode("CInstCloneForTest", false);
    ASSERT_NE(stored, nullptr);
    // This text would not be valid code, but the name is already stored, so it is never assembled.
    std::unique_ptr<CCompiledCode> second = CloneNamedCode("CInstCloneForTest", "ignored");
    EXPECT_NE(first.get(), stored);
    EXPECT_NE(second.get(), stored);
    // Each clone binds its own variables.
    first->BindVar("x", 16);
    // Binding writes the offset into the code bytes, so 16 and 32 give different code. If callers
    // bound the stored object instead of their clones, they would overwrite each other's offsets.
    second->BindVar("x", 32);
    EXPECT_EQ(first->FindVar("x")->GetOffset(), 16);
    EXPECT_EQ(second->FindVar("x")->GetOffset(), 32);
    EXPECT_NE(Stage(*first, 1), Stage(*second, 1));
}

// A failed text still yields an object, so a null check does not detect the failure; callers have
// to look at m_hasError. Copying from it gives 0 bytes, which adds nothing to the code being put
// together.
TEST(NamedCode, TextThatDoesNotAssembleIsStoredEmptyAndFlagged)
{
    CCompiledCode* stored = CompileNamedCode("CInstBrokenForTest", "mov eax, nonsense nonsense;");
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->m_hasError);
    EXPECT_EQ(GetNamedCode("CInstBrokenForTest", false), stored);
    std::uint8_t buffer[16] = {};
    EXPECT_EQ(CopyNamedCodeStage("CInstBrokenForTest", buffer, 1), 0u);
}

TEST(NamedCode, CopyStageCompilesTheNameAsItsOwnText)
{
    std::uint8_t buffer[8] = {};
    // No text is passed, so the name itself is assembled on first use and then stored, as the
    // look-up below confirms. Slot 0 exists but is empty for this code, and slot 4 gives 0 bytes
    // too.
    EXPECT_EQ(CopyNamedCodeStage(kVoiceCounterRestoreCode, buffer, 1), 1u);
    EXPECT_EQ(buffer[0], 0x59); // pop rcx
    EXPECT_NE(GetNamedCode(kVoiceCounterRestoreCode, false), nullptr);
    EXPECT_EQ(CopyNamedCodeStage(kVoiceCounterRestoreCode, buffer, 0), 0u);
    EXPECT_EQ(CopyNamedCodeStage(kVoiceCounterRestoreCode, buffer, 4), 0u);
}

TEST(NamedCode, ConcurrentRequestsCompileOneObject)
{
    const std::string name = "CInstConcurrentForTest";
    // Sized before the threads start and not resized later, since each thread holds a reference to
    // its own element. With one element per thread, the results need no lock.
    std::vector<std::unique_ptr<CCompiledCode>> clones(4);
    std::vector<std::thread> threads;
    for (auto& clone : clones)
        threads.emplace_back([&clone, &name] { clone = CloneNamedCode(name, "fld1;fstp st(0);"); });
    // The clones may be read only after the joins, which make the threads' writes visible here.
    for (std::thread& thread : threads)
        thread.join();
    CCompiledCode* stored = GetNamedCode(name, false);
    ASSERT_NE(stored, nullptr);
    for (const auto& clone : clones)
    {
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(Stage(*clone, 1), Stage(*stored, 1));
    }
}

// Every number with an entry, as the table of the library lists them.
const int kEntryNumbers[] = {0,  1,  2,  3,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                             20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 31, 32};

// The library puts its code into slot 1 and leaves 0, 2 and 3 empty. The first request for a
// number assembles its text, and later ones find it through that text.
TEST(LibraryCode, EveryEntryAssemblesIntoSlotOne)
{
    for (int number : kEntryNumbers)
    {
        CCompiledCode* code = GetLibraryCode(number, false);
        ASSERT_NE(code, nullptr) << number;
        EXPECT_FALSE(code->m_hasError) << number;
        EXPECT_GT(code->GetStageSize(1), 0u) << number;
        for (int slot : {0, 2, 3})
            EXPECT_EQ(code->GetStageSize(slot), 0u) << number;
        // Stored under its own text.
        EXPECT_EQ(GetNamedCode(GetLibraryCodeText(number), false), code) << number;
    }
}

TEST(LibraryCode, NumbersWithoutEntryGiveNothing)
{
    // The first byte is a marker: a number without an entry must copy nothing, so it has to
    // survive the whole loop. The numbers lie below the table, in its gaps and above it.
    std::uint8_t buffer[16] = {0xAA};
    for (int number : {-1, 4, 5, 9, 19, 29, 33, 100})
    {
        EXPECT_EQ(GetLibraryCode(number, false), nullptr) << number;
        EXPECT_EQ(GetLibraryCode(number, true), nullptr) << number;
        EXPECT_EQ(CloneLibraryCode(number), nullptr) << number;
        EXPECT_EQ(CopyLibraryCodeStage(number, buffer, 1), 0u) << number;
        EXPECT_EQ(GetLibraryCodeText(number), "") << number;
    }
    EXPECT_EQ(buffer[0], 0xAA);
}

TEST(LibraryCode, SecondRequestFindsTheStoredEntry)
{
    CCompiledCode* first = GetLibraryCode(kLibraryValueWatch, false);
    EXPECT_EQ(GetLibraryCode(kLibraryValueWatch, false), first);
    std::unique_ptr<CCompiledCode> copy(GetLibraryCode(kLibraryValueWatch, true));
    EXPECT_NE(copy.get(), first);
    EXPECT_EQ(Stage(*copy, 1), Stage(*first, 1));
    // Entries with the same text share one object.
    EXPECT_EQ(GetLibraryCode(10, false), GetLibraryCode(18, false));
    EXPECT_EQ(GetLibraryCode(30, false), GetLibraryCode(32, false));
}

// The epilogue pops what the prologue pushed, so code placed between them must leave the stack as
// it found it. The prologue moves the data block's address from rdx to rbp, the base of the
// offsets used by the other entries.
TEST(LibraryCode, FrameEntriesSaveAndRestoreTheFrameRegister)
{
    EXPECT_EQ(GetLibraryCodeText(kLibraryPrologue), "push rbp;mov rbp,rdx;");
    EXPECT_EQ(GetLibraryCodeText(kLibraryEpilogue), "pop rbp;ret;");
    std::uint8_t buffer[16] = {};
    ASSERT_EQ(CopyLibraryCodeStage(kLibraryPrologue, buffer, 1), 4u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x55, 0x48, 0x8B, 0xEA}));
    ASSERT_EQ(CopyLibraryCodeStage(kLibraryEpilogue, buffer, 1), 2u);
    EXPECT_EQ(Bytes(buffer, buffer + 2), (Bytes{0x5D, 0xC3}));
    EXPECT_EQ(CopyLibraryCodeStage(kLibraryPrologue, buffer, 0), 0u);
}

TEST(LibraryCode, VoiceCounterAndValueWatchFormatTheirOffsets)
{
    // This entry leaves rcx pushed. It has to be paired with the restore code, a pop rcx, before
    // the epilogue, or the epilogue would pop the wrong value into rbp.
    EXPECT_EQ(GetLibraryCodeText(kLibraryVoiceCounter), "push rcx;mov eax,[rbp+4144];sub ecx,eax;");
    // The text keeps a minimum, a maximum and a ring of 256 values. A negative counter at 4344
    // skips the comparison, so the first value becomes both extremes. The counter then advances
    // and wraps: 3 becomes 4, and a float row goes to 4416 + 4 * 16 = 4480, while a double value
    // takes 32 bytes from 4416 + 4 * 32 = 4544. After 255 it returns to 0.
    EXPECT_EQ(GetLibraryCodeText(kLibraryValueWatch),
              "cmp [rbp+4340],1;je doubleprecission;mov eax,[rbp+4336];"
              "movaps xmm0,[rbp+rax];movaps xmm2,xmm0;movaps xmm4,xmm0;mov eax,[rbp+4344];"
              "cmp eax,0;jl bypassfirst1;minps xmm2,[rbp+4352];maxps xmm4,[rbp+4384];"
              "bypassfirst1:movaps [rbp+4352],xmm2;movaps [rbp+4384],xmm4;inc eax;"
              "and eax,255;mov [rbp+4344],eax;shl eax,4;movaps [rbp+rax+4416],xmm0;"
              "jmp done;doubleprecission:mov eax,[rbp+4336];movapd xmm0,[rbp+rax];"
              "movapd xmm1,[rbp+rax+16];movapd xmm2,xmm0;movapd xmm3,xmm1;movapd xmm4,xmm0;"
              "movapd xmm5,xmm1;mov eax,[rbp+4344];cmp eax,0;jl bypassfirst2;"
              "minpd xmm2,[rbp+4352];minpd xmm3,[rbp+4368];maxpd xmm4,[rbp+4384];"
              "maxpd xmm5,[rbp+4400];bypassfirst2:movapd [rbp+4352],xmm2;"
              "movapd [rbp+4368],xmm3;movapd [rbp+4384],xmm4;movapd [rbp+4400],xmm5;inc eax;"
              "and eax,255;mov [rbp+4344],eax;shl eax,5;movapd [rbp+rax+4416],xmm0;"
              "movapd [rbp+rax+4432],xmm1;done:");
}

// The index in io[4] counts floats, so it means 16 bytes further on: a double value has two lanes
// in xmm0 and two in xmm1. Comparison 4 is "not equal", which is true for NaN and false for -0.0.
// Spaces matter as well, since the text is also the key under which the code is stored.
TEST(LibraryCode, ConversionTextsAreTheTablesOwn)
{
    EXPECT_EQ(GetLibraryCodeText(10), "movaps xmm0,io;");
    EXPECT_EQ(GetLibraryCodeText(12), "xorps xmm0,xmm0; cmpps xmm0,io,4;");
    EXPECT_EQ(GetLibraryCodeText(14), "movapd xmm0,io[0];movapd xmm1,io[4];");
    EXPECT_EQ(GetLibraryCodeText(24), "addpd xmm0,io[0];addpd xmm1,io[4];");
    EXPECT_EQ(GetLibraryCodeText(28), "orps xmm0,io;");
    EXPECT_EQ(GetLibraryCodeText(31), "movapd io[0],xmm0;movapd io[4],xmm1;");
}

struct KindCase
{
    int type;
    int kind;
};

// Only the double and boolean types have kinds of their own. Integer, string and even absent types
// count as float.
TEST(StreamValueKind, FollowsTheTypeCategories)
{
    const KindCase cases[] = {
        {kCtPoly, kStreamFloat},          {kCtMono, kStreamFloat},
        {kCtMono4, kStreamFloat},         {kCtMonoInt, kStreamFloat},
        {kCtStream, kStreamFloat},        {kCtString, kStreamFloat},
        {kCtNone, kStreamFloat},          {kCtStreamDouble, kStreamDouble},
        {kCtPolyDouble, kStreamDouble},   {kCtMonoDouble, kStreamDouble},
        {kCtMono4Double, kStreamDouble},  {kCtPolyBoolean, kStreamBoolean},
        {kCtMonoBoolean, kStreamBoolean}, {kCtStreamBoolean, kStreamBoolean},
    };
    for (const KindCase& testCase : cases)
        EXPECT_EQ(GetStreamValueKind(testCase.type), testCase.kind) << testCase.type;
}

TEST(ConversionCode, SameKindBindsOnlyTheValueAndNeedsNoScratch)
{
    // Different types of the same kind need no conversion, so -1 is accepted for the scratch
    // offset. The value's offset 12608 is 0x3140 and appears in the code as the bytes 40 31 00 00.
    std::unique_ptr<CCompiledCode> code = GetConversionLoadCode(kCtMono, kCtPoly, 12608, -1);
    ASSERT_NE(code, nullptr);
    ASSERT_NE(code->FindVar("io"), nullptr);
    EXPECT_EQ(code->FindVar("io")->GetOffset(), 12608);
    EXPECT_EQ(code->FindVar("tmp"), nullptr);
    // movaps xmm0,[rbp+12608]
    EXPECT_EQ(Stage(*code, 1), (Bytes{0x0F, 0x28, 0x85, 0x40, 0x31, 0x00, 0x00}));
    // The library's own object stays unbound.
    EXPECT_EQ(Stage(*GetLibraryCode(10, false), 1), (Bytes{0x0F, 0x28, 0x85, 0, 0, 0, 0}));
}

TEST(ConversionCode, DifferentKindsBindTheScratchMemory)
{
    std::unique_ptr<CCompiledCode> code =
        GetConversionMergeCode(kCtMonoDouble, kCtMono, 12608, 12672);
    ASSERT_NE(code->FindVar("tmp"), nullptr);
    EXPECT_EQ(code->FindVar("io")->GetOffset(), 12608);
    EXPECT_EQ(code->FindVar("tmp")->GetOffset(), 12672);
    // A text that uses no scratch accepts it all the same.
    EXPECT_NO_THROW(GetConversionLoadCode(kCtMono, kCtMonoBoolean, 12608, 12672));
}

TEST(ConversionCode, DifferentKindsWithoutScratchThrow)
{
    // Each pair crosses two kinds, and the only thing lacking is the scratch offset, passed as -1.
    const int pairs[][2] = {
        {kCtMono, kCtMonoDouble}, {kCtMonoBoolean, kCtMono}, {kCtMonoDouble, kCtMonoBoolean}};
    for (const auto& pair : pairs)
    {
        for (auto get : {&GetConversionLoadCode, &GetConversionMergeCode})
        {
            // The error is thrown as a plain character pointer, not as an exception class, so a
            // handler for std::exception would miss it. Any other type thrown escapes this handler
            // and fails the test.
            try
            {
                get(pair[0], pair[1], 12608, -1);
                ADD_FAILURE() << pair[0] << " to " << pair[1] << " did not throw";
            }
            catch (const char* text)
            {
                EXPECT_STREQ(text, "Unexpected stream type difference");
            }
        }
    }
}

TEST(ConversionCode, StoreBindsTheValue)
{
    std::unique_ptr<CCompiledCode> code = GetConversionStoreCode(kCtMonoDouble, 12640);
    EXPECT_EQ(code->FindVar("io")->GetOffset(), 12640);
    // movapd [rbp+12640],xmm0; movapd [rbp+12656],xmm1
    EXPECT_EQ(Stage(*code, 1), (Bytes{0x66, 0x0F, 0x29, 0x85, 0x60, 0x31, 0x00, 0x00, 0x66, 0x0F,
                                      0x29, 0x8D, 0x70, 0x31, 0x00, 0x00}));
}

// Set by the observer once an assembly is under way; the test sets the other flag to let it
// finish. Both are outside the test because the observer captures nothing.
std::atomic<bool> g_assembling{false};
std::atomic<bool> g_assemblyMayEnd{false};

// A text's assembly leaves the store free: another thread looks a name up meanwhile (a holder of
// the audio mutex laying out another instance's code must not wait for it).
TEST(CodeLibrary, ALookUpDoesNotWaitForAnotherThreadsAssembly)
{
    // Holds the assembling thread in the middle of its work. The second flag stays set once
    // raised, so later instructions pass without waiting.
    const CAsmCompiler::FormObserver previous = CAsmCompiler::SetFormObserverForTest(
        [](const AsmInstruction&, const AsmInstructionForm&)
        {
            g_assembling = true;
            while (!g_assemblyMayEnd)
                std::this_thread::yield();
        });
    std::thread assembler([]
                          { CompileNamedCode("AssembledWhileOthersLookUp", "movaps xmm0,xmm1;"); });
    // The look-up must start only when the assembly has really begun, or it would prove nothing.
    while (!g_assembling)
        std::this_thread::yield();
    std::future<CCompiledCode*> lookUp = std::async(
        std::launch::async, [] { return GetNamedCode("AssembledWhileOthersLookUp", false); });
    // The time limit turns a blocked look-up into a failure instead of a hang. The check must not
    // leave the test early: the assembler would still be spinning, and destroying its joinable
    // thread would end the process.
    EXPECT_EQ(lookUp.wait_for(std::chrono::minutes(1)), std::future_status::ready)
        << "the look-up waited for the assembly";
    g_assemblyMayEnd = true;
    // Null, because a code object is not found under its name until its assembly is complete.
    EXPECT_EQ(lookUp.get(), nullptr);
    assembler.join();
    // Put back only after the join, when the assembler thread can no longer be using the observer.
    CAsmCompiler::SetFormObserverForTest(previous);
    EXPECT_NE(GetNamedCode("AssembledWhileOthersLookUp", false), nullptr);
}

} // namespace

// The decoder prints each instruction the assembler emits in the assembler's syntax, reports
// unknown bytes with an error block, and the listing lays instructions out with their bytes.

#include "asm/Disassembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// One input for the decoder: the bytes of the whole range and the exact text expected for them.
// The main table and the cases with missing operand bytes both use it.
struct DecodeCase
{
    Bytes bytes;
    const char* text;
};

// Decodes one instruction from the start of `bytes`. The decoder takes the address of the last
// byte, not one past it, hence the `- 1`; `bytes` must therefore hold at least one byte. `end`,
// when given, receives the position the decoder left behind, which points relative to the caller's
// vector and is useful only while that vector lives.
std::string Decode(const Bytes& bytes, const std::uint8_t** end = nullptr)
{
    const std::uint8_t* position = bytes.data();
    std::string text = DisassembleInstruction(position, bytes.data() + bytes.size() - 1);
    if (end)
        *end = position;
    return text;
}

// Builds the listing line expected for one instruction: the text padded to 30 columns, a tab, the
// bytes and CRLF. "ret;" has 4 characters and so gets 26 spaces. `bytes` must bring a space before
// each byte, as in " 8b ea", because nothing is put after the slashes here.
std::string Line(const std::string& text, const std::string& bytes)
{
    std::string padded = text;
    // Without this test, resize would cut a text longer than 30 characters, and the listing prints
    // such texts whole.
    if (padded.size() < 30)
        padded.resize(30, ' ');
    return padded + "\t//" + bytes + "\r\n";
}

// Each row is one complete instruction. Immediates and displacements print as signed decimals, so
// E8 FB FF FF FF gives "call -5", the stored displacement and not a target address; the shift
// count FF prints unsigned as 255. Address registers keep their 32-bit names even under REX.W, as
// in "mov [eax+8],rcx". Different encodings may share a text: [ebp-8] appears with a one-byte and
// with a four-byte displacement. In 03 44 8B 10, 44 selects eax and a SIB byte, 8B means
// ebx+ecx*4, and 10 is the displacement 16.
const DecodeCase kDecodeCases[] = {
    // General registers, REX.W and the register forms of the one-byte opcodes.
    {{0x55}, "push ebp;"},
    {{0x48, 0x55}, "push rbp;"},
    {{0x5D}, "pop ebp;"},
    {{0x8B, 0xEA}, "mov ebp,edx;"},
    {{0x48, 0x8B, 0xEA}, "mov rbp,rdx;"},
    {{0x48, 0x01, 0xC8}, "add rax,rcx;"},
    {{0x29, 0xC8}, "sub eax,ecx;"},
    {{0x33, 0xC1}, "xor eax,ecx;"},
    {{0x85, 0xC8}, "test eax,ecx;"},
    {{0x87, 0xC1}, "xchg eax,ecx;"},
    {{0x48, 0x63, 0xC1}, "movsxd rax,ecx;"},
    {{0x81, 0xC1, 0xE8, 0x03, 0x00, 0x00}, "add ecx,1000;"},
    {{0x48, 0x81, 0xE9, 0xE8, 0x03, 0x00, 0x00}, "sub rcx,1000;"},
    {{0x81, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF}, "cmp eax,-1;"},
    {{0xC7, 0xC0, 0x05, 0x00, 0x00, 0x00}, "mov eax,5;"},
    {{0xF7, 0xC1, 0x01, 0x00, 0x00, 0x00}, "test ecx,1;"},
    {{0xC1, 0xE1, 0x04}, "shl ecx,4;"},
    {{0xC1, 0xF8, 0xFF}, "sar eax,255;"},
    {{0xD3, 0xE8}, "shr eax,cl;"},
    {{0x8A, 0x08}, "mov cl,[eax];"},
    {{0x88, 0x08}, "mov [eax],cl;"},
    {{0x69, 0xC9, 0x64, 0x00, 0x00, 0x00}, "imul ecx,ecx,100;"},
    {{0x0F, 0xAF, 0xC1}, "imul eax,ecx;"},
    {{0xF7, 0xE1}, "mul ecx;"},
    {{0xF7, 0xF9}, "idiv ecx;"},
    {{0xFF, 0xC0}, "inc eax;"},
    {{0xFF, 0xD0}, "call eax;"},
    {{0xFF, 0x30}, "push [eax];"},
    {{0x8F, 0x00}, "pop [eax];"},
    {{0x68, 0xFF, 0xFF, 0xFF, 0xFF}, "push -1;"},
    {{0xE8, 0xFB, 0xFF, 0xFF, 0xFF}, "call -5;"},
    {{0xE9, 0x10, 0x00, 0x00, 0x00}, "jmp 16;"},
    {{0x0F, 0x84, 0x10, 0x00, 0x00, 0x00}, "je 16;"},
    {{0x0F, 0x82, 0x00, 0x00, 0x00, 0x00}, "jc 0;"},
    {{0x0F, 0x8F, 0xF0, 0xFF, 0xFF, 0xFF}, "jg -16;"},
    {{0x0F, 0x4B, 0xC1}, "cmovpo eax,ecx;"},
    {{0x0F, 0x40, 0xC1}, "cmovo eax,ecx;"},
    {{0x99}, "cdq;"},
    {{0xC3}, "ret;"},
    {{0x0F, 0x31}, "rdtsc;"},
    // B8+r always carries 64 bits.
    {{0x48, 0xB8, 0xCB, 0x04, 0xFB, 0x71, 0x1F, 0x01, 0x00, 0x00}, "mov rax,1234567890123;"},
    {{0xB9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "mov rcx,-1;"},

    // Memory operands.
    {{0x03, 0x44, 0x8B, 0x10}, "add eax,[ebx+ecx*4+16];"},
    {{0x8B, 0x85, 0xF8, 0xFF, 0xFF, 0xFF}, "mov eax,[ebp-8];"},
    {{0x8B, 0x45, 0xF8}, "mov eax,[ebp-8];"},
    {{0x8B, 0x04, 0x25, 0x10, 0x00, 0x00, 0x00}, "mov eax,[16];"},
    {{0x8B, 0x05, 0x10, 0x00, 0x00, 0x00}, "mov eax,[16];"},
    {{0x8B, 0x04, 0x8D, 0x20, 0x00, 0x00, 0x00}, "mov eax,[ecx*4+32];"},
    {{0x8B, 0x04, 0x24}, "mov eax,[esp];"},
    {{0x8B, 0x04, 0x48}, "mov eax,[eax+ecx*2];"},
    {{0x8B, 0x04, 0xC8}, "mov eax,[eax+ecx*8];"},
    {{0x48, 0x89, 0x48, 0x08}, "mov [eax+8],rcx;"},

    // SSE.
    {{0x0F, 0x28, 0xC1}, "movaps xmm0,xmm1;"},
    {{0x0F, 0x29, 0x95, 0x40, 0x00, 0x00, 0x00}, "movaps [ebp+64],xmm2;"},
    {{0x0F, 0x10, 0x00}, "movups xmm0,[eax];"},
    {{0x0F, 0x12, 0xC1}, "movhlps xmm0,xmm1;"},
    {{0x0F, 0x12, 0x00}, "movlps xmm0,[eax];"},
    {{0x0F, 0x13, 0x00}, "movlps [eax],xmm0;"},
    {{0x0F, 0x16, 0xC1}, "movlhps xmm0,xmm1;"},
    {{0x0F, 0x16, 0x08}, "movhps xmm1,[eax];"},
    {{0x0F, 0x14, 0xC1}, "unpcklps xmm0,xmm1;"},
    {{0x0F, 0x2F, 0xC1}, "comiss xmm0,xmm1;"},
    {{0x0F, 0x53, 0xC1}, "rcpps xmm0,xmm1;"},
    {{0x0F, 0x5A, 0xC1}, "cvtps2pd xmm0,xmm1;"},
    {{0x0F, 0x5F, 0xC1}, "maxps xmm0,xmm1;"},
    {{0x0F, 0xC2, 0xCA, 0x01}, "cmpps xmm1,xmm2,1;"},
    {{0x0F, 0xC6, 0xC1, 0x88}, "shufps xmm0,xmm1,136;"},
    {{0x66, 0x0F, 0x58, 0xC1}, "addpd xmm0,xmm1;"},
    {{0x66, 0x0F, 0x28, 0x40, 0x10}, "movapd xmm0,[eax+16];"},
    {{0x66, 0x0F, 0x12, 0x00}, "movlpd xmm0,[eax];"},
    {{0x66, 0x0F, 0x17, 0x00}, "movhpd [eax],xmm0;"},
    {{0x66, 0x0F, 0xC2, 0xC3, 0x06}, "cmppd xmm0,xmm3,6;"},
    {{0x66, 0x0F, 0xC6, 0xC1, 0x01}, "shufpd xmm0,xmm1,1;"},
    {{0x66, 0x0F, 0x72, 0xF3, 0x04}, "pslld xmm3,4;"},
    {{0x66, 0x0F, 0x72, 0xD3, 0x04}, "psrld xmm3,4;"},
    {{0x66, 0x0F, 0x72, 0xE3, 0x04}, "psrad xmm3,4;"},
    {{0x66, 0x0F, 0x7E, 0xC8}, "movd eax,xmm1;"},
    {{0x66, 0x0F, 0x6E, 0xC8}, "movd xmm1,eax;"},
    {{0x66, 0x0F, 0x66, 0xC1}, "pcmpgtd xmm0,xmm1;"},
    {{0x66, 0x0F, 0xFE, 0xC1}, "paddd xmm0,xmm1;"},
    {{0x66, 0x0F, 0xE6, 0xC1}, "cvttpd2dq xmm0,xmm1;"},
    {{0xF3, 0x0F, 0x2D, 0xC1}, "cvtss2si eax,xmm1;"},
    {{0xF3, 0x0F, 0x10, 0x00}, "movss xmm0,[eax];"},
    {{0xF3, 0x0F, 0x5B, 0xC1}, "cvttps2dq xmm0,xmm1;"},
    {{0xF3, 0x0F, 0xE6, 0xC1}, "cvtdq2pd xmm0,xmm1;"},
    {{0xF2, 0x0F, 0x2A, 0xC1}, "cvtsi2sd xmm0,ecx;"},
    {{0xF2, 0x0F, 0x2C, 0xC1}, "cvttsd2si eax,xmm1;"},
    {{0xF2, 0x0F, 0x11, 0x03}, "movsd [ebx],xmm0;"},
    {{0xF2, 0x0F, 0xE6, 0xC1}, "cvtpd2dq xmm0,xmm1;"},

    // x87.
    {{0xD9, 0xE8}, "fld1;"},
    {{0xD9, 0xFF}, "fcos;"},
    {{0xD9, 0xC9}, "fxch;"},
    {{0xD9, 0xCB}, "fxch st(3);"},
    {{0xD9, 0xC1}, "fld st(1);"},
    {{0xD9, 0x45, 0x08}, "fld [ebp+8];"},
    {{0xD9, 0x18}, "fstp [eax];"},
    {{0xDD, 0x85, 0x10, 0x00, 0x00, 0x00}, "dfld [ebp+16];"},
    {{0xDD, 0x18}, "dfstp [eax];"},
    {{0xDD, 0xD8}, "fstp st(0);"},
    {{0xDD, 0xD2}, "fst st(2);"},
    {{0xD8, 0xC2}, "fadd st(2);"},
    {{0xD8, 0x30}, "fdiv [eax];"},
    {{0xDC, 0xC2}, "fadd st(2),st(0);"},
    {{0xDC, 0xFA}, "fdiv st(2),st(0);"},
    {{0xDC, 0x20}, "dfsub [eax];"},
    {{0xDE, 0xC1}, "faddp;"},
    {{0xDE, 0xF9}, "fdivp;"},
    {{0xDE, 0xC2}, "faddp st(2),st(0);"},
    {{0xDE, 0xEA}, "fsubp st(2),st(0);"},
    {{0xDB, 0xF1}, "fcomi st(1);"},
    {{0xDB, 0xE9}, "fucomi st(1);"},
    {{0xDF, 0xF1}, "fcomip st(1);"},
    {{0xDF, 0xE9}, "fucomip st(1);"},
    {{0xDB, 0x08}, "fisttp [eax];"},
    {{0xDA, 0x38}, "fidivr [eax];"},
};

TEST(Disassembler, DecodesEveryKindOfInstruction)
{
    for (const DecodeCase& testCase : kDecodeCases)
    {
        const std::uint8_t* end = nullptr;
        EXPECT_EQ(Decode(testCase.bytes, &end), testCase.text);
        // A correct text is not enough: the position must stand just past the instruction, or the
        // next one in a listing would be decoded from the wrong byte. The text is added to the
        // message because two differing addresses would not tell which row failed.
        EXPECT_EQ(end, testCase.bytes.data() + testCase.bytes.size()) << testCase.text;
    }
}

// The same `position` runs through three calls, each of which moves it by the length of its
// instruction: 1, 2 and 1 bytes.
TEST(Disassembler, ReadsOnlyTheBytesOfOneInstruction)
{
    const Bytes bytes = {0x55, 0x8B, 0xEA, 0xC3};
    const std::uint8_t* position = bytes.data();
    // The address of the C3 byte itself, since the end of the range is inclusive.
    const std::uint8_t* last = bytes.data() + 3;
    EXPECT_EQ(DisassembleInstruction(position, last), "push ebp;");
    EXPECT_EQ(position, bytes.data() + 1);
    EXPECT_EQ(DisassembleInstruction(position, last), "mov ebp,edx;");
    EXPECT_EQ(DisassembleInstruction(position, last), "ret;");
    // One past the inclusive end, which is how a caller can tell that the range is used up.
    EXPECT_EQ(position, last + 1);
}

// Bytes that are no instruction of the assembler.
const Bytes kUnknownInstructions[] = {
    {0x06},                   // no such opcode
    {0x40, 0x8B, 0xC1},       // REX without W
    {0x66, 0x90},             // 66 without 0F
    {0x66, 0x0F},             // 66 0F without its third byte
    {0xF3, 0x0F, 0x58, 0xC1}, // F3 0F 58 is not one of ours
    {0x0F},                   // 0F without its second byte
    {0x0F, 0x0B},             // unknown second byte
    {0xF7, 0xD8},             // F7 /3
    {0x81},                   // a group without its ModRM byte
    {0xD9, 0xE0},             // an x87 byte not in the table
    {0xDE, 0xD9},
    {0xDF, 0xC0},
    {0x66, 0x0F, 0x72},       // the shift group without its ModRM byte
    {0x66, 0x0F, 0x72, 0xC3}, // 66 0F 72 /0
};

// Builds the error block expected for `bytes`, beginning at index `from`: a line break, the marker
// line and five rows of up to ten bytes. Each byte is followed by a space, the last one of a row
// too, and a row without bytes still has its line break.
std::string ErrorBlock(const Bytes& bytes, std::size_t from)
{
    std::string text = "\r\n<-ERROR->\r\n";
    for (std::size_t row = 0; row < 5; ++row)
    {
        // The second bound ends the row at the end of the data. With 14 bytes, row 0 shows indexes
        // 0 to 9, row 1 shows 10 to 13, and row 2 starts at 20 and stays empty.
        for (std::size_t i = from + row * 10; i < from + row * 10 + 10 && i < bytes.size(); ++i)
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02x ", bytes[i]);
            text += hex;
        }
        text += "\r\n";
    }
    return text;
}

TEST(Disassembler, UnknownBytesGiveTheErrorBlockAndEndTheRange)
{
    for (const Bytes& bytes : kUnknownInstructions)
    {
        const std::uint8_t* end = nullptr;
        // The cast makes the failure message show the first byte as a number; a uint8_t would be
        // streamed as a character.
        EXPECT_EQ(Decode(bytes, &end), ErrorBlock(bytes, 0)) << int(bytes[0]);
        // After an error the position is ten past the last byte, however long the range was: for
        // {0x66, 0x90} that is data + 11. A loop that runs while the position is not past the last
        // byte therefore ends here.
        EXPECT_EQ(end, bytes.data() + bytes.size() - 1 + 10);
    }
}

TEST(Disassembler, ErrorBehindRexWStartsAfterThePrefix)
{
    // 48 is accepted as a prefix and consumed before 06 turns out to be unknown, so the block
    // starts at 06. In the table above, 40 is itself the unknown byte, and there the block starts
    // with it.
    const Bytes bytes = {0x48, 0x06, 0x01};
    EXPECT_EQ(Decode(bytes), "\r\n<-ERROR->\r\n06 01 \r\n\r\n\r\n\r\n\r\n");
}

TEST(Disassembler, ErrorBlockShowsFiveRowsOfTenBytes)
{
    // Ten bytes more than the block can show, so the expected text also proves that output stops
    // after 50 bytes.
    Bytes bytes(60, 0x90);
    bytes[0] = 0x06;
    const std::string expectedRow = "90 90 90 90 90 90 90 90 90 90 \r\n";
    EXPECT_EQ(Decode(bytes), "\r\n<-ERROR->\r\n06 90 90 90 90 90 90 90 90 90 \r\n" + expectedRow +
                                 expectedRow + expectedRow + expectedRow);

    // 23 bytes fill two rows and three places of the third; the last two rows are empty but
    // present.
    Bytes shortRange(23, 0x90);
    shortRange[0] = 0x06;
    EXPECT_EQ(Decode(shortRange), "\r\n<-ERROR->\r\n06 90 90 90 90 90 90 90 90 90 \r\n" +
                                      expectedRow + "90 90 90 \r\n\r\n\r\n");
}

// When the opcode is known but its operands are cut off, the text keeps the mnemonic and puts the
// marker in place of the missing operand, instead of giving the error block.
TEST(Disassembler, MissingOperandBytesGiveTheErrorOperand)
{
    // Without a ModRM byte, as in {0x8B}, no operand can be named and the text ends without a
    // semicolon. In {0x69, 0x04} the ModRM byte names eax but its SIB byte is missing, so both the
    // memory operand and the immediate after it become markers.
    const DecodeCase cases[] = {
        {{0x68, 0x01, 0x02}, "push <-ERROR->;"},
        {{0x8B}, "mov <-ERROR->"},
        {{0x8B, 0x85, 0x01}, "mov eax,<-ERROR->;"},
        {{0x8B, 0x04}, "mov eax,<-ERROR->;"},
        {{0x81, 0xC1, 0x01}, "add ecx,<-ERROR->;"},
        {{0x69, 0x04}, "imul eax,<-ERROR->,<-ERROR->;"},
        {{0x48, 0xB8, 0x01, 0x02, 0x03}, "mov rax,<-ERROR->;"},
        {{0x0F, 0xC6, 0xC1}, "shufps xmm0,xmm1,<-ERROR->;"},
    };
    for (const DecodeCase& testCase : cases)
    {
        const std::uint8_t* end = nullptr;
        EXPECT_EQ(Decode(testCase.bytes, &end), testCase.text);
        // The same position as after an unknown instruction, so a cut-off operand ends a listing
        // too.
        EXPECT_EQ(end, testCase.bytes.data() + testCase.bytes.size() - 1 + 10) << testCase.text;
    }
}

// Three instructions of 1, 2 and 1 bytes, beginning at offsets 0, 1 and 3. The expected byte
// counts and start offsets below rest on these lengths.
const Bytes kPrologue = {0x55, 0x8B, 0xEA, 0xC3};

TEST(MachineCodeListing, ListsEachInstructionWithItsBytes)
{
    // The arguments after the code are its length in bytes, the offset to start showing from, and
    // the greatest number of lines to show.
    EXPECT_EQ(ListMachineCode(kPrologue.data(), 4, 0, 400),
              Line("push ebp;", " 55") + Line("mov ebp,edx;", " 8b ea") + Line("ret;", " c3"));
}

TEST(MachineCodeListing, CountsTheBytesLeftAfterTheLastShownLine)
{
    // The limit counts lines while the remainder counts bytes: after the push, two instructions
    // are left but the text says 3.
    EXPECT_EQ(ListMachineCode(kPrologue.data(), 4, 0, 1),
              Line("push ebp;", " 55") + "// there are 3 more machine codes\r\n");
    EXPECT_EQ(ListMachineCode(kPrologue.data(), 4, 0, 0), "// there are 4 more machine codes\r\n");
    // A limit equal to the number of instructions leaves no bytes over, so the closing remark is
    // absent.
    EXPECT_EQ(ListMachineCode(kPrologue.data(), 4, 0, 3),
              Line("push ebp;", " 55") + Line("mov ebp,edx;", " 8b ea") + Line("ret;", " c3"));
}

TEST(MachineCodeListing, SkipsInstructionsThatBeginBeforeTheStartOffset)
{
    // Offset 1 is exactly where the mov begins, and an instruction beginning at the start offset
    // is shown.
    EXPECT_EQ(ListMachineCode(kPrologue.data(), 4, 1, 400),
              Line("mov ebp,edx;", " 8b ea") + Line("ret;", " c3"));
    // The mov begins before offset 2: decoded to stay in step, not shown, not counted.
    EXPECT_EQ(ListMachineCode(kPrologue.data(), 4, 2, 1), Line("ret;", " c3"));
}

TEST(MachineCodeListing, RangeEndingInsideAnImmediateEndsWithTheErrorOperand)
{
    // 68 needs four immediate bytes and the range holds two. The resulting line has neither
    // padding nor a byte column.
    const Bytes bytes = {0x55, 0x68, 0x01, 0x02};
    EXPECT_EQ(ListMachineCode(bytes.data(), 4, 0, 400),
              Line("push ebp;", " 55") + "push <-ERROR->;\r\n");
}

TEST(MachineCodeListing, UnknownInstructionEndsTheListingWithTheErrorBlock)
{
    // C3 would be a valid ret, but it appears only as a byte inside the error block, because
    // nothing is decoded after an error.
    const Bytes bytes = {0x55, 0x06, 0x01, 0x02, 0xC3};
    EXPECT_EQ(ListMachineCode(bytes.data(), 5, 0, 400),
              Line("push ebp;", " 55") + "\r\n<-ERROR->\r\n06 01 02 c3 \r\n\r\n\r\n\r\n\r\n" +
                  "\r\n");
    // An error before the start offset is shown all the same.
    EXPECT_EQ(ListMachineCode(bytes.data(), 5, 3, 400),
              "\r\n<-ERROR->\r\n06 01 02 c3 \r\n\r\n\r\n\r\n\r\n\r\n");
}

TEST(MachineCodeListing, LongTextsAreNotCut)
{
    // The displacement 40 42 0F 00 is 1000000 in little-endian order, which makes a text of 32
    // characters. It passes the 30 columns, so the tab follows it directly.
    const Bytes bytes = {0x0F, 0x29, 0x94, 0x8B, 0x40, 0x42, 0x0F, 0x00};
    EXPECT_EQ(ListMachineCode(bytes.data(), 8, 0, 400),
              "movaps [ebx+ecx*4+1000000],xmm2;\t// 0f 29 94 8b 40 42 0f 00\r\n");
}

TEST(MachineCodeListing, RexWAppliesToOneInstructionOnly)
{
    // The same 8B EA comes twice, first behind 48 and then alone. If the prefix state outlived its
    // instruction, the second line would show 64-bit registers too.
    const Bytes bytes = {0x48, 0x8B, 0xEA, 0x8B, 0xEA};
    EXPECT_EQ(ListMachineCode(bytes.data(), 5, 0, 400),
              Line("mov rbp,rdx;", " 48 8b ea") + Line("mov ebp,edx;", " 8b ea"));
}

TEST(MachineCodeListing, EmptyRangeListsNothing)
{
    EXPECT_EQ(ListMachineCode(kPrologue.data(), 0, 0, 400), "");
    // With a length of 0 the null address must not be read, and no remark about remaining codes
    // appears either.
    EXPECT_EQ(ListMachineCode(nullptr, 0, 0, 400), "");
}

} // namespace

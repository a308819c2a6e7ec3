// The instruction encoders: the bytes of every mnemonic and operand form for both targets,
// the memory operands, references, the encoding table itself, and a cross-check of every
// encoded form against the system's disassembler.

#include "asm/AsmEncoders.h"
#include "asm/AsmCompiler.h"
#include "asm/AsmInstructionTable.h"
#include "asm/CompiledCode.h"

#include "AsmTestSupport.h"
#include "platform/Format.h"
#include "platform/sys/Process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// One instruction, its bytes for target 1 and target 2 and what objdump (Intel syntax)
// makes of them. bytes2 "=" is the same as bytes1; a null bytes field means the target
// refuses the text. A null disasm2 is disasm1 with the 64-bit names of address registers.
struct EncodingCase
{
    // Owned by the case, because some texts are put together at run time.
    std::string text;
    // The byte fields are bare pointers and do not own their text, so a string made at run time
    // has to be kept alive elsewhere, as AllCases does.
    const char* bytes1;
    const char* bytes2;
    std::string disasm1;
    const char* disasm2 = nullptr;
};

// ExpectedBytes recognises this marker by its address and not by its characters. Write kSame in a
// table, not a second "=" literal, which may have another address.
const char* const kSame = "=";

// clang-format off
const EncodingCase kGeneralCases[] = {
    // Integer arithmetic and logic. Without 64-bit operands 64-bit names are the 32-bit
    // registers of the same numbers; with them the 64-bit forms get REX.W.
    {"add eax, 1;", "81 C0 01 00 00 00", kSame, "add eax,0x1"},
    {"add ecx, [ebx+8];", "03 8B 08 00 00 00", kSame, "add ecx,DWORD PTR [ebx+0x8]"},
    {"add [esi], edx;", "01 16", kSame, "add DWORD PTR [esi],edx"},
    {"add rax, 5;", "81 C0 05 00 00 00", "48 81 C0 05 00 00 00", "add eax,0x5", "add rax,0x5"},
    {"add rax, rbx;", "03 C3", "48 03 C3", "add eax,ebx", "add rax,rbx"},
    {"add rax, [ebx];", "03 03", "48 03 03", "add eax,DWORD PTR [ebx]", "add rax,QWORD PTR [rbx]"},
    {"add [edi], rcx;", "01 0F", "48 01 0F", "add DWORD PTR [edi],ecx", "add QWORD PTR [rdi],rcx"},
    {"add rax, ebx;", "03 C3", nullptr, "add eax,ebx"},
    {"sub ecx, 16;", "81 E9 10 00 00 00", kSame, "sub ecx,0x10"},
    {"sub edx, [eax];", "2B 10", kSame, "sub edx,DWORD PTR [eax]"},
    {"sub [ebx+ecx*2], esi;", "29 34 4B", kSame, "sub DWORD PTR [ebx+ecx*2],esi"},
    {"sub rsp, 40;", "81 EC 28 00 00 00", "48 81 EC 28 00 00 00", "sub esp,0x28", "sub rsp,0x28"},
    {"sub rdx, rcx;", "2B D1", "48 2B D1", "sub edx,ecx", "sub rdx,rcx"},
    {"sub [eax], rdi;", "29 38", "48 29 38", "sub DWORD PTR [eax],edi", "sub QWORD PTR [rax],rdi"},
    {"cmp eax, -1;", "81 F8 FF FF FF FF", kSame, "cmp eax,0xffffffff"},
    {"cmp esi, edi;", "3B F7", kSame, "cmp esi,edi"},
    {"cmp [ebp], eax;", "39 85 00 00 00 00", kSame, "cmp DWORD PTR [ebp+0x0],eax"},
    {"cmp rax, 0x7fffffff;", "81 F8 FF FF FF 7F", "48 81 F8 FF FF FF 7F", "cmp eax,0x7fffffff",
     "cmp rax,0x7fffffff"},
    {"cmp rbx, [esp];", "3B 1C 24", "48 3B 1C 24", "cmp ebx,DWORD PTR [esp]",
     "cmp rbx,QWORD PTR [rsp]"},
    {"cmp [ecx], rdx;", "39 11", "48 39 11", "cmp DWORD PTR [ecx],edx", "cmp QWORD PTR [rcx],rdx"},
    {"and eax, 0xff;", "81 E0 FF 00 00 00", kSame, "and eax,0xff"},
    {"and ecx, edx;", "23 CA", kSame, "and ecx,edx"},
    {"and [ebx], ecx;", "21 0B", kSame, "and DWORD PTR [ebx],ecx"},
    {"or edx, 0x100;", "81 CA 00 01 00 00", kSame, "or edx,0x100"},
    {"or eax, [ecx*4+32];", "0B 04 8D 20 00 00 00", kSame, "or eax,DWORD PTR [ecx*4+0x20]"},
    {"or [esi+4], ebx;", "09 9E 04 00 00 00", kSame, "or DWORD PTR [esi+0x4],ebx"},
    {"xor ebx, 1;", "81 F3 01 00 00 00", kSame, "xor ebx,0x1"},
    {"xor eax, eax;", "33 C0", kSame, "xor eax,eax"},
    {"xor [edi+ebx*8+8], eax;", "31 84 DF 08 00 00 00", kSame, "xor DWORD PTR [edi+ebx*8+0x8],eax"},
    {"test eax, 4;", "F7 C0 04 00 00 00", kSame, "test eax,0x4"},
    {"test [ebx], edx;", "85 13", kSame, "test DWORD PTR [ebx],edx"},

    // Moves.
    {"mov cl, eax;", "8A C8", kSame, "mov cl,al"},
    {"mov cl, [ebx];", "8A 0B", kSame, "mov cl,BYTE PTR [ebx]"},
    {"mov [edx], cl;", "88 0A", kSame, "mov BYTE PTR [edx],cl"},
    {"mov ebx, cl;", "88 CB", kSame, "mov bl,cl"},
    {"mov eax, 5;", "C7 C0 05 00 00 00", kSame, "mov eax,0x5"},
    {"mov [ebx], -2;", "C7 03 FE FF FF FF", kSame, "mov DWORD PTR [ebx],0xfffffffe"},
    {"mov eax, [16];", "8B 05 10 00 00 00", "8B 04 25 10 00 00 00", "mov eax,DWORD PTR ds:0x10",
     "mov eax,DWORD PTR ds:0x10"},
    {"mov edx, esi;", "8B D6", kSame, "mov edx,esi"},
    {"mov [ebx], eax;", "89 03", kSame, "mov DWORD PTR [ebx],eax"},
    {"mov rax, 5;", "C7 C0 05 00 00 00", "48 B8 05 00 00 00 00 00 00 00", "mov eax,0x5",
     "movabs rax,0x5"},
    {"mov rcx, 0x123456789abcdef0;", nullptr, "48 B9 F0 DE BC 9A 78 56 34 12", "",
     "movabs rcx,0x123456789abcdef0"},
    {"mov rbp, rdx;", "8B EA", "48 8B EA", "mov ebp,edx", "mov rbp,rdx"},
    {"mov rsi, [ecx+4];", "8B B1 04 00 00 00", "48 8B B1 04 00 00 00",
     "mov esi,DWORD PTR [ecx+0x4]", "mov rsi,QWORD PTR [rcx+0x4]"},
    {"mov [esp+4], rsi;", "89 B4 24 04 00 00 00", "48 89 B4 24 04 00 00 00",
     "mov DWORD PTR [esp+0x4],esi", "mov QWORD PTR [rsp+0x4],rsi"},
    {"movsxd eax, ecx;", "63 C1", kSame, "arpl cx,ax", "movsxd eax,ecx"},
    {"movsxd rax, [ebx];", "48 63 03", kSame, "dec eax; arpl WORD PTR [ebx],ax",
     "movsxd rax,DWORD PTR [rbx]"},
    {"xchg eax, ebx;", "87 C3", kSame, "xchg ebx,eax"},
    {"xchg [ecx], edx;", "87 11", kSame, "xchg DWORD PTR [ecx],edx"},
    {"xchg rax, rbx;", "48 87 C3", kSame, "dec eax; xchg ebx,eax", "xchg rbx,rax"},
    {"xchg [esi], rdi;", "48 87 3E", kSame, "dec eax; xchg DWORD PTR [esi],edi",
     "xchg QWORD PTR [rsi],rdi"},

    // One-operand arithmetic, multiplication and shifts.
    {"inc eax;", "FF C0", kSame, "inc eax"},
    {"dec [ebx];", "FF 0B", kSame, "dec DWORD PTR [ebx]"},
    {"mul ecx;", "F7 E1", kSame, "mul ecx"},
    {"idiv [esi];", "F7 3E", kSame, "idiv DWORD PTR [esi]"},
    {"imul edx;", "F7 EA", kSame, "imul edx"},
    {"imul eax, 10;", "69 C0 0A 00 00 00", kSame, "imul eax,eax,0xa"},
    {"imul eax, ebx;", "0F AF C3", kSame, "imul eax,ebx"},
    {"imul ecx, [edx], 3;", "69 0A 03 00 00 00", kSame, "imul ecx,DWORD PTR [edx],0x3"},
    {"shl eax, 1;", "C1 E0 01", kSame, "shl eax,0x1"},
    {"shl [ebx], cl;", "D3 23", kSame, "shl DWORD PTR [ebx],cl"},
    {"sal ecx, 4;", "C1 E1 04", kSame, "shl ecx,0x4"},
    {"sal edx, cl;", "D3 E2", kSame, "shl edx,cl"},
    {"shr eax, 31;", "C1 E8 1F", kSame, "shr eax,0x1f"},
    {"shr esi, cl;", "D3 EE", kSame, "shr esi,cl"},
    {"sar [ecx], 2;", "C1 39 02", kSame, "sar DWORD PTR [ecx],0x2"},
    {"sar eax, cl;", "D3 F8", kSame, "sar eax,cl"},
    {"cdq;", "99", kSame, "cdq"},

    // Stack, jumps, calls and others.
    {"push 5;", "68 05 00 00 00", kSame, "push 0x5"},
    {"push eax;", "50", kSame, "push eax", "push rax"},
    {"push rbp;", "55", kSame, "push ebp", "push rbp"},
    {"push [ebx+4];", "FF B3 04 00 00 00", kSame, "push DWORD PTR [ebx+0x4]",
     "push QWORD PTR [rbx+0x4]"},
    {"pop edi;", "5F", kSame, "pop edi", "pop rdi"},
    {"pop [eax];", "8F 00", kSame, "pop DWORD PTR [eax]", "pop QWORD PTR [rax]"},
    {"l: call l;", "E8 FB FF FF FF", kSame, "call 0x0"},
    {"call 16;", "E8 10 00 00 00", kSame, "call 0x15"},
    {"call eax;", "FF D0", kSame, "call eax", "call rax"},
    {"call [ebx];", "FF 13", kSame, "call DWORD PTR [ebx]", "call QWORD PTR [rbx]"},
    {"l: jmp l;", "E9 FB FF FF FF", kSame, "jmp 0x0"},
    {"jmp 16;", "E9 10 00 00 00", kSame, "jmp 0x15"},
    {"jmp ecx;", "FF E1", kSame, "jmp ecx", "jmp rcx"},
    {"jmp [esi];", "FF 26", kSame, "jmp DWORD PTR [esi]", "jmp QWORD PTR [rsi]"},
    {"ret;", "C3", kSame, "ret"},
    {"rdtsc;", "0F 31", kSame, "rdtsc"},
};

// The bytes are the same on both targets throughout this table, and the differing names inside
// brackets come from ExpectedDisassembly. In "addps xmm1, xmm2" the last byte CA is 11 001 010:
// register form, destination 1, source 2. Shifts by a constant use another opcode than shifts by a
// register and keep an operation digit in the middle field: F3 in "pslld xmm3, 4" is 11 110 011,
// digit 6 on xmm3. A displacement takes four bytes even when it is as small as 16.
const EncodingCase kSseCases[] = {
    {"addps xmm1, xmm2;", "0F 58 CA", kSame, "addps xmm1,xmm2"},
    {"addpd xmm0, xmm1;", "66 0F 58 C1", kSame, "addpd xmm0,xmm1"},
    {"subps xmm3, [ebx];", "0F 5C 1B", kSame, "subps xmm3,XMMWORD PTR [ebx]"},
    {"subpd xmm7, xmm0;", "66 0F 5C F8", kSame, "subpd xmm7,xmm0"},
    {"mulps xmm0, [eax+16];", "0F 59 80 10 00 00 00", kSame, "mulps xmm0,XMMWORD PTR [eax+0x10]"},
    {"mulpd xmm2, xmm3;", "66 0F 59 D3", kSame, "mulpd xmm2,xmm3"},
    {"divps xmm4, xmm5;", "0F 5E E5", kSame, "divps xmm4,xmm5"},
    {"divpd xmm1, [ecx];", "66 0F 5E 09", kSame, "divpd xmm1,XMMWORD PTR [ecx]"},
    {"minps xmm0, xmm7;", "0F 5D C7", kSame, "minps xmm0,xmm7"},
    {"minpd xmm6, xmm1;", "66 0F 5D F1", kSame, "minpd xmm6,xmm1"},
    {"maxps xmm2, [edx];", "0F 5F 12", kSame, "maxps xmm2,XMMWORD PTR [edx]"},
    {"maxpd xmm3, xmm3;", "66 0F 5F DB", kSame, "maxpd xmm3,xmm3"},
    {"sqrtps xmm1, xmm0;", "0F 51 C8", kSame, "sqrtps xmm1,xmm0"},
    {"sqrtpd xmm0, xmm1;", "66 0F 51 C1", kSame, "sqrtpd xmm0,xmm1"},
    {"rcpps xmm2, xmm4;", "0F 53 D4", kSame, "rcpps xmm2,xmm4"},
    {"andps xmm0, [esi];", "0F 54 06", kSame, "andps xmm0,XMMWORD PTR [esi]"},
    {"andpd xmm1, xmm2;", "66 0F 54 CA", kSame, "andpd xmm1,xmm2"},
    {"andnps xmm5, xmm6;", "0F 55 EE", kSame, "andnps xmm5,xmm6"},
    {"andnpd xmm0, xmm0;", "66 0F 55 C0", kSame, "andnpd xmm0,xmm0"},
    {"orps xmm1, xmm3;", "0F 56 CB", kSame, "orps xmm1,xmm3"},
    {"orpd xmm2, [edi];", "66 0F 56 17", kSame, "orpd xmm2,XMMWORD PTR [edi]"},
    {"xorps xmm0, xmm0;", "0F 57 C0", kSame, "xorps xmm0,xmm0"},
    {"xorpd xmm4, xmm1;", "66 0F 57 E1", kSame, "xorpd xmm4,xmm1"},
    {"unpcklps xmm0, xmm1;", "0F 14 C1", kSame, "unpcklps xmm0,xmm1"},
    {"unpckhps xmm2, [ebx];", "0F 15 13", kSame, "unpckhps xmm2,XMMWORD PTR [ebx]"},
    {"comiss xmm0, xmm1;", "0F 2F C1", kSame, "comiss xmm0,xmm1"},
    {"comisd xmm1, [eax];", "66 0F 2F 08", kSame, "comisd xmm1,QWORD PTR [eax]"},
    {"ucomiss xmm2, [ecx];", "0F 2E 11", kSame, "ucomiss xmm2,DWORD PTR [ecx]"},
    {"ucomisd xmm3, xmm4;", "66 0F 2E DC", kSame, "ucomisd xmm3,xmm4"},
    {"shufps xmm0, xmm0, 0x1b;", "0F C6 C0 1B", kSame, "shufps xmm0,xmm0,0x1b"},
    {"shufpd xmm1, [ebx], 1;", "66 0F C6 0B 01", kSame, "shufpd xmm1,XMMWORD PTR [ebx],0x1"},

    // Compares, with the predicate as an operand or in the name.
    {"cmpps xmm0, xmm1, 4;", "0F C2 C1 04", kSame, "cmpneqps xmm0,xmm1"},
    {"cmppd xmm2, [esi], 0x7;", "66 0F C2 16 07", kSame, "cmpordpd xmm2,XMMWORD PTR [esi]"},
    {"cmpeqps xmm0, xmm1;", "0F C2 C1 00", kSame, "cmpeqps xmm0,xmm1"},
    {"cmpltps xmm1, xmm2;", "0F C2 CA 01", kSame, "cmpltps xmm1,xmm2"},
    {"cmpleps xmm2, [eax];", "0F C2 10 02", kSame, "cmpleps xmm2,XMMWORD PTR [eax]"},
    {"cmpunordps xmm3, xmm4;", "0F C2 DC 03", kSame, "cmpunordps xmm3,xmm4"},
    {"cmpneqps xmm4, xmm5;", "0F C2 E5 04", kSame, "cmpneqps xmm4,xmm5"},
    {"cmpnltps xmm5, xmm6;", "0F C2 EE 05", kSame, "cmpnltps xmm5,xmm6"},
    {"cmpgteps xmm5, xmm6;", "0F C2 EE 05", kSame, "cmpnltps xmm5,xmm6"},
    {"cmpnleps xmm6, xmm7;", "0F C2 F7 06", kSame, "cmpnleps xmm6,xmm7"},
    {"cmpgtps xmm6, xmm7;", "0F C2 F7 06", kSame, "cmpnleps xmm6,xmm7"},
    {"cmpordps xmm7, xmm0;", "0F C2 F8 07", kSame, "cmpordps xmm7,xmm0"},
    {"cmpeqpd xmm0, xmm1;", "66 0F C2 C1 00", kSame, "cmpeqpd xmm0,xmm1"},
    {"cmpltpd xmm1, [ecx];", "66 0F C2 09 01", kSame, "cmpltpd xmm1,XMMWORD PTR [ecx]"},
    {"cmplepd xmm2, xmm3;", "66 0F C2 D3 02", kSame, "cmplepd xmm2,xmm3"},
    {"cmpunordpd xmm3, xmm4;", "66 0F C2 DC 03", kSame, "cmpunordpd xmm3,xmm4"},
    {"cmpneqpd xmm4, xmm5;", "66 0F C2 E5 04", kSame, "cmpneqpd xmm4,xmm5"},
    {"cmpnltpd xmm5, xmm6;", "66 0F C2 EE 05", kSame, "cmpnltpd xmm5,xmm6"},
    {"cmpgtepd xmm5, xmm6;", "66 0F C2 EE 05", kSame, "cmpnltpd xmm5,xmm6"},
    {"cmpnlepd xmm6, xmm7;", "66 0F C2 F7 06", kSame, "cmpnlepd xmm6,xmm7"},
    {"cmpgtpd xmm0, xmm3;", "66 0F C2 C3 06", kSame, "cmpnlepd xmm0,xmm3"},
    {"cmpordpd xmm7, xmm0;", "66 0F C2 F8 07", kSame, "cmpordpd xmm7,xmm0"},

    // Integer SSE2 operations.
    {"paddd xmm0, xmm1;", "66 0F FE C1", kSame, "paddd xmm0,xmm1"},
    {"psubd xmm2, [ebx];", "66 0F FA 13", kSame, "psubd xmm2,XMMWORD PTR [ebx]"},
    {"pmuludq xmm3, xmm4;", "66 0F F4 DC", kSame, "pmuludq xmm3,xmm4"},
    {"pand xmm5, xmm6;", "66 0F DB EE", kSame, "pand xmm5,xmm6"},
    {"pandn xmm7, xmm0;", "66 0F DF F8", kSame, "pandn xmm7,xmm0"},
    {"por xmm1, xmm2;", "66 0F EB CA", kSame, "por xmm1,xmm2"},
    {"pxor xmm3, xmm3;", "66 0F EF DB", kSame, "pxor xmm3,xmm3"},
    {"pcmpeqd xmm0, [eax];", "66 0F 76 00", kSame, "pcmpeqd xmm0,XMMWORD PTR [eax]"},
    {"pcmpgtd xmm1, xmm2;", "66 0F 66 CA", kSame, "pcmpgtd xmm1,xmm2"},
    {"pslld xmm0, xmm1;", "66 0F F2 C1", kSame, "pslld xmm0,xmm1"},
    {"pslld xmm3, 4;", "66 0F 72 F3 04", kSame, "pslld xmm3,0x4"},
    {"psrld xmm2, [ecx];", "66 0F D2 11", kSame, "psrld xmm2,XMMWORD PTR [ecx]"},
    {"psrld xmm5, 23;", "66 0F 72 D5 17", kSame, "psrld xmm5,0x17"},
    {"psrad xmm6, xmm7;", "66 0F E2 F7", kSame, "psrad xmm6,xmm7"},
    {"psrad xmm1, 31;", "66 0F 72 E1 1F", kSame, "psrad xmm1,0x1f"},

    // Moves.
    {"movaps xmm0, [ebp+16];", "0F 28 85 10 00 00 00", kSame, "movaps xmm0,XMMWORD PTR [ebp+0x10]"},
    {"movaps [ebx], xmm2;", "0F 29 13", kSame, "movaps XMMWORD PTR [ebx],xmm2"},
    {"movaps xmm1, xmm2;", "0F 28 CA", kSame, "movaps xmm1,xmm2"},
    {"movapd xmm3, xmm4;", "66 0F 28 DC", kSame, "movapd xmm3,xmm4"},
    {"movapd [eax+32], xmm5;", "66 0F 29 A8 20 00 00 00", kSame,
     "movapd XMMWORD PTR [eax+0x20],xmm5"},
    {"movups xmm0, [esi];", "0F 10 06", kSame, "movups xmm0,XMMWORD PTR [esi]"},
    {"movups [edi], xmm1;", "0F 11 0F", kSame, "movups XMMWORD PTR [edi],xmm1"},
    {"movupd xmm2, [ecx];", "66 0F 10 11", kSame, "movupd xmm2,XMMWORD PTR [ecx]"},
    {"movupd [edx], xmm3;", "66 0F 11 1A", kSame, "movupd XMMWORD PTR [edx],xmm3"},
    {"movss xmm0, [eax];", "F3 0F 10 00", kSame, "movss xmm0,DWORD PTR [eax]"},
    {"movss xmm1, xmm0;", "F3 0F 10 C8", kSame, "movss xmm1,xmm0"},
    {"movss [ebx+4], xmm2;", "F3 0F 11 93 04 00 00 00", kSame, "movss DWORD PTR [ebx+0x4],xmm2"},
    {"movsd xmm0, [eax];", "F2 0F 10 00", kSame, "movsd xmm0,QWORD PTR [eax]"},
    {"movsd [ecx], xmm1;", "F2 0F 11 09", kSame, "movsd QWORD PTR [ecx],xmm1"},
    {"movlps xmm0, [eax];", "0F 12 00", kSame, "movlps xmm0,QWORD PTR [eax]"},
    {"movlps [ebx], xmm1;", "0F 13 0B", kSame, "movlps QWORD PTR [ebx],xmm1"},
    {"movlpd xmm2, [ecx];", "66 0F 12 11", kSame, "movlpd xmm2,QWORD PTR [ecx]"},
    {"movlpd [edx], xmm3;", "66 0F 13 1A", kSame, "movlpd QWORD PTR [edx],xmm3"},
    {"movhps xmm4, [esi];", "0F 16 26", kSame, "movhps xmm4,QWORD PTR [esi]"},
    {"movhps [edi], xmm5;", "0F 17 2F", kSame, "movhps QWORD PTR [edi],xmm5"},
    {"movhpd xmm6, [eax];", "66 0F 16 30", kSame, "movhpd xmm6,QWORD PTR [eax]"},
    {"movhpd [ebx], xmm7;", "66 0F 17 3B", kSame, "movhpd QWORD PTR [ebx],xmm7"},
    {"movhlps xmm0, xmm1;", "0F 12 C1", kSame, "movhlps xmm0,xmm1"},
    {"movlhps xmm2, xmm3;", "0F 16 D3", kSame, "movlhps xmm2,xmm3"},
    {"movd xmm1, eax;", "66 0F 6E C8", kSame, "movd xmm1,eax"},
    {"movd xmm2, [ebx];", "66 0F 6E 13", kSame, "movd xmm2,DWORD PTR [ebx]"},
    {"movd eax, xmm1;", "66 0F 7E C8", kSame, "movd eax,xmm1"},
    {"movd [ecx], xmm3;", "66 0F 7E 19", kSame, "movd DWORD PTR [ecx],xmm3"},

    // Conversions.
    {"cvtdq2ps xmm0, xmm1;", "0F 5B C1", kSame, "cvtdq2ps xmm0,xmm1"},
    {"cvtps2dq xmm2, [eax];", "66 0F 5B 10", kSame, "cvtps2dq xmm2,XMMWORD PTR [eax]"},
    {"cvttps2dq xmm3, xmm4;", "F3 0F 5B DC", kSame, "cvttps2dq xmm3,xmm4"},
    {"cvtdq2pd xmm5, xmm6;", "F3 0F E6 EE", kSame, "cvtdq2pd xmm5,xmm6"},
    {"cvtpd2dq xmm7, xmm0;", "F2 0F E6 F8", kSame, "cvtpd2dq xmm7,xmm0"},
    {"cvttpd2dq xmm1, [ebx];", "66 0F E6 0B", kSame, "cvttpd2dq xmm1,XMMWORD PTR [ebx]"},
    {"cvtps2pd xmm2, xmm3;", "0F 5A D3", kSame, "cvtps2pd xmm2,xmm3"},
    {"cvtpd2ps xmm4, xmm5;", "66 0F 5A E5", kSame, "cvtpd2ps xmm4,xmm5"},
    {"cvtss2sd xmm6, [ecx];", "F3 0F 5A 31", kSame, "cvtss2sd xmm6,DWORD PTR [ecx]"},
    {"cvtsd2ss xmm7, xmm1;", "F2 0F 5A F9", kSame, "cvtsd2ss xmm7,xmm1"},
    {"cvtsi2ss xmm0, eax;", "F3 0F 2A C0", kSame, "cvtsi2ss xmm0,eax"},
    {"cvtsi2sd xmm1, [edx];", "F2 0F 2A 0A", kSame, "cvtsi2sd xmm1,DWORD PTR [edx]"},
    {"cvtss2si eax, xmm0;", "F3 0F 2D C0", kSame, "cvtss2si eax,xmm0"},
    {"cvttss2si ecx, [ebx];", "F3 0F 2C 0B", kSame, "cvttss2si ecx,DWORD PTR [ebx]"},
    {"cvtsd2si edx, xmm2;", "F2 0F 2D D2", kSame, "cvtsd2si edx,xmm2"},
    {"cvttsd2si esi, xmm3;", "F2 0F 2C F3", kSame, "cvttsd2si esi,xmm3"},
};

// The leading d of a mnemonic chooses the double form in memory, D9 against DD for loads and
// stores, and changes nothing for registers: "fst st(3)" and "dfst st(1)" both use DD D0 + i. fxch
// without an operand means st(1), hence D9 C9. The arithmetic operations are not listed here,
// because AllCases builds them from kX87Arithmetic.
const EncodingCase kX87Cases[] = {
    // Loads, stores, exchange and compares.
    {"fld st(1);", "D9 C1", kSame, "fld st(1)"},
    {"fld [eax];", "D9 00", kSame, "fld DWORD PTR [eax]"},
    {"dfld st(2);", "D9 C2", kSame, "fld st(2)"},
    {"dfld [eax];", "DD 00", kSame, "fld QWORD PTR [eax]"},
    {"fst st(3);", "DD D3", kSame, "fst st(3)"},
    {"fst [ebx];", "D9 13", kSame, "fst DWORD PTR [ebx]"},
    {"dfst st(1);", "DD D1", kSame, "fst st(1)"},
    {"dfst [ebx];", "DD 13", kSame, "fst QWORD PTR [ebx]"},
    {"fstp st(0);", "DD D8", kSame, "fstp st(0)"},
    {"fstp [ecx+8];", "D9 99 08 00 00 00", kSame, "fstp DWORD PTR [ecx+0x8]"},
    {"dfstp st(4);", "DD DC", kSame, "fstp st(4)"},
    {"dfstp [ecx];", "DD 19", kSame, "fstp QWORD PTR [ecx]"},
    {"fxch;", "D9 C9", kSame, "fxch st(1)"},
    {"fxch st(3);", "D9 CB", kSame, "fxch st(3)"},
    {"fcomi st(1);", "DB F1", kSame, "fcomi st,st(1)"},
    {"fcomi st(0), st(1);", "DB F1", kSame, "fcomi st,st(1)"},
    {"fcomip st(1);", "DF F1", kSame, "fcomip st,st(1)"},
    {"fcomip st(0), st(2);", "DF F2", kSame, "fcomip st,st(2)"},
    {"fucomi st(3);", "DB EB", kSame, "fucomi st,st(3)"},
    {"fucomi st(0), st(4);", "DB EC", kSame, "fucomi st,st(4)"},
    {"fucomip st(5);", "DF ED", kSame, "fucomip st,st(5)"},
    {"fucomip st(0), st(6);", "DF EE", kSame, "fucomip st,st(6)"},

    // Integer memory operations.
    {"fild [eax];", "DB 00", kSame, "fild DWORD PTR [eax]"},
    {"fisttp [ebx];", "DB 0B", kSame, "fisttp DWORD PTR [ebx]"},
    {"fist [ecx];", "DB 11", kSame, "fist DWORD PTR [ecx]"},
    {"fistp [edx];", "DB 1A", kSame, "fistp DWORD PTR [edx]"},
    {"fiadd [esi];", "DA 06", kSame, "fiadd DWORD PTR [esi]"},
    {"fimul [edi];", "DA 0F", kSame, "fimul DWORD PTR [edi]"},
    {"fisub [eax];", "DA 20", kSame, "fisub DWORD PTR [eax]"},
    {"fisubr [ebx];", "DA 2B", kSame, "fisubr DWORD PTR [ebx]"},
    {"fidiv [ecx];", "DA 31", kSame, "fidiv DWORD PTR [ecx]"},
    {"fidivr [edx];", "DA 3A", kSame, "fidivr DWORD PTR [edx]"},

    // Operations without operands.
    {"f2xm1;", "D9 F0", kSame, "f2xm1"},
    {"fcos;", "D9 FF", kSame, "fcos"},
    {"fld1;", "D9 E8", kSame, "fld1"},
    {"fldl2e;", "D9 EA", kSame, "fldl2e"},
    {"fldl2t;", "D9 E9", kSame, "fldl2t"},
    {"fldlg2;", "D9 EC", kSame, "fldlg2"},
    {"fldln2;", "D9 ED", kSame, "fldln2"},
    {"fldpi;", "D9 EB", kSame, "fldpi"},
    {"fldz;", "D9 EE", kSame, "fldz"},
    {"fprem;", "D9 F8", kSame, "fprem"},
    {"fprem1;", "D9 F5", kSame, "fprem1"},
    {"fptan;", "D9 F2", kSame, "fptan"},
    {"frndint;", "D9 FC", kSame, "frndint"},
    {"fscale;", "D9 FD", kSame, "fscale"},
    {"fsin;", "D9 FE", kSame, "fsin"},
    {"fsincos;", "D9 FB", kSame, "fsincos"},
    {"fsqrt;", "D9 FA", kSame, "fsqrt"},
    {"fxtract;", "D9 F4", kSame, "fxtract"},
    {"fyl2x;", "D9 F1", kSame, "fyl2x"},
    {"fyl2xp1;", "D9 F9", kSame, "fyl2xp1"},
};
// clang-format on

// Rows of a family that differs in one opcode byte: the mnemonic, that byte and the name
// objdump gives it.
struct FamilyRow
{
    // The part after "j" or "cmov", not a whole mnemonic.
    const char* mnemonic;
    // Added to the base opcode of the family, 0x80 for jumps and 0x40 for conditional moves. Code
    // 0x4 thus gives 0F 84 for je and 0F 44 for cmove.
    int code;
    // objdump prints one name per code, so aliases share it: b, nae and c have code 2 and all come
    // back as "b".
    const char* disassembled;
};

// The condition codes, every accepted name with its objdump name.
const FamilyRow kConditions[] = {
    {"o", 0x0, "o"},   {"no", 0x1, "no"}, {"b", 0x2, "b"},   {"nae", 0x2, "b"}, {"c", 0x2, "b"},
    {"ae", 0x3, "ae"}, {"nb", 0x3, "ae"}, {"nc", 0x3, "ae"}, {"e", 0x4, "e"},   {"z", 0x4, "e"},
    {"ne", 0x5, "ne"}, {"nz", 0x5, "ne"}, {"be", 0x6, "be"}, {"na", 0x6, "be"}, {"a", 0x7, "a"},
    {"nbe", 0x7, "a"}, {"s", 0x8, "s"},   {"ns", 0x9, "ns"}, {"p", 0xA, "p"},   {"pe", 0xA, "p"},
    {"np", 0xB, "np"}, {"po", 0xB, "np"}, {"l", 0xC, "l"},   {"nge", 0xC, "l"}, {"ge", 0xD, "ge"},
    {"nl", 0xD, "ge"}, {"le", 0xE, "le"}, {"ng", 0xE, "le"}, {"g", 0xF, "g"},   {"nle", 0xF, "g"},
};

// The x87 arithmetic: its register forms and the memory forms of float and double.
struct X87ArithmeticRow
{
    // The name without the d prefix and without the p suffix; AllCases adds both.
    const char* name;
    int none;               // second byte of the form without operands (DE xx)
    int st0StI;             // D8 xx + i
    int stISt0;             // DC xx + i
    int popping;            // DE xx + i
    // Goes into the middle three bits of the operand byte. For [ebx], which is register 3, the
    // byte is digit * 8 + 3, so fdiv with digit 6 gives 33.
    int digit;              // memory forms D8 /n and DC /n
    const char* stISt0Name; // objdump's name of DC xx + i
    // Also the name for the form without operands, since that form pops too.
    const char* poppingName;
};

// For subtraction and division the plain and reversed codes change places between the D8 column
// and the DC and DE columns: fsub is E0 + i when st(0) is the destination but E8 + i when st(i)
// is. Addition and multiplication have no reversed form and keep one code. The first column is the
// popping code plus 1, because no operands means st(1), st(0): for fsub that is E8 + 1 = E9.
const X87ArithmeticRow kX87Arithmetic[] = {
    {"fadd", 0xC1, 0xC0, 0xC0, 0xC0, 0, "fadd", "faddp"},
    {"fmul", 0xC9, 0xC8, 0xC8, 0xC8, 1, "fmul", "fmulp"},
    {"fsub", 0xE9, 0xE0, 0xE8, 0xE8, 4, "fsub", "fsubp"},
    {"fsubr", 0xE1, 0xE8, 0xE0, 0xE0, 5, "fsubr", "fsubrp"},
    {"fdiv", 0xF9, 0xF0, 0xF8, 0xF8, 6, "fdiv", "fdivp"},
    {"fdivr", 0xF1, 0xF8, 0xF0, 0xF0, 7, "fdivr", "fdivrp"},
};

// Gives two upper-case digits for a value from 0 to 255. Generated expectations and encoder output
// both go through here, so they can be compared as text.
std::string Hex(int byte)
{
    return platform::Format("%02X", byte);
}

// Joins the three written tables with the cases generated for the condition codes and the x87
// arithmetic. Both tests run over this list, so a case added to a table is checked for its bytes
// and for its disassembly, on both targets.
std::vector<EncodingCase> AllCases()
{
    std::vector<EncodingCase> cases;
    // The tables are arrays of different lengths and so of different types; as spans they fit into
    // one loop.
    for (std::span<const EncodingCase> table :
         {std::span<const EncodingCase>(kGeneralCases), std::span<const EncodingCase>(kSseCases),
          std::span<const EncodingCase>(kX87Cases)})
        cases.insert(cases.end(), table.begin(), table.end());

    // Strings made here live as long as the process: the cases point at them.
    static std::vector<std::unique_ptr<std::string>> texts;
    // Returns a pointer into a string that has its own heap allocation. When the vector grows it
    // moves the owning pointers and not the strings, so pointers handed out earlier stay valid. A
    // vector of plain strings would not do, as short strings can hold their characters inside the
    // object that moves. Each call of AllCases adds its strings anew.
    auto keep = [](std::string text)
    { return texts.emplace_back(std::make_unique<std::string>(std::move(text)))->c_str(); };

    for (const FamilyRow& c : kConditions)
    {
        // The tested text uses the alias, while the expected disassembly uses the one name that
        // objdump has for the code.
        std::string jcc = std::string("j") + c.mnemonic;
        std::string jccName = std::string("j") + c.disassembled;
        // There is no "jpe" and no "jpo".
        if (jcc != "jpe" && jcc != "jpo")
        {
            // A jump to its own start has to go back over itself: two opcode bytes and four
            // displacement bytes make -6, written FA FF FF FF.
            cases.push_back({"l: " + jcc + " l;", keep("0F " + Hex(0x80 + c.code) + " FA FF FF FF"),
                             kSame, jccName + " 0x0"});
            // A number as the operand is the displacement itself and not an address. It counts
            // from the end of the six-byte jump, so objdump shows 6 + 16 = 22, which is 0x16.
            cases.push_back({jcc + " 16;", keep("0F " + Hex(0x80 + c.code) + " 10 00 00 00"), kSame,
                             jccName + " 0x16"});
        }
        else
            cases.push_back({"l: " + jcc + " l;", nullptr, nullptr, ""});
        // Outside the branch above, since cmovpe and cmovpo are accepted although the jumps of
        // those names are not.
        std::string cmov = std::string("cmov") + c.mnemonic;
        std::string cmovName = std::string("cmov") + c.disassembled;
        // C3 is 11 000 011: the register form with destination eax and source ebx.
        cases.push_back({cmov + " eax, ebx;", keep("0F " + Hex(0x40 + c.code) + " C3"), kSame,
                         cmovName + " eax,ebx"});
        // 34 names esi as the destination and announces a further byte for the address; that byte,
        // 10, stands for base eax plus index edx times 1. objdump writes the factor out, hence
        // "edx*1".
        cases.push_back({cmov + " esi, [eax+edx];", keep("0F " + Hex(0x40 + c.code) + " 34 10"),
                         kSame, cmovName + " esi,DWORD PTR [eax+edx*1]"});
    }

    for (const X87ArithmeticRow& r : kX87Arithmetic)
    {
        // Runs a row twice, for the float and the double mnemonic. The register forms get the same
        // bytes both times, as x87 registers have one format; the two differ in the memory case at
        // the end.
        for (std::string prefix : {"", "d"})
        {
            std::string name = prefix + r.name;
            std::string popping = name + "p";
            std::string none = "DE " + Hex(r.none);
            // objdump names the implied operands, so "fadd;" is expected back as "faddp st(1),st".
            std::string noneText = std::string(r.poppingName) + " st(1),st";
            // The plain name without operands means the popping operation, so it shares its bytes
            // with the name ending in p.
            cases.push_back({name + ";", keep(none), kSame, noneText});
            cases.push_back({popping + ";", keep(none), kSame, noneText});
            // With one register operand the destination is st(0), the same as in the two-operand
            // form below. The register number is added to the opcode: "fmul st(2)" is D8 CA, from
            // C8 + 2.
            cases.push_back({name + " st(2);", keep("D8 " + Hex(r.st0StI + 2)), kSame,
                             std::string(r.name) + " st,st(2)"});
            cases.push_back({name + " st(0), st(3);", keep("D8 " + Hex(r.st0StI + 3)), kSame,
                             std::string(r.name) + " st,st(3)"});
            // With st(0) as the source the result goes to st(2), and the opcode comes from the
            // other column. For fsub this is DC EA, from E8 + 2.
            cases.push_back({name + " st(2), st(0);", keep("DC " + Hex(r.stISt0 + 2)), kSame,
                             std::string(r.stISt0Name) + " st(2),st"});
            cases.push_back({popping + " st(4), st(0);", keep("DE " + Hex(r.popping + 4)), kSame,
                             std::string(r.poppingName) + " st(4),st"});
            // The memory operand's size follows from the prefix alone: D8 reads a float and DC a
            // double.
            bool isDouble = !prefix.empty();
            // Example: "fsubr [ebx]" has digit 5, so the operand byte is 5 * 8 + 3 = 43, or 2B,
            // and the whole is D8 2B. "dfsubr [ebx]" is DC 2B.
            cases.push_back(
                {name + " [ebx];", keep(Hex(isDouble ? 0xDC : 0xD8) + " " + Hex(r.digit * 8 + 3)),
                 kSame, std::string(r.name) + (isDouble ? " QWORD" : " DWORD") + " PTR [ebx]"});
        }
    }
    return cases;
}

// Reads hexadecimal numbers separated by white space. An empty text gives no bytes, and a token
// that does not start as a number makes std::stoul throw, which fails the test. The text must not
// be null, so callers deal with refused cases before they come here.
std::vector<std::uint8_t> ParseBytes(const char* text)
{
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    std::string token;
    while (in >> token)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    return bytes;
}

// The inverse of ParseBytes, with one space between bytes and none at the ends. Sending the
// expected bytes through both functions evens out spacing and letter case, so the comparison
// depends on the values alone.
std::string FormatBytes(const std::uint8_t* bytes, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i)
    {
        if (i != 0)
            text += ' ';
        text += Hex(bytes[i]);
    }
    return text;
}

// Gives null when the target must refuse the text, which both tests check before they use the
// bytes.
const char* ExpectedBytes(const EncodingCase& c, int target)
{
    if (target == 1)
        return c.bytes1;
    // This compares pointers on purpose. A null bytes2 differs from the marker and is passed on as
    // it is, even where target 1 has bytes.
    return c.bytes2 == kSame ? c.bytes1 : c.bytes2;
}

// objdump names the address registers of 64-bit code with their 64-bit names.
std::string ExpectedDisassembly(const EncodingCase& c, int target)
{
    if (target == 1)
        return c.disasm1;
    if (c.disasm2)
        return c.disasm2;
    // Changes the names between the first pair of brackets and leaves the operands outside alone:
    // "mov DWORD PTR [esp+0x4],esi" becomes "mov DWORD PTR [rsp+0x4],esi". Where a register
    // outside brackets or an operand size changes as well, as in "push rax", the case has to
    // supply disasm2.
    std::string text = c.disasm1;
    std::size_t open = text.find('[');
    // Text without a memory operand comes back unchanged, such as "add eax,0x1".
    std::size_t close = text.find(']');
    if (open == std::string::npos || close == std::string::npos)
        return text;
    for (std::size_t i = open; i + 3 <= close; ++i)
        if (text[i] == 'e' && text.compare(i, 3, "eax") * text.compare(i, 3, "ebx") *
                                      text.compare(i, 3, "ecx") * text.compare(i, 3, "edx") *
                                      text.compare(i, 3, "esi") * text.compare(i, 3, "edi") *
                                      text.compare(i, 3, "ebp") * text.compare(i, 3, "esp") ==
                                  0)
            text[i] = 'r';
    return text;
}

struct Encoded
{
    // True when the assembler reported no error, whatever bytes it left.
    bool accepted = false;
    std::vector<std::uint8_t> bytes;
    std::string mnemonic;
    // kCount stands for "no form seen" until the observer runs.
    AsmForm form = AsmForm::kCount;
    // Counts observer calls. With more than one, mnemonic and form describe just the last
    // instruction, so the bytes test demands exactly 1.
    int instructions = 0;
};

// The observer is a plain function without a context argument, so the result under construction is
// reached through this pointer. Encode sets it for the length of one assembly and clears it
// afterwards; ObserveForm uses it without a check and must not be installed at other times.
Encoded* s_observed = nullptr;
void ObserveForm(const AsmInstruction& instruction, const AsmInstructionForm& form)
{
    // Makes a string of its own, so the result does not depend on the instruction table's storage.
    s_observed->mnemonic = std::string(instruction.mnemonic);
    s_observed->form = form.form;
    ++s_observed->instructions;
}

// Assembles one text and gathers what the compiler tells: acceptance, the bytes of stage 1, and,
// through the observer, which table entry and form were chosen. The pointer is shared state, so
// two calls must not overlap.
Encoded Encode(const std::string& text, int target)
{
    Encoded result;
    s_observed = &result;
    // The target of the observer is set first, as calls may start as soon as it is installed. The
    // previous observer is put back after the assembly.
    CAsmCompiler::FormObserver previous = CAsmCompiler::SetFormObserverForTest(ObserveForm);
    std::unique_ptr<CCompiledCode> code(CAsmCompiler::AssembleCode(text.c_str(), target));
    CAsmCompiler::SetFormObserverForTest(previous);
    s_observed = nullptr;
    result.accepted = !code->m_hasError;
    const std::uint8_t* bytes = code->GetStageCode(1);
    // Copies the bytes, because the compiled code that holds them is destroyed on return.
    result.bytes.assign(bytes, bytes + code->GetStageSize(1));
    return result;
}

// Used in the failure message, so that a form without a case is reported in readable text and not
// as a number.
std::string FormName(AsmForm form)
{
    return GetAsmFormShape(form).text;
}

// The parameter is the target number, so a test body runs once per target and an entry that fails
// for one is reported under that target's name.
class AsmEncoderCases : public testing::TestWithParam<int>
{
};

// Every case gives its bytes, and the cases together reach every mnemonic and every form
// that the target offers.
TEST_P(AsmEncoderCases, EveryMnemonicAndFormHasItsBytes)
{
    const int target = GetParam();
    // Pairs a mnemonic with a form, because covering a form under one mnemonic says nothing about
    // the others that share it.
    std::set<std::pair<std::string, AsmForm>> reached;
    for (const EncodingCase& c : AllCases())
    {
        const char* expected = ExpectedBytes(c, target);
        Encoded encoded = Encode(c.text, target);
        // A refused text has no bytes to compare and does not count towards the coverage below. An
        // example is "add rax, ebx;", which target 1 accepts and target 2 refuses.
        if (!expected)
        {
            EXPECT_FALSE(encoded.accepted) << c.text;
            continue;
        }
        // Stops the test here, since without an accepted instruction there is nothing to record
        // and the coverage check below would add misleading failures.
        ASSERT_TRUE(encoded.accepted) << c.text;
        // A label does not count, so "l: jmp l;" still has one instruction. More than one would
        // mean that the recorded form may not be the one that the case is about.
        EXPECT_EQ(encoded.instructions, 1) << c.text;
        // Compares text and not vectors, so a failure prints the two byte strings in the notation
        // of the tables.
        EXPECT_EQ(FormatBytes(encoded.bytes.data(), encoded.bytes.size()),
                  FormatBytes(ParseBytes(expected).data(), ParseBytes(expected).size()))
            << c.text;
        // Records the form that the assembler chose and not one named by the case. If a change
        // makes it prefer another form for the same text, the form left behind shows up as
        // uncovered.
        reached.insert({encoded.mnemonic, encoded.form});
    }

    // Picks the condition that belongs to the other target. Forms under it are skipped below,
    // while those with a different condition are required.
    const AsmFormCondition notOffered = target == kTargetX64
                                            ? AsmFormCondition::kWithout64BitOperands
                                            : AsmFormCondition::kWith64BitOperands;
    // Walks the real instruction table, so a mnemonic or form added there fails this test until a
    // case for it is added too.
    for (const AsmInstruction& instruction : GetAsmInstructions())
    {
        for (const AsmInstructionForm& form : instruction.forms)
        {
            if (form.condition == notOffered)
                continue;
            EXPECT_TRUE(reached.count({std::string(instruction.mnemonic), form.form}))
                << "no case for " << instruction.mnemonic << " " << FormName(form.form);
        }
    }
}

// Runs objdump over the bytes of every case at once and compares each case's instructions
// with the expected disassembly. Branch targets are made relative to the case's start.
TEST_P(AsmEncoderCases, ObjdumpDisassemblesEveryFormAsTheSameInstruction)
{
    const int target = GetParam();
    std::vector<EncodingCase> cases = AllCases();
    // The cases lie back to back in one image, which takes a single objdump run instead of one per
    // case. starts[i] is where case i begins and starts[i + 1] is where it ends.
    std::vector<std::uint8_t> image;
    std::vector<std::size_t> starts;
    std::vector<const EncodingCase*> encodedCases;
    for (const EncodingCase& c : cases)
    {
        // Leaves out texts that the target refuses, so an index into starts matches an index into
        // encodedCases and not one into cases.
        if (!ExpectedBytes(c, target))
            continue;
        Encoded encoded = Encode(c.text, target);
        starts.push_back(image.size());
        // Points into cases, which must not grow or move while these pointers are in use.
        encodedCases.push_back(&c);
        image.insert(image.end(), encoded.bytes.begin(), encoded.bytes.end());
    }
    // One extra entry closes the last case, so the loop below can read starts[i + 1] for it as
    // well.
    starts.push_back(image.size());

    // The target number in the name keeps the runs for the two targets from writing to the same
    // file.
    const std::string path = TestDataFolder() + platform::Format("/encoded%d.bin", target);
    {
        // The inner block ends the stream's life, which flushes and closes the file before objdump
        // opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
    }
    std::string output;
    // A raw image has no header to name the processor, hence -m, and no marked code sections,
    // hence -D. An x86 instruction has at most 15 bytes, so a width of 16 keeps it on one line.
    // With a narrower width the ten bytes of "mov rax, 5;" on target 2 would spill onto a second
    // line, which has an address but no instruction text.
    ASSERT_TRUE(platform::RunProcessCaptureOutput({"objdump", "-D", "-b", "binary", "-m",
                                                   target == kTargetX64 ? "i386:x86-64" : "i386",
                                                   "-M", "intel", "--insn-width=16", path},
                                                  "", output));

    // Lines "   addr:\tbytes \tinstruction".
    std::map<std::size_t, std::string> instructions;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        // Headings and blank lines lack a colon followed by a tab and are passed over.
        std::size_t colon = line.find(":\t");
        if (colon == std::string::npos)
            continue;
        // The address is hexadecimal without a prefix, so the base is given; std::stoul skips the
        // blanks in front.
        std::size_t address = std::stoul(line.substr(0, colon), nullptr, 16);
        // Starts after the colon's own tab, so this finds the second tab, the one between the
        // bytes and the instruction.
        std::size_t tab = line.find('\t', colon + 2);
        std::string text = tab == std::string::npos ? "" : line.substr(tab + 1);
        std::string collapsed;
        // objdump pads mnemonics to a column. Runs of spaces shrink to one and leading ones
        // vanish, so "add    eax,0x1" becomes "add eax,0x1" as in the tables.
        for (char ch : text)
            if (ch != ' ' || (!collapsed.empty() && collapsed.back() != ' '))
                collapsed += ch;
        // The loop above can leave one space at the end, for example after a mnemonic that is
        // padded but has no operands.
        while (!collapsed.empty() && collapsed.back() == ' ')
            collapsed.pop_back();
        instructions[address] = collapsed;
    }
    // Without this check a change in objdump's output layout would show up as a mismatch in every
    // case; here it fails once and prints the raw output.
    ASSERT_FALSE(instructions.empty()) << output;

    for (std::size_t i = 0; i < encodedCases.size(); ++i)
    {
        std::string seen;
        // Collects the instructions that start inside the case's bytes. There can be several: 48
        // 87 C3 is one exchange on target 2, but target 1 reads the 48 as an instruction of its
        // own, giving "dec eax; xchg ebx,eax". Bytes decoded with the wrong length can also run
        // into the next case, so look at the first failure before those that follow it.
        for (auto it = instructions.lower_bound(starts[i]);
             it != instructions.end() && it->first < starts[i + 1]; ++it)
        {
            std::string text = it->second;
            // The instructions in the tables that start with j are jumps. Together with call they
            // are the ones whose operand may be a code address.
            bool branch = text[0] == 'j' || text.compare(0, 4, "call") == 0;
            std::size_t space = text.find(' ');
            // Requires 0x right after the mnemonic, so "call eax" and "jmp DWORD PTR [esi]" keep
            // their text.
            if (branch && space != std::string::npos && text.compare(space + 1, 2, "0x") == 0)
            {
                // objdump counts from the start of the image, but a case cannot know where it will
                // land. A five-byte "jmp 16;" placed at 0x40 is shown as 0x40 + 5 + 0x10 = 0x55,
                // and taking off the start gives the expected 0x15.
                std::size_t targetAddress = std::stoul(text.substr(space + 3), nullptr, 16);
                text =
                    text.substr(0, space) + platform::Format(" 0x%zx", targetAddress - starts[i]);
            }
            // The separator matches the one used in the tables for bytes that decode to more than
            // one instruction.
            if (!seen.empty())
                seen += "; ";
            seen += text;
        }
        // An instruction missing at the case's start leaves this text short or empty, so it counts
        // as a mismatch too.
        EXPECT_EQ(seen, ExpectedDisassembly(*encodedCases[i], target)) << encodedCases[i]->text;
    }
}

// The lambda gives the two instances readable names in place of their index. A further target
// would need a name of its own here, since anything but kTargetX64 is called Target1 and names
// within a suite must be unique.
INSTANTIATE_TEST_SUITE_P(Targets, AsmEncoderCases, testing::Values(kTargetX86, kTargetX64),
                         [](const testing::TestParamInfo<int>& info)
                         { return info.param == kTargetX64 ? "Target2" : "Target1"; });

} // namespace

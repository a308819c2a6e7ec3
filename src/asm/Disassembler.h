#pragma once
// A decoder for the x86 instructions that the assembler emits, and a listing of a range of
// machine code with one line per instruction and its bytes, for code dumps and crash
// reports. Instructions print in the assembler's own syntax ("mov ebp,edx;"), so a listed
// instruction assembles back to the same bytes.

#include <cstdint>
#include <string>

// Decodes the instruction at position, reading no byte after last, and advances position
// past it. On an error (an unknown instruction, or bytes missing at the end of the range)
// position ends 10 bytes past last.
std::string DisassembleInstruction(const std::uint8_t*& position, const std::uint8_t* last);

// Lists the size bytes at code, one line per instruction: the text padded to 30 columns, a
// tab, "//" and the instruction's bytes. Decoding starts at code; instructions that begin
// before startOffset are decoded but not shown. At most maxCount lines are shown, followed by
// a line counting the bytes left when the range has more.
std::string ListMachineCode(const std::uint8_t* code, std::int32_t size, std::int32_t startOffset,
                            std::int32_t maxCount);

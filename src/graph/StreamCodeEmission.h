#pragma once
// How connectors and wireless links append the small pieces of conversion code (load, merge,
// store) that combine several stream values into one slot of the data block.

#include <cstdint>
#include <memory>

class CCompiledCode;

// Copies the piece's code of the compile stage (slot 0 to 3) into the buffer at the position,
// which advances by the bytes copied; the piece is freed. A null buffer takes nothing.
void AppendCodeStage(std::unique_ptr<CCompiledCode> piece, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition);

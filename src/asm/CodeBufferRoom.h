#pragma once
// The room of the code buffer that compile passes append to. An audio output or a poly section
// registers its buffer for the duration of a compile pass on the compiling thread; every append
// through these functions checks the room first, so that no pass writes past the buffer's
// end. A pass that ran out of room is remembered: its buffer holds incomplete code that must
// not run.

#include <cstdint>
#include <memory>

class CCompiledCode;

class CodeBufferRoom
{
public:
    // Registers buffer (size bytes) for appends on this thread until the object goes; the
    // registration before it comes back then.
    CodeBufferRoom(unsigned char* buffer, int32_t size);
    ~CodeBufferRoom();
    CodeBufferRoom(const CodeBufferRoom&) = delete;
    CodeBufferRoom& operator=(const CodeBufferRoom&) = delete;

    // True once an append did not fit.
    bool Overflowed() const { return m_overflowed; }

private:
    friend bool HasCodeRoom(const unsigned char* buffer, int32_t position, uint32_t size);

    unsigned char* m_buffer;
    int32_t m_size;
    bool m_overflowed = false;
    CodeBufferRoom* m_previous;
};

// True when size bytes fit at position of buffer. A buffer that is not the registered one (or
// with nothing registered) is the caller's own and always has room. A negative position or a
// miss marks the registered buffer as overflowed.
bool HasCodeRoom(const unsigned char* buffer, int32_t position, uint32_t size);

// Appends bytes at position and advances it by size. When they do not fit nothing is written,
// the position still advances (so that the caller learns the size the code needs) and the
// answer is false. A null buffer measures: the position advances, nothing is written.
bool AppendCodeBytes(unsigned char* buffer, int32_t& position, const uint8_t* bytes, uint32_t size);
// The same for one stage slot of a code object; a null code object appends nothing.
bool AppendCodeStage(const CCompiledCode* code, int32_t slot, unsigned char* buffer,
                     int32_t& position);
inline bool AppendCodeStage(const std::unique_ptr<CCompiledCode>& code, int32_t slot,
                            unsigned char* buffer, int32_t& position)
{
    return AppendCodeStage(code.get(), slot, buffer, position);
}

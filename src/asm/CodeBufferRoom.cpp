/*
 * Checks appends to a code buffer against the size registered for it on the current thread. The
 * registrations form a chain through m_previous, so they must end in reverse order and on the
 * thread that made them.
 */
#include "asm/CodeBufferRoom.h"

#include "asm/CompiledCode.h"

#include <cstring>

namespace
{

thread_local CodeBufferRoom* t_room = nullptr;

} // namespace

CodeBufferRoom::CodeBufferRoom(unsigned char* buffer, int32_t size)
    : m_buffer(buffer), m_size(size), m_previous(t_room)
{
    t_room = this;
}

CodeBufferRoom::~CodeBufferRoom()
{
    t_room = m_previous;
}

bool HasCodeRoom(const unsigned char* buffer, int32_t position, uint32_t size)
{
    CodeBufferRoom* room = t_room;
    if (room == nullptr || room->m_buffer != buffer)
        return true;
    // Added in 64 bits: position 2147483000 plus size 1000 would overflow a 32-bit sum and could
    // seem to fit.
    if (position >= 0 && int64_t(position) + int64_t(size) <= int64_t(room->m_size))
        return true;
    room->m_overflowed = true;
    return false;
}

bool AppendCodeBytes(unsigned char* buffer, int32_t& position, const uint8_t* bytes, uint32_t size)
{
    if (buffer == nullptr)
    {
        position += int32_t(size);
        return true;
    }
    bool fits = HasCodeRoom(buffer, position, size);
    // A size of 0 skips the copy, so bytes may be null then.
    if (fits && size != 0)
        std::memcpy(buffer + position, bytes, size);
    position += int32_t(size);
    return fits;
}

bool AppendCodeStage(const CCompiledCode* code, int32_t slot, unsigned char* buffer,
                     int32_t& position)
{
    // A slot outside 0 to 3 counts as nothing to append, which is a success and leaves position
    // alone.
    if (code == nullptr || slot < 0 || slot > 3)
        return true;
    return AppendCodeBytes(buffer, position, code->GetStageCode(slot), code->GetStageSize(slot));
}

/*
 * Polls a shared-memory block that another process keeps writing, and turns its newest data buffer
 * into text. ReadTelemetry runs one round: WaitForData maps the block if needed and looks at it up
 * to twice, with one wait between, and FormatTelemetry then lists the variables. Each look copies
 * the block's header into the object, and the later steps work from that copy until the next look
 * replaces it. Variable headers are read from the mapped block but values from the copied buffer,
 * so both are needed to format. The last tick count decides what is new, and the time of the last
 * copy decides whether the source still counts as connected.
 */
#include "primitives/system/RacingTelemetry.h"

#include "platform/Format.h"
#include "platform/sys/StopSignal.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace
{

// Whether [offset, offset + length) lies inside a block of the size.
bool FitsInside(int64_t offset, int64_t length, size_t size)
{
    // Offsets and lengths stem from 32-bit fields, so the 64-bit sum cannot overflow. In a block
    // of 112 bytes, offset 100 with length 12 fits and with length 13 does not.
    return offset >= 0 && length >= 0 && offset + length <= static_cast<int64_t>(size);
}

template <typename T> T ReadAt(const uint8_t* bytes, size_t offset)
{
    // Copying the bytes works at any offset, where a cast pointer would need an aligned one.
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// Bytes of one element; 0 for a type the block does not define.
int32_t ElementSize(int32_t type)
{
    switch (type)
    {
    case kRacingChar:
    case kRacingBool:
        return 1;
    case kRacingInt:
    case kRacingBitField:
    case kRacingFloat:
        return 4;
    case kRacingDouble:
        return 8;
    default:
        return 0;
    }
}

std::string FormatElement(int32_t type, const uint8_t* element)
{
    // The default branch reads eight bytes as a double, so callers must have ruled out unknown
    // types and handled characters themselves.
    switch (type)
    {
    case kRacingBool:
        return platform::Format("%d", element[0] != 0 ? 1 : 0);
    case kRacingInt:
        return platform::Format("%d", ReadAt<int32_t>(element, 0));
    case kRacingBitField:
        return platform::Format("0x%08x", ReadAt<uint32_t>(element, 0));
    case kRacingFloat:
        return platform::Format("%0.2f", static_cast<double>(ReadAt<float>(element, 0)));
    default:
        return platform::Format("%0.2f", ReadAt<double>(element, 0));
    }
}

// The value text of the variable; false when its type is unknown or its elements do not lie
// inside the data buffer.
bool FormatValue(const RacingVariableHeader& variable, const std::vector<uint8_t>& data,
                 std::string& value)
{
    // The size is widened before it is multiplied: 300,000,000 doubles take 2,400,000,000 bytes,
    // more than 32 signed bits hold. Size 0 stops unknown types before any element is read.
    int32_t size = ElementSize(variable.type);
    if (size == 0 || variable.count < 0 ||
        !FitsInside(variable.offset, int64_t{size} * variable.count, data.size()))
        return false;
    const uint8_t* first = data.data() + variable.offset;
    if (variable.type == kRacingChar)
    {
        // The text ends at its first zero byte or after count characters, as a full field has no
        // terminator.
        const char* text = reinterpret_cast<const char*>(first);
        value.assign(text, strnlen(text, static_cast<size_t>(variable.count)));
        return true;
    }
    // Only arrays get brackets: three ints give [1, 2, 3], one gives 1, and a count of 0 leaves
    // the value empty.
    if (variable.count > 1)
        value += '[';
    for (int32_t element = 0; element < variable.count; ++element)
    {
        if (element > 0)
            value += ", ";
        value += FormatElement(variable.type, first + int64_t{size} * element);
    }
    if (variable.count > 1)
        value += ']';
    return true;
}

} // namespace

bool CRacingTelemetry::Startup()
{
    std::string name;
    // A name given to the constructor wins; otherwise the environment is read again at each start.
    if (m_objectName)
        name = *m_objectName;
    else if (const char* value = std::getenv(kRacingTelemetryVariable))
        name = value;
    // A block too small for its header is no telemetry.
    if (!m_view.Open(name) || m_view.GetSize() < sizeof(RacingTelemetryHeader))
    {
        // The view is closed again so that the next wait tries to map the block afresh.
        m_view.Close();
        return false;
    }
    return true;
}

bool CRacingTelemetry::TakeNewData(std::vector<uint8_t>& buffer)
{
    // Until the checks below pass, GetHeader answers null, so a failed look does not leave the
    // previous header in use.
    m_headerValid = false;
    if (!m_view.Refresh() || m_view.GetSize() < sizeof(RacingTelemetryHeader))
        return false;
    const uint8_t* block = m_view.GetData();
    size_t size = m_view.GetSize();
    // Checks and later uses must see the same values, so they work on this copy and not on the
    // block, which can change in between.
    std::memcpy(&m_header, block, sizeof m_header);
    // The count bounds the index into the four buffer entries, and the length test bounds the
    // resize below by the size of the block.
    if (m_header.bufferCount < 1 || m_header.bufferCount > kRacingMaxBuffers ||
        !FitsInside(0, m_header.bufferLength, size))
        return false;
    // Set before the status test, so the header can also be read while the simulator is not
    // connected.
    m_headerValid = true;
    if ((m_header.status & kRacingStatusConnected) == 0)
    {
        // With no last tick, the first buffer after a reconnection counts as new whatever its
        // tick.
        m_lastTick.reset();
        return false;
    }
    // Picks the highest tick count, the first one on a tie: ticks 7, 9, 8 choose index 1.
    int32_t latest = 0;
    for (int32_t index = 1; index < m_header.bufferCount; ++index)
        if (m_header.buffers[index].tickCount > m_header.buffers[latest].tickCount)
            latest = index;
    const RacingTelemetryBuffer& newest = m_header.buffers[latest];
    // After a last tick of 5000, a newest tick of 12 only becomes the new baseline; data is taken
    // again from a later tick on.
    if (m_lastTick && newest.tickCount < *m_lastTick)
    {
        // The simulator started again: its ticks count from the start.
        m_lastTick = newest.tickCount;
        return false;
    }
    if (m_lastTick && newest.tickCount == *m_lastTick)
        return false;
    if (!FitsInside(newest.bufferOffset, m_header.bufferLength, size))
        return false;
    // The caller may use the content only when the answer is true: a look that gives up below has
    // already resized and overwritten the buffer.
    buffer.resize(static_cast<size_t>(m_header.bufferLength));
    // The simulator may write the buffer while it is copied: the tick count read again
    // afterwards tells; a second torn copy gives up this round.
    size_t tickPlace = offsetof(RacingTelemetryHeader, buffers) +
                       static_cast<size_t>(latest) * sizeof(RacingTelemetryBuffer);
    bool whole = false;
    for (int attempt = 0; attempt < 2 && !whole; ++attempt)
    {
        // Both tick reads go to the live block, as the copied header could not show a change. For
        // buffer 2 the tick lies at 48 + 2 * 16 = 80.
        int32_t tick = ReadAt<int32_t>(block, tickPlace);
        std::memcpy(buffer.data(), block + newest.bufferOffset, buffer.size());
        whole = ReadAt<int32_t>(block, tickPlace) == tick;
    }
    if (!whole)
        return false;
    m_lastTick = newest.tickCount;
    // Starts the connected window anew; only a completed copy does so.
    m_lastData = m_clock.GetMilliseconds();
    return true;
}

bool CRacingTelemetry::WaitForData(std::chrono::milliseconds timeout, std::vector<uint8_t>& buffer,
                                   const platform::StopSignal& stop)
{
    int waitMilliseconds = static_cast<int>(timeout.count());
    if (!m_view.IsOpen() && !Startup())
    {
        // Waiting here keeps a polling caller from spinning while there is nothing to map.
        stop.WaitFor(waitMilliseconds);
        return false;
    }
    if (TakeNewData(buffer))
        return true;
    // Data that arrives during the wait is noticed only when the wait is over; a stop skips the
    // second look.
    if (stop.WaitFor(waitMilliseconds))
        return false;
    return TakeNewData(buffer);
}

const RacingTelemetryHeader* CRacingTelemetry::GetHeader() const
{
    // The pointer leads to the object's own copy, whose values the next look overwrites, so it
    // should not be kept across rounds.
    return m_view.IsOpen() && m_headerValid ? &m_header : nullptr;
}

std::optional<RacingVariableHeader> CRacingTelemetry::GetVariableHeader(int32_t index) const
{
    const RacingTelemetryHeader* header = GetHeader();
    if (header == nullptr || index < 0 || index >= header->variableCount)
        return std::nullopt;
    // Computed in 64 bits because index and offset come from outside; index 2 lies 288 bytes after
    // the first header. The variable count itself is not checked against the block, so each header
    // is.
    int64_t offset = header->variableHeaderOffset +
                     int64_t{index} * static_cast<int64_t>(sizeof(RacingVariableHeader));
    if (!FitsInside(offset, sizeof(RacingVariableHeader), m_view.GetSize()))
        return std::nullopt;
    return ReadAt<RacingVariableHeader>(m_view.GetData(), static_cast<size_t>(offset));
}

bool CRacingTelemetry::IsConnected() const
{
    // A last count of 4294967290 and a present count of 10 differ by 16, not by a negative number.
    // Before any data has come the answer is false.
    const RacingTelemetryHeader* header = GetHeader();
    // The difference is taken unsigned: the clock's count wraps.
    return header != nullptr && (header->status & kRacingStatusConnected) != 0 && m_lastData &&
           m_clock.GetMilliseconds() - *m_lastData <=
               static_cast<uint32_t>(kConnectedWindow.count());
}

void CRacingTelemetry::Shutdown()
{
    m_view.Close();
    m_headerValid = false;
    // Forgetting the tick lets the first look after a new mapping take data even if its ticks are
    // lower.
    m_lastTick.reset();
    m_lastData.reset();
}

std::string FormatTelemetry(const CRacingTelemetry& telemetry, const std::vector<uint8_t>& data)
{
    // The data should be the buffer taken with this header, since the variables' offsets are
    // applied to it. One entry reads "Gear"=>3.
    const RacingTelemetryHeader* header = telemetry.GetHeader();
    if (header == nullptr || data.empty())
        return "No header or data";
    std::string text = "{\r\n";
    bool first = true;
    for (int32_t index = 0; index < header->variableCount; ++index)
    {
        std::optional<RacingVariableHeader> variable = telemetry.GetVariableHeader(index);
        // The rest of the headers lie beyond the block.
        if (!variable)
            break;
        std::string value;
        if (!FormatValue(*variable, data, value))
            continue;
        // The separator depends on what was written, not on the index, so skipped variables leave
        // no stray commas.
        if (!first)
            text += ",\r\n";
        first = false;
        // A name may fill all 32 bytes without a closing zero.
        std::string name(variable->name, strnlen(variable->name, sizeof variable->name));
        text += "\"" + name + "\"=>" + value;
    }
    text += "\r\n}\r\n";
    return text;
}

bool ReadTelemetry(CRacingTelemetry& telemetry, std::chrono::milliseconds timeout,
                   std::vector<uint8_t>& buffer, std::string& text,
                   const platform::StopSignal& stop)
{
    // Taken before the wait, which resizes the buffer. From an empty buffer the first round only
    // sets the length, and the next round with new data writes the text.
    const size_t kept = buffer.size();
    if (!telemetry.WaitForData(timeout, buffer, stop))
        return false;
    const RacingTelemetryHeader* header = telemetry.GetHeader();
    if (header != nullptr && kept != 0 && kept == static_cast<size_t>(header->bufferLength))
        text = FormatTelemetry(telemetry, buffer);
    return true;
}

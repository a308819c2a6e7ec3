#pragma once
// The racing simulator's telemetry block as the racing component reads it: a header (status,
// the variable headers' place, up to four data buffers with their tick counts, one buffer's
// length) and 144-byte variable headers (type, offset in a data buffer, element count, name).
// The simulator shares the block under a name; here it is the POSIX shared-memory object that
// the environment variable names, and without one the simulator counts as not running.
//
// The simulator writes while the block is read: every header is copied out and every offset,
// count and length is checked against the block's size before anything is read through it.
// Each look maps the object again when its size has changed; a writer is assumed never to
// shrink it during a look's copies, which would fault on the lost pages.

#include "platform/sys/SharedMemory.h"
#include "platform/sys/Timer.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform
{
class StopSignal;
}

// Names the shared-memory object that holds the simulator's telemetry block.
constexpr const char* kRacingTelemetryVariable = "VELMORANT_RACING_TELEMETRY";

constexpr int32_t kRacingMaxBuffers = 4;

struct RacingTelemetryBuffer
{
    int32_t tickCount;
    int32_t bufferOffset;
    int32_t padding[2];
};

struct RacingTelemetryHeader
{
    int32_t version;
    int32_t status;
    int32_t tickRate;
    int32_t sessionInfoUpdate;
    int32_t sessionInfoLength;
    int32_t sessionInfoOffset;
    int32_t variableCount;
    int32_t variableHeaderOffset;
    int32_t bufferCount;
    int32_t bufferLength;
    int32_t padding[2];
    RacingTelemetryBuffer buffers[kRacingMaxBuffers];
};
static_assert(sizeof(RacingTelemetryHeader) == 112);

// Variable types.
enum RacingVariableType : int32_t
{
    kRacingChar = 0,
    kRacingBool = 1,
    kRacingInt = 2,
    kRacingBitField = 3,
    kRacingFloat = 4,
    kRacingDouble = 5,
};

struct RacingVariableHeader
{
    int32_t type;
    int32_t offset;
    int32_t count;
    uint8_t countAsTime;
    uint8_t padding[3];
    char name[32];
    char description[64];
    char unit[32];
};
static_assert(sizeof(RacingVariableHeader) == 144);

// Status bit: the simulator is connected.
constexpr int32_t kRacingStatusConnected = 1;

class CRacingTelemetry
{
public:
    // How long after its last new data a connected simulator still counts as connected.
    static constexpr std::chrono::milliseconds kConnectedWindow{30000};

    // The telemetry of the object the environment variable names when it is first needed; the
    // connected window is measured on the clock.
    explicit CRacingTelemetry(platform::IClock& clock = platform::GetSystemClock()) : m_clock(clock)
    {
    }
    // The telemetry of the named object; for tests that place a block of their own.
    explicit CRacingTelemetry(std::string objectName,
                              platform::IClock& clock = platform::GetSystemClock())
        : m_objectName(std::move(objectName)), m_clock(clock)
    {
    }

    // Maps the block when needed (when that fails: waits out the time-out, false). Copies the
    // newest data buffer into the buffer, sized to the header's buffer length, when its tick
    // count is newer than the last one seen; else waits the time-out and looks once more. Answers
    // whether new data came. A set stop signal ends the waits at once.
    bool WaitForData(std::chrono::milliseconds timeout, std::vector<uint8_t>& buffer,
                     const platform::StopSignal& stop);
    // The header as the last look found it; null while nothing is mapped.
    const RacingTelemetryHeader* GetHeader() const;
    // The variable header of the index, copied; none when the index is out of range or the
    // header lies beyond the block.
    std::optional<RacingVariableHeader> GetVariableHeader(int32_t index) const;
    // Mapped, the status says connected, and data came within the connected window.
    bool IsConnected() const;
    // Unmaps the block; the next wait maps it again.
    void Shutdown();

private:
    bool Startup();
    // One look at the block: true when new data was taken.
    bool TakeNewData(std::vector<uint8_t>& buffer);

    std::optional<std::string> m_objectName;
    platform::IClock& m_clock;
    platform::SharedMemoryView m_view;
    RacingTelemetryHeader m_header{};
    bool m_headerValid = false;
    std::optional<int32_t> m_lastTick;
    // The clock's milliseconds when new data last came.
    std::optional<uint32_t> m_lastData;
};

// The keyed-list text of the telemetry: each variable's name and value(s), in header order.
// "No header or data" without either.
std::string FormatTelemetry(const CRacingTelemetry& telemetry, const std::vector<uint8_t>& data);

// One round of the polling thread: false when no new data came. With new data the text becomes
// the keyed list of the buffer when the buffer already had the header's buffer length before
// the round; a buffer that had to be made to that length (the first round, or after the length
// changed) leaves the text as it was this round. True.
bool ReadTelemetry(CRacingTelemetry& telemetry, std::chrono::milliseconds timeout,
                   std::vector<uint8_t>& buffer, std::string& text,
                   const platform::StopSignal& stop);

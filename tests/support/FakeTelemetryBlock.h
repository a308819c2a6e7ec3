#pragma once
// A racing simulator's telemetry block made by a test: a shared-memory object of its own
// unique name, laid out as the simulator lays it out (header, variable headers, data buffers),
// written through a mapping and removed when the object goes.

#include "primitives/system/RacingTelemetry.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

class FakeTelemetryBlock
{
public:
    struct Variable
    {
        int32_t type;
        int32_t offset;
        int32_t count;
        std::string name;
    };

    static constexpr int32_t kVariableHeaderOffset = sizeof(RacingTelemetryHeader);

    explicit FakeTelemetryBlock(size_t size = 4096) : m_size(size)
    {
        static std::atomic<int> counter{0};
        m_name = "/velmorant-test-racing-" + std::to_string(getpid()) + "-" +
                 std::to_string(counter.fetch_add(1));
        // An object a crashed run of the same pid left is removed.
        shm_unlink(m_name.c_str());
        int descriptor = shm_open(m_name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (descriptor < 0 || ftruncate(descriptor, static_cast<off_t>(size)) != 0)
            throw std::runtime_error("no shared memory for the telemetry block");
        void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
        close(descriptor);
        if (data == MAP_FAILED)
            throw std::runtime_error("the telemetry block does not map");
        m_bytes = static_cast<uint8_t*>(data);
    }
    ~FakeTelemetryBlock()
    {
        munmap(m_bytes, m_size);
        shm_unlink(m_name.c_str());
    }
    FakeTelemetryBlock(const FakeTelemetryBlock&) = delete;
    FakeTelemetryBlock& operator=(const FakeTelemetryBlock&) = delete;

    const std::string& Name() const { return m_name; }
    uint8_t* Bytes() { return m_bytes; }
    RacingTelemetryHeader& Header() { return *reinterpret_cast<RacingTelemetryHeader*>(m_bytes); }

    // A connected simulator with the variables, their headers right after the block's header,
    // and count buffers of the length one after the other after them, every tick at 1.
    void Describe(const std::vector<Variable>& variables, int32_t bufferLength, int32_t count = 1)
    {
        RacingTelemetryHeader& header = Header();
        header.status = kRacingStatusConnected;
        header.variableCount = static_cast<int32_t>(variables.size());
        header.variableHeaderOffset = kVariableHeaderOffset;
        for (size_t index = 0; index < variables.size(); ++index)
        {
            RacingVariableHeader variable{};
            variable.type = variables[index].type;
            variable.offset = variables[index].offset;
            variable.count = variables[index].count;
            std::strncpy(variable.name, variables[index].name.c_str(), sizeof variable.name);
            std::memcpy(m_bytes + kVariableHeaderOffset + index * sizeof variable, &variable,
                        sizeof variable);
        }
        header.bufferCount = count;
        header.bufferLength = bufferLength;
        int32_t first = kVariableHeaderOffset +
                        static_cast<int32_t>(variables.size() * sizeof(RacingVariableHeader));
        for (int32_t buffer = 0; buffer < count; ++buffer)
            header.buffers[buffer] = {1, first + buffer * bufferLength, {0, 0}};
    }

    // Writes the value at the offset of the data buffer.
    template <typename T> void Put(int32_t buffer, int32_t offset, const T& value)
    {
        std::memcpy(m_bytes + Header().buffers[buffer].bufferOffset + offset, &value, sizeof value);
    }

    // The simulator's next tick in the buffer.
    void Tick(int32_t buffer = 0)
    {
        __atomic_add_fetch(&Header().buffers[buffer].tickCount, 1, __ATOMIC_RELEASE);
    }

private:
    std::string m_name;
    size_t m_size;
    uint8_t* m_bytes = nullptr;
};

#pragma once
// The calls that the stream test modules (fixtures/SdkStreamModuleFixture.cc) record after
// every block: what code 9 handed them.

#include <cstdint>
#include <cstring>
#include <vector>

struct SdkStreamCall
{
    int32_t count = 0;
    bool inputsNull = false;
    bool outputsNull = false;
    float sampleRate = 0.0f;
    int32_t instance = 0;
    // The first count floats of each input buffer.
    std::vector<std::vector<float>> inputs;
};

// The records one after the other; a record cut short ends the list.
inline std::vector<SdkStreamCall> ParseSdkStreamCalls(const std::vector<uint8_t>& bytes)
{
    std::vector<SdkStreamCall> calls;
    size_t at = 0;
    auto read = [&](void* to, size_t size)
    {
        if (bytes.size() - at < size)
            return false;
        std::memcpy(to, bytes.data() + at, size);
        at += size;
        return true;
    };
    while (at < bytes.size())
    {
        SdkStreamCall call;
        int32_t inputs = 0, inputsNull = 0, outputsNull = 0;
        if (!read(&call.count, 4) || !read(&inputs, 4) || !read(&inputsNull, 4) ||
            !read(&outputsNull, 4) || !read(&call.sampleRate, 4) || !read(&call.instance, 4))
            break;
        call.inputsNull = inputsNull != 0;
        call.outputsNull = outputsNull != 0;
        if (!call.inputsNull)
            for (int32_t i = 0; i < inputs; ++i)
            {
                std::vector<float> samples(size_t(call.count > 0 ? call.count : 0));
                if (!read(samples.data(), samples.size() * sizeof(float)))
                    return calls;
                call.inputs.push_back(std::move(samples));
            }
        calls.push_back(std::move(call));
    }
    return calls;
}

#pragma once
// Stream components and a stand-in for the library of conversion code, for the tests of
// stream compilation.

#include "GraphFixture.h"

#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// A stream component whose outputs take 16 bytes each, answer that offset and append one
// marker byte per compiled stage.
class StreamSource : public RecordingInst
{
public:
    StreamSource(CInstCustom* parent, int type, uint8_t marker)
        : RecordingInst(parent, 0, 1, type), m_marker(marker)
    {
    }
    void R2L_AllocateOffsets(int32_t, int32_t& runningOffset, int) override
    {
        ++allocations;
        offset = runningOffset;
        runningOffset += 16;
    }
    void R2L_Compile(int32_t, int32_t stage, unsigned char* codeBuffer, int32_t& codePosition,
                     int) override
    {
        compiledStages.push_back(stage);
        codeBuffer[codePosition++] = m_marker;
    }
    void R2L_InitData(int32_t passId, CMonoSoundProcess*, int) override
    {
        initPasses.push_back(passId);
    }
    void R2L_BusAllocateOffsets(const std::string&, int32_t, int32_t&, int) override
    {
        ++busAllocations;
    }
    void R2L_BusInitData(const std::string& name, int32_t passId, CMonoSoundProcess*, int) override
    {
        busInits.push_back(name + std::to_string(passId));
    }
    void R2L_BusGetNames(int32_t, std::vector<std::string>& names, int) override
    {
        names.insert(names.end(), busNames.begin(), busNames.end());
    }
    int32_t R2L_BusGetOffset(const std::string&, int32_t, int) override { return busOffset; }

    int allocations = 0;
    int busAllocations = 0;
    std::vector<int32_t> compiledStages;
    std::vector<int32_t> initPasses;
    std::vector<std::string> busInits;
    std::vector<std::string> busNames;
    int32_t busOffset = 0;

private:
    uint8_t m_marker;
};

// Stands in for the library of conversion code: every piece is one byte, the number of its
// library entry, in each stage; numbers listed as missing have no code.
struct ConversionRecorder
{
    static std::unique_ptr<CCompiledCode> Make(int number)
    {
        numbers.push_back(number);
        if (std::find(missing.begin(), missing.end(), number) != missing.end())
            return nullptr;
        auto code = std::make_unique<CCompiledCode>();
        for (int slot = 0; slot < kStageSlotCount; ++slot)
        {
            code->SelectStage(slot);
            code->EmitByte(static_cast<uint8_t>(number));
        }
        return code;
    }
    static inline std::vector<int> numbers;
    static inline std::vector<int> missing;
};

class ScopedConversionRecorder
{
public:
    explicit ScopedConversionRecorder(std::vector<int> missing = {})
        : m_previous(SetConversionEntrySourceForTest(&ConversionRecorder::Make))
    {
        ConversionRecorder::numbers.clear();
        ConversionRecorder::missing = std::move(missing);
    }
    ~ScopedConversionRecorder() { SetConversionEntrySourceForTest(m_previous); }

private:
    ConversionEntrySource m_previous;
};

// The text of whatever the call throws; empty when it throws nothing.
template <typename Call> std::string ThrownText(Call call)
{
    try
    {
        call();
    }
    catch (const std::string& text)
    {
        return text;
    }
    catch (const char* text)
    {
        return text;
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return {};
}

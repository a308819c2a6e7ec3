#pragma once
// What the plug-in's host interface asks of the root module's preset manager: parameters,
// programs, chunks and the bypass preset. The preset manager component implements it; the
// plug-in finds it behind the component that the schematic's preset-manager path leads to.

#include <cstdint>
#include <string>

class IHostPresetManager
{
public:
    virtual ~IHostPresetManager() = default;

    // Numbers the host parameters; called once after the schematic has loaded.
    virtual void BuildParameterTable() = 0;
    virtual int32_t GetParameterCount() = 0;
    // Out-of-range indexes answer 0.0, 0 or the empty string and change nothing.
    virtual float GetParameter(int32_t index) = 0;
    virtual void SetParameter(int32_t index, float value) = 0;
    virtual std::string GetParameterName(int32_t index) = 0;
    virtual std::string GetParameterLabel(int32_t index) = 0;
    virtual std::string GetParameterDisplay(int32_t index) = 0;
    // The preset kind of the parameter's preset: 3 and 4 are switches.
    virtual int32_t GetParameterType(int32_t index) = 0;

    virtual int32_t GetCurrentProgram() = 0;
    virtual void SelectProgram(int32_t index, bool trigger, bool redraw) = 0;
    virtual std::string GetProgramName(int32_t index) = 0;
    virtual std::string GetCurrentProgramName() = 0;
    virtual void SetCurrentProgramName(const std::string& name, bool trigger) = 0;

    // The chunk of all programs (or of the current one); its address goes to data and stays
    // valid until the calling thread's next call. The answer is its size.
    virtual int32_t GetChunk(void** data, bool oneProgram) = 0;
    // True when the chunk was read.
    virtual bool SetChunk(const void* data, int32_t size, bool oneProgram) = 0;

    virtual bool HasBypassPreset() = 0;
    // The bypass preset takes 1.0 (on) or 0.0 (off) as a host value.
    virtual void SetBypass(bool on) = 0;
};

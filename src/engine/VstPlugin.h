#pragma once
// The plug-in instance as its engine sees it: what the engine forwards to the host.

#include <cstdint>

class CMidiMessage;

class IVstPlugin
{
public:
    virtual ~IVstPlugin() = default;
    // The vendor version the schematic's header gives.
    virtual int32_t GetVendorVersion() { return 0; }
    virtual void SendMidiToHost(const CMidiMessage& message) = 0;
    // The plug-in's latency in samples.
    virtual void SetLatency(int32_t samples) = 0;
    // Brackets a parameter change that the user makes (begin true, then false).
    virtual void EditParameter(int32_t index, bool begin) = 0;
    virtual void SetParameterAutomated(int32_t index, float value) = 0;
    // Asks the host to update its display.
    virtual void UpdateDisplay() {}
    // Sizes the editor (and the host's window) to the front panel.
    virtual void ResizeEditor() {}
};

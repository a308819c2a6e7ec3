#pragma once
// The MIDI port layer under the engine's MIDI devices: the machine's input and output ports in
// a fixed order, input ports that hand what they record to a receiver on the back end's own
// device thread, and output ports that send at once. The ALSA sequencer is the library's own
// back end; tests install the loopback one, and the variable VELMORANT_MIDI_BACKEND=loopback
// selects it for a whole process.

#include <cstdint>
#include <memory>
#include <string>

namespace platform
{

constexpr const char* kMidiBackendVariable = "VELMORANT_MIDI_BACKEND";

// Receives what an open input port records, on the back end's device thread.
class IMidiPortReceiver
{
public:
    virtual ~IMidiPortReceiver() = default;
    // A channel, system common or real-time message: status in the lowest byte, then the data
    // bytes.
    virtual void OnMidiShortMessage(uint32_t packed) = 0;
    // Bytes of a SysEx message as the port delivers them: a whole message or a piece of one
    // (only the first piece begins with 0xF0). Valid for the call only.
    virtual void OnMidiSysExBytes(const uint8_t* bytes, uint32_t count) = 0;
};

class IMidiInPort
{
public:
    // Stops recording first.
    virtual ~IMidiInPort() = default;
    // Starts handing messages to the receiver; false with the text in error when it cannot.
    virtual bool Start(std::string& error) = 0;
    // Stops recording; once it returns the receiver is called no more.
    virtual void Stop() = 0;
};

class IMidiOutPort
{
public:
    virtual ~IMidiOutPort() = default;
    // Bytes one to four of the packed value, first byte lowest; false with the text in error.
    virtual bool SendShort(uint32_t packed, std::string& error) = 0;
    // A whole SysEx message; the port is done with the bytes when it returns.
    virtual bool SendSysEx(const uint8_t* bytes, uint32_t count, std::string& error) = 0;
};

class IMidiBackend
{
public:
    virtual ~IMidiBackend() = default;
    virtual int32_t CountInputs() = 0;
    virtual int32_t CountOutputs() = 0;
    // The port's name; false for a number the back end does not know.
    virtual bool GetInputName(int32_t index, std::string& name) = 0;
    virtual bool GetOutputName(int32_t index, std::string& name) = 0;
    // An open port, not yet recording; null with the text in error when it cannot be opened.
    virtual std::unique_ptr<IMidiInPort> OpenInput(int32_t index, IMidiPortReceiver& receiver,
                                                   std::string& error) = 0;
    virtual std::unique_ptr<IMidiOutPort> OpenOutput(int32_t index, std::string& error) = 0;
};

// The installed back end; else the loopback one when the variable asks for it; else ALSA.
IMidiBackend& GetMidiBackend();
// Installs a back end (null restores the default); returns the one installed before.
IMidiBackend* SetMidiBackend(IMidiBackend* backend);
// The library's own back end over the ALSA sequencer. Without a sequencer device it lists no
// ports and opens none.
IMidiBackend& GetAlsaMidiBackend();
// The process's loopback back end that the variable selects (two ports each way).
IMidiBackend& GetProcessLoopbackMidiBackend();

} // namespace platform

#pragma once
// A MIDI back end without hardware: a number of ports each way, where what output n sends
// arrives at input n. A recording input hands its messages to the receiver on a device thread
// of its own, in the order they were sent; tests can also play a message into an input, list
// what was sent, make ports fail and wait until everything was delivered.

#include "platform/midi/MidiBackend.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace platform
{

class LoopbackMidiInPort;

class LoopbackMidiBackend : public IMidiBackend
{
public:
    // Ports named "Loopback 1" and up, each way.
    explicit LoopbackMidiBackend(int32_t ports);
    ~LoopbackMidiBackend() override;

    int32_t CountInputs() override;
    int32_t CountOutputs() override;
    bool GetInputName(int32_t index, std::string& name) override;
    bool GetOutputName(int32_t index, std::string& name) override;
    std::unique_ptr<IMidiInPort> OpenInput(int32_t index, IMidiPortReceiver& receiver,
                                           std::string& error) override;
    std::unique_ptr<IMidiOutPort> OpenOutput(int32_t index, std::string& error) override;

    // One message sent by an output: a short message or a SysEx block.
    struct SentMessage
    {
        int32_t port = 0;
        std::vector<uint8_t> bytes;
        bool sysEx = false;
        uint32_t packed = 0;
    };

    // Plays bytes into an input as its device would: a SysEx block when they begin with 0xF0,
    // else the packed short message of the first four. Nothing while the input does not record.
    void Play(int32_t input, const std::vector<uint8_t>& bytes);
    // Waits until every recording input has handed over all it was given.
    void WaitUntilDelivered();
    std::vector<SentMessage> GetSent() const;
    // How often the number of inputs or outputs was asked.
    int32_t GetCountQueries() const;

    // Settable between uses: the port names (their number is the port count), the ports whose
    // open fails, and the error text sends answer with (none while empty). A SysEx block longer
    // than the piece size reaches the receiver in pieces of that size (0: whole).
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    std::set<int32_t> failingInputs;
    std::set<int32_t> failingOutputs;
    std::string sendError;
    uint32_t sysExPieceSize = 0;

private:
    friend class LoopbackMidiInPort;
    friend class LoopbackMidiOutPort;
    void Register(LoopbackMidiInPort* port);
    void Forget(LoopbackMidiInPort* port);
    bool Send(int32_t port, const uint8_t* bytes, uint32_t count, bool sysEx, uint32_t packed,
              std::string& error);

    mutable std::mutex m_mutex;
    std::condition_variable m_delivered;
    std::vector<LoopbackMidiInPort*> m_recording;
    std::vector<SentMessage> m_sent;
    int32_t m_countQueries = 0;
};

} // namespace platform

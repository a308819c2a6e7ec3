#pragma once
// What the network client and server share: the received text, a text log of what happens
// (its last 64 KiB), the port text, the protocol, text or hex data, and the attach pair that
// keeps the component in its module's attach list while attached.

#include "graph/RequestLock.h"
#include "primitives/system/InstSync.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The most bytes one send takes.
constexpr int32_t kNetworkMaxSendBytes = 0x3FFFF;
// The log keeps its newest bytes up to this size.
constexpr size_t kNetworkLogLimit = 64 * 1024;

// The bytes to send for a data text: its characters, or in hex mode one byte per whole pair of
// characters read as a hexadecimal number (the odd character dropped; a pair that holds no
// hexadecimal digit gives 0). At most kNetworkMaxSendBytes.
std::vector<uint8_t> NetworkSendBytes(const std::string& text, bool hex);

class CInstNetworkBase : public CInstSync
{
public:
    // The log output is the output that shows the log.
    CInstNetworkBase(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                     int logOutput);
    ~CInstNetworkBase() override;

    // The component's detach, then OnDetach, then out of the module's attach list; attach the
    // reverse. A re-attached component stays disconnected.
    void Detach() override;
    void Attach() override;

    const std::string& GetLog() const { return m_log; }
    const std::string& GetReceived() const { return m_received; }

protected:
    // Appends the text (and "\r\n" when asked) while logging is on, cutting the oldest bytes
    // beyond the limit, and triggers the log output. Nothing while logging is off.
    void AddToLog(const std::string& text, bool lineEnd);
    // "Received %d bytes : "..."" of a received text, counting bytes (halved in hex mode).
    void LogReceived(const std::string& text);
    // "Sent %d bytes : "..."" of a sent count and the data text.
    void LogSent(size_t count, const std::string& text);
    // Reads the protocol text at the input: TCP unless it is "udp" in any case.
    void ReadProtocol(int input, int32_t passId);
    // What an output answers, from the state below, which the holder of the audio mutex owns
    // (read() reads it): a paint answers its earlier copy while the mutex is busy.
    template <typename Read> std::string TextOutput(int output, const Read& read)
    {
        if (output < 0 || size_t(output) >= m_paintedTexts.size())
            return {};
        return m_paintedTexts[size_t(output)].Read(GetSynth(), read);
    }
    template <typename Read> bool FlagOutput(const Read& read)
    {
        return m_paintedFlag.Read(GetSynth(), read);
    }

    std::string m_received;
    std::string m_log;
    std::string m_portText;
    bool m_tcp = true;
    bool m_logOn = false;
    bool m_hex = false;

private:
    const int m_logOutput;
    std::array<CPaintKept<std::string>, 8> m_paintedTexts;
    CPaintKept<bool> m_paintedFlag;
};

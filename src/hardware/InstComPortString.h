#pragma once
// A serial port opened by number: sends texts, plain or as hexadecimal digit pairs, receives
// bytes as characters or digit pairs, joined up to a terminator byte when one is set, and keeps
// a readable log. Opening runs on a thread of its own, so that a slow or absent port never
// blocks the GUI thread; once open, one I/O thread reads and writes. What the threads produce
// reaches the component as sync events.
//
// A close raises a generation number: a connect attempt that finishes after it is stale, its
// port is closed again and the log shows the ignored outcome. The I/O thread waits on the port
// and on a stop signal. A close takes the port as closed in its pass and wakes the thread; the
// thread is waited for and the port closed after the pass, and the outcome's log line comes in
// a later pass. The thread owns what it touches (its port, its stop signal, and the send queue
// and settings it shares with the component), so the component may go meanwhile. A connect
// asked for meanwhile opens its port after the closes asked for before it.

#include "graph/RequestLock.h"
#include "hardware/InstComPortBase.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform
{
class SerialPort;
} // namespace platform

class CInstComPortString : public CInstComPortBase
{
public:
    static constexpr int16_t kTypeId = 586;

    // Sync event ids.
    static constexpr int32_t kEventConnected = 0;
    static constexpr int32_t kEventReceived = 2;
    static constexpr int32_t kEventLog = 3;
    static constexpr int32_t kEventWritten = 4;
    static constexpr int32_t kEventDequeued = 6;
    static constexpr int32_t kEventStaleConnect = 100;
    // The most text collected while the terminator does not come: a device that never sends
    // it (a terminator of 0 while the input is unlinked, say) has its text delivered in pieces
    // of this length rather than held without end.
    static constexpr size_t kMaxPendingText = size_t(1) << 16;
    // The most bytes that wait to be sent: a source that sends faster than the port's speed
    // has what would pass it refused, and the count stays within its 32 bits.
    static constexpr int32_t kMaxQueuedBytes = int32_t(1) << 24;
    // The log keeps the newest whole lines within this many bytes, so that a device that talks
    // for hours neither grows it without end nor makes each reader of output 3 copy all of it.
    // Past it, the oldest lines go until a quarter of it is free again: a device that sends
    // byte by byte moves the log once every quarter of it rather than once every line. A line
    // longer than the kept part keeps its end.
    static constexpr size_t kMaxLogBytes = size_t(1) << 20;

    CInstComPortString(CInstCustom* parent, platform::PointF position);
    // Closes the port; a connect attempt still running finds the component gone.
    ~CInstComPortString() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // The count, then the close.
    void OnDetach() override;
    void UpdateOutputs() override;
    bool IsInputLinked(int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    // Lists the ports afresh into a list of the requesting thread's own, kept until it asks
    // again; the audio thread gets the list made last.
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void OnSyncEvent(SyncEvent& event) override;

    // Opens the port on a connect thread; refused while an attempt runs.
    void Connect(int32_t port);
    // Takes the port as closed (output 0) and stops the I/O thread; the thread is waited for
    // and the port closed after the pass, at once where the engine does slow work at once.
    void Close();
    // Refused, with a line in the log, when it would take the queue past its bound.
    void QueueText(const std::string& text);
    void ClearQueue();
    void AppendLog(const std::string& text);
    void ClearLog();
    // Sends and receives digit pairs instead of characters.
    void SetHexMode(bool on);
    // Sends a plain text without its terminating zero byte.
    void SetNoZeroByte(bool on);
    // Keeps the log of output 3, or none.
    void SetLogging(bool on) { m_logging = on; }
    // Passes every received byte on at once, whatever input 8 says.
    void UseNoTerminator();
    // A port embedded in another component (no parent of its own) does its slow work as the
    // owner's engine allows.
    void SetOwner(CInst* owner) { m_owner = owner; }
    bool IsOpen() const { return m_open; }
    bool IsConnecting() const { return m_connecting; }
    // The passes the I/O thread has completed.
    int32_t GetLoopCount() const;
    // The bytes the I/O threads have read and passed on, over every open.
    int64_t GetBytesRead() const;

    // Takes received texts instead of output 1 when set.
    std::function<void(const std::string&)> m_dataSink;
    int32_t m_defaultBaud = 9600;

private:
    // Puts the list in place of the one the audio thread answers.
    void PutPortList(IntArray ports);
    struct ConnectState;
    struct Link;
    class Reader;

    void ApplySettings();
    void StartIoThread();
    void PostText(int32_t id, std::string text);
    void ReadTerminator(int32_t passId);
    void ReadFlags(int32_t passId);
    void OnReceived(std::string& text);
    void OnConnectResult(const std::string& text);
    void OnStaleConnect(const std::string& text);
    void JoinConnectThread();

    int32_t m_portNumber = -1;
    // Changed by the thread that triggers the port (the audio thread too); any thread reads them.
    std::atomic<bool> m_open{false};
    bool m_logging = true;
    std::atomic<bool> m_connecting{false};
    // Changed under the audio mutex; a paint reads the copy it took last while the mutex is busy.
    std::string m_received;
    std::string m_log;
    CPaintKept<std::string> m_paintedReceived;
    CPaintKept<std::string> m_paintedLog;
    bool m_terminatorFromInput = true;
    // The ports listed last, put in place and read under the audio mutex.
    IntArray m_portList;
    CThreadAnswers<IntArray> m_portAnswers;
    // Set by the connect thread; the I/O thread takes it when the port is set up.
    std::unique_ptr<platform::SerialPort> m_port;
    // The send queue and the settings, shared with each I/O thread.
    std::shared_ptr<Link> m_link;
    // The I/O thread of the open port and the port.
    std::unique_ptr<Reader> m_reader;
    // Shared with the connect thread and the closes: the connect mutex, the generation, the
    // closes still to run and the alive flag.
    std::shared_ptr<ConnectState> m_connect;
    std::thread m_connectThread;
    CInst* m_owner = this;
};

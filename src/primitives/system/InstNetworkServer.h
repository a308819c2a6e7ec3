#pragma once
// Listens on a TCP or UDP port and exchanges raw bytes, as text or as hex, with up to ten TCP
// clients or with every UDP peer it has heard from. Each TCP connection lives on a socket of
// its own; the first free socket listens for the next. Three markers tell clients its state:
// "@VQ:RUNNING@" when it starts and as the answer to "@VQ:HANDSHAKE@", "@VQ:NOTRUNNING@" when
// it stops. Socket threads reach the component only through sync events on the GUI thread.

#include "primitives/system/InstNetworkBase.h"
#include "primitives/system/SyncSocket.h"

#include <array>

class CInstNetworkServer final : public CInstNetworkBase
{
public:
    static constexpr int16_t kTypeId = 1115;
    // An older id without descriptor: it makes the same component, which saves kTypeId.
    static constexpr int16_t kRetiredTypeId = 646;
    static constexpr int kSocketCount = 10;

    CInstNetworkServer(CInstCustom* parent, platform::PointF position);
    ~CInstNetworkServer() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // Reads the log and hex flags, then triggers outputs 0 to 3 with their own pass ids.
    void UpdateOutputs() override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    bool IsInputLinked(int index) override;
    void OnDetach() override;
    void OnSyncEvent(SyncEvent& event) override;

    bool IsRunning() const { return m_running; }
    // The socket that listens for the next client; null while all ten are busy.
    const CSyncSocket* GetListeningSocket() const { return m_listening; }

private:
    void FindFreeSocket();
    void StartServer();
    void StopServer();
    void SendData();
    // Sends a marker to every client, without trigger or log entry.
    void SendText(const std::string& text);
    // Sends the bytes to every TCP client, or through the UDP socket to every peer.
    void SendToAll(const std::vector<uint8_t>& bytes);
    void ReadHexFlag();
    void OnNotice(const SyncSocketNotice& notice);

    std::string m_ipAddress;
    bool m_running = false;
    std::array<CSyncSocket, kSocketCount> m_sockets;
    CSyncSocket* m_listening = nullptr;
};

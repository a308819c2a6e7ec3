#pragma once
// Connects to one TCP or UDP server and exchanges raw bytes with it, as text or as hex. The
// connection is made on the socket's connect thread and what arrives comes from its receive
// thread; both reach the component as sync events on the GUI thread, the only place where the
// outputs change.

#include "primitives/system/InstNetworkBase.h"
#include "primitives/system/SyncSocket.h"

class CInstNetworkClient final : public CInstNetworkBase
{
public:
    static constexpr int16_t kTypeId = 1116;
    // An older id without descriptor: it makes the same component, which saves kTypeId.
    static constexpr int16_t kRetiredTypeId = 647;

    CInstNetworkClient(CInstCustom* parent, platform::PointF position);
    ~CInstNetworkClient() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // Reads the log and hex flags, then triggers every output with its own pass id.
    void UpdateOutputs() override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    bool IsInputLinked(int index) override;
    void OnDetach() override;
    void OnSyncEvent(SyncEvent& event) override;

    bool IsConnected() const { return m_connected; }

private:
    void Connect();
    void Disconnect();
    void SendData();
    void OnConnected();
    void ReadHexFlag();

    bool m_connected = false;
    CSyncSocket m_socket;
};

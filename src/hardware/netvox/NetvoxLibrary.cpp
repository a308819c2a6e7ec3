/*
 * Chooses the device library the callers talk to: an installed one if there is one, else a
 * built-in Linux one whose lookups answer null. The choice is a single atomic pointer, so fetching
 * and installing need no lock. An installed library stays the property of its installer and must
 * outlive the callers that hold a reference to it.
 */
#include "hardware/netvox/NetvoxLibrary.h"

#include "hardware/DriverChecks.h"

#include <atomic>

namespace netvox
{

namespace
{

// No vendor library exists here: the check fails and the network never starts, so no device
// is ever found; every other call answers nothing.
class CLinuxLibrary final : public ILibrary
{
public:
    bool CheckLibraries(bool show, bool once) override { return CheckNetvoxDlls(show, once); }
    // The network component turns this answer into "Netvox DLLs Missing" and stays not ready.
    int32_t Initialize(const InitRecord&, void*) override { return kInitLibrariesMissing; }
    void Invalidate() override {}
    void ClearNode() override {}
    Node* GetNodeByIeee(std::string&) override { return nullptr; }
    void AddDeviceByIeee(std::string&) override {}
    // Must not be 0, which would say that the node answered.
    int32_t CheckDeviceAlive(Node*, int32_t) override { return -1; }
    int32_t GetEndPointCount(Node*) override { return 0; }
    EndPoint* GetEndPoint(Node*, int32_t) override { return nullptr; }
    int32_t GetPowerSourceLevel(Node*) override { return 0; }
    std::string GetIeee(EndPoint*) override { return {}; }
    void ConfigureReport(EndPoint*, int32_t, int32_t, const ReportConfig&) override {}
    void AddCallback(EndPoint*, void*, DeviceCallback) override {}
    void RemoveCallback(EndPoint*, void*) override {}
    void RequestValues(EndPoint*) override {}
    void TurnOn(EndPoint*) override {}
    void TurnOff(EndPoint*) override {}
    void Toggle(EndPoint*) override {}
    int32_t GetStatus(EndPoint*) override { return 0; }
    int32_t GetCurrent(EndPoint*) override { return 0; }
    int32_t GetVoltage(EndPoint*) override { return 0; }
    int32_t GetPower(EndPoint*) override { return 0; }
    float GetEnergy(EndPoint*) override { return 0; }
    float GetTemperature(EndPoint*) override { return 0; }
    float GetHumidity(EndPoint*) override { return 0; }
    int32_t GetUltraViolet(EndPoint*) override { return 0; }
    int32_t GetBrightness(EndPoint*) override { return 0; }
    int32_t GetZoneType(EndPoint*) override { return -1; }
    // Clears the caller's record, so that no flag or power level is read from words that were not
    // set.
    void GetZoneStatus(EndPoint*, ZoneStatus& status) override { status.fill(0); }
    int32_t GetHeartBeatPeriod(EndPoint*) override { return 0; }
    void WriteHeartBeatPeriod(EndPoint*, int32_t) override {}
};

std::atomic<ILibrary*> g_library{nullptr};

} // namespace

ILibrary& GetLibrary()
{
    // Made on the first call and not freed, so that references to it stay valid through static
    // destruction.
    static CLinuxLibrary& linuxLibrary = *new CLinuxLibrary;
    // The acquire pairs with the release in SetLibrary: a thread that sees the pointer also sees
    // the finished object behind it.
    ILibrary* library = g_library.load(std::memory_order_acquire);
    return library != nullptr ? *library : linuxLibrary;
}

void SetLibrary(ILibrary* library)
{
    g_library.store(library, std::memory_order_release);
}

} // namespace netvox

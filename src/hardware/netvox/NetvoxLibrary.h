#pragma once
// The Netvox ZigBee device library as the components use it: the network's initialisation,
// nodes looked up by IEEE address text, their end points (each also its device object), the
// device callbacks and the values of each device kind. The library calls back on its own
// threads with the context it was given. The one installed by the library is Linux's, where
// the vendor ships no library: its check fails (with the check's one message) and no network
// ever starts. Tests install their own.

#include <array>
#include <cstdint>
#include <string>

namespace netvox
{

struct Node;
struct EndPoint;

// The library's callback: the context and four values; answers 0.
using DeviceCallback = int32_t (*)(void* context, int32_t, int32_t, int32_t, int32_t);

// The 204-byte initialisation record.
using InitRecord = std::array<int32_t, 51>;

// The zone status record of an alarm and security zone: flags at words 0, 2 and 6, the
// power level in the low byte of word 8 (byte 32).
using ZoneStatus = std::array<int32_t, 12>;

// A reporting configuration: attribute 0, its type, the intervals and the reportable change.
struct ReportConfig
{
    int32_t attribute = 0;
    int32_t type = 0;
    int32_t minimumInterval = 0;
    int32_t maximumInterval = 0;
    int32_t reportableChange = 0;
};

// Initialisation answers.
constexpr int32_t kInitOk = 0;
constexpr int32_t kInitLibrariesMissing = -1;
constexpr int32_t kInitDeviceNotFound = -2;

class ILibrary
{
public:
    virtual ~ILibrary() = default;

    // The driver check of the vendor's libraries, with its message as the check shows it.
    virtual bool CheckLibraries(bool show, bool once) = 0;
    virtual int32_t Initialize(const InitRecord& record, void* caller) = 0;
    virtual void Invalidate() = 0;
    virtual void ClearNode() = 0;
    // The library may rewrite the text; null when no node has the address.
    virtual Node* GetNodeByIeee(std::string& ieee) = 0;
    virtual void AddDeviceByIeee(std::string& ieee) = 0;
    // 0 when the node answered within the tries.
    virtual int32_t CheckDeviceAlive(Node* node, int32_t tries) = 0;
    virtual int32_t GetEndPointCount(Node* node) = 0;
    virtual EndPoint* GetEndPoint(Node* node, int32_t index) = 0;
    virtual int32_t GetPowerSourceLevel(Node* node) = 0;
    virtual std::string GetIeee(EndPoint* endPoint) = 0;
    virtual void ConfigureReport(EndPoint* endPoint, int32_t cluster, int32_t direction,
                                 const ReportConfig& config) = 0;
    virtual void AddCallback(EndPoint* endPoint, void* context, DeviceCallback callback) = 0;
    virtual void RemoveCallback(EndPoint* endPoint, void* context) = 0;
    // Asks the device for fresh values (its first operation, with 0).
    virtual void RequestValues(EndPoint* endPoint) = 0;

    // Power outlets.
    virtual void TurnOn(EndPoint* endPoint) = 0;
    virtual void TurnOff(EndPoint* endPoint) = 0;
    virtual void Toggle(EndPoint* endPoint) = 0;
    virtual int32_t GetStatus(EndPoint* endPoint) = 0;
    virtual int32_t GetCurrent(EndPoint* endPoint) = 0;
    virtual int32_t GetVoltage(EndPoint* endPoint) = 0;
    virtual int32_t GetPower(EndPoint* endPoint) = 0;
    virtual float GetEnergy(EndPoint* endPoint) = 0;
    // Temperature sensors.
    virtual float GetTemperature(EndPoint* endPoint) = 0;
    virtual float GetHumidity(EndPoint* endPoint) = 0;
    virtual int32_t GetUltraViolet(EndPoint* endPoint) = 0;
    // Light sensors.
    virtual int32_t GetBrightness(EndPoint* endPoint) = 0;
    // Alarm and security zones.
    virtual int32_t GetZoneType(EndPoint* endPoint) = 0;
    virtual void GetZoneStatus(EndPoint* endPoint, ZoneStatus& status) = 0;
    virtual int32_t GetHeartBeatPeriod(EndPoint* endPoint) = 0;
    virtual void WriteHeartBeatPeriod(EndPoint* endPoint, int32_t period) = 0;
};

// The installed library; Linux's until a test installs another.
ILibrary& GetLibrary();
// Installs a library (not owned); null puts Linux's back.
void SetLibrary(ILibrary* library);

} // namespace netvox

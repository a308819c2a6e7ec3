#pragma once
// The Netvox ZigBee device components: each names its device by IEEE address text, searches
// for it on the network (retrying once a second), registers a callback with it and shows its
// values. Triggers and library callbacks become sync events; every library call is made on
// the GUI thread. A callback that arrives after the component removed it, or after the
// component died, is dropped: the library's context is the component's sync handle, looked
// up under a lock among the registered ones before anything is posted.

#include "hardware/InstIOComponentBase.h"
#include "hardware/netvox/NetvoxLibrary.h"

#include <string>

class CInstNetvox : public CInstIOComponentBase
{
public:
    static constexpr int kInAddress = 0;
    static constexpr int kInConnect = 1;
    static constexpr int kInConnectAndCheck = 2;
    static constexpr int kOutStatus = 0;
    static constexpr int kOutPowerLevel = 1;
    // Sync event id of the device callback.
    static constexpr int32_t kEventDeviceData = -1;
    // Retries of a search, one a second.
    static constexpr int kSearchRetries = 31;

    CInstNetvox(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    // Removes the callback and the pending search retry.
    ~CInstNetvox() override;

    // The count, then removes the callback.
    void OnDetach() override;
    // Every output with one pass id.
    void UpdateOutputs() override;
    uint32_t GetRequiredDllGroups() override;
    bool IsInputLinked(int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // The search retry.
    void T_Event(CTimedEventBase* event, int index) override;
    void OnSyncEvent(SyncEvent& event) override;

    virtual void ResetValues();
    // Reads the power level; without a device resets every value (ResetValues of the kind).
    virtual void OnDeviceData();

    const std::string& GetStatus() const { return m_status; }
    bool HasDevice() const { return m_endPoint != nullptr; }

    // Library threads: the callback registered with every device.
    static int32_t DeviceCallback(void* context, int32_t, int32_t, int32_t, int32_t value);

protected:
    // Looks the device up (starting a search when it is unknown) and registers the callback.
    void UpdateLink();
    // Asks a device that answers for fresh values; one that does not has lost its connection.
    void CheckAlive();
    // Stores and triggers output 0 when the text differs.
    void SetStatus(const std::string& text);
    void RemoveCallback();
    // The end point, for the kinds' requests; null without device.
    netvox::EndPoint* EndPoint() const { return m_endPoint; }

    std::string m_status = "Not Connected";
    int32_t m_powerLevel = 0;
    netvox::Node* m_node = nullptr;
    netvox::EndPoint* m_endPoint = nullptr;
    int16_t m_searchCount = 0;

private:
    void ScheduleSearchRetry();
};

class CInstNetvoxPowerOutlet final : public CInstNetvox
{
public:
    static constexpr int16_t kTypeId = 1038;
    static constexpr int kInOn = 3;
    static constexpr int kInToggle = 4;
    static constexpr int kOutOn = 2;
    static constexpr int kOutCurrent = 3;
    static constexpr int kOutVoltage = 4;
    static constexpr int kOutPower = 5;
    static constexpr int kOutEnergy = 6;

    CInstNetvoxPowerOutlet(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    void ResetValues() override;
    void OnDeviceData() override;

private:
    bool m_on = false;
    int32_t m_current = 0;
    int32_t m_voltage = 0;
    int32_t m_power = 0;
    float m_energy = 0;
};

// The temperature and light sensors: values and a reporting configuration on inputs 3 to 5.
class CInstNetvoxReportingSensor : public CInstNetvox
{
public:
    static constexpr int kInMinimumInterval = 3;
    static constexpr int kInMaximumInterval = 4;
    static constexpr int kInReportableChange = 5;

    void L2R_TriggerId(int32_t passId, int index) override;

protected:
    CInstNetvoxReportingSensor(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                               int32_t cluster, int32_t attributeType);

private:
    int32_t m_cluster;
    int32_t m_attributeType;
};

class CInstNetvoxTempSensor final : public CInstNetvoxReportingSensor
{
public:
    static constexpr int16_t kTypeId = 1039;
    static constexpr int kOutTemperature = 2;
    static constexpr int kOutHumidity = 3;
    static constexpr int kOutUltraViolet = 4;

    CInstNetvoxTempSensor(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    void ResetValues() override;
    void OnDeviceData() override;

private:
    float m_temperature = 0;
    float m_humidity = 0;
    int32_t m_ultraViolet = 0;
};

class CInstNetvoxLightSensor final : public CInstNetvoxReportingSensor
{
public:
    static constexpr int16_t kTypeId = 1041;
    static constexpr int kOutBrightness = 2;

    CInstNetvoxLightSensor(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void ResetValues() override;
    void OnDeviceData() override;

private:
    int32_t m_brightness = 0;
};

class CInstNetvoxAlarmSecurity final : public CInstNetvox
{
public:
    static constexpr int16_t kTypeId = 1040;
    static constexpr int kInHeartBeat = 3;
    static constexpr int kOutZoneType = 2;
    static constexpr int kOutHeartBeat = 3;
    static constexpr int kOutFirstFlag = 4;
    static constexpr int32_t kEventWriteHeartBeat = 3;

    CInstNetvoxAlarmSecurity(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void OnSyncEvent(SyncEvent& event) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    void ResetValues() override;
    void OnDeviceData() override;

    // The name of a zone type code; null for a code without one.
    static const char* ZoneTypeName(int32_t code);

private:
    std::string m_zoneType = "Unknown";
    int32_t m_heartBeat = 0;
    bool m_flags[3] = {};
};

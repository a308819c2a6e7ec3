#pragma once
// Texts that identify the machine or are new each time: the root disk's serial number, a new
// GUID and the network adapters' hardware addresses. Each computes its text when triggered
// and then triggers output 0 with the trigger's pass id. The text is computed outside the audio
// mutex and put in place under it; requests read it under it (a paint only tries it,
// RequestLock.h).

#include "graph/Inst.h"
#include "graph/RequestLock.h"

#include <string>

class CInstHDSerial final : public CInst
{
public:
    static constexpr int16_t kTypeId = 531;
    CInstHDSerial(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;

    // The serial in upper-case hexadecimal; empty when it cannot be read.
    std::string m_serial;

private:
    CPaintKept<std::string> m_painted;
};

class CInstGenerateGuid final : public CInst
{
public:
    static constexpr int16_t kTypeId = 606;
    CInstGenerateGuid(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // The GUID text for output 0.
    std::string R2L_GetString(int32_t passId, int index) override;
    // The text is saved, so a GUID survives loading until the next trigger.
    void Save(platform::Archive& archive) override;
    void Load(platform::Archive& archive, int version) override;

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
    std::string m_guid;

private:
    CPaintKept<std::string> m_painted;
};

class CInstMAC final : public CInst
{
public:
    static constexpr int16_t kTypeId = 530;
    CInstMAC(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // The address text, on every output.
    std::string R2L_GetString(int32_t passId, int index) override;

    std::string m_addresses;

private:
    CPaintKept<std::string> m_painted;
};

// The hardware addresses as "%02X-%02X-%02X-%02X-%02X-%02X", each once, joined with ",";
// empty when no adapter has one.
std::string ReadMacAddresses();

// A component without connectors or behaviour of its own.
class CInstLowLevel final : public CInst
{
public:
    static constexpr int16_t kTypeId = 405;
    CInstLowLevel(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
};

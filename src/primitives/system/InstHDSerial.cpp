/*
 * Keeps identifying texts for three components and hands them out on request. Each trigger
 * computes a new text, lets Replace swap it into the component's member and then calls PassOn for
 * output 0. The serial and the GUID are also computed on construction, and the GUID alone is saved
 * and loaded. The last component only supplies its name and help text.
 */
#include "primitives/system/InstHDSerial.h"

#include "engine/AudioEngineLock.h"
#include "engine/Helpers.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "platform/Guid.h"
#include "platform/sys/MachineIdentity.h"

namespace
{

std::string ReadSerialText()
{
    uint32_t serial = 0;
    // "%X" adds no leading zeros, so a serial of 0x00AB12CD reads "AB12CD". A failed read gives an
    // empty text, while a serial of zero gives "0".
    return platform::ReadRootVolumeSerial(serial) ? FormatString("%X", serial) : std::string();
}

std::string NewGuidText()
{
    platform::Guid guid;
    return platform::CreateGuid(guid) ? GuidToString(guid) : std::string();
}

// Puts a text computed outside in place of the held one under the audio mutex, which the
// requests take too; the old text goes after it.
void Replace(CInst& component, std::string& held, std::string text)
{
    // The guard is told to lock only when the component has an engine.
    OptionalAudioEngineGuard lock(component.GetSynth() != nullptr);
    held.swap(text);
}

void PassOn(CInst& component, int32_t passId)
{
    if (CConnectorOut* output = component.GetOutput(0))
        output->L2R_TriggerId(passId);
}

} // namespace

std::string ReadMacAddresses()
{
    std::string text;
    for (const std::vector<uint8_t>& a : platform::ReadHardwareAddresses())
    {
        // Six bytes are indexed, so each address must hold at least that many.
        const std::string address =
            FormatString("%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
        // Each address is 17 characters long and contains no comma, so a find in the joined text
        // can match only a whole address, not the end of one and the start of the next.
        if (text.empty())
            text = address;
        else if (text.find(address) == std::string::npos)
            text += "," + address;
    }
    return text;
}

CInstHDSerial::CInstHDSerial(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_serial(ReadSerialText())
{
}

std::string CInstHDSerial::GetName()
{
    return ComponentText(22606, "Disk Serial");
}

std::string CInstHDSerial::GetHelpText()
{
    return ComponentText(22607, "The serial number of the system disk.");
}

void CInstHDSerial::L2R_TriggerId(int32_t passId, int)
{
    // The new text must be in place before the output fires, or a component that requests it
    // during the trigger would get the old one.
    Replace(*this, m_serial, ReadSerialText());
    PassOn(*this, passId);
}

std::string CInstHDSerial::R2L_GetString(int32_t, int)
{
    return m_painted.Read(GetSynth(), [this] { return m_serial; });
}

CInstGenerateGuid::CInstGenerateGuid(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_guid(NewGuidText())
{
}

std::string CInstGenerateGuid::GetName()
{
    return ComponentText(20580, "GUID");
}

std::string CInstGenerateGuid::GetHelpText()
{
    return ComponentText(20581, "Makes a new globally unique identifier.");
}

void CInstGenerateGuid::L2R_TriggerId(int32_t passId, int)
{
    Replace(*this, m_guid, NewGuidText());
    PassOn(*this, passId);
}

std::string CInstGenerateGuid::R2L_GetString(int32_t, int index)
{
    return index == 0 ? m_painted.Read(GetSynth(), [this] { return m_guid; }) : std::string();
}

void CInstGenerateGuid::Save(platform::Archive& archive)
{
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    archive.WriteString(m_guid);
}

void CInstGenerateGuid::Load(platform::Archive& archive, int)
{
    // Overwrites the GUID that the constructor made. Reads the single string that Save writes, so
    // the two must change together.
    m_guid = archive.ReadString();
}

// Unlike the serial and the GUID, the addresses are not read here: the text stays empty until the
// first trigger.
CInstMAC::CInstMAC(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstMAC::GetName()
{
    return ComponentText(0, "MAC Address");
}

std::string CInstMAC::GetHelpText()
{
    return ComponentText(0, "The hardware addresses of the network adapters.");
}

void CInstMAC::L2R_TriggerId(int32_t passId, int)
{
    Replace(*this, m_addresses, ReadMacAddresses());
    PassOn(*this, passId);
}

std::string CInstMAC::R2L_GetString(int32_t, int)
{
    return m_painted.Read(GetSynth(), [this] { return m_addresses; });
}

CInstLowLevel::CInstLowLevel(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstLowLevel::GetName()
{
    return ComponentText(22951, "Low Level");
}

std::string CInstLowLevel::GetHelpText()
{
    return ComponentText(22950, "");
}

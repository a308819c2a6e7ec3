/*
 * Holds what the network components have in common: turning a data text into bytes to send,
 * keeping a bounded log, and entering and leaving the module's attach list. Log lines go through
 * AddToLog, which also triggers the log output the derived class named in its constructor.
 */
#include "primitives/system/InstNetworkBase.h"

#include "engine/Helpers.h"
#include "graph/OutputTrigger.h"
#include "primitives/gui/InputValues.h"
#include "primitives/system/InstIntToHex.h"

#include <algorithm>

std::vector<uint8_t> NetworkSendBytes(const std::string& text, bool hex)
{
    size_t count = hex ? text.size() / 2 : text.size();
    count = std::min(count, static_cast<size_t>(kNetworkMaxSendBytes));
    if (!hex)
        return std::vector<uint8_t>(text.begin(), text.begin() + static_cast<ptrdiff_t>(count));
    std::vector<uint8_t> bytes;
    bytes.reserve(count);
    // Cutting the text first applies the size limit and drops an odd character. The read flag is
    // not needed, as an unreadable pair already comes with 0.
    ForEachHexPair(text.substr(0, 2 * count), [&](bool, uint8_t value) { bytes.push_back(value); });
    return bytes;
}

CInstNetworkBase::CInstNetworkBase(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                                   int logOutput)
    : CInstSync(typeCode, parent, position), m_logOutput(logOutput)
{
    RegisterForUpdateAfterLoad();
    AddToModuleAttachList();
}

CInstNetworkBase::~CInstNetworkBase()
{
    RemoveFromModuleAttachList();
}

void CInstNetworkBase::Detach()
{
    CInstSync::Detach();
    OnDetach();
    RemoveFromModuleAttachList();
}

void CInstNetworkBase::Attach()
{
    CInstSync::Attach();
    OnAttach();
    AddToModuleAttachList();
}

void CInstNetworkBase::AddToLog(const std::string& text, bool lineEnd)
{
    if (!m_logOn)
        return;
    m_log += text;
    if (lineEnd)
        m_log += "\r\n";
    // Checked after appending, so a text longer than the limit keeps just its own end.
    if (m_log.size() > kNetworkLogLimit)
        m_log.erase(0, m_log.size() - kNetworkLogLimit);
    TriggerOutput(*this, m_logOutput, NewPassId());
}

void CInstNetworkBase::LogReceived(const std::string& text)
{
    // Hex text has two characters per byte: "48656C" counts as 3.
    const size_t count = m_hex ? text.size() / 2 : text.size();
    AddToLog("Received " + std::to_string(count) + " bytes : \"" + text + "\"", true);
}

void CInstNetworkBase::LogSent(size_t count, const std::string& text)
{
    AddToLog("Sent " + std::to_string(count) + " bytes : \"" + text + "\"", true);
}

void CInstNetworkBase::ReadProtocol(int input, int32_t passId)
{
    // An empty or unknown text also means TCP.
    m_tcp = LowerAscii(InputString(*this, input, passId)) != "udp";
}

/*
 * Turns triggers into opens, closes and channel updates of a DMX line, and shows the outcome as a
 * status text. An open is queued to run outside the pass with the interface's close count; its
 * result comes back through TakeOpenResult, which drops it if another close has happened since.
 * Channel values go directly to the interface, whose sender thread repeats them.
 */
#include "hardware/dmx/InstDMX.h"

#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverChecks.h"
#include "hardware/DriverGroups.h"
#include "hardware/HexText.h"
#include "primitives/gui/InputValues.h"

#include <algorithm>

namespace
{

enum DmxInput
{
    kDmxInDevice,
    kDmxInOpen,
    kDmxInClose,
    kDmxInChannels,
    kDmxInSend,
};

constexpr int kDmxOutStatus = 0;

constexpr const char* kNotConnected = "Not Connected";
constexpr const char* kConnected = "Connected";
constexpr const char* kNotFound = "Not found or In Use";

} // namespace

CDmxInterface::Frame ParseDmxChannels(const std::string& text)
{
    CDmxInterface::Frame frame{};
    // The text is cut to 1024 characters, two for each channel, so the copy cannot run past the
    // frame. "FF80" gives 255, 128 and then zeros.
    const std::vector<uint8_t> bytes =
        HexTextToBytes(std::string_view(text).substr(0, 2 * frame.size()));
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    return frame;
}

CInstDMX::CInstDMX(CInstCustom* parent, platform::PointF position)
    : CInstDMX(parent, position, platform::GetSystemClock())
{
}

CInstDMX::CInstDMX(CInstCustom* parent, platform::PointF position, platform::IClock& settleClock)
    : CInst(kTypeId, parent, position), m_interface(std::make_shared<CDmxInterface>(settleClock)),
      m_status(kNotConnected),
      m_open(&OpenLine, [this](OpenResult& opened) { TakeOpenResult(opened); })
{
}

CInstDMX::~CInstDMX()
{
    // An open still under way holds its own share of the interface, which may therefore outlive
    // this component. The close raises the count, so that open ends with nothing left open.
    m_interface->Close();
}

CInstDMX::OpenResult CInstDMX::OpenLine(OpenRequest& request)
{
    const CSlowStep slow("dmx open");
    // The count travels back with the result, so that TakeOpenResult can tell whether it is still
    // current.
    return {request.line->OpenUnlessClosed(request.device, request.closes), request.closes};
}

void CInstDMX::TakeOpenResult(const OpenResult& opened)
{
    // A close after the open was asked for has the last word.
    if (opened.closes != m_interface->GetCloseCount())
        return;
    // The configuration failures -1 to -4 show the same text as a device that cannot be opened.
    m_status = opened.result >= 1 ? kConnected : kNotFound;
    TriggerOutput(*this, kDmxOutStatus, NewPassId());
}

std::string CInstDMX::GetName()
{
    return ComponentText(21318, "DMX Output");
}

std::string CInstDMX::GetHelpText()
{
    return ComponentText(21319, "Sends channel values to a DMX512 line through a USB DMX "
                                "interface.");
}

void CInstDMX::OnDetach()
{
    m_interface->Close();
}

void CInstDMX::UpdateOutputs()
{
    TriggerAllOutputs(*this, NewPassId());
}

uint32_t CInstDMX::GetRequiredDllGroups()
{
    return kDllGroupDmx;
}

bool CInstDMX::IsInputLinked(int)
{
    return false;
}

void CInstDMX::L2R_TriggerId(int32_t passId, int index)
{
    // An open interface already holds the library; only a closed one needs the check.
    if (!m_interface->IsOpen() &&
        (!m_librarySearch.Answered(GetSynth(), index,
                                   [this, index] { L2R_TriggerId(NewPassId(), index); }) ||
         !CheckDmxDlls(true, true)))
        return;
    // A send is not handed over: it only replaces the channel values under the interface's own
    // mutex.
    if ((index == kDmxInOpen || index == kDmxInClose) && m_handOver.Defer(*this, index))
        return;
    switch (index)
    {
    case kDmxInOpen:
    {
        const int device = InputInt(*this, kDmxInDevice, passId);
        // The close comes before the count is read; the other way round it would cancel the very
        // open being requested. With a count of 4, the close makes it 5 and the request carries 5.
        m_interface->Close();
        OpenRequest request{m_interface, device, m_interface->GetCloseCount()};
        m_open.RequestOrRunAtOnce(GetSynth(), std::move(request));
        break;
    }
    case kDmxInClose:
        // This also raises the count, so an open under way cannot later replace the status set
        // here.
        m_interface->Close();
        m_status = kNotConnected;
        TriggerOutput(*this, kDmxOutStatus, passId);
        break;
    case kDmxInSend:
        m_interface->SetChannels(ParseDmxChannels(InputString(*this, kDmxInChannels, passId)));
        break;
    default:
        break;
    }
}

std::string CInstDMX::R2L_GetString(int32_t, int index)
{
    return index == kDmxOutStatus ? m_status : std::string();
}

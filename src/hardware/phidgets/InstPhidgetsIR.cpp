/*
 * Receives and learns infrared codes as text and transmits a code given as text. Both library
 * handlers meet in OnIRData, which formats the bytes and posts events; OnSyncEvent keeps the
 * results in fields for the R2L methods and triggers the outputs. Sending runs the other way: a
 * trigger on the send input makes SendCode read the code input, parse it and transmit it while a
 * device is connected.
 */
#include "hardware/phidgets/InstPhidgetsIR.h"

#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "hardware/phidgets/IrCodeText.h"
#include "primitives/system/SyncEvent.h"

#include <memory>

namespace
{

constexpr int32_t kIrIds[] = {77};

} // namespace

CInstPhidgetsIR::CInstPhidgetsIR(CInstCustom* parent, platform::PointF position)
    : CInstPhidgets(kTypeId, parent, position)
{
}

void CInstPhidgetsIR::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetIR_create(&m_handle);
}

// Needs the handle and the bound library; both code handlers are in place before the base adds
// attach and detach.
void CInstPhidgetsIR::RegisterHandlers()
{
    const phidgets::Library* library = phidgets::BoundLibrary();
    library->CPhidgetIR_set_OnCode_Handler(m_handle, &CodeHandler, UserPointer());
    library->CPhidgetIR_set_OnLearn_Handler(m_handle, &LearnHandler, UserPointer());
    CInstPhidgets::RegisterHandlers();
}

bool CInstPhidgetsIR::IsSupportedDevice(int32_t deviceId)
{
    return ServesDevice(kIrIds, deviceId);
}

int CInstPhidgetsIR::CodeHandler(phidgets::Handle, void* user, unsigned char* data, int length, int,
                                 int repeat)
{
    // The null info marks a received code, for which OnIRData reports the repeat.
    if (auto* self = static_cast<CInstPhidgetsIR*>(FromUserPointer(user)))
        self->OnIRData(data, length, repeat, nullptr);
    return 0;
}

int CInstPhidgetsIR::LearnHandler(phidgets::Handle, void* user, unsigned char* data, int length,
                                  IrCodeInfo* info)
{
    // The 0 is not used as long as info is present, so learning leaves the repeat count alone.
    if (auto* self = static_cast<CInstPhidgetsIR*>(FromUserPointer(user)))
        self->OnIRData(data, length, 0, info);
    return 0;
}

void CInstPhidgetsIR::OnIRData(const unsigned char* data, int length, int repeat,
                               const IrCodeInfo* info)
{
    // The bytes become text here, so the events carry no pointer into the library's buffer. Null
    // or empty data still posts an empty code.
    std::string code = data != nullptr && length > 0 ? FormatIrCode(data, size_t(length)) : "";
    PostSyncEvent(std::make_unique<SyncEventString>(code, kOutCode));
    // A learned code posts twice: the plain code first, then the code, a comma and its info.
    if (info != nullptr)
        PostSyncEvent(
            std::make_unique<SyncEventString>(code + "," + FormatIrCodeInfo(*info), kOutLearned));
    else
        PostSyncEvent(std::make_unique<SyncEventInt>(repeat, kOutRepeatCount));
}

void CInstPhidgetsIR::OnSyncEvent(SyncEvent& event)
{
    switch (event.m_id)
    {
    case kOutCode:
    case kOutLearned:
        // The text is moved out of the event, which is left without it. An event with these ids
        // but no string is ignored.
        if (std::string* text = event.GetString())
        {
            (event.m_id == kOutCode ? m_codeText : m_learnedText) = std::move(*text);
            TriggerOutput(*this, event.m_id, NewPassId());
        }
        break;
    case kOutRepeatCount:
        if (int32_t* repeat = event.GetInt())
        {
            // A new code starts at 0; each repeat of it counts up.
            m_repeatCount = *repeat > 0 ? m_repeatCount + *repeat : 0;
            TriggerOutput(*this, kOutRepeatCount, NewPassId());
        }
        break;
    default:
        CInstPhidgets::OnSyncEvent(event);
        break;
    }
}

int32_t CInstPhidgetsIR::R2L_GetInt(int32_t, int index)
{
    return index == kOutRepeatCount ? m_repeatCount : 0;
}

std::string CInstPhidgetsIR::R2L_GetString(int32_t, int index)
{
    if (index == kOutCode)
        return m_codeText;
    if (index == kOutLearned)
        return m_learnedText;
    return {};
}

void CInstPhidgetsIR::L2R_TriggerId(int32_t passId, int index)
{
    if (GetSynth() == nullptr)
        return;
    // Only the send input transmits; a trigger on the code input goes to the base and sends
    // nothing.
    if (index == kInSend)
        SendCode();
    else
        CInstPhidgets::L2R_TriggerId(passId, index);
}

void CInstPhidgetsIR::SendCode()
{
    const phidgets::Library* library = ConnectedLibrary();
    CConnectorIn* input = GetInput(kInCode);
    if (library == nullptr || input == nullptr)
        return;
    // Text that does not parse sends nothing. The parsed code owns the bytes and the info whose
    // addresses are passed, so it has to outlive the call.
    std::optional<IrTransmission> code = ParseIrLearnedText(input->GetString(NewPassId()));
    if (code)
        library->CPhidgetIR_Transmit(m_handle, code->data.data(), &code->info);
}

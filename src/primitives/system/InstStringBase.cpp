/*
 * Sends a trigger on to the outputs under one of three pass id rules, and reads inputs for the
 * derived components, answering empty, zero, false or null where there is nothing to read. The
 * size checks work on byte counts alone, so they can run before a large text is built.
 */
#include "primitives/system/InstStringBase.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Log.h"
#include "platform/Numbers.h"
#include "primitives/flow/ArrayValue.h"
#include "primitives/gui/InputValues.h"

CInstStringBase::CInstStringBase(int16_t typeId, CInstCustom* parent, platform::PointF position,
                                 const char* name, TriggerRule rule)
    : CInst(typeId, parent, position), m_name(name), m_triggerRule(rule)
{
}

void CInstStringBase::L2R_TriggerId(int32_t passId, int)
{
    switch (m_triggerRule)
    {
    case TriggerRule::kEveryTime:
        break;
    case TriggerRule::kOncePerPass:
        // A trigger that arrives by two paths in one pass goes on once: the second finds its pass
        // id already seen.
        if (!IsNewPass(passId, m_lastPassId))
            return;
        break;
    case TriggerRule::kRenewed:
        // Renewed ahead of the loop, so the outputs all send the same new id.
        passId = RenewPassId(passId);
        break;
    }
    for (CConnectorOut* output : m_outputs)
        output->L2R_TriggerId(passId);
}

std::string CInstStringBase::InputString(int index, int32_t passId)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr ? input->GetString(passId) : std::string();
}

int32_t CInstStringBase::InputInt(int index, int32_t passId)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr ? input->GetInt(passId) : 0;
}

bool CInstStringBase::InputBoolean(int index, int32_t passId)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr && input->GetBoolean(passId);
}

CInst::StringArray* CInstStringBase::InputStringArray(int index, int32_t passId)
{
    // The leading :: is needed: without it the name finds this two-parameter method, and the call
    // does not compile.
    return ::InputStringArray(*this, index, passId);
}

bool CInstStringBase::FitsText(int64_t baseBytes, int64_t count, int64_t pieceBytes)
{
    // The base is checked first, because a base above the limit would make the difference negative
    // and, once unsigned, a huge allowance. With a limit of 100 and a base of 40, 60 bytes remain:
    // 5 pieces of 10 fit, 7 do not.
    return baseBytes >= 0 && baseBytes <= kMaxArrayBytes &&
           platform::ProductWithin(uint64_t(kMaxArrayBytes - baseBytes), {count, pieceBytes});
}

bool CInstStringBase::AdmitText(int64_t baseBytes, int64_t count, int64_t pieceBytes)
{
    if (FitsText(baseBytes, count, pieceBytes))
        return true;
    platform::LogF("%s (type %d): an answer of %lld bytes and %lld pieces of %lld bytes passes the "
                   "%lld bytes a text holds here; the output is empty",
                   GetName().c_str(), int(GetTypeId()), static_cast<long long>(baseBytes),
                   static_cast<long long>(count), static_cast<long long>(pieceBytes),
                   static_cast<long long>(kMaxArrayBytes));
    // Refusing is all that happens here; the caller has to return the empty text the log line
    // speaks of.
    return false;
}

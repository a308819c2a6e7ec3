/*
 * Answers value requests at a property pin by asking m_host rather than the module's input
 * connector that the base class forwards to. Each getter here ignores the output index it is given
 * and derives the owner's value index from m_inIndex. Without a host a getter returns the empty
 * value of its type, so callers of the pointer getters must accept null. Request kinds not
 * overridden in this class keep the base class's forwarding.
 */
#include "graph/InstAllInProp.h"

#include "graph/EmbeddedModule.h"

CInstAllInProp::CInstAllInProp(int16_t typeId, CInstCustom* module, platform::PointF position,
                               CEmbeddedModule* host)
    : CInstAllIn(typeId, module, position), m_host(host)
{
}

bool CInstAllInProp::R2L_GetBoolean(int32_t passId, int)
{
    // The null test comes first in the conjunction, so a pin without a host answers false and the
    // host is never called.
    return m_host != nullptr && m_host->GetOwnerBoolean(passId, m_inIndex - 1);
}

int32_t CInstAllInProp::R2L_GetInt(int32_t passId, int)
{
    return m_host != nullptr ? m_host->GetOwnerInt(passId, m_inIndex - 1) : 0;
}

float CInstAllInProp::R2L_GetFloat(int32_t passId, int)
{
    return m_host != nullptr ? m_host->GetOwnerFloat(passId, m_inIndex - 1) : 0.0f;
}

std::string CInstAllInProp::R2L_GetString(int32_t passId, int)
{
    if (m_host == nullptr)
        return {};
    // Pin 0 shows the owner's label.
    if (m_inIndex == 0)
        return m_host->GetOwnerLabel();
    // Pin 0 has already returned, so the index is never -1 here: pin 3 reads owner value 2.
    return m_host->GetOwnerString(passId, m_inIndex - 1);
}

platform::StringFormat* CInstAllInProp::R2L_GetStringFormat(int32_t passId, int)
{
    return m_host != nullptr ? m_host->GetOwnerStringFormat(passId, m_inIndex - 1) : nullptr;
}

platform::Color* CInstAllInProp::R2L_GetColor(int32_t passId, int)
{
    return m_host != nullptr ? m_host->GetOwnerColor(passId, m_inIndex - 1) : nullptr;
}

CPaintTool* CInstAllInProp::R2L_GetPaintTool(int32_t passId, int)
{
    return m_host != nullptr ? m_host->GetOwnerPaintTool(passId, m_inIndex - 1) : nullptr;
}

platform::Font* CInstAllInProp::R2L_GetFont(int32_t passId, float zoom, int)
{
    return m_host != nullptr ? m_host->GetOwnerFont(passId, zoom, m_inIndex - 1) : nullptr;
}

platform::Bitmap* CInstAllInProp::R2L_GetBitmap(int32_t passId, int)
{
    return m_host != nullptr ? m_host->GetOwnerBitmap(passId, m_inIndex - 1) : nullptr;
}

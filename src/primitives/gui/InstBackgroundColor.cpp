/*
 * Keeps one colour, which a trigger copies from input 0 and the archive carries as three bytes.
 * FindModuleBackgroundColour serves callers that know just a module, giving them the value last
 * triggered or loaded.
 */
#include "primitives/gui/InstBackgroundColor.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/InstCustom.h"
#include "platform/Archive.h"

CInstBackgroundColor::CInstBackgroundColor(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstBackgroundColor::GetName()
{
    return ComponentText(21639, "Background Colour");
}

std::string CInstBackgroundColor::GetHelpText()
{
    return ComponentText(21638, "The background colour of the window that shows the schematic.");
}

void CInstBackgroundColor::Load(platform::Archive& archive, int)
{
    // Three separate statements fix the order red, green, blue that Save writes; reads placed in
    // one argument list could run in any order.
    const uint8_t red = archive.Get<uint8_t>();
    const uint8_t green = archive.Get<uint8_t>();
    const uint8_t blue = archive.Get<uint8_t>();
    m_colour = platform::Color(0xFF, red, green, blue);
}

void CInstBackgroundColor::Save(platform::Archive& archive)
{
    // Alpha is not written, so a colour taken from the input with alpha 0x80 comes back with 0xFF.
    archive << m_colour.GetR() << m_colour.GetG() << m_colour.GetB();
}

void CInstBackgroundColor::L2R_TriggerId(int32_t passId, int)
{
    CConnectorIn* input = GetInput(0);
    if (platform::Color* colour = input != nullptr ? input->GetColor(passId) : nullptr)
        m_colour = *colour;
}

bool FindModuleBackgroundColour(CInstCustom* module, uint32_t& colour)
{
    auto* found = module != nullptr
                      ? dynamic_cast<CInstBackgroundColor*>(
                            module->FindComponentByType(CInstBackgroundColor::kTypeId))
                      : nullptr;
    // The caller's colour stays untouched here, so a default set beforehand survives.
    if (found == nullptr)
        return false;
    colour = found->m_colour.GetValue();
    return true;
}

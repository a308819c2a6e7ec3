/*
 * Offers the keyboard in two ways: a test that looks up a key's state each time it is read, and
 * listeners that report key events. An event enters through OnKeyDown or OnKeyUp and goes to
 * ReportKey, which filters it, stores its values and triggers the four outputs; readers then fetch
 * the stored values. The filter uses copies of the inputs made by ReadSettings, so a changed input
 * counts only after a trigger, an unlink or an update. Listening follows attachment: OnAttach
 * registers and OnDetach unregisters.
 */
#include "primitives/gui/InstKeys.h"

#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/InputValues.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

// CInstIsKeyPressed ------------------------------------------------------------------------------

CInstIsKeyPressed::CInstIsKeyPressed(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstIsKeyPressed::GetName()
{
    return ComponentText(22614, "Is Key Pressed");
}

std::string CInstIsKeyPressed::GetHelpText()
{
    return ComponentText(22615, "Whether a key is held down.");
}

// Tries a number first, then the modifier names, then the first character. "65" gives 65 and
// "13abc" gives 13, so "5" means virtual key 5 and not the digit key. "a" is upper-cased to A,
// scanned as 256 + 65, and gives 65. A character typed without Shift ends up negative and names no
// key.
int32_t VirtualKeyOfName(const std::string& text)
{
    // Leading digits read as a number, the way the standard conversion reads them.
    const long number = std::strtol(text.c_str(), nullptr, 10);
    // Where long is wider than int32_t, a huge number is capped instead of wrapping in the cast.
    if (number > 0)
        return int32_t(std::min<long>(number, INT_MAX));
    if (number < 0 || text.empty())
        return 0;
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    // The names match anywhere in the text and in this order, so "Left Ctrl" is Control, and so is
    // "Ctrl+Shift".
    if (upper.find("CTRL") != std::string::npos || upper.find("CONTROL") != std::string::npos)
        return int32_t(platform::kVkControl);
    if (upper.find("SHIFT") != std::string::npos)
        return int32_t(platform::kVkShift);
    if (upper.find("ALT") != std::string::npos)
        return int32_t(platform::kVkMenu);
    // Only a character typed with Shift alone (the upper-cased letters among them) names a
    // key this way.
    return platform::VkKeyScanUs(upper[0]) - 256;
}

bool CInstIsKeyPressed::R2L_GetBoolean(int32_t passId, int)
{
    const int32_t virtualKey = VirtualKeyOfName(InputString(*this, 0, passId));
    // The sign test keeps a negative result from turning into a huge unsigned key number.
    return virtualKey > 0 && platform::IsKeyDown(uint32_t(virtualKey));
}

void CInstIsKeyPressed::L2R_TriggerId(int32_t passId, int)
{
    TriggerOutput(*this, 0, passId);
}

// CInstKeyBase -----------------------------------------------------------------------------------

CInstKeyBase::CInstKeyBase(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInst(typeId, parent, position), IKeyboardListener(CInst::GetSynth())
{
    // CInst is the first base, so it is already built when its GetSynth supplies the engine to the
    // listener base.
    IKeyboardListener::Register();
    RegisterForUpdateAfterLoad();
}

CInstKeyBase::~CInstKeyBase()
{
    // A component may be destroyed without a Detach before it, so listening ends here as well.
    IKeyboardListener::Unregister();
    if (!IsEngineClosing())
        RemoveFromModuleAttachList();
}

void CInstKeyBase::Detach()
{
    // Key reports stop before the base class detaches; Attach goes the other way and registers
    // only after the base class has attached.
    OnDetach();
    CInst::Detach();
    RemoveFromModuleAttachList();
}

void CInstKeyBase::Attach()
{
    CInst::Attach();
    OnAttach();
    AddToModuleAttachList();
}

void CInstKeyBase::OnDetach()
{
    IKeyboardListener::Unregister();
    CInst::OnDetach();
}

void CInstKeyBase::OnAttach()
{
    IKeyboardListener::Register();
}

void CInstKeyBase::UpdateOutputs()
{
    ReadSettings(NewPassId());
}

void CInstKeyBase::OnInputUnlinked(int)
{
    // Read again at once, so that the copied settings do not outlast the link they came from.
    ReadSettings(NewPassId());
}

int32_t CInstKeyBase::R2L_GetInt(int32_t, int index)
{
    switch (index)
    {
    case 0:
        return m_keyCode;
    case 1:
        return m_repeatCount;
    case 2:
        return m_keyFlags;
    default:
        return 0;
    }
}

std::string CInstKeyBase::R2L_GetString(int32_t, int index)
{
    return index == 3 ? m_character : std::string();
}

void CInstKeyBase::L2R_TriggerId(int32_t passId, int)
{
    ReadSettings(passId);
}

void CInstKeyBase::ReadSettings(int32_t passId)
{
    m_enabled = InputBoolean(*this, 0, passId);
    IntArray* keys = InputIntArray(*this, 1, passId);
    // The list is copied, so later key events do not depend on the sender's array. No array
    // becomes an empty list, which lets every key through.
    m_keys = keys != nullptr ? *keys : IntArray();
}

bool CInstKeyBase::ReportKey(int character, uint32_t virtualKey, uint32_t repeatCount,
                             uint32_t keyFlags)
{
    // A refused key returns before anything is stored, so the outputs keep the last reported key.
    if (!m_enabled)
        return false;
    if (!m_keys.empty() &&
        std::find(m_keys.begin(), m_keys.end(), int32_t(virtualKey)) == m_keys.end())
        return false;
    // Exactly one byte is kept; a character of 0 gives a text of length 1, not an empty one.
    m_character = std::string(1, char(character));
    m_keyCode = int32_t(virtualKey);
    m_repeatCount = int32_t(repeatCount);
    m_keyFlags = int32_t(keyFlags);
    // Without an engine the key is still stored and counts as reported, but no output fires.
    if (GetSynth() == nullptr)
        return true;
    // All four values are in place before the first trigger, and the triggers share one pass id,
    // so a reader on any output sees values of the same key.
    const int32_t passId = NewPassId();
    for (int output = 0; output < 4; ++output)
        TriggerOutput(*this, output, passId);
    return true;
}

// CInstKeyDown, CInstKeyUp -----------------------------------------------------------------------

CInstKeyDown::CInstKeyDown(CInstCustom* parent, platform::PointF position)
    : CInstKeyBase(kTypeId, parent, position)
{
}

std::string CInstKeyDown::GetName()
{
    return ComponentText(22623, "Key Down");
}

std::string CInstKeyDown::GetHelpText()
{
    return ComponentText(22624, "Reports the keys pressed.");
}

bool CInstKeyDown::OnKeyDown(int character, uint32_t virtualKey, uint32_t repeatCount,
                             uint32_t keyFlags)
{
    return ReportKey(character, virtualKey, repeatCount, keyFlags);
}

CInstKeyUp::CInstKeyUp(CInstCustom* parent, platform::PointF position)
    : CInstKeyBase(kTypeId, parent, position)
{
}

std::string CInstKeyUp::GetName()
{
    return ComponentText(22634, "Key Up");
}

std::string CInstKeyUp::GetHelpText()
{
    return ComponentText(22635, "Reports the keys released.");
}

bool CInstKeyUp::OnKeyUp(int character, uint32_t virtualKey, uint32_t repeatCount,
                         uint32_t keyFlags)
{
    return ReportKey(character, virtualKey, repeatCount, keyFlags);
}

#include "engine/Vst2Editor.h"

#include "editor/schematic/SchematicWnd.h"
#include "engine/PluginGraphSeam.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/X11Backend.h"
#include "platform/vst/AudioEffect.h"
#include "streams/InstVSTEditorOpen.h"

#include <cstring>
#include <iterator>
#include <mutex>

namespace
{

// The host's key codes 0 to 71 as Windows virtual keys.
constexpr uint8_t kVstKeyToVirtualKey[] = {
    0,   8,   9,   12,  13,  19,  27,  32,  34,  35,  36,  37,  38,  39,  40,  33,  34,  41,
    42,  13,  44,  45,  46,  47,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107,
    108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 144, 145,
    16,  17,  18,  61,  93,  179, 178, 177, 176, 175, 174, 124, 125, 126, 127, 128, 129, 130,
};
static_assert(std::size(kVstKeyToVirtualKey) == 72);

// The flag of a key that was already down.
constexpr uint32_t kRepeatFlag = platform::kKeyFlagPrevious;

// Held for each call of the host's user-interface thread.
class HostUiCall
{
public:
    HostUiCall() : m_lock(platform::GuiThread::Get().GetGuiMutex()) {}

private:
    std::lock_guard<RankedMutex> m_lock;
};

} // namespace

uint32_t VirtualKeyFromVstKey(uint8_t vstKey)
{
    return vstKey < std::size(kVstKeyToVirtualKey) ? kVstKeyToVirtualKey[vstKey] : 0;
}

void CVstEditorBase::GetEditorSize(int32_t& width, int32_t& height)
{
    HostUiCall call;
    width = 0;
    height = 0;
    platform::RectF panel;
    if (!m_rootModule || !GetPluginGraphSeam().GetFrontPanelRect(m_rootModule, panel))
        return;
    CInstCustom* parent = m_rootModule->GetParent();
    float zoom = parent ? parent->m_zoom : 1.0f;
    width = int32_t(panel.Width * zoom);
    height = int32_t(panel.Height * zoom);
}

bool CVstEditorBase::Open(void* parent)
{
    HostUiCall call;
    if (!m_window)
        return false;
    platform::WindowHandle host = reinterpret_cast<platform::WindowHandle>(parent);
    m_window->SetParent(host);
    m_window->m_parentHandle = host;
    m_window->Show(true);
    {
        // The editor-open components' triggers are a pass, under the audio mutex.
        platform::GuiPassScope pass;
        CInstVSTEditorOpen::NotifyEditorOpen(m_window->GetEngine(), true);
    }
    m_window->StopGuiTimer();
    m_window->StartGuiTimer();
    m_window->m_fullRepaint = true;
    m_window->RedrawAll(true);
    return true;
}

void CVstEditorBase::Close()
{
    HostUiCall call;
    if (m_window)
    {
        m_window->RebuildBackBuffer();
        m_window->m_fullRepaint = true;
        m_window->Show(false);
        m_window->SetParent(platform::WindowSystem::GetDesktopWindow());
        m_window->m_parentHandle = platform::WindowSystem::GetDesktopWindow();
    }
    platform::GuiPassScope pass;
    CInstVSTEditorOpen::NotifyEditorOpen(m_window ? m_window->GetEngine() : nullptr, false);
}

bool CVstEditorBase::OnKey(uint32_t virtualKey, bool up, uint8_t modifiers)
{
    HostUiCall call;
    const bool wasDown =
        virtualKey < 256 && (m_keyState[virtualKey] & platform::kKeyStateDown) != 0;
    if (virtualKey != 0 && virtualKey < 256)
        m_hostKeysDown[virtualKey] = up ? 0 : platform::kKeyStateDown;
    uint8_t state[256];
    platform::WindowSystem::Get().GetKeyboardState(state);
    for (uint32_t key = 0; key < 256; ++key)
        state[key] |= m_hostKeysDown[key];
    uint32_t changedKey = 0;
    for (uint32_t key = 0; key < 256; ++key)
        if ((state[key] ^ m_keyState[key]) & platform::kKeyStateDown)
            changedKey = key;
    std::memcpy(m_keyState, state, sizeof(m_keyState));
    // The character follows the modifier keys of the host's call, or those it handed down as
    // keys of their own: our windows' keyboard state never sees the host's modifier keys.
    const auto hostModifier = [&](uint32_t modifierKey, uint8_t flag)
    {
        const bool down = (modifiers & flag) != 0 || m_hostKeysDown[modifierKey] != 0;
        state[modifierKey] = down ? platform::kKeyStateDown : 0;
    };
    hostModifier(platform::kVkShift, platform::vst::kVstModifierShift);
    hostModifier(platform::kVkControl, platform::vst::kVstModifierControl);
    hostModifier(platform::kVkMenu, platform::vst::kVstModifierAlternate);

    CSynth* engine = m_window ? m_window->GetEngine() : nullptr;
    if (!engine)
        return false;
    // Once the window takes keys itself, a key it has the focus for reaches it directly.
    if (!m_window->m_keyMark && m_window->HasFocus())
        return false;
    if (virtualKey == 0)
        virtualKey = changedKey;
    if (virtualKey == 0)
        return false;
    // The key components' triggers are a pass, under the audio mutex.
    platform::GuiPassScope pass;
    const int character = platform::ToAsciiUs(virtualKey, state);
    if (up)
        return engine->DispatchKeyUp(virtualKey, 1, virtualKey | kRepeatFlag, character);
    return engine->DispatchKeyDown(virtualKey, 1, wasDown ? virtualKey | kRepeatFlag : virtualKey,
                                   character);
}

CVst2Editor::CVst2Editor(platform::vst::AudioEffect* effect, CSchematicWnd* window,
                         CInstCustom* rootModule)
    : AEffEditor(effect), CVstEditorBase(window, rootModule)
{
    if (effect)
        effect->setEditor(this);
}

bool CVst2Editor::getRect(platform::vst::ERect** rect)
{
    int32_t width = 0;
    int32_t height = 0;
    GetEditorSize(width, height);
    m_rect.top = 0;
    m_rect.left = 0;
    m_rect.bottom = int16_t(height);
    m_rect.right = int16_t(width);
    *rect = &m_rect;
    return true;
}

bool CVst2Editor::open(void* parent)
{
    systemWindow = parent;
    // The host's window lives on a display: the windows move there when one answers.
    if (parent)
        platform::EnsureDisplayBackend();
    Open(parent);
    return true;
}

void CVst2Editor::close()
{
    Close();
    systemWindow = nullptr;
}

uint32_t CVst2Editor::VirtualKeyOf(const platform::vst::VstKeyCode& key)
{
    if (uint32_t virtualKey = VirtualKeyFromVstKey(key.virt))
        return virtualKey;
    if (key.character < 0 || key.character > 0xFF)
        return uint32_t(key.character);
    const int32_t scan = platform::VkKeyScanUs(char(key.character));
    // A key that types the character without Shift, or with the Shift the call carries;
    // otherwise the character code itself.
    constexpr int32_t kNeedsShift = 0x100;
    if (scan >= 0 && scan < 256)
        return uint32_t(scan);
    if (scan >= 0 && (scan & ~0xFF) == kNeedsShift &&
        (key.modifier & platform::vst::kVstModifierShift) != 0)
        return uint32_t(scan & 0xFF);
    return uint32_t(key.character);
}

bool CVst2Editor::onKeyDown(platform::vst::VstKeyCode& key)
{
    return OnKey(VirtualKeyOf(key), false, key.modifier);
}

bool CVst2Editor::onKeyUp(platform::vst::VstKeyCode& key)
{
    return OnKey(VirtualKeyOf(key), true, key.modifier);
}

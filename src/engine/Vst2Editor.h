#pragma once
// The plug-in's editor: the schematic window showing the root module's front panel. Opening
// moves the window into the host's window and shows it, closing hides it and gives it back to
// the desktop; the editor reports the panel's size and hands the host's keys to the engine's
// keyboard listeners.
//
// The host calls it on its user-interface thread while the plug-in's GUI thread draws and ticks
// the same window and components: every call holds the GUI lock, which comes first in the lock
// order (before the audio mutex that a component it fires may take).

#include "platform/vst/AEffEditor.h"

#include <cstdint>

class CInstCustom;
class CSchematicWnd;

// The Windows virtual key of a host key code (0 to 71); 0 for the others.
uint32_t VirtualKeyFromVstKey(uint8_t vstKey);

class CVstEditorBase
{
public:
    // The window's timer restarted by Open.
    static constexpr uint32_t kEditorTimerId = 101;

    CVstEditorBase(CSchematicWnd* window, CInstCustom* rootModule)
        : m_window(window), m_rootModule(rootModule)
    {
    }
    virtual ~CVstEditorBase() = default;

    // The root module's front panel times the zoom of the root container, in whole pixels;
    // 0 by 0 without front panel.
    void GetEditorSize(int32_t& width, int32_t& height);
    // The window becomes a visible child of the host's window; the engine hears that the
    // editor is open. False without a window.
    bool Open(void* parent);
    // The window is hidden and given back to the desktop; the engine hears that the editor
    // closed.
    void Close();
    // A host key for the engine's keyboard listeners, with the modifier keys the host's call
    // carries (platform::vst::VstModifierFlags); true when one took it.
    bool OnKey(uint32_t virtualKey, bool up, uint8_t modifiers);

    CSchematicWnd* m_window;
    CInstCustom* m_rootModule;
    unsigned char m_keyState[256] = {};

private:
    // The keys the host handed down and not yet up: the host's keys reach only its own window,
    // so the keyboard state of ours never shows them.
    unsigned char m_hostKeysDown[256] = {};
};

class CVst2Editor : public platform::vst::AEffEditor, public CVstEditorBase
{
public:
    // Registers itself with the effect as its editor.
    CVst2Editor(platform::vst::AudioEffect* effect, CSchematicWnd* window, CInstCustom* rootModule);

    // Top 0, left 0, bottom the height, right the width.
    bool getRect(platform::vst::ERect** rect) override;
    // Keeps the host's window and opens in it; true.
    bool open(void* parent) override;
    void close() override;
    bool onKeyDown(platform::vst::VstKeyCode& key) override;
    bool onKeyUp(platform::vst::VstKeyCode& key) override;

    platform::vst::ERect m_rect{};

private:
    // The virtual key of a host key: the table's, else the one that types its character with
    // the modifiers the call carries.
    static uint32_t VirtualKeyOf(const platform::vst::VstKeyCode& key);
};

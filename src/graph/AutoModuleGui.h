#pragma once
// The hidden hook-ups of a module without a user-placed module GUI: the automatic front panel
// (a panel view of type id 1191 fed by a wireless in and feeding a wireless out, both View) and
// the automatic properties panel (a panel view of type id 1192 feeding a wireless out labelled
// "Properties"). The module owns them; they own their parts, whose parent is the module but
// which are neither in its component list nor, for the links, in its link list, so the editor
// neither shows nor saves them as components.

#include <cstdint>

class CInstCustom;
class CInstModuleGui;
class CInstWirelessIn;
class CInstWirelessOut;
class CLink;

namespace platform
{
class Archive;
}

// What both hook-ups share: the module, the hidden GUI and the wireless out it feeds, and the
// switching between enabled, switched off and displaced.
class CAutoGuiHookUp
{
public:
    virtual ~CAutoGuiHookUp() = default;
    CAutoGuiHookUp(const CAutoGuiHookUp&) = delete;
    CAutoGuiHookUp& operator=(const CAutoGuiHookUp&) = delete;

    bool IsEnabled() const { return m_enabled; }
    bool IsDisplaced() const { return m_displaced; }
    // Switches the parts on (attached, links connected, wireless relinked) or off; clears the
    // displaced mark in both cases.
    void SetEnabled(bool on);
    // Switches an enabled hook-up off because a module GUI of its kind joined the module.
    void Displace();

    CInstCustom* m_module;
    bool m_enabled = true;
    bool m_displaced = false;
    // Owned parts.
    CInstModuleGui* m_gui = nullptr;
    CInstWirelessOut* m_wirelessOut = nullptr;

protected:
    explicit CAutoGuiHookUp(CInstCustom* module) : m_module(module) {}

private:
    virtual void SwitchOn() = 0;
    virtual void SwitchOff() = 0;
};

class CAutoModuleGui : public CAutoGuiHookUp
{
public:
    // Makes the parts and their links; the hook-up starts enabled.
    explicit CAutoModuleGui(CInstCustom* module);
    // Disconnects the links without notification and deletes the parts and the links.
    ~CAutoModuleGui() override;

    // The hook-up's part of the module record: the GUI's data, the wireless in's order index
    // (from version 61) and the wireless out's data (from version 101).
    void Load(platform::Archive& archive, int version);
    void Save(platform::Archive& archive);

    // Owned, as the GUI and the wireless out.
    CInstWirelessIn* m_wirelessIn = nullptr;
    // From the wireless in's output 0 to the GUI's input 0, and from the GUI's output 0 to the
    // wireless out's input 0; owned.
    CLink* m_inLink = nullptr;
    CLink* m_outLink = nullptr;

private:
    void SwitchOn() override;
    void SwitchOff() override;
};

// The wireless out is labelled "Properties".
class CAutoPropertiesGui : public CAutoGuiHookUp
{
public:
    explicit CAutoPropertiesGui(CInstCustom* module);
    ~CAutoPropertiesGui() override;

    // The GUI's data, then the wireless out's data (from version 101).
    void Load(platform::Archive& archive, int version);
    void Save(platform::Archive& archive);

    // From the GUI's output 0 to the wireless out's input 0; owned.
    CLink* m_link = nullptr;

private:
    void SwitchOn() override;
    void SwitchOff() override;
};

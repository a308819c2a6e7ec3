#pragma once
// The hidden hook-ups of a module without a user-placed module GUI: the automatic front panel
// (a panel view of type id 1191 fed by a wireless in and feeding a wireless out, both View) and
// the automatic properties panel (a panel view of type id 1192 feeding a wireless out labelled
// "Properties"). The module owns them; they own their parts, whose parent is the module but
// which are not in its component list. Here they hold the parts and the enabled flag, what the
// wireless searches and the child-index paths ask of them.

class CInst;
class CInstWirelessIn;
class CInstWirelessOut;

class CAutoModuleGui
{
public:
    CAutoModuleGui() = default;
    // Deletes the parts.
    ~CAutoModuleGui();
    CAutoModuleGui(const CAutoModuleGui&) = delete;
    CAutoModuleGui& operator=(const CAutoModuleGui&) = delete;

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    // The panel view (type id 1191), owned.
    CInst* m_gui = nullptr;
    CInstWirelessIn* m_wirelessIn = nullptr;
    CInstWirelessOut* m_wirelessOut = nullptr;
    // A new hook-up starts enabled.
    bool m_enabled = true;
};

class CAutoPropertiesGui
{
public:
    CAutoPropertiesGui() = default;
    ~CAutoPropertiesGui();
    CAutoPropertiesGui(const CAutoPropertiesGui&) = delete;
    CAutoPropertiesGui& operator=(const CAutoPropertiesGui&) = delete;

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    // The panel view (type id 1192), owned.
    CInst* m_gui = nullptr;
    CInstWirelessOut* m_wirelessOut = nullptr;
    bool m_enabled = true;
};

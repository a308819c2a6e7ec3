#pragma once
// The dialog of the export as a program: the 32-bit and 64-bit targets (enabled, folder,
// icon, launch) and the options both share. It edits copies of the preferences' records, or
// of the engine's records for the module; OK stores them in both.

#include "editor/support/export/SectionHeader.h"
#include "engine/Preferences.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/Dialog.h"

#include <array>
#include <memory>

class CInstCustom;

class CExportExecutableDlg : public platform::Dialog
{
public:
    static constexpr int kTemplateId = 8700;
    // Controls.
    static constexpr uint32_t kEnabled32 = 8707, kEnabled64 = 8708;
    static constexpr uint32_t kIconPreview32 = 8709, kIconPreview64 = 8710;
    static constexpr uint32_t kChooseIcon32 = 8711, kChooseIcon64 = 8712;
    static constexpr uint32_t kDefaultIcon32 = 8713, kDefaultIcon64 = 8714;
    static constexpr uint32_t kFolder32 = 8715, kFolder64 = 8716;
    static constexpr uint32_t kChooseFolder32 = 8717, kChooseFolder64 = 8718;
    static constexpr uint32_t kName = 8719;
    static constexpr uint32_t kFullScreen = 8720, kEscapeQuits = 8721, kContextMenu = 8722;
    static constexpr uint32_t kLaunch32 = 8723, kLaunch64 = 8724;
    static constexpr uint32_t kPack = 8725, kEmbedDlls = 8726, kDeviceMenu = 8727;
    static constexpr uint32_t kWaveTableCache = 8728, kDefaultAudio = 8729;
    static constexpr uint32_t kLoadingScreen = 8730, kScriptMode = 8731, kScriptOn = 8732;

    CExportExecutableDlg(CInstCustom* module, platform::WindowHandle parent = 0);

    CInstCustom* m_module;
    CExportExeSettings m_settings32{false};
    CExportExeSettings m_settings64{true};
    // The icons the previews show; null for none.
    std::unique_ptr<platform::Bitmap> m_icon32;
    std::unique_ptr<platform::Bitmap> m_icon64;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange& exchange) override;
    void OnOK() override;
    void OnCommand(uint32_t id, uint32_t code) override;

private:
    void ApplyEnableRules();
    // The icon of the file (the application's own for an empty path, and for a file without
    // one) becomes the architecture's icon path and preview.
    void ShowIcon(bool is64Bit, std::string path);
    void ChooseIcon(bool is64Bit);
    void ChooseFolder(bool is64Bit);
    void TrimFolder(bool is64Bit);

    platform::WindowHandle m_parent;
    std::array<CSectionHeader, 6> m_headers;
};

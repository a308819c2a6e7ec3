#pragma once
// The dialog of the export as a plug-in: a VST 2 page and a VST 3 page on a tab control,
// each with its own export button. It edits copies of the four records of the preferences
// (or of the engine's records for the module); an export button stores them in both and ends
// the dialog with the export type.

#include "editor/support/export/SectionHeader.h"
#include "engine/Synth.h"
#include "platform/ui/Dialog.h"

#include <array>
#include <string>
#include <vector>

class CExportVst;
class CInstCustom;

enum class ExportVstType
{
    kNone,
    kVst2,
    kVst3,
};

// A page of the plug-in dialog: its controls sit on their tab of the owner's tab control.
class CExportVstTabBase
{
public:
    CExportVstTabBase(CExportVst& owner, int templateId) : m_owner(owner), m_templateId(templateId)
    {
    }
    virtual ~CExportVstTabBase() = default;
    CExportVstTabBase(const CExportVstTabBase&) = delete;
    CExportVstTabBase& operator=(const CExportVstTabBase&) = delete;

    // Adds the page's controls to the tab of the parent's tab control.
    virtual void CreatePage(platform::Dialog& parent, int32_t page) = 0;
    virtual void OnInitDialog() = 0;
    virtual void DoDataExchange(platform::DataExchange& exchange) = 0;
    // True when the control is the page's.
    virtual bool OnCommand(uint32_t id, uint32_t code) = 0;
    int GetTemplateId() const { return m_templateId; }

protected:
    CExportVst& m_owner;
    int m_templateId;
};

class CExportVst2Tab : public CExportVstTabBase
{
public:
    static constexpr int kTemplateId = 8900;
    static constexpr uint32_t kScriptMode = 8901, kScriptOn = 8902;
    static constexpr uint32_t kEnabled32 = 8907, kEnabled64 = 8908, kName = 8909;
    static constexpr uint32_t kKind = 8910, kVendor = 8912, kVersion = 8913;
    static constexpr uint32_t kFolder32 = 8914, kFolder64 = 8915;
    static constexpr uint32_t kChooseFolder32 = 8916, kChooseFolder64 = 8917;
    static constexpr uint32_t kPluginId = 8918, kNewPluginId = 8919, kWaveTableCache = 8920;
    static constexpr uint32_t kEmbedDlls = 8921, kLaunch32 = 8922, kLaunch64 = 8923;
    static constexpr uint32_t kExport = 8924;

    explicit CExportVst2Tab(CExportVst& owner) : CExportVstTabBase(owner, kTemplateId) {}

    void CreatePage(platform::Dialog& parent, int32_t page) override;
    void OnInitDialog() override;
    void DoDataExchange(platform::DataExchange& exchange) override;
    bool OnCommand(uint32_t id, uint32_t code) override;
    void ApplyEnableRules();
    // Four random characters as the plug-in id of both records.
    void NewRandomId();

private:
    std::array<CSectionHeader, 4> m_headers;
};

class CExportVst3Tab : public CExportVstTabBase
{
public:
    static constexpr int kTemplateId = 9000;
    static constexpr uint32_t kScriptMode = 9001, kScriptOn = 9002;
    static constexpr uint32_t kEnabled32 = 9007, kEnabled64 = 9008, kName = 9009;
    static constexpr uint32_t kSubCategory = 9010, kVendor = 9012, kVersion = 9013;
    static constexpr uint32_t kFolder32 = 9014, kFolder64 = 9015;
    static constexpr uint32_t kChooseFolder32 = 9016, kChooseFolder64 = 9017;
    static constexpr uint32_t kEmail = 9018, kUrl = 9019, kClassId = 9020;
    // The pages share one dialog here, where 8921 is the VST 2 page's embed check.
    static constexpr uint32_t kNewClassId = 9021;
    static constexpr uint32_t kWaveTableCache = 9022, kEmbedDlls = 9023;
    static constexpr uint32_t kLaunch32 = 9024, kLaunch64 = 9025, kResizing = 9026;
    static constexpr uint32_t kExport = 9027;

    explicit CExportVst3Tab(CExportVst& owner) : CExportVstTabBase(owner, kTemplateId) {}

    void CreatePage(platform::Dialog& parent, int32_t page) override;
    void OnInitDialog() override;
    void DoDataExchange(platform::DataExchange& exchange) override;
    bool OnCommand(uint32_t id, uint32_t code) override;
    void ApplyEnableRules();
    // A new class id for both records.
    void NewClassId();

private:
    std::array<CSectionHeader, 4> m_headers;
};

class CExportVst : public platform::Dialog
{
public:
    static constexpr int kTemplateId = 8800;
    static constexpr uint32_t kTabs = 8801;

    CExportVst(CInstCustom* module, platform::WindowHandle parent = 0);

    // Stores the type and, for an export, the records in the engine and the preferences;
    // ends the dialog (OK for an export, Cancel for none).
    void Finish(ExportVstType type);
    ExportVstType GetExportType() const { return m_exportType; }
    int32_t GetCurrentPage() const { return m_currentPage; }
    platform::WindowHandle GetParent() const { return m_parent; }

    CInstCustom* m_module;
    // VST 2 32-bit and 64-bit, then VST 3 32-bit and 64-bit.
    ModuleVstExportSettings m_settings;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange& exchange) override;
    // Only the pages' export buttons end the dialog with an export.
    void OnOK() override {}
    void OnCommand(uint32_t id, uint32_t code) override;

private:
    void AddPage(CExportVstTabBase& page, const std::string& title);

    platform::WindowHandle m_parent;
    CExportVst2Tab m_vst2Page{*this};
    CExportVst3Tab m_vst3Page{*this};
    std::vector<CExportVstTabBase*> m_pages;
    int32_t m_currentPage = 0;
    ExportVstType m_exportType = ExportVstType::kNone;
};

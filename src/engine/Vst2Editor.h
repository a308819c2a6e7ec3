#pragma once
// The plug-in's editor: the schematic window showing the root module's front panel. It reports
// the panel's size to the host; the window itself moves into the host's window with the
// window layer.

#include "platform/vst/AEffEditor.h"

class CInstCustom;
class CSchematicWnd;

class CVstEditorBase
{
public:
    CVstEditorBase(CSchematicWnd* window, CInstCustom* rootModule)
        : m_window(window), m_rootModule(rootModule)
    {
    }
    virtual ~CVstEditorBase() = default;

    // The root module's front panel times the zoom of the root container, in whole pixels;
    // 0 by 0 without front panel.
    void GetEditorSize(int32_t& width, int32_t& height);

    CSchematicWnd* m_window;
    CInstCustom* m_rootModule;
    unsigned char m_keyState[256] = {};
};

class CVst2Editor : public platform::vst::AEffEditor, public CVstEditorBase
{
public:
    // Registers itself with the effect as its editor.
    CVst2Editor(platform::vst::AudioEffect* effect, CSchematicWnd* window, CInstCustom* rootModule);

    // Top 0, left 0, bottom the height, right the width.
    bool getRect(platform::vst::ERect** rect) override;
    // Keeps the host's window; true.
    bool open(void* parent) override;
    void close() override;

    platform::vst::ERect m_rect{};
};

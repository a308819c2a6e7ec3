#include "engine/Vst2Editor.h"

#include "engine/PluginGraphSeam.h"
#include "graph/InstCustom.h"
#include "platform/vst/AudioEffect.h"

void CVstEditorBase::GetEditorSize(int32_t& width, int32_t& height)
{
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
    return true;
}

void CVst2Editor::close()
{
    systemWindow = nullptr;
}

#include "editor/support/toolbox/Module.h"

#include "graph/InstCustom.h"
#include "platform/draw/Bitmap.h"

CModule::CModule(const std::string& name, CInstCustom* source) : m_name(name)
{
    (void)source;
}

CModule::CModule() = default;

CModule::~CModule()
{
    DeleteModule();
}

void CModule::DeleteModule()
{
    delete m_module;
    m_module = nullptr;
}

void CModule::Load(const std::string& path)
{
    (void)path;
}

bool CModule::Save(const std::string& path)
{
    (void)path;
    return false;
}

void CModule::UpdateInfo(bool force)
{
    (void)force;
}

CInstCustom* CModule::CreateInstance(CInstCustom* parent, int x, int y, float zoom)
{
    (void)parent;
    (void)x;
    (void)y;
    (void)zoom;
    return nullptr;
}

void CModule::FreeLoadedModule()
{
    if (!m_keepModule)
        DeleteModule();
}

bool CModule::RenderPreview(platform::SizeF size)
{
    (void)size;
    return false;
}

void CModule::DrawPreview(platform::Graphics* graphics, const platform::RectF& rect)
{
    (void)graphics;
    (void)rect;
}

void CModule::DiscardPreview()
{
    m_preview.reset();
}

float CModule::GetWidth(float scale)
{
    return m_width * scale;
}

float CModule::GetHeight(float scale)
{
    return m_height * scale;
}

bool CModule::HasConnectorOfType(int type)
{
    (void)type;
    return false;
}

bool CModule::IsSystemModule() const
{
    return false;
}

CInstCustom* CloneModuleForLibrary(CInstCustom* source, CInstCustom* parent)
{
    (void)source;
    (void)parent;
    return nullptr;
}

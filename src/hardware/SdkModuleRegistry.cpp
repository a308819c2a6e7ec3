#include "hardware/SdkModuleRegistry.h"

CSdkModuleRegistry& CSdkModuleRegistry::GetInstance()
{
    static CSdkModuleRegistry registry;
    return registry;
}

bool CSdkModuleRegistry::AddContainerModule(const std::string& name, std::vector<uint8_t>& image)
{
    std::lock_guard lock(m_mutex);
    if (name.empty() || m_containerModules.count(name) != 0)
        return false;
    m_containerModules.emplace(name, std::move(image));
    image.clear();
    return true;
}

const std::vector<uint8_t>* CSdkModuleRegistry::FindContainerModule(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_containerModules.find(name);
    return found == m_containerModules.end() ? nullptr : &found->second;
}

void CSdkModuleRegistry::SetExtractionFolder(const std::string& folder)
{
    std::lock_guard lock(m_mutex);
    m_extractionFolder = folder;
}

std::string CSdkModuleRegistry::GetExtractionFolder() const
{
    std::lock_guard lock(m_mutex);
    return m_extractionFolder;
}

void CSdkModuleRegistry::Reset()
{
    std::lock_guard lock(m_mutex);
    m_containerModules.clear();
    m_extractionFolder.clear();
}

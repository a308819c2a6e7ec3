#pragma once
// The process-wide registry of SDK modules. For now it keeps the module images that the
// container carries, by name, and the process's extraction folder.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CSdkModuleRegistry
{
public:
    static CSdkModuleRegistry& GetInstance();

    // Keeps the image under the name when the name is not empty and not registered yet:
    // the bytes move into the registry (image is left empty) and true is returned. Otherwise
    // the bytes stay with the caller and false is returned, so the first image offered under
    // a name is kept.
    bool AddContainerModule(const std::string& name, std::vector<uint8_t>& image);
    // The image kept under the name, or null; it lives as long as the registry.
    const std::vector<uint8_t>* FindContainerModule(const std::string& name) const;

    void SetExtractionFolder(const std::string& folder);
    std::string GetExtractionFolder() const;

    // Forgets every image and the folder; for tests.
    void Reset();

private:
    CSdkModuleRegistry() = default;

    mutable std::recursive_mutex m_mutex;
    std::map<std::string, std::vector<uint8_t>> m_containerModules;
    std::string m_extractionFolder;
};

#include "graph/ModuleResources.h"

#include "engine/FileVersion.h"
#include "platform/Archive.h"

#include <map>
#include <mutex>
#include <string>

namespace
{

struct ControlModule
{
    int resourceId;
    const char* label;
};

// The property controls. Each starts as an empty module of zoom 8 with shared id 10 and no
// GUI; the components that use a control fill in what it shows.
constexpr ControlModule kControlModules[] = {
    {4000, "editcontrol"},   {4001, "colourcontrol"},
    {4002, "pushbutton"},    {4003, "checkbox"},
    {4004, "droplist"},      {4005, "fontcontrol"},
    {4006, "pencontrol"},    {4007, "stringformatcontrol"},
    {4008, "bitmapcontrol"},
};

std::vector<uint8_t> EmptyControlRecord(const char* label)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    archive << uint16_t{1} << 8.0f << 0.0f << 0.0f << std::string(label);
    archive << uint16_t{0} << uint16_t{0}; // position
    archive << uint8_t{0} << uint16_t{0};  // no slots, no links
    archive << int32_t{6} << int32_t{3};   // grid size
    archive << uint8_t{1} << int16_t{10};  // shared id present
    archive << uint8_t{0} << false << false << uint8_t{0} << false;
    return file.Detach();
}

struct Registry
{
    Registry()
    {
        for (const ControlModule& control : kControlModules)
            resources[control.resourceId] = MakeModuleResource(
                static_cast<uint16_t>(kCurrentFileVersion), EmptyControlRecord(control.label));
    }

    std::mutex mutex;
    std::map<int, std::vector<uint8_t>> resources;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

const std::vector<uint8_t>* FindModuleResource(int resourceId)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.resources.find(resourceId);
    // Entries are never removed, so the pointer stays valid.
    return found != registry.resources.end() ? &found->second : nullptr;
}

void RegisterModuleResource(int resourceId, std::vector<uint8_t> bytes)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    registry.resources[resourceId] = std::move(bytes);
}

std::vector<uint8_t> MakeModuleResource(uint16_t version, const std::vector<uint8_t>& record)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    archive << static_cast<uint32_t>(record.size()) << version;
    archive.Write(record.data(), record.size());
    return file.Detach();
}

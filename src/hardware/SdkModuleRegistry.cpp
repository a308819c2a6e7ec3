/*
 * Finds, loads and describes SDK module libraries and holds them for the process. GetModule
 * prefers a container image to a file, returns a module already held under the same key, and
 * otherwise lets LoadModule wrap the library and keep it only if ProbeSdkModule succeeds. Probing
 * calls the module's entry for probe, information and connectors, in that order, and ends by
 * building the descriptor. One mutex guards the modules, the images and the folder. The registry
 * owns its modules, so pointers from GetModule end with FreeAllModules or Reset.
 */
#include "hardware/SdkModuleRegistry.h"

#include "engine/Helpers.h"
#include "engine/Paths.h"
#include "platform/ProcessState.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"
#include "registry/SymbolBuilders.h"

#include <utility>

namespace
{

// The descriptor flag of an SDK module's component.
constexpr uint32_t kSdkDescriptorFlag = 0x10000;
// Connector categories of IsConnectorTypeInCategory: 0 is the stream types.
constexpr int kStreamCategory = 0;

// The text of a fixed field, up to its first zero.
template <size_t N> std::string FieldText(const char (&field)[N])
{
    // The bound N matters when a module fills the whole field and leaves no zero.
    size_t length = 0;
    while (length < N && field[length] != '\0')
        ++length;
    return std::string(field, length);
}

bool StartsWithFolder(const std::string& path, const std::string& folder)
{
    // The separator added to the folder keeps "mods" from matching the sibling path "mods2/a".
    return !folder.empty() && StartsWith(path, AddTrailingBackslash(folder));
}

std::string WithoutExtension(std::string path)
{
    const size_t separator = path.find_last_of("/\\");
    // A dot counts only after the last separator: "a.b/c.vq32" becomes "a.b/c", while "a.b/c"
    // stays whole.
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        path.erase(dot);
    return path;
}

} // namespace

CSdkModule::CSdkModule(std::string name, std::unique_ptr<CLoadableDll> library)
    : m_name(std::move(name)), m_library(std::move(library))
{
}

CSdkModule::~CSdkModule()
{
    // The stop call has to come before Unload, because m_entry points into the library's code.
    if (m_started && m_entry != nullptr)
        m_entry(kVqSdkStop, nullptr);
    if (m_library)
        m_library->Unload();
}

std::unique_ptr<CPrimitiveSymbol> BuildSdkDescriptor(const std::string& title,
                                                     const std::vector<CSdkConnectorText>& inputs,
                                                     const std::vector<CSdkConnectorText>& outputs)
{
    auto descriptor = std::make_unique<CPrimitiveSymbol>(kTypeIdSdkModuleHost);
    descriptor->SetName(title);
    descriptor->AddFlags(kSdkDescriptorFlag);
    InitStdSymbol(descriptor.get(), title, false);
    // Connectors are numbered from 1 in the descriptor, so inputs[0] is added as number 1; outputs
    // follow the same rule.
    for (size_t i = 0; i < inputs.size(); ++i)
        AddLabelledInput(descriptor.get(), int(i) + 1, inputs[i].type, inputs[i].name,
                         inputs[i].description, 0.0f);
    for (size_t i = 0; i < outputs.size(); ++i)
        AddLabelledOutput(descriptor.get(), int(i) + 1, outputs[i].type, outputs[i].name,
                          outputs[i].description, 0.0f);
    if (IsEditingRunMode())
    {
        // The small bitmap only provides a graphics object for measuring and is discarded with it.
        platform::Bitmap bitmap(10, 10, platform::kPixelFormat32bppPArgb);
        platform::Graphics measuring(&bitmap);
        FitSymbolWidth(&measuring, descriptor.get());
    }
    return descriptor;
}

bool ProbeSdkModule(CSdkModule& module)
{
    if (!module.m_library || !module.m_library->Load())
        return false;
    module.m_entry = reinterpret_cast<VqSdkEntry>(module.m_library->GetProc(kSdkModuleEntryName));
    if (module.m_entry == nullptr || !module.m_entry(kVqSdkProbe, nullptr))
        return false;
    // Set right after the probe is answered, so that a failure further down still makes the
    // destructor send the stop code.
    module.m_started = true;
    module.m_info = {};
    VqSdkModuleInfo& info = module.m_info;
    // The counts come from the module and size the vectors below, so they are checked first: a
    // negative one would convert to a huge size_t. 1024 passes, 1025 fails.
    if (!module.m_entry(kVqSdkInfo, &info) || info.inputCount < 0 || info.outputCount < 0 ||
        info.inputCount > kMaxSdkConnectors || info.outputCount > kMaxSdkConnectors)
        return false;
    const std::string name = FieldText(info.title);
    std::vector<VqSdkConnectorInfo> inputs(size_t(info.inputCount), VqSdkConnectorInfo{});
    std::vector<VqSdkConnectorInfo> outputs(size_t(info.outputCount), VqSdkConnectorInfo{});
    VqSdkConnectorList list{};
    // An empty list is handed over as null, since data() of an empty vector may or may not be
    // null.
    list.inputs = inputs.empty() ? nullptr : inputs.data();
    list.outputs = outputs.empty() ? nullptr : outputs.data();
    if (!module.m_entry(kVqSdkConnectors, &list))
        return false;
    std::vector<CSdkConnectorText> inputTexts, outputTexts;
    module.m_inputFlags.assign(inputs.size(), false);
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const VqSdkConnectorInfo& record = inputs[i];
        // The stream counts are added to and not reset here, which relies on each CSdkModule being
        // probed once, as LoadModule does.
        if (IsConnectorTypeInCategory(record.type, kStreamCategory))
            ++module.m_streamInputCount;
        module.m_inputFlags[i] = record.linked != 0;
        inputTexts.push_back({record.type, FieldText(record.name), FieldText(record.description)});
    }
    for (const VqSdkConnectorInfo& record : outputs)
    {
        if (IsConnectorTypeInCategory(record.type, kStreamCategory))
            ++module.m_streamOutputCount;
        outputTexts.push_back({record.type, FieldText(record.name), FieldText(record.description)});
    }
    auto descriptor = BuildSdkDescriptor(name, inputTexts, outputTexts);
    module.m_descriptor = std::move(descriptor);
    return true;
}

CSdkModuleRegistry& CSdkModuleRegistry::GetInstance()
{
    // Allocated and never deleted, so no static destructor stops or unloads modules while the
    // process exits.
    static CSdkModuleRegistry& registry = *new CSdkModuleRegistry;
    return registry;
}

CSdkModule* CSdkModuleRegistry::GetModule(const std::string& name)
{
    if (name.empty())
        return nullptr;
    // Held through search and load, so two threads asking for one name cannot load it twice. The
    // mutex must be recursive, because GetExtractionFolder and GetModuleKey lock it again on this
    // path.
    std::lock_guard lock(m_mutex);
    auto image = m_containerImages.find(name + kSdkModuleExtension);
    if (image != m_containerImages.end())
    {
        if (CSdkModule* loaded = FindLoaded(name))
            return loaded;
        // A module from an image is keyed by the name as requested, and when it fails to load,
        // null is returned without trying the files.
        return LoadModule(
            name, std::make_unique<CLoadableDll>(image->second.data(), image->second.size()));
    }
    const std::string path = FindModuleFile(name);
    if (path.empty())
        return nullptr;
    // Reducing the path to a key lets two spellings share one module: with the modules folder
    // /u/mods, both "x" and "/u/mods/x" can lead to the key "x".
    const std::string key = GetModuleKey(path);
    if (key.empty())
        return nullptr;
    if (CSdkModule* loaded = FindLoaded(key))
        return loaded;
    return LoadModule(key, std::make_unique<CLoadableDll>(path, false));
}

CSdkModule* CSdkModuleRegistry::FindLoaded(const std::string& name) const
{
    // An entry whose library is no longer loaded is passed over, so the caller loads the module
    // afresh.
    for (const std::unique_ptr<CSdkModule>& module : m_modules)
        if (module->m_name == name && module->m_library && module->m_library->IsLoaded())
            return module.get();
    return nullptr;
}

CSdkModule* CSdkModuleRegistry::LoadModule(const std::string& name,
                                           std::unique_ptr<CLoadableDll> library)
{
    auto module = std::make_unique<CSdkModule>(name, std::move(library));
    // On failure the local pointer destroys the module, which stops it if it had answered the
    // probe and unloads its library.
    if (!ProbeSdkModule(*module))
        return nullptr;
    m_modules.push_back(std::move(module));
    // The pointer stays valid as the vector grows, because the vector holds owning pointers and
    // not the modules themselves.
    return m_modules.back().get();
}

std::string CSdkModuleRegistry::FindModuleFile(const std::string& name) const
{
    const std::string file = name + kSdkModuleExtension;
    auto exists = [](const std::string& path) { return FileExists(path) && !IsDirectory(path); };
    if (exists(file))
        return file;
    if (IsEditingRunMode())
    {
        // The order gives a file in the user's folder precedence over one of the same name in the
        // application's.
        for (const std::string& folder : {GetUserModulesFolder(), GetAppModulesFolder()})
        {
            std::string path = AddTrailingBackslash(GetFullPath(folder)) + file;
            if (exists(path))
                return path;
        }
    }
    const std::string folder = GetExtractionFolder();
    if (!folder.empty())
    {
        std::string path = AddTrailingBackslash(folder) + file;
        if (exists(path))
            return path;
    }
    return {};
}

std::string CSdkModuleRegistry::GetModuleKey(const std::string& path) const
{
    const std::string key = WithoutExtension(GetFullPath(path));
    std::vector<std::string> folders;
    if (IsEditingRunMode())
        folders = {GetFullPath(GetUserModulesFolder()), GetFullPath(GetAppModulesFolder())};
    {
        std::lock_guard lock(m_mutex);
        if (!m_folder.empty())
            folders.push_back(GetFullPath(m_folder));
    }
    // The first folder that contains the file decides: with /u/mods, the file /u/mods/fx/a.vq32
    // gives "fx/a". A file outside all of them keeps its full path without the extension.
    for (const std::string& folder : folders)
        if (StartsWithFolder(key, folder))
            return key.substr(AddTrailingBackslash(folder).size());
    return key;
}

bool CSdkModuleRegistry::AddContainerEntry(const std::string& name, std::vector<uint8_t>& image)
{
    std::lock_guard lock(m_mutex);
    // The name is checked before emplace, which may consume the moved bytes even when the key
    // exists; the caller keeps them on refusal.
    if (name.empty() || m_containerImages.count(name) != 0)
        return false;
    m_containerImages.emplace(name, std::move(image));
    image.clear();
    return true;
}

const std::vector<uint8_t>* CSdkModuleRegistry::FindContainerEntry(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_containerImages.find(name);
    return found == m_containerImages.end() ? nullptr : &found->second;
}

void CSdkModuleRegistry::FreeAllModules()
{
    std::lock_guard lock(m_mutex);
    // Each module's destructor runs under the lock, so other threads using the registry wait until
    // the modules have stopped.
    m_modules.clear();
}

void CSdkModuleRegistry::SetExtractionFolder(const std::string& folder)
{
    std::lock_guard lock(m_mutex);
    m_folder = folder;
}

std::string CSdkModuleRegistry::GetExtractionFolder() const
{
    std::lock_guard lock(m_mutex);
    return m_folder;
}

void CSdkModuleRegistry::Reset()
{
    std::lock_guard lock(m_mutex);
    // Modules go before the images, so one loaded from an image is stopped while its bytes still
    // exist.
    m_modules.clear();
    m_containerImages.clear();
    m_folder.clear();
}

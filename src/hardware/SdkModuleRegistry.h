#pragma once
// The process-wide registry of SDK modules: components supplied as libraries (name + ".vq32",
// an x86-64 ELF shared object despite the extension, exporting "VqSdkMain"). It finds them
// (container images first, then files), loads each once, asks it for its description and
// builds its component descriptor (type id 700), and keeps it until FreeAllModules.
//
// The entry point: bool VqSdkMain(int32_t opcode, void* data). Code 0 probes, 1 stops (only
// after 0 answered true), 2 fills the information record, 3 the connector records. See
// primitives/system/sdk/VqSdk.h.

#include "hardware/SdkModuleAbi.h"
#include "hardware/SdkModuleRecord.h"
#include "primitives/system/LoadableDll.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CPrimitiveSymbol;

// One loaded module.
struct CSdkModule
{
    CSdkModule(std::string name, std::unique_ptr<CLoadableDll> library);
    // Stops the module (when it was started) and unloads it.
    ~CSdkModule();
    CSdkModule(const CSdkModule&) = delete;
    CSdkModule& operator=(const CSdkModule&) = delete;

    std::string m_name;
    std::unique_ptr<CLoadableDll> m_library;
    VqSdkEntry m_entry = nullptr;
    VqSdkModuleInfo m_info{};
    std::unique_ptr<CPrimitiveSymbol> m_descriptor;
    // One bit per input, from the flag byte of its record.
    std::vector<bool> m_inputFlags;
    int32_t m_streamInputCount = 0;
    int32_t m_streamOutputCount = 0;
    bool m_started = false;
};

class CSdkModuleRegistry
{
public:
    static CSdkModuleRegistry& GetInstance();

    // The module of the name, loaded on first request: from the container image of name +
    // ".vq32" when there is one, else from the first file found; null for an empty name and
    // when no usable module exists (a failed module is not remembered).
    CSdkModule* GetModule(const std::string& name);
    // Keeps the image under the container entry's name (with its ".vq32") when the name is
    // not empty and not registered yet: the bytes move into the registry (image is left
    // empty) and true is returned. Otherwise the bytes stay with the caller and false is
    // returned, so the first image of a name is kept.
    bool AddContainerEntry(const std::string& name, std::vector<uint8_t>& image);
    // The image kept under the entry name, or null; it lives as long as the registry.
    const std::vector<uint8_t>* FindContainerEntry(const std::string& name) const;
    // Stops and frees every module; the images and the folder stay.
    void FreeAllModules();

    void SetExtractionFolder(const std::string& folder);
    std::string GetExtractionFolder() const;

    // The file of the module: as given, then (editing run mode only) the user's and the
    // application's modules folders, then the extraction folder; empty when none exists.
    std::string FindModuleFile(const std::string& name) const;
    // The module's key for a file: the path without its extension, relative to the modules
    // folder or the extraction folder that holds it.
    std::string GetModuleKey(const std::string& path) const;

    // Frees every module and forgets every image and the folder; for tests.
    void Reset();

private:
    CSdkModuleRegistry() = default;

    CSdkModule* FindLoaded(const std::string& name) const;
    CSdkModule* LoadModule(const std::string& name, std::unique_ptr<CLoadableDll> library);

    mutable std::recursive_mutex m_mutex;
    std::vector<std::unique_ptr<CSdkModule>> m_modules;
    std::map<std::string, std::vector<uint8_t>> m_containerImages;
    std::string m_folder;
};

// A connector of an SDK module's descriptor.
struct CSdkConnectorText
{
    int32_t type;
    std::string name;
    std::string description;
};
// The descriptor (type id 700) of a module or of a component standing in for a missing one:
// the standard look titled with the title, the connectors in order; widened to its texts in
// the editing run mode.
std::unique_ptr<CPrimitiveSymbol> BuildSdkDescriptor(const std::string& title,
                                                     const std::vector<CSdkConnectorText>& inputs,
                                                     const std::vector<CSdkConnectorText>& outputs);

// Fills the module's entry, information and descriptor through opcodes 0, 2 and 3; false
// when it cannot be used.
bool ProbeSdkModule(CSdkModule& module);

#pragma once
// A module library entry: a library file's path, the module's name and the information its
// header carries (connector types, description, size, front panel, keywords), and the module
// itself, loaded only when a preview, a size, an instance or a save needs it.
//
// Library module files (".hom") carry a header and the module stream; plain module files
// (".vqo") carry a 32-bit value, the format version and the module stream. Both are read with
// every count and length checked against what the file still holds; a file whose version lies
// outside the readable range marks the entry bad, and a bad entry is never read again.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/Geometry.h"

class CInstCustom;

namespace platform
{
class Bitmap;
class Graphics;
} // namespace platform

class CModule
{
public:
    // An entry for a copy of a module taken from a schematic; source may be null.
    CModule(const std::string& name, CInstCustom* source);
    // An empty entry, to be loaded from a file.
    CModule();
    virtual ~CModule();

    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;

    // Reads the entry and its module from a ".hom" or ".vqo" file. Callers look at the module
    // afterwards; a file that cannot be read leaves the entry without module. Never throws.
    void Load(const std::string& path);
    // Writes the entry as a library module file of the current version; the file is written
    // under a temporary name in the same folder and renamed over path once complete, so a
    // failed write keeps any previous file. True when the file was written.
    bool Save(const std::string& path);
    void UpdateInfo(bool force);
    // A new copy of the module placed inside parent at a view position; null without module
    // or parent.
    CInstCustom* CreateInstance(CInstCustom* parent, int x, int y, float zoom);
    void FreeLoadedModule();
    bool RenderPreview(platform::SizeF size);
    void DrawPreview(platform::Graphics* graphics, const platform::RectF& rect);
    void DiscardPreview();
    float GetWidth(float scale);
    float GetHeight(float scale);

    std::string GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    std::string GetPath() const { return m_path; }
    std::string GetDescription() const { return m_description; }
    bool HasConnectorOfType(int type);
    bool IsSystemModule() const;

    CInstCustom* GetModule() const { return m_module; }
    bool IsModuleLoaded() const { return m_module != nullptr; }
    bool IsBadFile() const { return m_badFile; }
    bool HasPanel() const { return m_hasPanel; }
    const std::vector<int32_t>& GetConnectorTypes() const { return m_connectorTypes; }
    const std::vector<std::string>& GetKeywords() const { return m_keywords; }
    void SetKeywords(const std::vector<std::string>& keywords) { m_keywords = keywords; }
    bool GetKeepModule() const { return m_keepModule; }
    void SetKeepModule(bool keep) { m_keepModule = keep; }
    // The cached preview; null until rendered.
    const platform::Bitmap* GetPreview() const { return m_preview.get(); }

private:
    void DeleteModule();
    // Takes the size from the module, loading it when needed.
    void UpdateSize();

    CInstCustom* m_module = nullptr;
    bool m_keywordsPending = true;
    std::string m_path;
    std::unique_ptr<platform::Bitmap> m_preview;
    float m_width = -1.0f;
    float m_height = -1.0f;
    std::string m_name;
    bool m_badFile = false;
    std::vector<int32_t> m_connectorTypes;
    std::string m_description;
    bool m_infoValid = false;
    bool m_hasPanel = false;
    std::vector<std::string> m_keywords;
    bool m_keepModule = false;
};

// A copy of a module for the library, appended to parent's components when parent is given;
// null when the copy cannot be made.
CInstCustom* CloneModuleForLibrary(CInstCustom* source, CInstCustom* parent);

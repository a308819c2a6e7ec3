/*
 * Keeps a library module as a path plus cached facts, and brings the component itself into memory
 * on demand. Methods that need the module call Load with the stored path when none is held, then
 * test the pointer again, since a failed load shows only as a null module. Load fills the cached
 * facts from the file header, UpdateInfo derives them from the loaded module, and Save writes them
 * in the order Load reads them. FreeLoadedModule drops the component but leaves the facts and the
 * preview usable.
 */
#include "editor/support/toolbox/Module.h"

#include <cmath>
#include <cstdio>

#include "engine/BusyCountScope.h"
#include "engine/FileVersion.h"
#include "engine/Helpers.h"
#include "engine/Paths.h"
#include "engine/Synth.h"
#include "graph/ConnectorBase.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"

namespace
{

constexpr int kOldestLibraryFileVersion = 78;
constexpr const char* kUnnamedModule = "Unnamed Module";
// Connector type codes that take more than their own code.
constexpr int32_t kTypeTemplate = 20;
constexpr int32_t kTypeStream = 39;
constexpr int32_t kTypeStreamBoolean = 44;
constexpr int32_t kTypeStreamDouble = 45;

// Both ends are inclusive. Only library files pass through this test.
bool IsReadableVersion(int version)
{
    return version >= kOldestLibraryFileVersion && version <= GetCurrentFileVersion();
}

// A count read from the file, refused unless that many elements of the size can remain.
uint32_t ReadCount(platform::Archive& archive, uint64_t elementSize)
{
    // Read as unsigned, so a negative stored count turns into a huge one and is refused. The check
    // comes before callers allocate or loop by the count.
    const uint32_t count = archive.Get<uint32_t>();
    archive.CheckCount(count, elementSize);
    return count;
}

void Skip(platform::Archive& archive, uint64_t count)
{
    // Checked before the seek, so the position cannot be moved past what the file still holds.
    archive.CheckCount(count);
    platform::File& file = archive.GetFile();
    file.Seek(file.GetPosition() + count);
}

// Clears the four edge flags one by one and moves the panel area to the origin, keeping its size:
// {30, 40, 200, 100} becomes {0, 0, 200, 100}. Null is accepted because a module may lack either
// panel.
void ClearPanelEdges(CInstModuleGui* gui)
{
    if (gui == nullptr)
        return;
    for (uint8_t edge : {uint8_t(2), uint8_t(8), uint8_t(1), uint8_t(4)})
        gui->SetEdgeFlags(true, edge, false);
    const platform::RectF area = gui->GetPanelArea();
    gui->SetPanelArea(false, {0, 0, area.Width, area.Height});
}

} // namespace

// The path stays empty, so this entry has no file to reload from. Until Save succeeds, the copy
// held here is the only one, and FreeLoadedModule would lose it unless the keep flag is set.
CModule::CModule(const std::string& name, CInstCustom* source) : m_name(name)
{
    if (source == nullptr)
        return;
    {
        // Pictures of image components travel in the copy's own stream, not as references
        // into the source engine's image pool.
        CProcessFlagScope embedImages(platform::GetProcessState().imagesByReference, false);
        m_module = CloneModuleForLibrary(source, nullptr);
    }
    if (m_module == nullptr)
        return;
    m_module->m_x = 0;
    m_module->m_y = 0;
    m_module->RefreshAllWirelessLinks();
    m_module->UpdateOutputs();
}

CModule::CModule() = default;

CModule::~CModule()
{
    DeleteModule();
}

void CModule::DeleteModule()
{
    // The pointer must go back to null, as the other methods take null as the sign to load again.
    delete m_module;
    m_module = nullptr;
}

void CModule::Load(const std::string& path)
{
    // The old module goes first, so even a call with an empty path, or on a bad entry, leaves the
    // entry without one.
    DeleteModule();
    if (path.empty() || m_badFile)
        return;
    std::string stem = path;
    const std::string extension = SplitFileExtension(stem);
    // Opened apart from the parsing below, so that a file that cannot be opened is told from one
    // with bad content. Only the latter marks the entry bad.
    std::unique_ptr<platform::DiskFile> file;
    try
    {
        file = std::make_unique<platform::DiskFile>(NativePath(path), platform::DiskFile::kRead);
    }
    catch (const platform::ArchiveException&)
    {
        return; // not marked bad: a later call tries again
    }
    CInst* read = nullptr;
    try
    {
        platform::Archive archive(*file, platform::Archive::kLoad);
        int version = 0;
        // A plain module file carries a bare module stream and is read at whatever version
        // it names; only the exact lower-case extension marks one.
        if (extension == ".vqo")
        {
            // The leading 32-bit value is read only to reach the version behind it.
            archive.Get<int32_t>();
            version = archive.Get<int16_t>();
        }
        else
        {
            version = archive.Get<int16_t>();
            // Taken before the version test, so an entry refused for its version still carries the
            // name from the file.
            m_name = archive.ReadString();
            if (m_name.empty())
                m_name = kUnnamedModule;
            if (!IsReadableVersion(version))
            {
                m_badFile = true;
                return;
            }
            // A length followed by that many bytes, passed over unread. Save writes a length of
            // zero here.
            Skip(archive, ReadCount(archive, 1));
            const uint32_t typeCount = ReadCount(archive, sizeof(int32_t));
            std::vector<int32_t> types(typeCount);
            for (int32_t& type : types)
            {
                type = archive.Get<int32_t>();
                // Older files number the codes above 5 one higher: a 6 becomes 5 and a 40 becomes
                // 39, while 5 stays.
                if (version < 146 && type > 5)
                    --type;
            }
            // Values the entry does not keep must still be read, with the right type and version
            // condition, or every later field would be read from the wrong place.
            archive.Get<bool>();
            if (version < 156)
            {
                archive.Get<bool>();
                archive.Get<bool>();
            }
            std::string description = archive.ReadString();
            std::string oldKeyword;
            // Still present in files that carry the keyword list, where it is read and then
            // ignored; Save writes an empty string for it.
            if (version >= 91)
                oldKeyword = archive.ReadString();
            if (version >= 100 && version <= 114)
                archive.Get<bool>();
            if (version >= 115)
                archive.Get<int16_t>();
            // Header fields that older versions lack keep the entry's present values. A width
            // still at -1 makes UpdateInfo measure the module.
            bool hasPanel = m_hasPanel;
            if (version >= 122)
                hasPanel = archive.Get<bool>();
            float width = m_width;
            float height = m_height;
            if (version >= 123)
            {
                width = archive.Get<float>();
                height = archive.Get<float>();
            }
            std::vector<std::string> keywords;
            if (version >= 130)
            {
                // The element size of 1 is a lower bound, as each string takes at least one byte.
                const uint32_t keywordCount = ReadCount(archive, 1);
                for (uint32_t i = 0; i < keywordCount; ++i)
                    keywords.push_back(archive.ReadString());
            }
            else if (!oldKeyword.empty())
                keywords.push_back(oldKeyword);
            // The header is taken whole once it has been read whole.
            m_connectorTypes = std::move(types);
            m_description = std::move(description);
            m_hasPanel = hasPanel;
            m_width = width;
            m_height = height;
            // Only the first header read supplies keywords. Later reloads keep the present list,
            // so changes made through SetKeywords after that survive freeing and reloading the
            // module.
            if (m_keywordsPending)
                m_keywords = std::move(keywords);
            m_keywordsPending = false;
        }
        read = CreateInstFromArchive(archive, version, nullptr);
    }
    catch (const std::exception&)
    {
        // A truncated or contradictory file: nothing more is read from it.
        m_badFile = true;
        return;
    }
    file.reset();
    // Set only once the stream has been read, so a failed load keeps the earlier path.
    m_path = path;
    m_module = dynamic_cast<CInstCustom*>(read);
    if (m_module == nullptr)
    {
        delete read; // a component that is not a module cannot be a library entry
        return;
    }
    m_module->UpdateOutputs();
    m_module->RefreshAllWirelessLinks();
    m_module->UpdateOutputs();
    // Cannot recurse into Load, because the module is set by now.
    UpdateInfo(false);
}

bool CModule::Save(const std::string& path)
{
    if (m_module == nullptr)
        Load(m_path);
    if (m_module == nullptr || path.empty())
        return false;
    // Brings the cached facts up to date before they are written, unless they already count as
    // valid.
    UpdateInfo(false);

    // The whole file is made in memory first, then written through a temporary file: a
    // failure never leaves a partial file and keeps any previous one.
    platform::MemFile memory;
    try
    {
        platform::Archive archive(memory, platform::Archive::kStore);
        // Order and widths must match the reads in Load: the 16-bit version, the name, then a zero
        // length for the skipped block.
        archive << static_cast<int16_t>(GetCurrentFileVersion()) << m_name << int32_t(0);
        archive << static_cast<int32_t>(m_connectorTypes.size());
        for (int32_t type : m_connectorTypes)
            archive << type;
        // The constant true, the empty string and the 16-bit zero hold the places of fields that
        // Load reads and drops.
        archive << true << m_description << std::string() << int16_t(0) << m_hasPanel << m_width
                << m_height;
        archive << static_cast<int32_t>(m_keywords.size());
        for (const std::string& keyword : m_keywords)
            archive << keyword;
        // Pictures go into the file itself, so it does not depend on an image pool in memory.
        CProcessFlagScope embedImages(platform::GetProcessState().imagesByReference, false);
        m_module->SaveCommon(archive);
    }
    catch (const std::exception&)
    {
        return false;
    }

    CreateFolderPath(GetPathFolder(path));
    const std::vector<uint8_t>& bytes = memory.GetBytes();
    if (!WriteFileReplacing(path, std::string(bytes.begin(), bytes.end())))
        return false;
    // Changed only after a successful write; from here on reloads read the new file.
    m_path = path;
    return true;
}

void CModule::UpdateInfo(bool force)
{
    if (!force && m_infoValid)
        return;
    if (m_module == nullptr)
        Load(m_path);
    if (m_module == nullptr)
        return;
    // Inputs come first, then outputs, each in the module's own order.
    m_connectorTypes.clear();
    for (CConnectorIn* input : m_module->GetInputs())
        m_connectorTypes.push_back(input->GetType());
    for (CConnectorOut* output : m_module->GetOutputs())
        m_connectorTypes.push_back(output->GetType());
    m_description = m_module->GetModuleHelpText();
    m_hasPanel = m_module->HasPanelGui();
    // A known size is kept even when force is set; only a negative width, meaning not yet
    // measured, is replaced.
    if (m_width < 0)
    {
        const platform::RectF rect = m_module->GetRect(1);
        m_width = rect.Width;
        m_height = rect.Height;
    }
    m_infoValid = true;
}

CInstCustom* CModule::CreateInstance(CInstCustom* parent, int x, int y, float zoom)
{
    // The loaded module serves as a template and stays in the entry; the parent receives a clone.
    if (m_module == nullptr)
        Load(m_path);
    if (m_module == nullptr || parent == nullptr)
        return nullptr;
    CBusyCountScope busy(parent->GetSynth());
    CInstCustom* copy = CloneModuleForLibrary(m_module, parent);
    if (copy == nullptr)
        return nullptr;
    // Rounded by adding a half and truncating toward zero; the position fields are 16-bit.
    copy->m_x = static_cast<uint16_t>(static_cast<int32_t>(std::trunc(x / zoom + 0.5f)));
    // For example 75 at zoom 2 gives 37.5, plus a half is 38. Zoom must not be zero.
    copy->m_y = static_cast<uint16_t>(static_cast<int32_t>(std::trunc(y / zoom + 0.5f)));
    copy->RefreshAllWirelessLinks();
    return copy;
}

// A freed module is reloaded from the stored path by the next method that needs it.
void CModule::FreeLoadedModule()
{
    if (!m_keepModule)
        DeleteModule();
}

bool CModule::RenderPreview(platform::SizeF size)
{
    // The extra 10 pixels are a margin of 5 on each side: a size of 120.4 by 60 gives a bitmap of
    // 130 by 70.
    const int32_t width = static_cast<int32_t>(std::round(size.Width)) + 10;
    const int32_t height = static_cast<int32_t>(std::round(size.Height)) + 10;
    bool changed = false;
    // Only the size is compared. After a change to the module itself, DiscardPreview must be
    // called to get a new picture.
    if (m_preview && (m_preview->GetWidth() != width || m_preview->GetHeight() != height))
    {
        m_preview.reset();
        changed = true;
    }
    if (m_preview)
        return changed;
    if (m_module == nullptr)
        Load(m_path);
    // Can still return true here, when an old preview of another size was dropped and no new one
    // could be made.
    if (m_module == nullptr || width <= 0 || height <= 0)
        return changed;
    UpdateInfo(false);
    m_preview = std::make_unique<platform::Bitmap>(width, height, platform::kPixelFormat32bppPArgb);
    {
        platform::Graphics graphics(m_preview.get());
        CSmoothingScope smoothing(graphics, false);
        CProcessFlagScope noLabels(platform::GetProcessState().drawComponentLabels, false);
        m_module->DrawFitted(&graphics, {5, 5, size.Width, size.Height}, 3);
    }
    return true;
}

void CModule::DrawPreview(platform::Graphics* graphics, const platform::RectF& rect)
{
    RenderPreview({rect.Width, rect.Height});
    // Shifted by the margin, so the drawn module falls on the rectangle and the margin lies
    // outside it.
    if (m_preview && graphics != nullptr)
        graphics->DrawImage(m_preview.get(), rect.X - 5, rect.Y - 5);
}

void CModule::DiscardPreview()
{
    m_preview.reset();
}

float CModule::GetWidth(float scale)
{
    // When the module cannot be loaded the width stays -1, so callers get a negative result for a
    // positive scale.
    if (m_width < 0)
        UpdateSize();
    return m_width * scale;
}

float CModule::GetHeight(float scale)
{
    // Testing the width is enough, because both sizes are set together.
    if (m_width < 0)
        UpdateSize();
    return m_height * scale;
}

void CModule::UpdateSize()
{
    if (m_module == nullptr)
        Load(m_path);
    if (m_module == nullptr)
        return;
    const platform::RectF rect = m_module->GetRect(1);
    m_width = rect.Width;
    m_height = rect.Height;
}

bool CModule::HasConnectorOfType(int type)
{
    UpdateInfo(false);
    // A template connector fits whatever type is asked for, and the three stream codes fit a whole
    // category. With no connectors the answer is false.
    for (int32_t code : m_connectorTypes)
    {
        if (code == kTypeTemplate || code == type)
            return true;
        if (code == kTypeStream && IsConnectorTypeInCategory(type, 1))
            return true;
        if (code == kTypeStreamBoolean && IsConnectorTypeInCategory(type, 3))
            return true;
        if (code == kTypeStreamDouble && IsConnectorTypeInCategory(type, 2))
            return true;
    }
    return false;
}

bool CModule::IsSystemModule() const
{
    if (m_path.empty())
        return false;
    const std::string folder = GetAppModulesFolder();
    // Both separators are tried, since the path is kept just as it was given.
    return m_path.find(folder + "/System") != std::string::npos ||
           m_path.find(folder + "\\System") != std::string::npos;
}

CInstCustom* CloneModuleForLibrary(CInstCustom* source, CInstCustom* parent)
{
    // The cast is unchecked and relies on the clone being of the same class as its source.
    auto* copy = static_cast<CInstCustom*>(CloneInst(source, parent));
    if (copy == nullptr)
        return nullptr;
    if (copy->IsGuiPropertiesKind())
        copy->m_propertyViewPinned = true;
    ClearPanelEdges(copy->FindPropertiesGui());
    ClearPanelEdges(copy->FindPanelGui());
    return copy;
}

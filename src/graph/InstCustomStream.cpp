// The module record: a module's own fields around its content record, and the loading of a
// module from a built-in "MODULE" resource.

#include "engine/EngineSettings.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/InstAllIn.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/ModuleContent.h"
#include "graph/ModuleResources.h"
#include "graph/SerializeProgress.h"
#include "graph/StoredGeometry.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/ProcessState.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

#include <stdexcept>

namespace
{

// Positions of old streams wrap at this value.
constexpr uint16_t kPositionWrap = 1020;
// Versions that changed the record.
constexpr int kWordPositionVersion = 121;
constexpr int kUpdateAfterLoadVersion = 101;
constexpr int kOneStepPerModuleVersion = 132;
// Flag bits.
constexpr uint8_t kSharedIdFlag = 0x1;
constexpr uint8_t kErrorFlag = 0x2;
constexpr uint8_t kPinnedFlag = 0x1;
constexpr uint8_t kPurgeableFlag = 0x2;
// The GUI kind of a module without current GUI (1 and 3: properties view, 254: panel).
constexpr uint8_t kNoGui = 0;
constexpr uint8_t kPropertiesGuiAlone = 1;
constexpr uint8_t kPropertiesGuiWithPanel = 3;
constexpr uint8_t kPanelGui = 254;
// Bytes before the version of a resource.
constexpr uint64_t kResourceSizeField = 4;

uint16_t WrapPosition(uint16_t value)
{
    while (value > kPositionWrap)
        value -= kPositionWrap;
    return value;
}

CSerializeProgress* ActiveProgress(CSynth* synth)
{
    return synth != nullptr ? synth->m_serializeProgress : nullptr;
}

bool IsRefreshingProperties(CSynth* synth)
{
    return synth != nullptr && synth->m_settings != nullptr &&
           synth->m_settings->m_refreshingProperties;
}

// The engine's loading flag is cleared for the time of a resource load and restored after it,
// also when the load throws.
class ScopedLoadingCleared
{
public:
    explicit ScopedLoadingCleared(CSynth* synth)
        : m_synth(synth), m_saved(synth != nullptr && synth->m_loading)
    {
        if (m_synth != nullptr)
            m_synth->m_loading = false;
    }
    ~ScopedLoadingCleared()
    {
        if (m_synth != nullptr)
            m_synth->m_loading = m_saved;
    }
    ScopedLoadingCleared(const ScopedLoadingCleared&) = delete;
    ScopedLoadingCleared& operator=(const ScopedLoadingCleared&) = delete;

private:
    CSynth* m_synth;
    bool m_saved;
};

} // namespace

void CInstCustom::SaveCommon(platform::Archive& archive)
{
    archive << static_cast<uint16_t>(kModuleTypeCode) << m_zoom << m_viewOriginX << m_viewOriginY;
    archive.WriteString(m_label);
    if (GetPreferences().m_savePositionsAsBytes)
        archive << static_cast<uint8_t>(m_x) << static_cast<uint8_t>(m_y);
    else
        archive << m_x << m_y;
    m_content->Save(archive);

    archive << m_gridWidth << m_gridHeight;
    uint8_t flags = (m_sharedId != 0 ? kSharedIdFlag : 0) | (m_errorFlag ? kErrorFlag : 0);
    archive << flags;
    if (m_sharedId != 0)
        archive << m_sharedId;
    uint8_t guiKind = kNoGui;
    if (IsGuiPropertiesKind())
        guiKind = m_panelGui != nullptr ? kPropertiesGuiWithPanel : kPropertiesGuiAlone;
    else if (m_currentGui != nullptr)
        guiKind = kPanelGui;
    archive << guiKind;
    SaveAutoHookUps(archive);
    uint8_t flags2 = (m_propertyViewPinned ? kPinnedFlag : 0) | (m_purgeable ? kPurgeableFlag : 0);
    archive << flags2;
    if (IsGuiPropertiesKind())
        archive << m_xShift << m_yShift;
    const bool updateAfterLoad = WantsUpdateAfterLoad();
    archive << updateAfterLoad;

    CSerializeProgress* progress = ActiveProgress(m_synth);
    if (progress != nullptr && !progress->IsCancelled() && !IsRefreshingProperties(m_synth))
        progress->Step(1);
}

void CInstCustom::LoadCommon(platform::Archive& archive, int version)
{
    m_zoom = ReadStoredZoom(archive);
    m_viewOriginX = ReadStoredViewOrigin(archive, m_zoom);
    m_viewOriginY = ReadStoredViewOrigin(archive, m_zoom);
    m_label = archive.ReadString();
    if (version < kWordPositionVersion)
    {
        m_x = archive.Get<uint8_t>();
        m_y = archive.Get<uint8_t>();
    }
    else
    {
        m_x = archive.Get<uint16_t>();
        m_y = archive.Get<uint16_t>();
    }
    m_x = WrapPosition(m_x);
    m_y = WrapPosition(m_y);

    m_content->Load(archive, version);
    CSerializeProgress* progress = ActiveProgress(m_synth);
    // A cancelled content load leaves the stream inside the content: nothing more is read.
    if (progress != nullptr && progress->IsCancelled())
        return;

    m_gridWidth = ReadStoredGridInt(archive);
    m_gridHeight = ReadStoredGridInt(archive);
    const uint8_t flags = archive.Get<uint8_t>();
    m_errorFlag = (flags & kErrorFlag) != 0;
    if ((flags & kSharedIdFlag) != 0)
        SetSharedId(archive.Get<int16_t>());

    const uint8_t guiKind = archive.Get<uint8_t>();
    LoadAutoHookUps(archive, version);
    // The GUI list was filled as the module GUIs of the content joined.
    m_panelGui = nullptr;
    if (guiKind == kNoGui)
        m_currentGui = nullptr;
    else if (guiKind == kPropertiesGuiAlone || guiKind == kPropertiesGuiWithPanel)
    {
        m_currentGui = FindPropertiesGui();
        // The property panel shows: its components make their controls.
        RefreshPropertiesRecursive();
        if (guiKind == kPropertiesGuiWithPanel)
            m_panelGui = FindPanelGui();
    }
    else
    {
        m_currentGui = FindPanelGui();
        m_panelGui = m_currentGui;
    }

    const uint8_t flags2 = archive.Get<uint8_t>();
    m_propertyViewPinned = (flags2 & kPinnedFlag) != 0;
    m_purgeable = (flags2 & kPurgeableFlag) != 0;
    if (IsGuiPropertiesKind())
        archive >> m_xShift >> m_yShift;

    FinishLoadingPins();
    Resize({static_cast<float>(GetGridWidth() + 2), static_cast<float>(GetGridHeight())});

    if (version >= kUpdateAfterLoadVersion && archive.Get<bool>() && m_synth != nullptr)
        RegisterForUpdateAfterLoad();

    // Shift or Ctrl held while loading lets every module finish, also after a cancel.
    if (progress != nullptr && !platform::IsKeyDown(platform::kVkShift) &&
        !platform::IsKeyDown(platform::kVkControl))
    {
        if (progress->IsCancelled())
            return;
        if (version < kOneStepPerModuleVersion)
            progress->Step(static_cast<int32_t>(m_content->m_components.size()) + 1);
        else if (!IsRefreshingProperties(m_synth))
            progress->Step(1);
    }
    if (GetRunMode() == 0)
        UpdateErrorFlag(false);
}

bool CInstCustom::WantsUpdateAfterLoad()
{
    if (m_synth == nullptr)
        return false;
    if (IsGuiPropertiesKind())
        return true;
    // An input pin that follows a fixed stream type must spread it once the links are there.
    for (CInstAllIn* pin : m_inputPins)
        if (pin != nullptr && pin->IsAnyFixedStream())
            return true;
    return false;
}

void CInstCustom::LoadFromResource(int resourceId)
{
    ScopedLoadingCleared loadingCleared(m_synth);
    const std::vector<uint8_t>* bytes = FindModuleResource(resourceId);
    if (bytes == nullptr)
        throw std::runtime_error(platform::Format("Module resource %d not found", resourceId));
    platform::MemFile file(bytes->data(), bytes->size());
    platform::Archive archive(file, platform::Archive::kLoad);
    archive.CheckCount(kResourceSizeField);
    file.Seek(kResourceSizeField);
    const uint16_t version = archive.Get<uint16_t>();
    archive.Get<uint16_t>(); // the type code, whatever it is
    LoadCommon(archive, version);
    // A control module built from a resource never shares its id.
    if (m_sharedId != 0)
        SetSharedId(0);
    UpdateOutputs();
}

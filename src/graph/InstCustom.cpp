/*
 * Builds and tears down a module and carries calls through its tree. Updates and searches run down
 * over the content, whose slots may be null; OnDetach and OnAttach run down the attach lists;
 * error flags climb through the parents. The shared id is counted in the engine while the module
 * is attached, and m_sharedIdCounted keeps the calls balanced. The engine pointer may be null, so
 * engine work is guarded by a test of it.
 */
#include "graph/InstCustom.h"

#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/AutoModuleGui.h"
#include "graph/InstMHelp.h"
#include "graph/InstModuleGui.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "graph/StoredGeometry.h"
#include "platform/ProcessState.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int16_t kOldModuleTypeCodes[] = {542, 543};
constexpr int16_t kHelpTypeCode = 170;
constexpr int32_t kMinGridWidth = 2;
constexpr int32_t kHeightWithoutGui = 3;
// The body's margin on the left for the input labels.
constexpr float kLabelMargin = 2.0f;

int16_t ModuleTypeCode(int16_t typeCode)
{
    for (int16_t old : kOldModuleTypeCodes)
        if (typeCode == old)
            return kModuleTypeCode;
    return typeCode;
}

int32_t RoundToGrid(float value)
{
    // Halves round away from zero, so 2.5 gives 3. A NaN or infinite size gives 0, which Resize
    // then raises to its minimum.
    return std::isfinite(value) ? static_cast<int32_t>(std::lround(value)) : 0;
}

} // namespace

// A null engine is replaced by the parent's; a root built without one keeps null.
CInstCustom::CInstCustom(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                         CSynth* synth)
    : CInst(ModuleTypeCode(typeCode), parent, position),
      m_synth(synth != nullptr || parent == nullptr ? synth : parent->GetSynth()),
      m_content(new CModuleContent(this)), m_zoom(LimitStoredZoom(GetPreferences().m_defaultZoom))
{
    AddToModuleAttachList();
}

CInstCustom::~CInstCustom()
{
    if (m_synth != nullptr)
        m_synth->RemoveModuleExportSettings(this);
    // While the engine closes, neither the members nor the parent are told.
    if (!IsEngineClosing())
    {
        // After an earlier Detach this runs a second time; the shared id is not released twice,
        // because its counted mark is already cleared.
        OnDetach();
        RemoveFromModuleAttachList();
    }
    delete m_autoModuleGui;
    m_autoModuleGui = nullptr;
    delete m_autoPropertiesGui;
    m_autoPropertiesGui = nullptr;
    // Deleted after OnDetach, which calls attached members that live in the content and must still
    // exist.
    delete m_content;
    m_content = nullptr;
}

// Engine and tree ----------------------------------------------------------------------------

CLink* CInstCustom::AddLink(CConnectorOut* output, CConnectorIn* input)
{
    auto* link = new CLink(this);
    link->SetInConnector(input);
    link->SetOutConnector(output);
    m_content->AddLink(link);
    return link;
}

void CInstCustom::AddLinkByIndex(std::vector<CConnectorOut*>& outputs,
                                 std::vector<CConnectorIn*>& inputs, size_t i, size_t j)
{
    if (i < outputs.size() && j < inputs.size())
        AddLink(outputs[i], inputs[j]);
}

void CInstCustom::ReparseTree()
{
    // Only sub-modules are visited here, while NotifyTree reaches every component.
    for (CInst* component : m_content->m_components)
        if (component != nullptr && component->IsCustom())
            component->ReparseTree();
}

void CInstCustom::NotifyTree()
{
    for (CInst* component : m_content->m_components)
        if (component != nullptr)
            component->NotifyTree();
}

void CInstCustom::UpdateAll()
{
    // Nested modules on the same engine raise the counter again, so three levels reach 3, and it
    // is back at its old value only when the outermost call ends.
    if (m_synth != nullptr)
        ++m_synth->m_updateNesting;
    for (CInst* component : m_content->m_components)
        if (component != nullptr)
            component->UpdateAll();
    PushFixedInputPinTypes();
    if (m_synth != nullptr && IsGuiPropertiesKind())
        UpdatePropertyControlsRecursive();
    if (m_synth != nullptr)
        --m_synth->m_updateNesting;
}

void CInstCustom::UpdateOutputs()
{
    // While a schematic loads the engine gives UpdateOutputs to the components that asked for
    // it; the module's own round below still runs, since the engine's after-load pass is what
    // calls it for a module that registered.
    if (m_synth == nullptr || !m_synth->m_loading)
        for (CInst* component : m_content->m_components)
            if (component != nullptr)
                component->UpdateOutputs();
    PushFixedInputPinTypes();
    if (m_synth != nullptr && IsGuiPropertiesKind())
        UpdatePropertyControlsRecursive();
}

void CInstCustom::Detach()
{
    // Members hear OnDetach before the base detaches the module; Attach turns this round and calls
    // OnAttach after the base has attached it.
    OnDetach();
    CInst::Detach();
    RemoveFromModuleAttachList();
}

void CInstCustom::Attach()
{
    CInst::Attach();
    OnAttach();
    AddToModuleAttachList();
}

void CInstCustom::OnDetach()
{
    if (m_synth != nullptr)
    {
        ReleaseSharedId();
        // The engine must not keep pointing at a module that has left the schematic.
        if (m_synth->m_rememberedModule == this)
            m_synth->m_rememberedModule = nullptr;
        if (!IsExportedRunMode())
        {
            // Walks a copy, so that a member that joins or leaves m_attachList during its call
            // cannot invalidate the loop.
            std::vector<CInst*> members = m_attachList;
            for (CInst* member : members)
                member->OnDetach();
        }
    }
    // The parent may have been marked only because of this module, so it checks again. The module
    // keeps its own flag, from which OnAttach marks the ancestors once more.
    if (m_errorFlag && m_parent != nullptr)
        m_parent->UpdateErrorFlag(true);
}

void CInstCustom::OnAttach()
{
    if (!IsExportedRunMode() && m_synth != nullptr)
    {
        // Does nothing when the id is already counted, so a repeated OnAttach adds no second
        // count.
        CountSharedId();
        std::vector<CInst*> members = m_attachList;
        for (CInst* member : members)
            member->OnAttach();
    }
    if (m_errorFlag && m_parent != nullptr)
        m_parent->SetErrorFlag();
}

// Size and geometry --------------------------------------------------------------------------

platform::RectF CInstCustom::GetRect(float zoom)
{
    // The left edge moves out by the margin and the width grows by it, so the right edge stays at
    // m_x plus the grid width. With m_x 10, width 6 and zoom 2 the rectangle starts at 16 and is
    // 16 wide, ending at 32.
    return {(m_x - kLabelMargin) * zoom, m_y * zoom, (GetGridWidth() + kLabelMargin) * zoom,
            GetGridHeight() * zoom};
}

platform::RectF CInstCustom::GetLabelRect(platform::PointF origin)
{
    return {origin.X - 1.0f, origin.Y - 1.5f, static_cast<float>(GetGridWidth()), 2.0f};
}

bool CInstCustom::Resize(platform::PointF size)
{
    // The size includes the label margin, as in GetRect: 9.6 rounds to 10 and leaves a body width
    // of 8.
    int32_t width =
        std::max(RoundToGrid(size.X) - static_cast<int32_t>(kLabelMargin), kMinGridWidth);
    int32_t height = m_currentGui != nullptr ? RoundToGrid(size.Y) : kHeightWithoutGui;
    int32_t pins = static_cast<int32_t>(std::max(m_inputs.size(), m_outputs.size()));
    // The side with more pins decides, at two units a pin plus two: three inputs and one output
    // need at least 8.
    height = std::max(height, 2 * pins + 2);
    // Compared before StoreGridSize overwrites the values the getters read. The relayout follows
    // even when nothing changed.
    bool changed = width != GetGridWidth() || height != GetGridHeight();
    StoreGridSize(width, height);
    RelayoutAfterGuiChange();
    return changed;
}

// Shared id ----------------------------------------------------------------------------------

void CInstCustom::ReleaseSharedId()
{
    if (m_synth != nullptr && m_sharedIdCounted && m_sharedId > 0)
        m_synth->ReleaseModuleSyncRef(m_sharedId);
    m_sharedIdCounted = false;
}

void CInstCustom::CountSharedId()
{
    // Ids of 0 or below are not counted.
    if (m_synth == nullptr || m_sharedIdCounted || m_sharedId <= 0)
        return;
    m_synth->AddModuleSyncRef(m_sharedId);
    m_sharedIdCounted = true;
}

void CInstCustom::SetSharedId(int16_t id)
{
    if (id == m_sharedId)
        return;
    if (m_synth != nullptr)
    {
        // The release reads m_sharedId, so it has to come before the new id is stored. Going from
        // 4 to 7 drops one count of 4, then adds one of 7.
        ReleaseSharedId();
        m_sharedId = id;
        CountSharedId();
    }
    // Needed for a module without an engine, which skips the block above.
    m_sharedId = id;
}

void CInstCustom::ClearSharedId()
{
    if (m_sharedId != 0)
    {
        ReleaseSharedId();
        m_sharedId = 0;
    }
    for (CInst* component : m_content->m_components)
        if (component != nullptr && component->IsCustom())
            static_cast<CInstCustom*>(component)->ClearSharedId();
}

int32_t CInstCustom::GetSharedIdCount()
{
    if (m_sharedId < 1)
        return 0;
    // Without an engine the module counts just itself.
    return m_synth != nullptr ? m_synth->GetModuleSyncCount(m_sharedId) : 1;
}

bool CInstCustom::IsSharedIdInUse(CInstCustom* root)
{
    if (m_sharedId <= 0)
        return false;
    if (root != nullptr)
        return ContainsSharedId(m_sharedId, root, this);
    // One count can be this module's own, so only a second one shows another user.
    return m_synth != nullptr && m_synth->GetModuleSyncCount(m_sharedId) > 1;
}

bool CInstCustom::ContainsSharedId(int16_t id, CInst* module, CInstCustom* excluded)
{
    // Empty slots and components that are not modules end the recursion here as well.
    if (id <= 0 || module == nullptr || !module->IsCustom() || module == excluded)
        return false;
    auto* custom = static_cast<CInstCustom*>(module);
    if (custom->m_sharedId == id)
        return true;
    for (CInst* component : custom->m_content->m_components)
        if (ContainsSharedId(id, component, excluded))
            return true;
    return false;
}

// Attach list and error flag -----------------------------------------------------------------

void CInstCustom::AddToAttachList(CInst* component)
{
    // A duplicate entry would make the member hear each notice twice, and RemoveFromAttachList
    // would take out only one of them.
    if (std::find(m_attachList.begin(), m_attachList.end(), component) == m_attachList.end())
        m_attachList.push_back(component);
}

void CInstCustom::RemoveFromAttachList(CInst* component)
{
    auto found = std::find(m_attachList.begin(), m_attachList.end(), component);
    if (found != m_attachList.end())
        m_attachList.erase(found);
}

void CInstCustom::RepaintInShownModule()
{
    if (m_synth != nullptr && IsInRootModule())
        m_synth->InvalidateModuleRect(this, platform::RectF{0, 0, 0, 0}, true);
}

void CInstCustom::SetErrorFlag()
{
    // The climb can stop here because a marked module has marked its ancestors too; OnAttach
    // renews this when a marked module joins a parent.
    if (m_errorFlag)
        return;
    m_errorFlag = true;
    if (m_parent != nullptr)
        m_parent->SetErrorFlag();
    RepaintInShownModule();
}

void CInstCustom::UpdateErrorFlag(bool propagate)
{
    // This method can clear the flag but never sets it, so an unmarked module also ends the climb.
    if (!m_errorFlag)
        return;
    bool error = false;
    for (CLink* link : m_content->m_links)
        if (link->m_pushLoopMark || link->m_pullLoopMark)
            error = true;
    for (CInst* component : m_content->m_components)
        if (component != nullptr && component->HasError())
            error = true;
    // Stored before the parent checks, since the parent reads it through HasError. If the error
    // remains, the parent is still asked and stays marked.
    m_errorFlag = error;
    if (!propagate)
        return;
    if (m_parent != nullptr)
        m_parent->UpdateErrorFlag(true);
    RepaintInShownModule();
}

// Searches -----------------------------------------------------------------------------------

CInst* CInstCustom::FindComponentByType(int16_t typeCode)
{
    for (CInst* component : m_content->m_components)
    {
        if (component == nullptr)
            continue;
        // A sub-module of the wanted type is itself the result, ahead of anything inside it.
        if (component->GetTypeId() == typeCode)
            return component;
        if (component->IsCustom())
            if (CInst* found = static_cast<CInstCustom*>(component)->FindComponentByType(typeCode))
                return found;
    }
    return nullptr;
}

void CInstCustom::CollectComponentsOfType(std::vector<CInst*>& result, int16_t typeCode,
                                          size_t maximum)
{
    m_content->CollectByType(result, typeCode, maximum);
}

CInstPresetManager* CInstCustom::FindPresetManager()
{
    // The module's own manager wins over those in sub-modules, which are tried in content order.
    if (m_presetManager != nullptr)
        return m_presetManager;
    for (CInst* component : m_content->m_components)
        if (component != nullptr && component->IsCustom())
            if (CInstPresetManager* found =
                    static_cast<CInstCustom*>(component)->FindPresetManager())
                return found;
    return nullptr;
}

CInst* CInstCustom::FindHelpComponent()
{
    for (CInst* component : m_content->m_components)
        if (component != nullptr && component->GetTypeId() == kHelpTypeCode)
            return component;
    return nullptr;
}

std::string CInstCustom::GetModuleHelpText()
{
    // The cast gives null both when no component was found and when the one found has another
    // class, so both cases return an empty text.
    auto* help = dynamic_cast<CInstMHelp*>(FindHelpComponent());
    return help != nullptr ? help->ReadHelpText() : std::string();
}

void CInstCustom::UpdatePropertyControlsRecursive()
{
    for (CInst* component : m_content->m_components)
    {
        if (component == nullptr)
            continue;
        // A component shown in a property panel is updated and not entered, even if it is a
        // module; other modules are searched further.
        if (component->IsInPropertyPanel())
            component->UpdatePropertyControl();
        else if (component->IsCustom())
            static_cast<CInstCustom*>(component)->UpdatePropertyControlsRecursive();
    }
}

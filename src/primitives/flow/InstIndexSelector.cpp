/*
 * Turns a comma-separated text into a list of options, keeps one of them selected and gives out
 * its index and text. RefreshOptions does the central work on construction, on update and on
 * triggers, and its answer decides whether a trigger travels on to the outputs. A control hosted
 * in the property panel is only told by triggers that something changed; it reads the data back
 * through R2L_GetInt and R2L_GetString, and the user's choice returns through OnPropertyValue.
 */
#include "primitives/flow/InstIndexSelector.h"

#include "engine/Helpers.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/EmbeddedModule.h"
#include "graph/InstCustom.h"
#include "graph/InstProperty.h"
#include "graph/OutputTrigger.h"
#include "primitives/gui/PropertyControls.h"

#include <algorithm>

namespace
{

constexpr int kOptionsInput = 0;
constexpr int kSortInput = 1;
constexpr int kNameInput = 2;
constexpr int kIndexOutput = 0;
constexpr int kTextOutput = 1;
// The request of the hosted control for every option.
constexpr int kJoinedOptions = 2;
// The hosted control's inputs: its owner's label, the selection, the options.
constexpr int kControlLabelInput = 0;
constexpr int kControlSelectionInput = 1;
constexpr int kControlOptionsInput = 3;

} // namespace

CInstIndexSelector::CInstIndexSelector(CInstCustom* parent, platform::PointF position)
    : CInstOptionSelector(kTypeId, parent, position)
{
    // The row texts sit half a grid unit further in than the base's.
    m_textIndent = 0.5f;
    RefreshOptions();
    // Has UpdateOutputs read the inputs again after a load, as the read above happens before any
    // link is made.
    RegisterForUpdateAfterLoad();
}

CInstIndexSelector::~CInstIndexSelector()
{
    // As a property component: out of its module's list however it is deleted.
    RemoveFromModuleAttachList();
    // Deleted only after the component has left the module's list.
    delete m_propertyItem;
    m_propertyItem = nullptr;
}

std::string CInstIndexSelector::GetName()
{
    return ComponentText(22582, "Index Selector");
}

std::string CInstIndexSelector::GetHelpText()
{
    return ComponentText(22581, "Shows a list of options taken from a comma-separated text "
                                "and outputs the index and the text of the selected one.");
}

void CInstIndexSelector::Load(platform::Archive& archive, int version)
{
    CInstOptionSelector::Load(archive, version);
    // Reads in the order Save writes: the base's data first, then the panel part. The callback
    // lets the item be made on demand.
    LoadPropertyPart(archive, version, *this, m_inPanel, m_propertyItem,
                     [this] { return CreatePropertyItem(); });
}

void CInstIndexSelector::Save(platform::Archive& archive)
{
    CInstOptionSelector::Save(archive);
    SavePropertyPart(archive, m_inPanel, m_propertyItem);
}

void CInstIndexSelector::Detach()
{
    CInstOptionSelector::Detach();
    DetachPropertyPart(*this, m_propertyItem);
}

void CInstIndexSelector::Attach()
{
    CInstOptionSelector::Attach();
    AttachPropertyPart(*this, m_propertyItem);
}

void CInstIndexSelector::OnDetach()
{
    CInstOptionSelector::OnDetach();
    if (GetSynth() != nullptr)
        RefreshPropertiesLinks(*this, m_propertyItem);
}

void CInstIndexSelector::OnAttach()
{
    CInstOptionSelector::OnAttach();
    if (GetSynth() != nullptr)
        RefreshPropertiesLinks(*this, m_propertyItem);
}

void CInstIndexSelector::UpdateOutputs()
{
    RefreshOptions();
}

void CInstIndexSelector::DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                                const platform::RectF* clip, uint32_t flags)
{
    ShowPropertyIcon(*this, m_inPanel);
    CInstOptionSelector::DrawAt(graphics, position, zoom, clip, flags);
}

void CInstIndexSelector::SetData(CStateData* stateData)
{
    // The options go before the selection, so that the control is told of the list before an index
    // into it.
    if (stateData != nullptr && m_inPanel && m_propertyItem != nullptr)
        TriggerControl({kControlOptionsInput, kControlSelectionInput});
}

CEmbeddedModule* CInstIndexSelector::CreatePropertyItem()
{
    if (m_propertyItem == nullptr)
        m_propertyItem = new CEmbeddedModule(this);
    return m_propertyItem;
}

void CInstIndexSelector::RefreshPropertyItem()
{
    if (m_inPanel)
        RemoveFromModuleAttachList();
    else
    {
        CreatePropertyItem();
        // The item keeps its control when the component leaves the panel, so coming back builds no
        // second one.
        if (m_propertyItem->GetModule() == nullptr)
            CreatePropertyControl();
        AddToModuleAttachList();
    }
    // Flipped before the control is triggered, because R2L_GetString answers the joined options
    // only while the flag is set.
    m_inPanel = !m_inPanel;
    if (m_inPanel)
        TriggerControl({kControlOptionsInput, kControlSelectionInput});
    RefreshPropertiesLinks(*this, m_propertyItem);
}

void CInstIndexSelector::OnPropertyValue(int32_t passId, int)
{
    if (m_propertyItem == nullptr)
        return;
    // An index the list does not hold keeps the current selection.
    const int32_t chosen = m_propertyItem->R2L_GetInt(passId, 0);
    // With three options -1 to 2 are accepted, -1 clearing the selection. MarkSelected is used
    // rather than SelectOption, which would send a trigger back into the control that has just
    // reported.
    if (chosen >= -1 && chosen < static_cast<int32_t>(Options().size()))
        MarkSelected(chosen);
    // Fires even when the index was refused or is the one already selected.
    FireOutputs(passId);
    if (IsInRootModule())
        InvalidateOptions();
}

void CInstIndexSelector::CreatePropertyControl()
{
    // Needs the item from CreatePropertyItem and leaves a control that is already there alone.
    if (m_propertyItem == nullptr || m_propertyItem->GetModule() != nullptr)
        return;
    RegisterDropListResource();
    auto* module = new CInstCustom(1, nullptr, {0, 0}, GetSynth());
    module->LoadFromResource(kDropListResource);
    m_propertyItem->SetModule(module);
}

void CInstIndexSelector::UpdatePropertyControl()
{
    if (m_inPanel && GetSynth() != nullptr)
        TriggerControl({kControlLabelInput, kControlOptionsInput, kControlSelectionInput});
}

void CInstIndexSelector::DestroyPropertyControl()
{
    ReleasePropertyControl(*this, m_propertyItem);
}

int32_t CInstIndexSelector::R2L_GetInt(int32_t, int index)
{
    const int32_t selected = GetSelectedIndex();
    // No selection answers 0 just as the first option does; the text output is empty in that case.
    if (index != kIndexOutput || selected < 0)
        return 0;
    return selected;
}

std::string CInstIndexSelector::R2L_GetString(int32_t, int index)
{
    // A request of any thread reads the options and the selection that were in place together.
    std::string answer;
    ReadRows(
        [&](const std::vector<std::string>& options, int32_t selected)
        {
            // Both bounds are checked here, as -1 stands for no selection and must not become an
            // index.
            if (index == kTextOutput && selected >= 0 &&
                static_cast<size_t>(selected) < options.size())
                answer = options[static_cast<size_t>(selected)];
            else if (index == kJoinedOptions && m_inPanel)
                JoinStrings(options, answer, ",", true);
        });
    return answer;
}

void CInstIndexSelector::L2R_TriggerId(int32_t passId, int index)
{
    // A trigger that changes neither list nor selection ends here, so nothing downstream is fired
    // for it.
    if (!RefreshOptions())
        return;
    CSynth* synth = GetSynth();
    if (synth != nullptr && (index == kSortInput || index == kNameInput) && IsInRootModule())
        synth->RequestRedraw(this, nullptr, false);
    // Only the outputs are held to once per pass; the control below is told of every change, even
    // a second one in the same pass.
    if (IsNewPass(passId, m_lastTriggerPassId))
        FireOutputs(passId);
    if (m_inPanel && m_propertyItem != nullptr)
    {
        m_propertyItem->L2R_TriggerId(passId, kControlOptionsInput);
        m_propertyItem->L2R_TriggerId(passId, kControlSelectionInput);
    }
}

void CInstIndexSelector::SelectOption(int32_t index, bool notify)
{
    CInstOptionSelector::SelectOption(index, notify);
    const int32_t passId = NewPassId();
    if (notify)
        FireOutputs(passId);
    // The control is told even when notify is off, so the panel follows a silent selection too.
    if (m_inPanel && m_propertyItem != nullptr)
        m_propertyItem->L2R_TriggerId(passId, kControlSelectionInput);
}

bool CInstIndexSelector::RefreshOptions()
{
    CConnectorIn* optionsInput = GetInput(kOptionsInput);
    CConnectorIn* sortInput = GetInput(kSortInput);
    CConnectorIn* nameInput = GetInput(kNameInput);
    // With any input missing nothing is touched and no change is reported.
    if (optionsInput == nullptr || sortInput == nullptr || nameInput == nullptr)
        return false;
    const std::string text = optionsInput->GetString(NewPassId());
    const bool sorted = sortInput->GetBoolean(NewPassId());
    // An unlinked name input is told apart from a linked one, so that without a link the name
    // never moves the selection.
    const bool followsName = nameInput->HasLinks();
    const std::string name = followsName ? nameInput->GetString(NewPassId()) : std::string();
    // The text and the sort flag are remembered on both paths, so an unchanged list is
    // neither split again nor taken for a change.
    const bool listChanged = text != m_lastOptionsText || sorted != m_lastSorted;
    if (listChanged)
    {
        std::vector<std::string> options;
        SplitString(text, options, ",", true, true);
        // The order is that of plain string comparison: "10,9,2" becomes 10, 2, 9.
        if (sorted)
            std::sort(options.begin(), options.end());
        SetOptions(std::move(options));
        m_lastOptionsText = text;
        m_lastSorted = sorted;
    }

    const std::vector<std::string>& options = Options();
    // Read after SetOptions, then only forced into range: with two options an index of 5 becomes
    // 0, and with none it becomes -1.
    const int32_t before = GetSelectedIndex();
    const auto count = static_cast<int32_t>(options.size());
    if (count == 0)
        MarkSelected(-1);
    else if (before < 0 || before >= count)
        MarkSelected(0);

    if (followsName)
    {
        const int32_t selected = GetSelectedIndex();
        // The range step above makes this access valid. A selection that already bears the name
        // stays, so with "a,b,a" and index 2 the name a does not pull it back to 0.
        const bool keeps = selected >= 0 && options[static_cast<size_t>(selected)] == name;
        if (!name.empty() && !keeps)
        {
            auto found = std::find(options.begin(), options.end(), name);
            // The first match wins; an empty or unknown name leaves the selection as it is.
            if (found != options.end())
                MarkSelected(static_cast<int32_t>(found - options.begin()));
        }
    }
    // The list counts as a change of its own, since the same index may now stand for another text.
    return listChanged || GetSelectedIndex() != before;
}

void CInstIndexSelector::FireOutputs(int32_t passId)
{
    TriggerOutput(*this, kIndexOutput, passId);
    TriggerOutput(*this, kTextOutput, passId);
}

void CInstIndexSelector::TriggerControl(std::initializer_list<int> inputs)
{
    if (m_propertyItem == nullptr)
        return;
    for (int input : inputs)
        m_propertyItem->L2R_TriggerId(NewPassId(), input);
}

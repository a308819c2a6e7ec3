/*
 * Gives a component its entry in the property panel through an owned item that hosts a small
 * control module. RefreshPropertyItem switches the entry on and off and builds item and control on
 * demand. The free functions do the work on an owner and item passed in, and the methods hand them
 * their own. Switching, attaching and detaching also re-link the "Properties" wireless outputs, so
 * that these follow the module's attach list.
 */
#include "graph/InstProperty.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/support/graphics/GOEditPrimitive.h"
#include "editor/support/graphics/GOStdPrimitiveBackground.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/EmbeddedModule.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/InstWirelessOut.h"
#include "platform/Archive.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"

CInstProperty::CInstProperty(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInst(typeId, parent, position)
{
}

CInstProperty::~CInstProperty()
{
    // A read property part or the panel put it into its module's list; a component deleted
    // without a detach (a record the reader refused after that part) leaves it here.
    RemoveFromModuleAttachList();
    delete m_propertyItem;
    m_propertyItem = nullptr;
}

CEmbeddedModule* CInstProperty::CreatePropertyItem()
{
    m_propertyItem = new CEmbeddedModule(this);
    return m_propertyItem;
}

// Each call flips the state: the first puts the component in, the next takes it out. Leaving keeps
// the item and its control, so a later entry can use them again.
void CInstProperty::RefreshPropertyItem()
{
    if (!m_inPanel)
    {
        if (m_propertyItem == nullptr)
            CreatePropertyItem();
        // An item can exist without a control, since ReleasePropertyControl empties it but leaves
        // the item in place.
        if (m_propertyItem->GetModule() == nullptr)
            CreatePropertyControl();
        m_propertyItem->L2R_TriggerId(NewPassId(), 1);
        AddToModuleAttachList();
        m_inPanel = true;
    }
    else
    {
        RemoveFromModuleAttachList();
        m_inPanel = false;
    }
    // Runs for both directions, after the list and the flag have changed. On the way out the item
    // still hosts its control, so the early return for an empty item does not stop the re-linking.
    RefreshPropertiesLinks();
}

void RefreshPropertiesLinks(CInst& owner, CEmbeddedModule* item)
{
    if (item == nullptr || item->GetModule() == nullptr || owner.GetParent() == nullptr)
        return;
    std::vector<CInstWirelessOut*> outs;
    owner.GetParent()->FindMatchingWirelessOuts(nullptr, outs, kCtView, kPropertiesBusLabel);
    for (CInstWirelessOut* out : outs)
        out->UpdateLinks();
}

void ShowPropertyIcon(CInst& owner, bool inPanel)
{
    // The background belongs to the descriptor that every component of the type shares, so
    // its mark is set before each drawing.
    // Value edits carry the edit body in place of the standard one.
    CPrimitiveSymbol* symbol = owner.GetSymbol();
    if (symbol == nullptr)
        return;
    CGOPrimitiveElement* body = symbol->FindGraphic(CGOStdPrimitiveBackground::kKind);
    if (body == nullptr)
        body = symbol->FindGraphic(CGOEditPrimitiveBackground::kKind);
    // The cast gives null both when neither graphic was found and when the one found is no
    // background, and then nothing is marked.
    if (auto* background = dynamic_cast<CGOPrimitiveBackground*>(body))
        background->SetPropertyIcon(inPanel);
}

void SavePropertyPart(platform::Archive& archive, bool inPanel, CEmbeddedModule* item)
{
    // LoadPropertyPart reads these bytes in the same order, so both must change together. A
    // component in the panel with an item gives 1, 1 and the item's data; one that never had an
    // item gives 0, 0.
    archive << static_cast<uint8_t>(inPanel ? 1 : 0);
    archive << static_cast<uint8_t>(item != nullptr ? 1 : 0);
    if (item != nullptr)
        item->Save(archive);
}

void LoadPropertyPart(platform::Archive& archive, int version, CInst& owner, bool& inPanel,
                      CEmbeddedModule*& item, const std::function<CEmbeddedModule*()>& makeItem)
{
    inPanel = archive.Get<uint8_t>() != 0;
    if (archive.Get<uint8_t>() == 0)
        return;
    // An item already present is loaded in place, so pointers to it stay good. The function passed
    // in must not return null, as the result is used at once.
    if (item == nullptr)
        item = makeItem();
    item->Load(archive, version);
    owner.AddToModuleAttachList();
}

void ReleasePropertyControl(CInst& owner, CEmbeddedModule* item)
{
    if (item == nullptr || item->GetKeepFlag())
        return;
    CSynth* synth = owner.GetSynth();
    // Due events run while the control still exists, and the control is fetched only afterwards,
    // so a change made by such an event is seen.
    if (synth != nullptr && synth->m_schematicWnd != nullptr && synth->m_scheduler != nullptr)
        synth->m_scheduler->RunDueGuiEvents();
    CInstCustom* control = item->GetModule();
    // The item lets go before the deletion, so it does not point to a destroyed module while the
    // destructor runs.
    item->SetModule(nullptr);
    delete control;
}

void CInstProperty::RefreshPropertiesLinks()
{
    ::RefreshPropertiesLinks(*this, m_propertyItem);
}

void CInstProperty::UpdatePropertyControl()
{
    if (m_propertyItem == nullptr)
        return;
    // Input 0 is triggered before input 1, each under a pass id of its own.
    m_propertyItem->L2R_TriggerId(NewPassId(), 0);
    m_propertyItem->L2R_TriggerId(NewPassId(), 1);
}

void CInstProperty::DestroyPropertyControl()
{
    ReleasePropertyControl(*this, m_propertyItem);
}

void DetachPropertyPart(CInst& owner, CEmbeddedModule* item)
{
    // This call is virtual, so the owner's own override does the re-linking, and it does so before
    // the owner leaves the attach list.
    owner.OnDetach();
    if (item != nullptr && item->GetModule() != nullptr)
        owner.RemoveFromModuleAttachList();
}

void AttachPropertyPart(CInst& owner, CEmbeddedModule* item)
{
    owner.OnAttach();
    if (item != nullptr && item->GetModule() != nullptr)
        owner.AddToModuleAttachList();
}

void CInstProperty::Detach()
{
    CInst::Detach();
    DetachPropertyPart(*this, m_propertyItem);
}

void CInstProperty::Attach()
{
    CInst::Attach();
    AttachPropertyPart(*this, m_propertyItem);
}

void CInstProperty::OnDetach()
{
    // Without an engine the links are left alone; the base step runs either way.
    CInst::OnDetach();
    if (GetSynth() != nullptr)
        RefreshPropertiesLinks();
}

void CInstProperty::OnAttach()
{
    CInst::OnAttach();
    if (GetSynth() != nullptr)
        RefreshPropertiesLinks();
}

void CInstProperty::DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                           const platform::RectF* clip, uint32_t flags)
{
    ShowPropertyIcon(*this, m_inPanel);
    CInst::DrawAt(graphics, position, zoom, clip, flags);
}

void CInstProperty::Save(platform::Archive& archive)
{
    SavePropertyPart(archive, m_inPanel, m_propertyItem);
}

void CInstProperty::Load(platform::Archive& archive, int version)
{
    // The item pointer is passed by reference, and CreatePropertyItem sets the same member, so
    // both assignments store one pointer. The call is virtual, so a subclass can supply its own
    // item.
    LoadPropertyPart(archive, version, *this, m_inPanel, m_propertyItem,
                     [this] { return CreatePropertyItem(); });
}

#pragma once
// The base of the property components: components that can show themselves as an item of
// their module's property panel, where the user edits their value through a small control
// module. The base keeps the property item (the host of the control and its stored layout),
// whether the component is in the panel, their saved form, and the re-linking of the module's
// "Properties" wireless outputs whenever the panel's items change. Subclasses build the
// control (CreatePropertyControl) and take its values (OnPropertyValue).

#include "graph/Inst.h"

#include <functional>

// The parts of a property component that components on another base share with
// CInstProperty.
// The owner's module's "Properties" wireless outputs search their inputs again; nothing
// without an item hosting a control, or without a parent.
void RefreshPropertiesLinks(CInst& owner, CEmbeddedModule* item);
// Marks the background of the owner's descriptor as in the panel or not, before drawing.
void ShowPropertyIcon(CInst& owner, bool inPanel);
// One byte for the panel flag, one for whether an item follows, then the item.
void SavePropertyPart(platform::Archive& archive, bool inPanel, CEmbeddedModule* item);
// Reads that form; an item that follows is loaded into the one made through makeItem when
// there is none yet, and the owner joins its module's attach list.
void LoadPropertyPart(platform::Archive& archive, int version, CInst& owner, bool& inPanel,
                      CEmbeddedModule*& item, const std::function<CEmbeddedModule*()>& makeItem);
// Lets go of the item's control module, keeping its layout, unless the item is kept; due GUI
// events run first while a schematic window exists.
void ReleasePropertyControl(CInst& owner, CEmbeddedModule* item);
// After the owner's own Detach: its OnDetach, which re-links the "Properties" outputs without
// it, then it leaves its module's attach list while its item hosts a control.
void DetachPropertyPart(CInst& owner, CEmbeddedModule* item);
// After the owner's own Attach: its OnAttach, which re-links the "Properties" outputs to its
// control, then it joins its module's attach list while its item hosts a control.
void AttachPropertyPart(CInst& owner, CEmbeddedModule* item);

class CInstProperty : public CInst
{
public:
    CInstProperty(int16_t typeId, CInstCustom* parent, platform::PointF position);
    // Deletes the property item with its control module.
    ~CInstProperty() override;

    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    bool IsInPropertyPanel() override { return m_inPanel; }
    bool IsProperty() override { return true; }
    // A component in the panel is drawn with its background's highlight outline.
    void DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                const platform::RectF* clip, uint32_t flags) override;
    CEmbeddedModule* GetPropertyItem() override { return m_propertyItem; }
    // Puts the component into its module's property panel, or takes it out.
    void RefreshPropertyItem() override;
    // The control reads the component's values again.
    void UpdatePropertyControl() override;
    // Lets go of the control module, keeping its layout; a control that a child-index path
    // runs through stays.
    void DestroyPropertyControl() override;

    // Makes an empty property item owned by the component; only when there is none yet.
    virtual CEmbeddedModule* CreatePropertyItem();

    // The module's "Properties" wireless outputs search their inputs again; nothing without
    // an item hosting a control, or without a parent.
    void RefreshPropertiesLinks();

protected:
    bool m_inPanel = false;
    // Owned; null until made.
    CEmbeddedModule* m_propertyItem = nullptr;
};

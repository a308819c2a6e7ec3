#pragma once
// The module: a component that holds a sub-schematic (its content of components and links)
// and keeps the engine pointer for everything below it. The error flag marks every module on
// the path to a faulty component; the attach list holds the components inside that hear of the
// module's OnDetach and OnAttach; the shared id counts several modules together in the engine.

#include "graph/Inst.h"

#include <string>
#include <vector>

class CAutoModuleGui;
class CAutoPropertiesGui;
class CInstModuleGui;
class CInstPresetManager;
class CInstWirelessIn;
class CInstWirelessOut;
class CModuleContent;
class CSynth;

class CInstCustom : public CInst
{
public:
    // The engine argument wins; without one the parent's engine is taken. Type codes 542 and
    // 543 make a module of type code 1. A module makes no connectors of its own here. The
    // module joins its parent's attach list.
    CInstCustom(int16_t typeCode, CInstCustom* parent, platform::PointF position, CSynth* synth);
    // Drops the engine's export settings of the module, detaches (unless the engine is going
    // away) and deletes the content with everything inside.
    ~CInstCustom() override;

    CSynth* GetSynth() override { return m_synth; }
    bool IsCustom() override { return true; }
    bool IsModule() override { return true; }
    bool HasBodyControl() override { return true; }
    bool HasError() override { return m_errorFlag; }

    // Engine and tree.
    // A link owned by the module from the output to the input, appended to the content.
    CLink* AddLink(CConnectorOut* output, CConnectorIn* input);
    // AddLink(outputs[i], inputs[j]) when both indexes lie in their vectors.
    void AddLinkByIndex(std::vector<CConnectorOut*>& outputs, std::vector<CConnectorIn*>& inputs,
                        size_t i, size_t j);
    void ReparseTree() override;
    void NotifyTree() override;
    void UpdateAll() override;
    void UpdateOutputs() override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;

    // Size and geometry (grid units): the body with a two-unit margin on the left.
    platform::RectF GetRect(float zoom) override;
    platform::RectF GetLabelRect(platform::PointF origin) override;
    // Width from the size less the margin, at least 2; height from the size with a current GUI,
    // else 3, at least what the pins need. True when either changed.
    bool Resize(platform::PointF size) override;
    int32_t GetGridWidth() const { return m_gridWidth; }
    int32_t GetGridHeight() const { return m_gridHeight; }

    // Shared id.
    void SetSharedId(int16_t id);
    // Drops the id of this module and of every sub-module, depth first.
    void ClearSharedId();
    int32_t GetSharedIdCount();
    // With a root: another module of the root's tree carries the id. Without: the engine
    // counts it more than once.
    bool IsSharedIdInUse(CInstCustom* root);
    // The module or one of its sub-modules, other than the excluded one (whose subtree is not
    // searched either), carries the id.
    static bool ContainsSharedId(int16_t id, CInst* module, CInstCustom* excluded);

    void AddToAttachList(CInst* component);
    void RemoveFromAttachList(CInst* component);
    // Marks the module and its ancestors up to the first one already marked.
    void SetErrorFlag();
    // Clears the flag unless a link inside carries a loop mark or a component inside reports
    // an error; with propagation the parent checks again.
    void UpdateErrorFlag(bool propagate);

    // Searches, depth first in content order.
    CInst* FindComponentByType(int16_t typeCode);
    // Appends the matches (a matching sub-module is not searched); stops once the list holds
    // the maximum (0: no limit).
    void CollectComponentsOfType(std::vector<CInst*>& result, int16_t typeCode, size_t maximum);
    CInstPresetManager* FindPresetManager();
    // The first module help component of the content; null when none.
    CInst* FindHelpComponent();

    void UpdatePropertyControlsRecursive();

    // Automatic hook-ups: whether each exists and is enabled; its parts (an existing but
    // disabled hook-up still answers; null without hook-up); whether a component is that part.
    bool IsAutoGuiEnabled();
    bool IsAutoPropertiesEnabled();
    CInst* GetAutoGui();
    CInstWirelessIn* GetAutoGuiWirelessIn();
    CInstWirelessOut* GetAutoGuiWirelessOut();
    CInst* GetAutoPropertiesGui();
    CInstWirelessOut* GetAutoPropertiesWirelessOut();
    bool IsAutoGui(CInst* component);
    bool IsAutoGuiWirelessIn(CInst* component);
    bool IsAutoGuiWirelessOut(CInst* component);
    bool IsAutoPropertiesGui(CInst* component);
    bool IsAutoPropertiesWirelessOut(CInst* component);

    // Wireless searches (the module walks, the wireless components decide the matches).
    // Tries the matching wireless ins of this module and below for the out; true when this
    // module is the out's own home module.
    bool CollectWirelessInsFor(CInstWirelessOut* out);
    // The outs that compete with the out for the same ins, from this module up through its
    // ancestors until a level finds some. A type below 0 switches the type-and-label test off.
    void FindMatchingWirelessOuts(CInstWirelessOut* out, std::vector<CInstWirelessOut*>& result,
                                  int type, const std::string& label);
    // The outs that can feed the in, from this module up to the root.
    void FindWirelessOutsForIn(CInstWirelessIn* in, std::vector<CInstWirelessOut*>& result,
                               int type, const std::string& label);
    // The wireless ins of this module tree that no out feeds.
    void CollectUnlinkedWirelessIns(std::vector<CInstWirelessIn*>& result);
    // The type 419 outs held directly by this module.
    void CollectGrandparentWirelessOuts(std::vector<CInstWirelessOut*>& result);
    bool HasGrandparentWirelessOut();
    // The module directly holds an out other than type 419 that matches, or an enabled
    // hook-up's out matches.
    bool HasMatchingWirelessOut(CInstWirelessOut* out);
    // The module directly holds a type 419 out that matches.
    bool HasMatchingGrandparentOut(CInstWirelessOut* out);
    // A sub-module of this module directly holds a type 419 out that matches.
    bool HasSubModuleWithMatchingGrandparentOut(CInstWirelessOut* out);
    // Every out of this module tree (and of the enabled hook-ups) searches its ins again.
    void RefreshAllWirelessLinks();
    // Relinks what a component added to or changed in this module affects.
    void RelinkWireless(CInst* component, int type, const std::string& label);

    // The engine of the schematic; not owned.
    CSynth* m_synth;
    std::vector<CInst*> m_attachList;
    CModuleContent* m_content;
    // Body size when the module has no current GUI.
    int32_t m_gridWidth = 6;
    int32_t m_gridHeight = 3;
    // Scroll offset (pixels) and zoom of the editor view while this module is shown.
    float m_viewOriginX = 0;
    float m_viewOriginY = 0;
    // From the preference "Default Zoom".
    float m_zoom;
    CInstPresetManager* m_presetManager = nullptr;
    // The module GUI that gives the module its size; null when it shows none.
    CInstModuleGui* m_currentGui = nullptr;
    CInstModuleGui* m_panelGui = nullptr;
    uint16_t m_formatVersion = 170;
    uint8_t m_xShift = 0;
    uint8_t m_yShift = 0;
    int16_t m_sharedId = 0;
    bool m_propertyViewPinned = false;
    // Left out (written as an empty slot, without its links) while the engine exports.
    bool m_purgeable = false;
    bool m_syncMarkerSuppressed = false;
    bool m_errorFlag = false;
    // Owned; null until needed.
    CAutoModuleGui* m_autoModuleGui = nullptr;
    CAutoPropertiesGui* m_autoPropertiesGui = nullptr;

private:
    // Type 419 outs held directly by a sub-module that pass the out's (or in's) match test.
    void FindGrandparentOutsForOut(CInstWirelessOut* out, std::vector<CInstWirelessOut*>& result,
                                   int type, const std::string& label);
    void FindGrandparentOutsForIn(CInstWirelessIn* in, std::vector<CInstWirelessOut*>& result,
                                  int type, const std::string& label);

    void ReleaseSharedId();
    void CountSharedId();
    // A repaint of the whole module when it lies in the module shown.
    void RepaintInShownModule();

    // True while this module holds one count of its shared id in the engine, so that a module
    // detached twice (removed, then deleted) releases it once.
    bool m_sharedIdCounted = false;
};

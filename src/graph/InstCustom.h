#pragma once
// The module: a component that holds a sub-schematic (its content of components and links)
// and keeps the engine pointer for everything below it. The error flag marks every module on
// the path to a faulty component; the attach list holds the components inside that hear of the
// module's OnDetach and OnAttach; the shared id counts several modules together in the engine.

#include "graph/Inst.h"

#include <string>
#include <vector>

class CInstModuleGui;
class CInstPresetManager;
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
    // The help text of that component; empty when there is none.
    std::string GetModuleHelpText();

    void UpdatePropertyControlsRecursive();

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

private:
    void ReleaseSharedId();
    void CountSharedId();
    // A repaint of the whole module when it lies in the module shown.
    void RepaintInShownModule();

    // True while this module holds one count of its shared id in the engine, so that a module
    // detached twice (removed, then deleted) releases it once.
    bool m_sharedIdCounted = false;
};

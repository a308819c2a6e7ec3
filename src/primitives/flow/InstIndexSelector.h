#pragma once
// A list of options taken from a comma-separated text (input 0), sorted on request (input 1),
// of which one is selected: by a click on its row, by name (input 2), or through a drop list
// in the module's property panel. Output 0 gives the selected index, output 1 its text.
//
// In the property panel the component hosts a control module (MODULE resource 4004) as a
// property component does: the control reads the options joined with "," from the owner's
// output 2 and the selection from output 0, and its output 0 gives the index the user chose.

#include "streams/devices/OptionSelector.h"

class CEmbeddedModule;

class CInstIndexSelector final : public CInstOptionSelector
{
public:
    static constexpr int16_t kTypeId = 408;
    static constexpr int kDropListResource = 4004;

    CInstIndexSelector(CInstCustom* parent, platform::PointF position);
    ~CInstIndexSelector() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // After the option selector's data: the panel flag and the property item, as property
    // components save them.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    // Refreshes the options.
    void UpdateOutputs() override;
    bool IsInPropertyPanel() override { return m_inPanel; }
    bool IsProperty() override { return true; }
    void DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                const platform::RectF* clip, uint32_t flags) override;
    // A state given while in the panel has the control read the options and selection again.
    void SetData(CStateData* stateData) override;
    CEmbeddedModule* GetPropertyItem() override { return m_propertyItem; }
    // Puts the component into its module's property panel, or takes it out.
    void RefreshPropertyItem() override;
    // The control's output 0 becomes the selection; both outputs fire with the pass id.
    void OnPropertyValue(int32_t passId, int index) override;
    void CreatePropertyControl() override;
    void UpdatePropertyControl() override;
    void DestroyPropertyControl() override;
    // Output 0: the selected index, 0 when nothing is selected.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    // Output 1: the selected option's text; 2, while in the panel: the options joined with
    // "," without the empty ones.
    std::string R2L_GetString(int32_t passId, int index) override;
    // Refreshes; a change fires both outputs once per pass id and, in the panel, reaches the
    // control.
    void L2R_TriggerId(int32_t passId, int index) override;
    // Stores the selection; then, with a fresh pass id, fires both outputs when notify is set
    // and tells the control in the panel.
    void SelectOption(int32_t index, bool notify) override;

    // Makes an empty property item owned by the component; only when there is none yet.
    CEmbeddedModule* CreatePropertyItem();
    // Reads the options text, splits it again when it or the sort flag changed, keeps the
    // selection in range and follows the name at input 2. True when the options or the
    // selection changed.
    bool RefreshOptions();

    int32_t m_lastTriggerPassId = -1;
    bool m_inPanel = false;
    // Owned; null until made.
    CEmbeddedModule* m_propertyItem = nullptr;
    std::string m_lastOptionsText;
    bool m_lastSorted = false;

private:
    // Fires outputs 0 and 1 with the pass id.
    void FireOutputs(int32_t passId);
    // Triggers, each with a fresh pass id, into the hosted control's inputs.
    void TriggerControl(std::initializer_list<int> inputs);
};

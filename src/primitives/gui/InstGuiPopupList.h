#pragma once
// A selection box on a front panel: it draws the selected entry of its list in an area of its
// view and, on a click there, opens its own list window over the box with the selected entry
// on it. Entries come from a comma- or line-separated item text and are chosen by text.

#include "primitives/gui/InstViewAreaControl.h"
#include "primitives/gui/QMGuiPopupList.h"

#include <string>
#include <vector>

class CInstGuiPopupList final : public CInstViewAreaControl, public IPopupListOwner
{
public:
    static constexpr int16_t kTypeId = 194;
    static constexpr int32_t kDefaultRows = 8;

    CInstGuiPopupList(CInstCustom* parent, platform::PointF position);
    ~CInstGuiPopupList() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // The selected text.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // Reads the items again.
    void UpdateOutputs() override;
    // Output 2: the selected text's position among the items (0 when it is none of them).
    int32_t R2L_GetInt(int32_t passId, int index) override;
    // Output 1: the selected text.
    std::string R2L_GetString(int32_t passId, int index) override;
    // Input 5 reads the items, input 7 selects by index.
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;

    void OnListChoice(const std::string& text) override;
    void OnListClosed() override;

    const std::string& GetSelectedText() const { return m_selected; }
    const std::vector<std::string>& GetItems() const { return m_items; }
    CQMGuiPopupList& GetList() { return m_list; }

protected:
    // A press in the area opens the list, and the view's links hold the mouse capture.
    void OnAreaPress(int32_t passId) override;

private:
    void ReadItems(int32_t passId);
    // Opens the list unless it is open; answers whether a list is open afterwards.
    bool OpenList(int32_t passId);

    CQMGuiPopupList m_list{this};
    std::string m_selected;
    std::vector<std::string> m_items;
};

#pragma once
// A selection box on a front panel: it draws the selected entry of its list in an area of its
// view and, on a click there, opens its own list window over the box with the selected entry
// on it. Entries come from a comma- or line-separated item text and are chosen by text.

#include "primitives/gui/InstViewAreaControl.h"
#include "primitives/gui/QMGuiPopupList.h"

#include <atomic>
#include <memory>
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

    std::string GetSelectedText() const { return *Selected(); }
    std::vector<std::string> GetItems() const { return *Items(); }
    CQMGuiPopupList& GetList() { return m_list; }

protected:
    // A press in the area opens the list, and the view's links hold the mouse capture.
    void OnAreaPress(int32_t passId) override;

private:
    using ItemList = std::vector<std::string>;

    void ReadItems(int32_t passId);
    // Opens the list unless it is open; answers whether a list is open afterwards.
    bool OpenList(int32_t passId);
    std::shared_ptr<const ItemList> Items() const { return m_items.load(); }
    std::shared_ptr<const std::string> Selected() const { return m_selected.load(); }
    void SetSelected(std::string text);
    // The list window belongs to the GUI thread: an open one takes the new items and selection
    // there, at once under the GUI lock, else on the GUI thread's next pass.
    void RefreshOpenList();
    void RefreshOpenListLocked();

    CQMGuiPopupList m_list{this};
    // A trigger of the audio thread and one of the GUI thread, and a paint, may meet here: a
    // new selection or item list replaces the old one whole, and a reader keeps what it took.
    std::atomic<std::shared_ptr<const std::string>> m_selected;
    std::atomic<std::shared_ptr<const ItemList>> m_items;
    // Cleared under the GUI lock when the component goes, for calls posted to the GUI thread.
    std::shared_ptr<CInstGuiPopupList*> m_self;
};

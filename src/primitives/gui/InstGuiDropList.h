#pragma once
// A drop list on a front panel: on a trigger it shows its item text (entries separated by
// commas or line breaks, "<<" and ">>" around a submenu, "-----" a separator) as a popup menu
// at a point of its view and reports the entry chosen. Long lists are split into columns that
// fit the screen, or left to one scrolling column.

#include "engine/GuiThreadHandOver.h"
#include "graph/DropListItems.h"
#include "graph/Inst.h"

#include <atomic>
#include <memory>

class ISchematicControlParent;
namespace platform
{
class PopupMenu;
}

class CInstGuiDropList final : public CInst
{
public:
    static constexpr int16_t kTypeId = 237;
    // The command of the entry with index 0; every entry's command is this plus its index.
    static constexpr uint32_t kFirstCommand = 63000;

    CInstGuiDropList(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // The selected index.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // Parses the item text and re-reads the index input.
    void UpdateOutputs() override;
    // Output 1 the selected index, output 2 the number of items.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    // Output 0 the selected entry's text.
    std::string R2L_GetString(int32_t passId, int index) override;
    // Input 3 parses, input 4 opens the menu, input 5 selects.
    void L2R_TriggerId(int32_t passId, int index) override;

    int32_t GetSelectedIndex() const { return m_selected; }

    // The menu of the items: rowsPerColumn 0 puts them in one column.
    static platform::PopupMenu BuildMenu(const CDropListItems& items, int32_t rowsPerColumn);
    // Rows per column for the style text and the number of items, by the menu's item height
    // and the screen height; 0 for one column.
    static int32_t RowsPerColumn(const std::string& style, size_t itemCount, int32_t itemHeight,
                                 int32_t screenHeight);
    // The menu of the items in the columns the style text asks for on this screen.
    static platform::PopupMenu BuildMenuForStyle(const CDropListItems& items,
                                                 const std::string& style);
    // Tracks the menu in the window that hosts a view at the pixel position of the view's
    // window area: the chosen command, 0 when it was dismissed.
    static uint32_t TrackMenuAt(ISchematicControlParent& host, const platform::RectF& pixels,
                                const platform::PopupMenu& menu);

private:
    // A new item list from input 3; with rereadIndex a linked index input's value becomes the
    // selection when an item has that index (separators passed over), else 0.
    void Parse(int32_t passId, bool rereadIndex);
    bool HasItem(int32_t index) const;
    void OpenMenu(int32_t passId);

    // The item list as last parsed, for every reader on any thread.
    std::shared_ptr<const CDropListItems> Items() const { return m_items.load(); }

    // A trigger of the audio thread and one of the GUI thread may meet here: a new item list
    // replaces the old one whole, and a reader keeps the list it took until it is done.
    std::atomic<int32_t> m_selected{0};
    std::atomic<std::shared_ptr<const CDropListItems>> m_items;
    // The menu, its view's window and the screen are the GUI thread's: an open triggered on
    // another thread reaches it there.
    CGuiThreadHandOver m_handOver;
};

// Toolbox items: row layout by preview scale, names cut to fit, tags placed from the right,
// the hatch over items the schematic cannot take, the insert counter, the experimental flag
// strip, the quick-key badge, hit tests of the parts and the refused checked state.

#include "editor/support/graphics/GOToolboxItem.h"
#include "editor/support/graphics/ToolboxListWnd.h"
#include "editor/support/toolbox/LibraryFiles.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/QuickKeys.h"
#include "editor/schematic/UiFont.h"
#include "engine/ScopedUserFolders.h"
#include "graph/Inst.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/RecordingGraphics.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "registry/PrimitiveSymbol.h"
#include "style/UiStyle.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Kind = platform::RecordingGraphics::Kind;

// Joins with a single slash and lets the fixture build paths from plain strings. Being in the
// unnamed namespace, it stays local to these tests.
std::string operator/(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

// The toolbox window's side of an item: whether the schematic takes it, and the list.
class FakeOwner : public IToolboxItemOwner
{
public:
    // Ignores which item is asked about: one switch answers for all of them, and a test flips it
    // between two drawings.
    bool CanInsertItem(const CGOToolboxItem*) const override { return canInsert; }
    // Hands out the owner's own list, so a selection made on that list is what an item sees when
    // it works out its checked state and its insert count.
    const CToolboxListWnd* GetItemList() const override { return &list; }

    bool canInsert = true;
    CToolboxListWnd list;
};

// A prototype component with a name and a descriptor of the test's own.
class Prototype : public CInst
{
public:
    // The base is constructed without a descriptor and m_symbol is set afterwards in the body,
    // since a derived class cannot initialise a base member in its initialiser list. The tests
    // declare the symbol before the item, so it outlives the item that refers to it.
    Prototype(CPrimitiveSymbol* symbol, std::string name)
        : CInst(0, nullptr, {0, 0}), m_name(std::move(name))
    {
        m_symbol = symbol;
    }
    std::string GetName() override { return m_name; }

private:
    std::string m_name;
};

class ToolboxItems : public testing::Test
{
protected:
    // Quick keys are shared state outside the fixture. Resetting them both before and after means
    // a test neither inherits changed keys nor leaves any behind.
    ToolboxItems() { ResetQuickKeys(); }
    ~ToolboxItems() override { ResetQuickKeys(); }

    // An item for a library entry read from a header-only file with the size and keywords.
    std::unique_ptr<CGOToolboxItem> ModuleItem(const std::string& name, float width, float height,
                                               const std::vector<std::string>& keywords = {})
    {
        LibraryHeader header;
        header.name = name;
        header.width = width;
        header.height = height;
        header.keywords = keywords;
        // The running number gives every item a file of its own, so two items in one test cannot
        // overwrite each other.
        const std::string path = m_files / (std::to_string(m_count++) + ".hom");
        // The header takes the whole way through the file format: it is turned into bytes, written
        // to disk and read back by Load, so the items show what a real library entry would give
        // them.
        WriteBytes(path, HomFile(header));
        auto* module = new CModule();
        module->Load(path);
        return std::make_unique<CGOToolboxItem>(&m_owner, module);
    }

    std::unique_ptr<CGOToolboxItem> ComponentItem(CPrimitiveSymbol* symbol, const std::string& name)
    {
        // An item without a module takes its data from the prototype, so the prototype has to be
        // set before the item is laid out or asked for its name.
        auto item = std::make_unique<CGOToolboxItem>(&m_owner, nullptr);
        item->SetPrototype(new Prototype(symbol, name));
        return item;
    }

    // Measures with the given font role and size, so that expected widths follow the fonts of the
    // machine instead of being fixed. The limit of 1000 is far wider than the texts used here. The
    // role and size passed must match those of the part under test.
    platform::RectF Measure(const std::string& text, int32_t role, float size)
    {
        const std::unique_ptr<platform::Font> font = CreateUiFont(role, size);
        return MeasureTextRect(m_graphics, text, font.get(), 1000);
    }

    ScopedUserFolders m_folders;
    // Uses m_folders, and members are initialised in the order of their declaration, so it has to
    // stay below that member. The same holds for m_graphics, which draws on m_bitmap.
    std::string m_files = [this]
    {
        const std::string path = m_folders.Root() + "/files";
        std::filesystem::create_directories(path);
        return path;
    }();
    int m_count = 0;
    FakeOwner m_owner;
    platform::Bitmap m_bitmap{400, 200, platform::kPixelFormat32bppPArgb};
    platform::Graphics m_graphics{&m_bitmap};
};

// Allows a thousandth of a pixel for float rounding. It returns a bool, so a failure reports only
// the row named by the scoped trace, not the numbers.
bool Near(const platform::RectF& a, const platform::RectF& b)
{
    return std::fabs(a.X - b.X) < 1e-3f && std::fabs(a.Y - b.Y) < 1e-3f &&
           std::fabs(a.Width - b.Width) < 1e-3f && std::fabs(a.Height - b.Height) < 1e-3f;
}

} // namespace

TEST_F(ToolboxItems, RowHeightFollowsThePreviewScale)
{
    // A tall row is 7 pixels, the scaled preview, 3 pixels and a 20 pixel text row: 7 + 50 + 3 +
    // 20 = 80. A 400 by 100 preview is limited to 176, the width less 12 on each side, so it
    // becomes 176 by 44 and the row 74 high.
    struct Case
    {
        // Zero and negative scales give the compact row, and so does a scale that leaves almost
        // nothing of the preview: 0.01 turns 100 by 50 into 1 by 0.5.
        float scale;
        float previewWidth;
        float previewHeight;
        float height;
        platform::RectF image; // empty: compact row, image hidden
    };
    // Width 200: previews wider than 176 are scaled down to it.
    const Case cases[] = {
        {0, 100, 50, 21, {}},
        {-1, 100, 50, 21, {}},
        {1, 100, 50, 80, {12, 37, 100, 50}},
        {0.5f, 100, 50, 55, {12, 37, 50, 25}},
        {1, 400, 100, 74, {12, 37, 176, 44}},
        {2, 100, 50, 118, {12, 37, 176, 88}},
        {0.01f, 100, 50, 21, {}},
        {1, 0, 0, 21, {}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.scale << " " << row.previewWidth);
        auto item = ModuleItem("Lowpass", row.previewWidth, row.previewHeight);
        EXPECT_TRUE(item->Layout(&m_graphics, {0, 30}, 200, row.scale));
        EXPECT_TRUE(Near(item->GetRect(), {0, 30, 200, row.height}));
        // An expected image without width marks the compact rows, so the table needs no extra
        // flag.
        const bool compact = row.image.Width == 0;
        EXPECT_EQ(item->IsCompact(), compact);
        EXPECT_EQ(item->GetImage().IsVisible(), !compact);
        if (!compact)
            EXPECT_TRUE(Near(item->GetImage().GetRect(), row.image));
        // The text row is the bottom 20 pixels, or the whole compact row; the star is centred
        // in it one pixel up.
        const float rowTop = compact ? 30 : 30 + row.height - 20;
        const float rowHeight = compact ? 21 : 20;
        // In a compact row (21 - 12) / 2 = 4.5 rounds up to 5, so with the row at 30 the star lies
        // at 34. In the 80 pixel row the text row starts at 90, 8 / 2 = 4, and the star lies at
        // 93.
        EXPECT_TRUE(Near(item->GetFavoriteBtn().GetRect(),
                         {7, std::round((rowHeight - 12) / 2) + rowTop - 1, 12, 12}));
        const platform::RectF label = item->GetLabel().GetRect();
        // The star ends at 7 + 12 = 19, and the label follows one pixel later.
        EXPECT_EQ(label.X, 20);
        EXPECT_EQ(label.Y, std::round((rowHeight - label.Height) / 2) + rowTop);
        // The tags take the rest of the row up to 12 pixels from the right; the add-tag
        // button sits at their right end; the counter covers the item.
        const platform::RectF tags = item->GetTagsPart().GetRect();
        // The gap of 5 follows the label directly because this item has no quick key; a visible
        // badge would push the tags further right.
        EXPECT_FLOAT_EQ(tags.X, label.X + label.Width + 5);
        EXPECT_FLOAT_EQ(tags.X + tags.Width, 188);
        // The button takes the last 10 pixels of the tags: 188 - 10 = 178.
        EXPECT_FLOAT_EQ(item->GetTagsPart().GetAddTagBtn().GetRect().X, 178);
        EXPECT_TRUE(Near(item->GetInsertCounter().GetRect(), item->GetRect()));
    }
}

TEST_F(ToolboxItems, LongNamesAreCutWithAnEllipsis)
{
    const std::string name = "A Rather Long Module Name For A Narrow List";
    auto item = ModuleItem(name, 0, 0);
    item->Layout(&m_graphics, {0, 0}, 400, 0);
    // When the whole name fits, the shown length is the full length, and the text then comes back
    // without an ellipsis.
    EXPECT_EQ(item->GetLabel().GetShownText(item->GetLabel().GetShownLength()), name);

    item->Layout(&m_graphics, {0, 0}, 150, 0);
    const int shown = item->GetLabel().GetShownLength();
    // Both bounds are needed for the checks below: the name must really be cut, and shown + 1 must
    // still be a valid length.
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, int(name.size()));
    const std::string text = item->GetLabel().GetShownText(shown);
    EXPECT_EQ(text, name.substr(0, size_t(shown)) + "...");
    // The longest prefix that fits: the label's room is the width less 34 and the star's 13.
    const float room = 150 - 15 - 7 - 12 - 13;
    // These two checks together pin the cut: the shown text fits in the 103 pixels, and one more
    // character would not. The dots are part of the measured text in both.
    EXPECT_LE(Measure(text, 25, 10).Width, room);
    EXPECT_GT(Measure(item->GetLabel().GetShownText(shown + 1), 25, 10).Width, room);
    EXPECT_FLOAT_EQ(item->GetLabel().GetMeasuredSize().Width, Measure(text, 25, 10).Width);

    // Too narrow for even "...": the last measurement stays.
    item->Layout(&m_graphics, {0, 0}, 40, 0);
    // At a width of 40 the room is 40 - 47 = -7, so no prefix fits and the count from the previous
    // layout is kept. The check therefore depends on the layout at 150 just before it.
    EXPECT_EQ(item->GetLabel().GetShownLength(), shown);

    // The argument is a number of characters: -1 stands for the whole name, 0 leaves only the
    // dots, and 3 keeps "A R", with the space counted.
    EXPECT_EQ(item->GetLabel().GetShownText(-1), name);
    EXPECT_EQ(item->GetLabel().GetShownText(0), "...");
    EXPECT_EQ(item->GetLabel().GetShownText(3), "A R...");
}

TEST_F(ToolboxItems, TagsAreRightAlignedUpToTheFirstThatDoesNotFit)
{
    auto item = ModuleItem("Lowpass", 0, 0, {"Filter", "Audio", "Mono"});
    item->Layout(&m_graphics, {0, 0}, 400, 0);
    const auto tagWidth = [&](const char* tag) { return Measure(tag, 23, 9).Width + 2; };
    // Each tag is its text plus 2, and three tags have two gaps of 2 between them, hence the 4.
    const float wide = tagWidth("Filter") + tagWidth("Audio") + tagWidth("Mono") + 4;

    // Room for all three: first tag rightmost, ending 3 pixels left of the add-tag button.
    item->GetTagsPart().SetRect({100, 0, wide + 3 + 10, 21});
    platform::RecordingGraphics graphics;
    item->Draw(&graphics, 1, {5, 40});
    // The rectangles are produced by drawing, so Draw has to come first. They include its offset
    // of {5, 40}.
    const std::vector<platform::RectF>& tags = item->GetTagsPart().GetDrawnTagRects();
    ASSERT_EQ(tags.size(), 3u);
    // The part ends at 100 + wide + 13. Taking off 10 for the button and 3 for the gap leaves 100
    // + wide, and the offset adds 5.
    EXPECT_FLOAT_EQ(tags[0].X + tags[0].Width, 105 + wide);
    EXPECT_FLOAT_EQ(tags[1].X + tags[1].Width, tags[0].X - 2);
    EXPECT_FLOAT_EQ(tags[2].X + tags[2].Width, tags[1].X - 2);
    EXPECT_FLOAT_EQ(tags[0].Width, tagWidth("Filter"));
    EXPECT_FLOAT_EQ(tags[0].Height, Measure("Filter", 23, 9).Height - 2);
    // The offset is added before rounding, so the tag lands on a whole pixel of the surface and
    // not merely of the item.
    EXPECT_FLOAT_EQ(tags[0].Y, std::round((21 - tags[0].Height) / 2 + 40));

    // "Audio" does not fit: it ends the row although "Mono" alone would.
    const float room = tagWidth("Filter") + 2 + tagWidth("Mono");
    // The case only means something if "Audio" is wider than "Mono" in the font in use. This stops
    // the test when it is not, instead of reporting a wrong count later.
    ASSERT_LT(room, tagWidth("Filter") + 2 + tagWidth("Audio"));
    item->GetTagsPart().SetRect({100, 0, room + 3 + 10, 21});
    item->Draw(&graphics, 1, {0, 0});
    EXPECT_EQ(item->GetTagsPart().GetDrawnTagRects().size(), 1u);
}

TEST_F(ToolboxItems, ItemsTheSchematicCannotTakeAreHatchedButStillHit)
{
    auto item = ModuleItem("Lowpass", 0, 0);
    item->Layout(&m_graphics, {0, 0}, 200, 0);
    // Draws again on each call and counts the hatched fills. Each one found must cover the whole
    // item, moved down by the offset of 10.
    const auto hatches = [&]
    {
        platform::RecordingGraphics graphics;
        item->Draw(&graphics, 1, {0, 10});
        int count = 0;
        for (const auto& record : graphics.GetRecords())
            if (record.kind == Kind::Fill && record.brushType == platform::BrushType::HatchFill)
            {
                platform::RectF bounds;
                record.path.GetBounds(&bounds);
                EXPECT_TRUE(Near(bounds, {0, 10, 200, 21}));
                ++count;
            }
        return count;
    };
    EXPECT_EQ(hatches(), 0);
    // No new layout is needed: the owner is asked again when the item is drawn.
    m_owner.canInsert = false;
    EXPECT_EQ(hatches(), 1);
    // X = 3 lies left of the star, which starts at 7, so the item itself must answer. The point is
    // in layout coordinates and does not include the drawing offset used above.
    EXPECT_EQ(item->HitTest({3, 10}), item.get());
}

TEST_F(ToolboxItems, TheInsertCounterShowsOnTheSelectedItemFromTwo)
{
    auto item = ModuleItem("Lowpass", 0, 0);
    auto other = ModuleItem("Highpass", 0, 0);
    // Both items go into the owner's list, because the selection and its count are kept there and
    // the items only derive theirs from it.
    m_owner.list.SetItems({item.get(), other.get()});
    item->Layout(&m_graphics, {0, 0}, 200, 0);
    // Counts fills in either of the counter's two colours, so a visible counter gives 2 and a
    // hidden one 0.
    const auto counterDiscs = [&]
    {
        platform::RecordingGraphics graphics;
        item->Draw(&graphics, 1, {0, 0});
        int count = 0;
        for (const auto& record : graphics.GetRecords())
            if (record.kind == Kind::Fill &&
                (record.color == GetUiColour(473) || record.color == GetUiColour(474)))
                ++count;
        return count;
    };
    EXPECT_EQ(item->GetInsertCounter().GetText(), "");
    EXPECT_FALSE(item->IsChecked());
    m_owner.list.SelectItem(item.get(), false);
    EXPECT_TRUE(item->IsChecked());
    EXPECT_EQ(item->GetSelectionCount(), 1);
    // A single selection inserts one component, so the text stays empty and nothing is drawn for
    // it; the number appears with a larger count.
    EXPECT_EQ(item->GetInsertCounter().GetText(), "");
    EXPECT_EQ(counterDiscs(), 0);
    m_owner.list.SetSelectionCount(3);
    EXPECT_EQ(item->GetInsertCounter().GetText(), "+3");
    EXPECT_EQ(other->GetInsertCounter().GetText(), "");
    EXPECT_EQ(counterDiscs(), 2);
    // Selecting another item starts again at 1 and does not carry over the 3, and the item
    // selected before drops to 0.
    m_owner.list.SelectItem(other.get(), false);
    EXPECT_EQ(other->GetSelectionCount(), 1);
    EXPECT_EQ(item->GetSelectionCount(), 0);
}

TEST_F(ToolboxItems, ExperimentalTypesGetAFlagStrip)
{
    CPrimitiveSymbol experimental(500);
    experimental.AddFlags(kSymbolFlagExperimental);
    CPrimitiveSymbol plain(501);
    auto flagged = ComponentItem(&experimental, "Trial");
    auto ordinary = ComponentItem(&plain, "Steady");
    // The flag is created during layout, so before that even an experimental type has none.
    EXPECT_EQ(flagged->GetFlag(), nullptr);
    flagged->Layout(&m_graphics, {0, 50}, 200, 0);
    ordinary->Layout(&m_graphics, {0, 50}, 200, 0);
    ASSERT_NE(flagged->GetFlag(), nullptr);
    EXPECT_EQ(ordinary->GetFlag(), nullptr);
    // The strip is 4 pixels wide at the item's left edge and 20 high, one less than the compact
    // row of 21.
    EXPECT_TRUE(Near(flagged->GetFlag()->GetRect(), {0, 50, 4, 20}));
    EXPECT_EQ(flagged->GetTypeId(), 500);
    EXPECT_TRUE(flagged->HasSymbolFlags(0x10 | 0x1));
    EXPECT_FALSE(ordinary->HasSymbolFlags(0x10));
    EXPECT_EQ(flagged->GetName(), "Trial");
}

TEST_F(ToolboxItems, QuickKeyBadgeShowsTheTypesShortcut)
{
    // After the reset in the fixture, type 236 has the key "A" and type 5 has none. The badge
    // takes its text and visibility from that without a layout.
    CPrimitiveSymbol withKey(236);
    CPrimitiveSymbol withoutKey(5);
    auto keyed = ComponentItem(&withKey, "Text");
    auto plain = ComponentItem(&withoutKey, "Other");
    EXPECT_EQ(keyed->GetShortcut().GetText(), "A");
    EXPECT_TRUE(keyed->GetShortcut().IsVisible());
    EXPECT_FALSE(plain->GetShortcut().IsVisible());
    keyed->Layout(&m_graphics, {0, 0}, 300, 0);
    const platform::RectF m = Measure("A", 26, 9);
    const platform::SizeF badge = keyed->GetShortcut().GetMeasuredSize();
    EXPECT_FLOAT_EQ(badge.Height, m.Height - 3);
    // The badge is never narrower than it is high. For example, a text of 6 by 15 gives a height
    // of 12 and a width of max(10, 12) = 12, while a text 10 wide gives 14.
    EXPECT_FLOAT_EQ(badge.Width, std::max(m.Width + 4, m.Height - 3));
    const platform::RectF label = keyed->GetLabel().GetRect();
    // The badge starts 4 pixels before the usual gap of 5 ends, so 1 pixel after the label,
    // whereas the tags are placed as if it began at the full 5.
    EXPECT_FLOAT_EQ(keyed->GetShortcut().GetRect().X, label.X + label.Width + 5 - 4);
    EXPECT_FLOAT_EQ(keyed->GetTagsPart().GetRect().X, label.X + label.Width + 5 + badge.Width + 5);
}

TEST_F(ToolboxItems, AQuickKeyBadgeWithoutKeyIsNotHit)
{
    CPrimitiveSymbol withKey(236);
    CPrimitiveSymbol withoutKey(5);
    auto keyed = ComponentItem(&withKey, "Text");
    auto plain = ComponentItem(&withoutKey, "Other");
    // The rectangles are set by hand, without a layout, so both badges cover the same area around
    // {15, 15} and the key is the only difference between them.
    for (CGOToolboxItem* item : {keyed.get(), plain.get()})
        item->GetShortcut().SetRect({10, 10, 20, 12});
    EXPECT_EQ(keyed->GetShortcut().HitTest({15, 15}), &keyed->GetShortcut());
    EXPECT_EQ(plain->GetShortcut().HitTest({15, 15}), nullptr);
}

TEST_F(ToolboxItems, HitTestsFindTheStarTheAddTagButtonTheTagsAndTheItem)
{
    auto item = ModuleItem("Lowpass", 0, 0, {"Filter"});
    item->Layout(&m_graphics, {0, 100}, 200, 0);
    const auto centre = [](const platform::RectF& r)
    { return platform::PointF{r.X + r.Width / 2, r.Y + r.Height / 2}; };
    EXPECT_EQ(item->HitTest(centre(item->GetFavoriteBtn().GetRect())), &item->GetFavoriteBtn());
    EXPECT_EQ(item->HitTest(centre(item->GetTagsPart().GetAddTagBtn().GetRect())),
              &item->GetTagsPart().GetAddTagBtn());
    const platform::RectF tags = item->GetTagsPart().GetRect();
    // One pixel inside the top left corner is clear of the add-tag button at the right end. The
    // hit is the tags part as a whole, not a single tag.
    EXPECT_EQ(item->HitTest({tags.X + 1, tags.Y + 1}), &item->GetTagsPart());
    // The label is no target of its own: a click on the name counts as a click on the item.
    EXPECT_EQ(item->HitTest(centre(item->GetLabel().GetRect())), item.get());
    // The last pixel inside a compact row laid out at {0, 100}: it covers 0 to 199 across and 100
    // to 120 down, while the two points below lie just outside.
    EXPECT_EQ(item->HitTest({199, 120}), item.get());
    EXPECT_EQ(item->HitTest({200, 110}), nullptr); // half-open
    EXPECT_EQ(item->HitTest({10, 99}), nullptr);
    EXPECT_EQ(item->GetKind(), 504);
    EXPECT_EQ(item->GetFavoriteBtn().GetKind(), 506);
    EXPECT_EQ(item->GetTagsPart().GetKind(), 507);
    EXPECT_EQ(item->GetTagsPart().GetAddTagBtn().GetKind(), 508);
}

TEST_F(ToolboxItems, CheckedStatesAreDerivedAndRefuseSetting)
{
    auto item = ModuleItem("Lowpass", 0, 0);
    // The inner catch checks the message and throws again, because EXPECT_THROW looks only at the
    // type and needs the exception to reach it.
    EXPECT_THROW(
        {
            try
            {
                item->SetChecked(true);
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_STREQ(error.what(), "Not allowed");
                throw;
            }
        },
        std::runtime_error);
    // A refused call must not have changed the state before it threw.
    EXPECT_FALSE(item->IsChecked());
    EXPECT_THROW(item->GetFavoriteBtn().SetChecked(true), std::runtime_error);
    EXPECT_FALSE(item->GetFavoriteBtn().IsChecked());
    // The star's checked state follows the item's favourite flag, so this is the way to change it.
    item->SetFavorite(true);
    EXPECT_TRUE(item->GetFavoriteBtn().IsChecked());
}

TEST_F(ToolboxItems, ModelQueriesAnswerFromTheEntryOrThePrototype)
{
    auto module = ModuleItem("Lowpass", 3, 2, {"Filter"});
    EXPECT_EQ(module->GetName(), "Lowpass");
    EXPECT_EQ(module->GetSearchName(), "Lowpass");
    EXPECT_EQ(module->GetTypeId(), 0);
    EXPECT_TRUE(module->HasTag("Filter"));
    // Tags are compared with their case.
    EXPECT_FALSE(module->HasTag("filter"));
    // Setting tags on the item writes through to its module, so both must report the same list
    // afterwards.
    module->SetTags({"A", "B"});
    EXPECT_EQ(module->GetTags(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(module->GetModule()->GetKeywords(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(module->GetPreviewSize().Width, 3);
    EXPECT_EQ(module->GetPreviewSize().Height, 2);

    CPrimitiveSymbol symbol(77);
    symbol.SetName("Descriptor name");
    symbol.SetKeywords({"Math"});
    auto component = ComponentItem(&symbol, "Shown name");
    // The shown name comes from the prototype, the searched one from its descriptor. For a module
    // both are the entry's name, as checked above.
    EXPECT_EQ(component->GetName(), "Shown name");
    EXPECT_EQ(component->GetSearchName(), "Descriptor name");
    EXPECT_EQ(component->GetDescription(), "");
    EXPECT_TRUE(component->HasTag("Math"));
    EXPECT_FALSE(component->HasPanel());
    EXPECT_FALSE(component->IsSystemModule());

    // With neither a module nor a prototype the queries still answer, with empty values instead of
    // following a null pointer.
    CGOToolboxItem empty(&m_owner, nullptr);
    EXPECT_EQ(empty.GetName(), "");
    EXPECT_TRUE(empty.GetTags().empty());
    EXPECT_EQ(empty.GetPreviewSize().Width, 0);
}

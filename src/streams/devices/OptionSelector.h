#pragma once
// The base of the components that show a list of texts (options) on their body and let the
// user pick one or several with the mouse: the audio device components, the MIDI selectors,
// the index selector and the settings component. The base keeps the options, the selection,
// the body's size and colours, draws the body, turns clicks into selection changes and saves
// the selection; what an option means belongs to the subclass.

#include "graph/Inst.h"
#include "primitives/gui/draw/MouseTarget.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
class Font;
}

// The text when it is narrower than the width (pixels) less 1/4 grid unit on one line;
// otherwise the prefix one character shorter than the first prefix that, followed by "...",
// reaches that limit or a second line, followed by "...". A long text is measured about as far
// as the width shows it.
std::string FitOptionText(platform::Graphics& graphics, const std::string& text,
                          const platform::Font* font, float width, float zoom);

class CInstOptionSelector : public CInst
{
public:
    CInstOptionSelector(int16_t typeId, CInstCustom* parent, platform::PointF position);
    ~CInstOptionSelector() override;

    // Width, stored height and the selection, from format version 13 on; the stored indexes
    // are applied with SelectOption (not by the user) unless their option is disabled.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // Width = size.x - 2, at least 6, rounded half away from zero; the outputs move to it.
    bool Resize(platform::PointF size) override;
    bool HasBodyControl() override { return true; }
    platform::RectF GetRect(float zoom) override;
    platform::RectF GetLabelRect(platform::PointF point) override;
    void DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                const platform::RectF* clip, uint32_t flags) override;
    // The rows, or the empty text when there are no options.
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;
    // A left press toggles every row under the point (absolute grid units).
    void OnMouse(CMouseEventInfo& event) override;
    // The record with id -1 inside the rows (point relative to the component); null elsewhere.
    CMouseTarget* GetMouseTarget(platform::PointF point) override;

    // Single mode: the index becomes the selection (-1 clears it). Multi mode: sets the
    // index's byte, growing the array; a negative index changes nothing. byUser is set for a
    // click; subclasses act on the choice.
    virtual void SelectOption(int32_t index, bool byUser);
    // Single mode: clears the selection whatever the index; multi mode: clears that byte.
    virtual void DeselectOption(int32_t index);
    // A disabled option is drawn in the disabled colours and cannot be chosen.
    virtual bool IsOptionDisabled(int32_t index);
    // Drawn when there are no options.
    virtual std::string GetEmptyText();
    // 5 for fewer than two options, else 2 x count + 3.
    virtual float GetBodyHeight();

    // The options, for the holder of the audio mutex (or the constructor), which alone replaces
    // them; valid until it does.
    const std::vector<std::string>& Options() const { return *m_options; }
    // Replaces the options whole.
    void SetOptions(std::vector<std::string> options);
    // The selection, on any thread. Single mode: the selected index; multi mode: the lowest
    // selected one; -1 for none.
    int32_t GetSelectedIndex() const;
    int32_t CountSelected() const;
    bool IsSelected(int32_t index) const;
    // Calls visit with each selected index, in order, on any thread.
    template <typename Visit> void ForEachSelected(const Visit& visit) const
    {
        ForEachSelectedIn(*ShownRows(), visit);
    }
    // Calls read with the options and the selected index (as GetSelectedIndex) that were in
    // place together, on any thread.
    template <typename Read> void ReadRows(const Read& read) const
    {
        const std::shared_ptr<const Rows> rows = ShownRows();
        int32_t first = -1;
        ForEachSelectedIn(*rows,
                          [&](int32_t index)
                          {
                              if (first == -1)
                                  first = index;
                          });
        read(*rows->options, first);
    }
    // Deselects a selected option; selects an unselected one unless it is disabled.
    void ToggleOption(int32_t index);
    // The base SelectOption without the virtual call: sets the selection without the
    // subclass's reaction.
    void MarkSelected(int32_t index);
    // Clears a single selection and has a component of the shown module repainted (outside run
    // mode 1 and while the second mode flag is clear).
    void ClearSelection();
    // Has the body repainted when the component is shown.
    void InvalidateOptions();

    // The row's rectangle in grid units relative to the component.
    platform::RectF GetRowRect(int32_t index) const;

    float m_width = 12;
    float m_height = 8;
    bool m_roundedRight = true;
    bool m_singleSelection = true;
    float m_textIndent = 0;
    CMouseTarget m_mouseTarget;
    int32_t m_colourBase;

private:
    // The options and the selection as one value: a pass that changes them (under the audio
    // mutex) puts a new one in place, and a paint or a request of any thread reads the one it
    // finds, whole, without the mutex.
    struct Rows
    {
        std::shared_ptr<const std::vector<std::string>> options;
        // Multi mode: one byte for each index up to the highest ever selected.
        std::vector<uint8_t> marks;
        int32_t selectedIndex = -1;
    };

    std::shared_ptr<const Rows> ShownRows() const { return m_rows.load(); }
    // For the holder of the audio mutex: puts the rows edit makes of a copy in place.
    template <typename Edit> void EditRows(const Edit& edit);
    bool IsSelectedIn(const Rows& rows, int32_t index) const;
    template <typename Visit> void ForEachSelectedIn(const Rows& rows, const Visit& visit) const
    {
        if (m_singleSelection)
        {
            if (rows.selectedIndex != -1)
                visit(rows.selectedIndex);
            return;
        }
        for (size_t index = 0; index < rows.marks.size(); ++index)
            if (rows.marks[index] == 1)
                visit(static_cast<int32_t>(index));
    }

    // Left edge of the rows: 0.5 with rounded right ends, 2 with rounded left ends.
    float RowLeft() const { return m_roundedRight ? 0.5f : 2.0f; }
    void DrawRow(platform::Graphics& graphics, const Rows& rows, platform::PointF position,
                 float zoom, int32_t index);
    void DrawEmptyText(platform::Graphics& graphics, platform::PointF position, float zoom);

    // The owner's options, which the rows in place share.
    std::shared_ptr<const std::vector<std::string>> m_options;
    std::atomic<std::shared_ptr<const Rows>> m_rows;
};

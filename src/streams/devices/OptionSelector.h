#pragma once
// The base of the components that show a list of texts (options) on their body and let the
// user pick one or several with the mouse: the audio device components, the MIDI selectors,
// the index selector and the settings component. The base keeps the options, the selection,
// the body's size and colours, draws the body, turns clicks into selection changes and saves
// the selection; what an option means belongs to the subclass.

#include "graph/Inst.h"
#include "primitives/gui/draw/MouseTarget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
class Font;
}

// The text when it is narrower than the width (pixels) less 1/4 grid unit; otherwise the
// prefix one character shorter than the first prefix that, followed by "...", reaches that
// limit, followed by "...".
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

    // Single mode: the selected index; multi mode: the lowest selected one; -1 for none.
    int32_t GetSelectedIndex() const;
    int32_t CountSelected() const;
    bool IsSelected(int32_t index) const;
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
    std::vector<std::string> m_options;
    std::vector<uint8_t> m_selected;
    int32_t m_selectedIndex = -1;
    bool m_roundedRight = true;
    bool m_singleSelection = true;
    float m_textIndent = 0;
    CMouseTarget m_mouseTarget;
    int32_t m_colourBase;

private:
    // Left edge of the rows: 0.5 with rounded right ends, 2 with rounded left ends.
    float RowLeft() const { return m_roundedRight ? 0.5f : 2.0f; }
    void DrawRow(platform::Graphics& graphics, platform::PointF position, float zoom,
                 int32_t index);
    void DrawEmptyText(platform::Graphics& graphics, platform::PointF position, float zoom);
};

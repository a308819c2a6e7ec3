#pragma once
// The toolbox's filter pane: two rows of filter buttons and two further graphics objects,
// drawn through a back buffer. The toolbox clears the buttons' checked state when it clears
// the filter.

#include "editor/support/graphics/GOButton.h"
#include "platform/ui/Window.h"
#include "primitives/gui/draw/BackBuffer.h"

#include <memory>
#include <vector>

class CToolboxFilterPane : public platform::Window
{
public:
    // Unchecks every button; with now, draws the pane again at once (when shown).
    void Redraw(bool now);
    // Copies the back buffer onto the target, first rendering it when it was just made: the
    // background, then the visible objects of the second list, of the first, and the two
    // single objects.
    void Paint(platform::Graphics& graphics);

    std::vector<std::unique_ptr<CGOButton>>& GetFirstButtons() { return m_firstButtons; }
    std::vector<std::unique_ptr<CGOButton>>& GetSecondButtons() { return m_secondButtons; }
    void SetSingleObjects(std::unique_ptr<CGraphicsObj> first,
                          std::unique_ptr<CGraphicsObj> second);

protected:
    void OnSize(int32_t width, int32_t height) override;
    bool OnEraseBackground(platform::Graphics& graphics) override;
    void OnPaint(platform::Graphics& graphics, const platform::WindowRect& area) override;

private:
    CBackBuffer m_buffer;
    std::vector<std::unique_ptr<CGOButton>> m_firstButtons;
    std::vector<std::unique_ptr<CGOButton>> m_secondButtons;
    std::unique_ptr<CGraphicsObj> m_firstSingle;
    std::unique_ptr<CGraphicsObj> m_secondSingle;
};

#pragma once
// A static text of a dialog made into a hyperlink: drawn underlined in the link colour (blue,
// purple once opened), the pointing hand over it, and a click opens the text with the
// desktop's program for it. The link is read from the control's text on the first click.

#include "editor/support/export/SubclassedStatic.h"

#include <cstdint>
#include <string>

class CStaticLink : public CSubclassedStatic
{
public:
    // Colours as ARGB.
    static constexpr uint32_t kUnvisitedColour = 0xFF0000FF;
    static constexpr uint32_t kVisitedColour = 0xFF800080;
    static constexpr uint32_t kHandCursor = 5007;

    CStaticLink() = default;

    bool OnCtlColor(platform::DialogControl& control, platform::DialogControlPaint& paint) override;
    bool OnReflectedNotify(platform::DialogControl& control, uint32_t code) override;
    uint32_t OnSetCursor(platform::DialogControl& control) override;
    void OnClicked(platform::DialogControl& control);

    uint32_t m_unvisitedColour = kUnvisitedColour;
    uint32_t m_visitedColour = kVisitedColour;
    bool m_visited = false;
    std::string m_link;
};

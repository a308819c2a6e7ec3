#pragma once
// The connector editor: the small popup that a right click on a connector opens. It shows a
// grid of the data types the connector may take, grouped by kind with the current one
// checked, and, when the component lets its connectors be edited, a column of commands
// (rename, add, delete, move up, move down). A click on a type changes the connector's type,
// a click on a command hands its text to the schematic window; either closes the popup, as do
// Tab, Enter, Escape and a click outside. While open it holds the focus and the mouse capture.
// GUI thread only.

#include "editor/schematic/InstHandle.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGOButton;
class CSchematicWnd;
class CToolTip;

class CIOModifierWnd : public platform::Window
{
public:
    // The data types in the order the grid shows them; 0 ends a group.
    static const std::vector<int>& GetTypeOrder();

    // Lays the buttons out for the connector (flat number, inputs first) and checks its type.
    CIOModifierWnd(const CInstHandle& component, int connector);
    ~CIOModifierWnd() override;

    // The popup's window at a screen point, moved left or up to stay on the screen; owned by
    // the schematic window, which receives the commands.
    bool Create(CSchematicWnd* owner, platform::WindowPoint screenPoint);
    void SetCurrentType(int type);
    // The status text and title of the button under the mouse, posted to the main window.
    void SetStatusText(const std::string& first, const std::string& second);
    // Destroys the window; the popup deletes itself on the GUI thread's next pass.
    void Close();

    int GetCurrentType() const { return m_currentType; }
    bool HasCommandColumn() const { return m_commandColumn; }
    const std::vector<std::unique_ptr<CGOButton>>& GetButtons() const { return m_buttons; }
    const std::vector<float>& GetSeparators() const { return m_separators; }
    CToolTip& GetToolTip() { return *m_toolTip; }
    // The popups open now, oldest first.
    static const std::vector<CIOModifierWnd*>& GetOpenPopups();

    intptr_t WindowProc(uint32_t message, uint64_t wParam, int64_t lParam) override;

protected:
    bool OnEraseBackground(platform::Graphics& graphics) override;
    void OnPaint(platform::Graphics& graphics, const platform::WindowRect& area) override;
    void OnMouseMove(uint32_t flags, platform::WindowPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(uint32_t flags, platform::WindowPoint point) override;
    void OnLButtonUp(uint32_t flags, platform::WindowPoint point) override;
    void OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags) override;
    void OnDestroy() override;

private:
    void Layout();
    // The first button whose hit test holds the point; null for none.
    CGOButton* ButtonAt(platform::PointF point) const;
    void UpdateHover(platform::PointF point);
    void RedrawNow();
    CSchematicWnd* GetOwner() const;

    platform::WindowHandle m_owner = 0;
    CInstHandle m_component;
    int m_connector;
    bool m_commandColumn = false;
    std::vector<std::unique_ptr<CGOButton>> m_buttons;
    std::vector<float> m_separators;
    int m_currentType = 20;
    std::unique_ptr<CToolTip> m_toolTip;
    CGOButton* m_pressed = nullptr;
    platform::WindowPoint m_pressPoint{-999, -999};
    bool m_deleting = false;
};

// Opens the connector editor for a connector at a screen point: the popup takes the focus and
// the mouse capture, or is dropped when its window cannot be made. The popup or null.
CIOModifierWnd* ShowConnectorEditor(CSchematicWnd* window, platform::WindowPoint screenPoint,
                                    const CInstHandle& component, int connector);

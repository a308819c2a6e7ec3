#pragma once
// The buttons of the connector-modifier pop-up: one per connector data type and the commands
// add, remove, rename, move up and move down. Each button owns its icon and lays it out in its
// own rectangle; its frame shows the hover, checked and pressed flags.

#include "editor/support/graphics/GOButton.h"
#include "editor/support/graphics/GOConnectorCommandIcons.h"
#include "editor/support/graphics/GOIconConnector.h"

#include <memory>

class CGOIOModifierBtn : public CGOButton
{
public:
    // The frame, then the icon.
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    // Nothing while no flag is set; else white filled and black outlined with alphas that add
    // up from the flags.
    virtual void DrawFrame(platform::Graphics* graphics, float scale, platform::PointF offset);
    // Gives the icon the look of the flags and draws it when visible.
    virtual void DrawIcon(platform::Graphics* graphics, float scale, platform::PointF offset) = 0;

protected:
    CGOIOModifierBtn(const platform::RectF& rect, bool visible) : CGOButton(rect, visible) {}
};

class CGOIOModifierConnectorBtn : public CGOIOModifierBtn
{
public:
    static constexpr int kKind = 800;

    CGOIOModifierConnectorBtn(int typeCode, const platform::RectF& rect, bool visible);
    int GetKind() const override { return kKind; }
    // Stores the rectangle and lays out the icon a pixel inside it; always true.
    bool SetRect(const platform::RectF& rect) override;
    // Full opacity while checked or pressed and hovered, 0.9 without hover; 0.75 hovered; an
    // idle button's icon at 0.7, a third greyed.
    void DrawIcon(platform::Graphics* graphics, float scale, platform::PointF offset) override;

    CGOIconConnector& GetIcon() { return m_icon; }
    // The type the button stands for.
    int GetTypeCode() const { return m_icon.GetTypeCode(); }

private:
    CGOIconConnector m_icon;
};

// A command button: its icon centred, sized by the share of the button's smaller side (the
// height counted at the icon's aspect ratio) less 2 pixels.
class CGOIOModifierCommandBtn : public CGOIOModifierBtn
{
public:
    // Stores the rectangle and lays out the icon; always true.
    bool SetRect(const platform::RectF& rect) override;
    // Darker lines while pressed or checked; hover changes only the frame.
    void DrawIcon(platform::Graphics* graphics, float scale, platform::PointF offset) override;

    CGOConnectorCommandIcon& GetIcon() { return *m_icon; }

protected:
    CGOIOModifierCommandBtn(const platform::RectF& rect, bool visible,
                            std::unique_ptr<CGOConnectorCommandIcon> icon, float share,
                            float aspect);

    std::unique_ptr<CGOConnectorCommandIcon> m_icon;

private:
    float m_share;
    float m_aspect;
};

class CGOIOModifierAddBtn : public CGOIOModifierCommandBtn
{
public:
    static constexpr int kKind = 801;
    CGOIOModifierAddBtn(const platform::RectF& rect, bool visible);
    int GetKind() const override { return kKind; }
};

class CGOIOModifierRemoveBtn : public CGOIOModifierCommandBtn
{
public:
    static constexpr int kKind = 802;
    CGOIOModifierRemoveBtn(const platform::RectF& rect, bool visible);
    int GetKind() const override { return kKind; }
};

class CGOIOModifierRenameBtn : public CGOIOModifierCommandBtn
{
public:
    static constexpr int kKind = 803;
    CGOIOModifierRenameBtn(const platform::RectF& rect, bool visible);
    int GetKind() const override { return kKind; }
};

// Move buttons also fill their triangle.
class CGOIOModifierMoveBtn : public CGOIOModifierCommandBtn
{
public:
    void DrawIcon(platform::Graphics* graphics, float scale, platform::PointF offset) override;

protected:
    CGOIOModifierMoveBtn(int direction, const platform::RectF& rect, bool visible);
};

class CGOIOModifierMoveUpBtn : public CGOIOModifierMoveBtn
{
public:
    static constexpr int kKind = 804;
    CGOIOModifierMoveUpBtn(const platform::RectF& rect, bool visible);
    int GetKind() const override { return kKind; }
};

class CGOIOModifierMoveDownBtn : public CGOIOModifierMoveBtn
{
public:
    static constexpr int kKind = 805;
    CGOIOModifierMoveDownBtn(const platform::RectF& rect, bool visible);
    int GetKind() const override { return kKind; }
};

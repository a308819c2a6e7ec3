#pragma once
// The element groups of the zoom strip under the schematic view: a title over a text line, an
// icon cell, the zoom slider between two small buttons, and four label and value pairs of
// statistics. The strip asks each group for its size, gives it a rectangle (one grid unit is
// one pixel) and draws the elements; each group places its elements inside its rectangle.

#include "editor/support/graphics/GOButton.h"
#include "editor/support/graphics/GOSingleLineText.h"
#include "editor/support/graphics/GraphicsObj.h"

#include <array>
#include <string>
#include <vector>

namespace platform
{
class Bitmap;
}

// A picture drawn into its rectangle; nothing without one.
class CGOZoomBarIcon : public CGraphicsObj
{
public:
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    void SetPicture(const platform::Bitmap* picture) { m_picture = picture; }

private:
    const platform::Bitmap* m_picture = nullptr;
};

// One of the two zoom steps beside the slider: a minus or a plus in a rounded box.
class CGOZoomBarStepButton : public CGOButton
{
public:
    explicit CGOZoomBarStepButton(bool plus) : CGOButton({}, true), m_plus(plus) {}
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    bool IsPlus() const { return m_plus; }

private:
    bool m_plus;
};

// The zoom slider: a track with a thumb at the position (0 left, 1 right).
class CGOZoomSlider : public CGraphicsObj
{
public:
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    // False when unchanged.
    bool SetPosition(float position);
    float GetPosition() const { return m_position; }
    bool SetDisabled(bool disabled);
    bool IsDisabled() const { return m_disabled; }

private:
    float m_position = 0;
    bool m_disabled = false;
};

class CZoomBarTextGroup : public CGraphicsObj
{
public:
    CZoomBarTextGroup();
    bool SetRect(const platform::RectF& rect) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    CGOSingleLineText& GetTitle() { return m_title; }
    CGOSingleLineText& GetText() { return m_text; }

private:
    CGOSingleLineText m_title;
    CGOSingleLineText m_text;
};

class CZoomBarIconGroup : public CGraphicsObj
{
public:
    platform::SizeF MeasureSize(platform::Graphics* = nullptr, float = 0, float = 0) override
    {
        return {16, 16};
    }
    bool SetRect(const platform::RectF& rect) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    CGOZoomBarIcon& GetIcon(size_t index) { return m_icons[index]; }

private:
    std::array<CGOZoomBarIcon, 3> m_icons;
};

class CZoomBarZoomGroup : public CGraphicsObj
{
public:
    CZoomBarZoomGroup() : m_right(true), m_left(false) {}
    platform::SizeF MeasureSize(platform::Graphics* = nullptr, float = 0, float = 0) override
    {
        return {132, 18};
    }
    bool SetRect(const platform::RectF& rect) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    CGOZoomSlider& GetSlider() { return m_slider; }
    CGOZoomBarStepButton& GetRightButton() { return m_right; }
    CGOZoomBarStepButton& GetLeftButton() { return m_left; }

private:
    CGOZoomSlider m_slider;
    CGOZoomBarStepButton m_right;
    CGOZoomBarStepButton m_left;
};

class CZoomBarStatsGroup : public CGraphicsObj
{
public:
    CZoomBarStatsGroup();
    platform::SizeF MeasureSize(platform::Graphics* = nullptr, float = 0, float = 0) override
    {
        return {210, 26};
    }
    bool SetRect(const platform::RectF& rect) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    // False when the fraction is the stored one; a negative fraction shows "---".
    bool SetPercent(float fraction);
    float GetPercent() const { return m_percent; }
    // Label n (1 to 4) and value n.
    CGOSingleLineText& GetLabel(int n) { return m_elements[size_t(2 * (n - 1))]; }
    CGOSingleLineText& GetValue(int n) { return m_elements[size_t(2 * (n - 1) + 1)]; }

private:
    // Label 1, value 1, label 2, value 2, ... label 4, value 4.
    std::vector<CGOSingleLineText> m_elements;
    // No value at first: value 3 shows "---".
    float m_percent = -1;
};

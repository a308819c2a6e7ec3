#pragma once
// A track's header in the sequencer view: a background that tells whether the track is
// selected or silent, a title row (a glyph of the track's kind, mute, solo and record buttons,
// the track's name) and a value widget fed with the endpoint's display value: a knob for an
// automation track, an LED for a MIDI track, a logarithmic level meter for an audio track.
// Rectangles are in pixels (the view draws at scale 1 and offset 0).

#include "editor/support/graphics/GOButton.h"
#include "editor/support/graphics/GraphicsObj.h"

#include <cstdint>
#include <memory>

class CGOIconConnector;
class CGOSingleLineText;
class CSeqTrack;

// The glyph of the track's kind, made on the first draw.
class CGOSeqTrackTypeIcon : public CGraphicsObj
{
public:
    static constexpr int kKind = 3603;
    explicit CGOSeqTrackTypeIcon(CSeqTrack& track);
    ~CGOSeqTrackTypeIcon() override;
    int GetKind() const override { return kKind; }
    bool SetRect(const platform::RectF& rect) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;

private:
    CSeqTrack& m_track;
    std::unique_ptr<CGOIconConnector> m_glyph;
};

// The mute, solo and record buttons: checked while their track flag is set.
class CGOSeqTrackButton : public CGOButton
{
public:
    enum Flag
    {
        kMute,
        kSolo,
        kRecord,
    };
    CGOSeqTrackButton(CSeqTrack& track, Flag flag);
    int GetKind() const override { return 3604 + int(m_flag); }
    bool IsChecked() const override;
    // The track flag the button toggles.
    uint32_t GetTrackFlag() const;
    CSeqTrack& GetTrack() const { return m_track; }
    // The first UI style id of the button's colours for its state: + 0 background, 1 border,
    // 2 text.
    int32_t GetColourSet() const;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;

private:
    CSeqTrack& m_track;
    Flag m_flag;
};

// The title row: icon and buttons (shown when wider than 60 pixels), then the name.
class CGOSeqTrackTitle : public CGraphicsObj
{
public:
    static constexpr int kKind = 3601;
    static constexpr int kTextKind = 3602;
    explicit CGOSeqTrackTitle(CSeqTrack& track);
    ~CGOSeqTrackTitle() override;
    int GetKind() const override { return kKind; }
    bool SetRect(const platform::RectF& rect) override;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    // The mute, solo or record button (in that order) that is shown and holds the point.
    CGraphicsObj* HitTest(platform::PointF point) override;

    CGOSeqTrackTypeIcon& GetIcon() { return *m_icon; }
    CGOSeqTrackButton& GetButton(CGOSeqTrackButton::Flag flag) { return *m_buttons[flag]; }
    CGOSingleLineText& GetText() { return *m_text; }

private:
    CSeqTrack& m_track;
    std::unique_ptr<CGOSeqTrackTypeIcon> m_icon;
    std::unique_ptr<CGOSeqTrackButton> m_buttons[3];
    std::unique_ptr<CGOSingleLineText> m_text;
};

// A widget that shows a value.
class CGOSeqTrackValue : public CGraphicsObj
{
public:
    explicit CGOSeqTrackValue(CSeqTrack& track) : m_track(track) {}
    // Stores the value; true when it changed.
    virtual bool SetValue(float value);
    virtual double GetValue() const { return m_value; }

protected:
    CSeqTrack& m_track;
    float m_value = 0.0f;
};

class CGOSeqTrackMeter : public CGOSeqTrackValue
{
public:
    static constexpr int kKind = 3607;
    CGOSeqTrackMeter(CSeqTrack& track, bool logarithmic)
        : CGOSeqTrackValue(track), m_logarithmic(logarithmic)
    {
    }
    int GetKind() const override { return kKind; }
    // The filled fraction of a level: logarithmic, (log10(v) - 0.3) / 3.3 + 1 held to 0 .. 1
    // (0.001 gives 0, 1 gives 0.909, 2 gives 1); else the level itself.
    static double Fill(double level, bool logarithmic);
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;

private:
    bool m_logarithmic;
};

class CGOSeqTrackKnob : public CGOSeqTrackValue
{
public:
    static constexpr int kKind = 3608;
    using CGOSeqTrackValue::CGOSeqTrackValue;
    int GetKind() const override { return kKind; }
    // Degrees of the value arc: the value held to 0 .. 1 times 270.
    double GetSweep() const;
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
};

class CGOSeqTrackLed : public CGOSeqTrackValue
{
public:
    static constexpr int kKind = 3609;
    using CGOSeqTrackValue::CGOSeqTrackValue;
    int GetKind() const override { return kKind; }
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
};

// The header group; the variant follows the track's kind.
class CGOSeqTrackControls : public CGraphicsObj
{
public:
    static constexpr int kKind = 3600;
    // The group of the track's kind: a knob for automation, an LED for MIDI, a logarithmic
    // meter for audio.
    static std::unique_ptr<CGOSeqTrackControls> Create(CSeqTrack& track);
    CGOSeqTrackControls(CSeqTrack& track, std::unique_ptr<CGOSeqTrackValue> value);
    ~CGOSeqTrackControls() override;
    int GetKind() const override { return kKind; }
    bool SetRect(const platform::RectF& rect) override;
    // Background, borders and title; the value widget is drawn on the view's overlay.
    void Draw(platform::Graphics* graphics, float scale, platform::PointF offset) override;
    // The value widget's hit, else a button's, else the group itself inside its rectangle.
    CGraphicsObj* HitTest(platform::PointF point) override;

    // The UI style id of the background: selected, else audible, else muted.
    int32_t GetBackgroundColour() const;
    CGOSeqTrackValue* GetValueWidget() const { return m_value.get(); }
    CGOSeqTrackTitle& GetTitle() { return *m_title; }

private:
    CSeqTrack& m_track;
    std::unique_ptr<CGOSeqTrackTitle> m_title;
    std::unique_ptr<CGOSeqTrackValue> m_value;
};

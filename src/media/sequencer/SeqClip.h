#pragma once
// A clip places a window of a shared medium on a track's timeline: it starts at a position in
// beats, lasts a length and plays the medium from an offset on. Copies share the medium; the
// last clip that leaves a medium deletes it.

#include "media/sequencer/ClipLength.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct CSeqBlockContext;
struct CSeqSegment;
class CSeqSharedMedia;
class CSeqSharedMediaPool;
class CSeqTrack;
class CSequencer;

namespace platform
{
class Archive;
class Graphics;
} // namespace platform

class CSeqClip
{
public:
    // SetPosition's mode that trims the clip's start: the content stays where it is.
    static constexpr int kTrimStart = 2;

    explicit CSeqClip(CSeqTrack* track) : m_track(track) {}
    CSeqClip(const CSeqClip&) = delete;
    CSeqClip& operator=(const CSeqClip&) = delete;
    // Leaves the medium; deletes it when no owner is left.
    virtual ~CSeqClip();

    // Name, colour, position, length, offset and the medium's index in the pool.
    virtual void Save(platform::Archive& archive);
    // Only right after creation: takes the pool's medium at the stored index.
    virtual void Load(platform::Archive& archive, int version);
    // Same class, track, position, offset, length, selection, name and medium; not recording,
    // colour 8.
    virtual std::unique_ptr<CSeqClip> Clone() const = 0;
    virtual int32_t GetKind() const = 0;
    // The medium's natural length, {beats, 0} without one.
    virtual ClipLength GetMediaLength() const;
    virtual bool SetRecording(bool recording);

    bool HasNoMedia() const { return m_media == nullptr; }
    CSeqSharedMedia* GetMedia() const { return m_media; }
    // Becomes an owner of the medium (which the pool lists from then on).
    void SetMedia(CSeqSharedMedia* media);
    double GetOffset() const { return m_offset; }
    // Clamped to the medium's length in beats; true when it changed.
    bool SetOffset(double beats);
    bool IsRecording() const { return m_recording; }
    double GetPosition() const { return m_position; }
    // Mode kTrimStart moves the start by at most the offset; any other moves the clip. After
    // a change the track sorts its clips.
    bool SetPosition(double beats, int mode);
    // Samples per beat not above 0: the sequencer's.
    double GetLengthInBeats(double samplesPerBeat = 0.0) const;
    double GetLengthInSamples(double samplesPerBeat = 0.0) const;
    bool SetLengthInBeats(double beats, double samplesPerBeat = 0.0);
    bool SetLengthInSamples(double samples, double samplesPerBeat = 0.0);
    const ClipLength& GetLength() const { return m_length; }
    CSeqTrack* GetTrack() const { return m_track; }
    CSequencer* GetSequencer() const;
    CSeqSharedMediaPool* GetPool() const;
    std::string GetName() const { return m_name; }
    // Without a medium, a new one of the kind from the pool; null without a pool.
    CSeqSharedMedia* MediaOfKind(int32_t kind);

    // The clip's box in the sequencer view: from its position to its end across, from 1 below
    // the lane's top, 4 less than the lane high; zeros without a track or view.
    platform::RectF GetScreenRect() const;
    // UI style values: fill, outline, title bar, title text and title line.
    struct Colours
    {
        uint32_t fill;
        uint32_t outline;
        uint32_t titleBar;
        uint32_t titleText;
        uint32_t titleLine;
    };
    Colours GetColours() const;
    // What the box and its title bar are drawn from, copied so that they can be drawn without
    // holding the clip (a recording clip is read under the sequencer's lock).
    struct Frame
    {
        platform::RectF rect;
        float title;
        Colours colours;
        std::string name;
    };
    Frame GetFrame() const;
    // The rounded box with the title bar (a title height above 0), the content the callback
    // draws (when there is one) clipped to the box, and the outline.
    static void DrawFrame(platform::Graphics& graphics, const Frame& frame,
                          const std::function<void()>& content);
    // The clip's frame with its content.
    virtual void Draw(platform::Graphics& graphics);
    // The preview of the clip's range below the title bar; nothing while recording.
    virtual void DrawContent(platform::Graphics& graphics);
    // The preview of the beat range at the size, made again only when either differs from the
    // cached one; null for an empty size or range, or without medium or sequencer.
    virtual const platform::Bitmap* RenderPreview(double from, double to, int32_t width,
                                                  int32_t height) = 0;
    void FreePreview();
    // The preview last rendered, null for none.
    const platform::Bitmap* GetCachedPreview() const { return m_preview.get(); }
    // The title bar's height in the view: 12 in lanes higher than 42 pixels, else 0.
    float GetTitleHeight() const;

    std::string m_name;
    int32_t m_colour = 8;
    bool m_selected = false;

protected:
    // Where the clip's content meets a segment, in beats: from .. to on the timeline, the
    // medium's time at from, and the end of the content (the end of the medium or of the
    // clip, whichever comes first).
    struct Overlap
    {
        double from;
        double to;
        double mediaFrom;
        double contentEnd;
    };
    // False without a medium or when the clip starts at or after the segment's end.
    bool FindOverlap(const CSeqBlockContext& context, const CSeqSegment& segment,
                     Overlap& overlap) const;
    // The sequencer's samples per beat when the given value is not above 0.
    double SamplesPerBeat(double samplesPerBeat) const;
    // The fields a copy shares.
    void CopyTo(CSeqClip& copy) const;

    // The cached preview when it was made for this range and size; else null, and a new
    // transparent picture of the size to draw on is prepared with the range remembered.
    const platform::Bitmap* CachedPreview(double from, double to, int32_t width, int32_t height,
                                          bool& fresh);

    CSeqTrack* m_track;
    std::unique_ptr<platform::Bitmap> m_preview;
    double m_previewFrom = 0.0;
    double m_previewTo = 0.0;
    CSeqSharedMedia* m_media = nullptr;
    double m_offset = 0.0;
    bool m_recording = false;
    double m_position = 0.0;
    ClipLength m_length;
};

/*
 * Keeps a clip's place, length and medium, stores and restores them, works out which part meets a
 * segment, and draws the clip's box and preview. The track leads to its endpoint, that to the
 * sequencer and that to the media pool; where a link is missing the lookups give null and the
 * callers fall back. SetMedia and the destructor are the two ends of a clip's ownership of its
 * medium. Draw takes a Frame, DrawFrame paints it and calls DrawContent, and that asks the derived
 * class's RenderPreview for a picture, for which CachedPreview keeps the bitmap between draws.
 */
#include "media/sequencer/SeqClip.h"

#include "editor/schematic/UiFont.h"
#include "media/sequencer/SeqBlock.h"
#include "media/sequencer/SeqIO.h"
#include "media/sequencer/SeqTrack.h"
#include "media/sequencer/SeqViewGeometry.h"
#include "media/sequencer/Sequencer.h"
#include "media/sequencer/SharedMedia.h"
#include "platform/Archive.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawColors.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "style/UiStyle.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{

constexpr uint32_t kClipSelectedOutline = 0xFFFFFFFFu;
constexpr uint32_t kClipTitleText = 0xA0000000u;
// The UI style's corner of a clip's box.
constexpr int32_t kClipCorner = 136;
// Lanes higher than this show a title bar of kClipTitleHeight pixels.
constexpr float kClipTitleLaneHeight = 42.0f;
constexpr float kClipTitleHeight = 12.0f;
constexpr int32_t kClipTitleFontRole = 58;
constexpr float kClipTitleFontSize = 10.0f;
// Sizes at or below this are empty.
constexpr float kClipEpsilon = 1.0f / 8388608.0f;

} // namespace

CSeqClip::~CSeqClip()
{
    if (m_media == nullptr)
        return;
    // The clip has to leave the owner list before the test, or the list could not be empty here.
    // Clips that share the medium keep it alive until the last of them is destroyed.
    m_media->RemoveOwner(this);
    if (m_media->GetOwners().empty())
        delete m_media;
}

CSequencer* CSeqClip::GetSequencer() const
{
    if (m_track == nullptr || m_track->GetEndpoint() == nullptr)
        return nullptr;
    return m_track->GetEndpoint()->GetSequencer();
}

CSeqSharedMediaPool* CSeqClip::GetPool() const
{
    CSequencer* sequencer = GetSequencer();
    return sequencer != nullptr ? &sequencer->GetPool() : nullptr;
}

// Lengths can be held in beats or samples, and converting between them needs the tempo. A caller
// inside a block passes the block's value; others pass 0 and get the sequencer's, or 0 when there
// is no sequencer.
double CSeqClip::SamplesPerBeat(double samplesPerBeat) const
{
    if (samplesPerBeat > 0.0)
        return samplesPerBeat;
    CSequencer* sequencer = GetSequencer();
    return sequencer != nullptr ? sequencer->GetSamplesPerBeat() : 0.0;
}

// Does not leave a medium the clip already holds, so it is meant for a clip without one, as in
// MediaOfKind, Load and a fresh copy. Otherwise the clip would stay in the old medium's owner list
// after its destructor had left only the new one.
void CSeqClip::SetMedia(CSeqSharedMedia* media)
{
    m_media = media;
    if (media != nullptr)
        media->AddOwner(this);
}

CSeqSharedMedia* CSeqClip::MediaOfKind(int32_t kind)
{
    // The kind matters only when a medium is created; one that is already there is returned
    // whatever its kind. The release hands the new medium to the owner list, which decides from
    // then on when it is deleted.
    if (m_media == nullptr)
        if (CSeqSharedMediaPool* pool = GetPool())
            SetMedia(pool->CreateMedia(kind).release());
    return m_media;
}

void CSeqClip::CopyTo(CSeqClip& copy) const
{
    copy.m_position = m_position;
    copy.m_offset = m_offset;
    copy.m_length = m_length;
    copy.m_selected = m_selected;
    copy.m_name = m_name;
    // Adds the copy as a further owner, so the medium outlives whichever of the two clips goes
    // first.
    copy.SetMedia(m_media);
}

void CSeqClip::Save(platform::Archive& archive)
{
    CSeqSharedMediaPool* pool = GetPool();
    // Load reads these fields in the same order, so a change here needs the same change there. The
    // index is -1 without a pool, and Load takes a negative index as a clip without a medium.
    archive << m_name << m_colour << m_position << m_length.unit << m_length.value << m_offset
            << (pool != nullptr ? pool->IndexOf(m_media) : int32_t(-1));
}

void CSeqClip::Load(platform::Archive& archive, int)
{
    int32_t index = -1;
    archive >> m_name >> m_colour >> m_position >> m_length.unit >> m_length.value >> m_offset >>
        index;
    // Places that are no number are damage; an offset before the medium's start plays from it.
    if (!std::isfinite(m_position) || !std::isfinite(m_length.value) || !std::isfinite(m_offset))
        platform::ThrowFileCorrupted();
    // Has to follow the finite test, since std::max would let a NaN offset through. An offset of
    // -2 becomes 0 while position and length stay as stored.
    m_offset = std::max(m_offset, 0.0);
    if (index < 0)
        return;
    CSeqSharedMediaPool* pool = GetPool();
    CSeqSharedMedia* media = pool != nullptr ? pool->GetMedia(index) : nullptr;
    // Each kind of clip reads its medium as its own kind: a stream that names another is damaged.
    if (media != nullptr && media->GetKind() != GetKind())
        platform::ThrowFileCorrupted();
    SetMedia(media);
}

// Clip at beat 4, offset 1, length 8, medium 3 beats long: the content ends at min(4 - 1 + 3, 4 +
// 8) = 6. For a segment from beat 5 to 9 this gives from 5, to 6 and mediaFrom 1 + (5 - 4) = 2.
// The result is also true when the content ended before the segment: from beat 8 to 9 it gives
// from 8 and to 6, so a caller must check that from is below to.
bool CSeqClip::FindOverlap(const CSeqBlockContext& context, const CSeqSegment& segment,
                           Overlap& overlap) const
{
    if (m_media == nullptr || !(m_position < segment.endBeat))
        return false;
    const double mediaBeats = GetMediaLength().InBeats(context.samplesPerBeat);
    overlap.contentEnd = std::min(m_position - m_offset + mediaBeats,
                                  m_position + m_length.InBeats(context.samplesPerBeat));
    overlap.from = std::max(segment.startBeat, m_position);
    overlap.to = std::min(segment.endBeat, overlap.contentEnd);
    overlap.mediaFrom = m_offset + std::max(overlap.from - m_position, 0.0);
    return true;
}

ClipLength CSeqClip::GetMediaLength() const
{
    return m_media != nullptr ? m_media->GetNaturalLength() : ClipLength{};
}

bool CSeqClip::SetOffset(double beats)
{
    const double mediaBeats = GetMediaLength().InBeats(SamplesPerBeat(0.0));
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // requires. Without a medium the length is 0, so the offset becomes 0.
    const double offset = std::clamp(beats, 0.0, std::max(mediaBeats, 0.0));
    if (offset == m_offset)
        return false;
    m_offset = offset;
    return true;
}

bool CSeqClip::SetRecording(bool recording)
{
    if (recording == m_recording)
        return false;
    m_recording = recording;
    return true;
}

bool CSeqClip::SetPosition(double beats, int mode)
{
    if (mode == kTrimStart)
    {
        // Position and offset move by the same amount, so each beat of the timeline still meets
        // the same place in the medium. The start cannot go back past the medium's beginning:
        // position 8, offset 1 and a request for beat 5 give max(-3, -1) = -1, so position 7 and
        // offset 0. The length is not touched, so the clip's end moves along with its start.
        const double delta = std::max(beats - m_position, -m_offset);
        if (delta == 0.0)
            return false;
        m_offset += delta;
        m_position += delta;
    }
    else
    {
        if (beats == m_position)
            return false;
        m_position = beats;
    }
    // A clip's place in the track's order depends on its position, so the list is sorted again
    // after a change, but not when the call returned early.
    if (m_track != nullptr)
        m_track->SortClips();
    return true;
}

double CSeqClip::GetLengthInBeats(double samplesPerBeat) const
{
    return m_length.InBeats(SamplesPerBeat(samplesPerBeat));
}

double CSeqClip::GetLengthInSamples(double samplesPerBeat) const
{
    return m_length.InSamples(SamplesPerBeat(samplesPerBeat));
}

bool CSeqClip::SetLengthInBeats(double beats, double samplesPerBeat)
{
    return m_length.SetBeats(beats, SamplesPerBeat(samplesPerBeat));
}

bool CSeqClip::SetLengthInSamples(double samples, double samplesPerBeat)
{
    return m_length.SetSamples(samples, SamplesPerBeat(samplesPerBeat));
}

// Drawing in the sequencer view -----------------------------------------------------------------

platform::RectF CSeqClip::GetScreenRect() const
{
    const CSeqViewGeometry* view = m_track != nullptr ? m_track->GetViewGeometry() : nullptr;
    if (view == nullptr)
        return {};
    const platform::RectF& lane = m_track->GetRect();
    const float left = view->BeatToX(m_position);
    // The end beat is converted on its own rather than scaling the length, so a clip that ends at
    // beat 8 and one that starts there share the same x.
    const float right = view->BeatToX(m_position + GetLengthInBeats());
    return {left, lane.Y + 1.0f, right - left, lane.Height - 4.0f};
}

CSeqClip::Colours CSeqClip::GetColours() const
{
    const uint32_t colour = GetUiSetting(kUiStyleSequencerClipColour + m_colour)->colour;
    // The same colour with alpha 0. Blending from it towards the full colour changes only the
    // opacity, so the fill, bar and lines keep one hue at different strengths.
    const uint32_t clear = colour & 0x00FFFFFFu;
    return {InterpolateColor(clear, colour, 0.2f),
            m_selected ? kClipSelectedOutline : InterpolateColor(clear, colour, 0.5f),
            InterpolateColor(clear, colour, 0.4f), kClipTitleText,
            InterpolateColor(clear, colour, 0.5f)};
}

float CSeqClip::GetTitleHeight() const
{
    return m_track != nullptr && m_track->GetRect().Height > kClipTitleLaneHeight ? kClipTitleHeight
                                                                              : 0.0f;
}

CSeqClip::Frame CSeqClip::GetFrame() const
{
    return {GetScreenRect(), GetTitleHeight(), GetColours(), m_name};
}

void CSeqClip::DrawFrame(platform::Graphics& graphics, const Frame& frame,
                         const std::function<void()>& content)
{
    const Colours& colours = frame.colours;
    const platform::RectF& r = frame.rect;
    // Limits the radius to a quarter of the shorter side, so that narrow clips keep a proper
    // shape: a box 8 wide and 56 high gets at most 2.
    const float corner = std::min(GetUiSetting(kClipCorner)->floatValue,
                                  std::min(r.Width, r.Height) / 4.0f);
    platform::GraphicsPath path;
    AddRoundRectToPath(path, r, corner, corner, corner, corner);
    {
        CSmoothingScope smooth(graphics, false);
        platform::SolidBrush fill{platform::Color(colours.fill)};
        graphics.FillPath(&fill, &path);
    }
    {
        // Bar, title and content are cut to the rounded box. The scope ends before the outline is
        // drawn, because the pen is centred on the path and clipping would take away its outer
        // half.
        CClipPathScope clip(graphics, &path, platform::CombineMode::Intersect);
        const float title = frame.title;
        if (r.Width > kClipEpsilon && title > kClipEpsilon)
        {
            platform::SolidBrush bar{platform::Color(colours.titleBar)};
            graphics.FillRectangle(&bar, r.X, r.Y, r.Width, title);
            const auto font = CreateUiFont(kClipTitleFontRole, kClipTitleFontSize);
            DrawStringInRect(graphics, {r.X + 3.0f, r.Y, r.Width - 6.0f, title}, frame.name,
                             font.get(), colours.titleText, 0, 1, false);
            platform::Pen line(platform::Color(colours.titleLine), 1.0f);
            graphics.DrawLine(&line, r.X, r.Y + title - 1.0f, r.X + r.Width, r.Y + title - 1.0f);
        }
        if (content)
            content();
    }
    CSmoothingScope smooth(graphics, false);
    platform::Pen outline(platform::Color(colours.outline), 1.0f);
    graphics.DrawPath(&outline, &path);
}

void CSeqClip::Draw(platform::Graphics& graphics)
{
    DrawFrame(graphics, GetFrame(), [&] { DrawContent(graphics); });
}

void CSeqClip::DrawContent(platform::Graphics& graphics)
{
    if (m_recording)
        return;
    const CSeqViewGeometry* view = m_track != nullptr ? m_track->GetViewGeometry() : nullptr;
    if (view == nullptr)
        return;
    const platform::RectF r = GetScreenRect();
    const float title = GetTitleHeight();
    const platform::RectF content{r.X, r.Y + title, r.Width, r.Height - title};
    // Only the part within the lane's visible range is rendered and cached: a long clip
    // zoomed in would need a picture far wider than the screen.
    const platform::RectF& row = m_track->GetRect();
    const float left = std::max(content.X, std::floor(view->m_headerWidth));
    const float right = std::min(content.X + content.Width, std::ceil(row.X + row.Width));
    if (!(left < right))
        return;
    const double length = GetLengthInBeats();
    // An edge that is cut off is turned back from pixels into the medium's beats: position 4,
    // offset 1 and a visible left edge at beat 6 give 1 + 6 - 4 = 3. An uncut edge uses the stored
    // values directly, so it does not pick up rounding from the view that would make CachedPreview
    // see a new range.
    const double from = left > content.X ? m_offset + view->XToBeat(left) - m_position : m_offset;
    const double to = right < content.X + content.Width
                          ? m_offset + view->XToBeat(right) - m_position
                          : m_offset + length;
    const platform::Bitmap* preview = RenderPreview(
        from, to, int32_t(std::lround(right - left)), int32_t(std::lround(content.Height)));
    if (preview == nullptr)
        return;
    // The preview's size is rounded to whole pixels and can be slightly larger than the content
    // area; the clip cuts off the excess.
    CClipRectScope clip(graphics, content, platform::CombineMode::Intersect);
    graphics.DrawImage(preview, left, content.Y);
}

void CSeqClip::FreePreview()
{
    m_preview.reset();
}

// A picture returned with fresh false is ready to use; with fresh true it is a new one that the
// caller still has to draw. Only size and range are compared, so a change inside the medium goes
// unnoticed until FreePreview drops the picture.
const platform::Bitmap* CSeqClip::CachedPreview(double from, double to, int32_t width,
                                                int32_t height, bool& fresh)
{
    fresh = false;
    // Written as a negated comparison so that a range containing NaN is turned away as well.
    if (width <= 0 || height <= 0 || !(from < to) || m_media == nullptr ||
        GetSequencer() == nullptr)
    {
        FreePreview();
        return nullptr;
    }
    if (m_preview && m_preview->GetWidth() == width && m_preview->GetHeight() == height &&
        m_previewFrom == from && m_previewTo == to)
        return m_preview.get();
    // Dropping the old picture first avoids holding two at once, and leaves no outdated one behind
    // when the allocation fails.
    FreePreview();
    try
    {
        m_preview = std::make_unique<platform::Bitmap>(width, height);
    }
    catch (const std::bad_alloc&)
    {
        // A clip zoomed far beyond the screen shows no preview rather than ending the process.
        return nullptr;
    }
    m_previewFrom = from;
    m_previewTo = to;
    fresh = true;
    return m_preview.get();
}

#include "media/sequencer/SeqClipWave.h"

#include "media/sequencer/SeqBlock.h"
#include "media/sequencer/SeqIO.h"
#include "media/sequencer/Sequencer.h"
#include "media/sequencer/SharedWave.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawScopes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr uint32_t kCentreLine = 0xFFA9A9A9u;
constexpr uint32_t kInk = 0xFF000000u;
// Sample counts stay within +-2^62, so that sums of a few of them cannot overflow.
constexpr double kMostSampleCount = 4611686018427387904.0;

// A sample count computed in doubles, as a signed integer: NaN as 0, the rest clamped.
int64_t ToSampleCount(double samples)
{
    if (!(samples == samples))
        return 0;
    return int64_t(std::clamp(samples, -kMostSampleCount, kMostSampleCount));
}

} // namespace

CSeqClipWave::CSeqClipWave(CSeqTrack* track) : CSeqClip(track)
{
    m_length.unit = ClipLength::kSamples;
}

std::unique_ptr<CSeqClip> CSeqClipWave::Clone() const
{
    auto copy = std::make_unique<CSeqClipWave>(m_track);
    CopyTo(*copy);
    return copy;
}

ClipLength CSeqClipWave::GetMediaLength() const
{
    const auto* wave = static_cast<const CSeqSharedWave*>(m_media);
    CSequencer* sequencer = GetSequencer();
    if (wave == nullptr || sequencer == nullptr || wave->m_sampleRate == 0)
        return {ClipLength::kSamples, 0.0};
    return {ClipLength::kSamples,
            double(wave->m_frames) * sequencer->GetSampleRate() / wave->m_sampleRate};
}

void CSeqClipWave::PlayAudio(ISeqIO& endpoint, const CSeqBlockContext& context,
                             const CSeqSegment& segment) const
{
    const auto* wave = static_cast<const CSeqSharedWave*>(m_media);
    if (wave == nullptr || wave->m_sampleRate == 0 || wave->m_frames == 0 ||
        !(context.sampleRate > 0.0))
        return;
    // Signed sample counts, each limited to what 64 bits hold: a position before the song's
    // start, an offset outside the medium (a stored one, or one that a lower tempo moved past
    // the medium's end) or a huge length then plays only frames the medium holds.
    const double samplesPerBeat = context.samplesPerBeat;
    const int64_t first = ToSampleCount(std::floor(m_position * samplesPerBeat));
    if (first >= ToSampleCount(double(segment.end)))
        return;
    const double ratio = double(wave->m_sampleRate) / context.sampleRate;
    const int64_t mediaSamples = ToSampleCount(std::ceil(wave->m_frames / ratio));
    const int64_t offset =
        std::clamp<int64_t>(ToSampleCount(std::round(m_offset * samplesPerBeat)), 0, mediaSamples);
    const int64_t clipEnd = first + ToSampleCount(std::ceil(m_length.InSamples(samplesPerBeat)));
    const int64_t mediaEnd = first - offset + mediaSamples;
    const auto start = ToSampleCount(double(segment.start));
    const int64_t from = std::max(start, first);
    // A segment passed over without rendering (of no length) plays no audio.
    const int64_t to = std::min({start + std::max(segment.length, 0), clipEnd, mediaEnd});
    if (to <= from)
        return;
    const int64_t source = offset + (from - first);
    const auto count = uint32_t(to - from);
    const uint32_t lanes = std::min(wave->m_channels, 4u);
    const uint32_t last = wave->m_frames - 1;
    const int32_t target = segment.offset + int32_t(from - start);
    float* out = context.scratch + size_t(target) * 4;
    for (uint32_t i = 0; i < count; ++i, out += 4)
    {
        if (ratio == 1.0)
        {
            const float* frame = wave->GetFrame(uint32_t(std::min<int64_t>(source + i, last)));
            std::copy(frame, frame + lanes, out);
            continue;
        }
        const double x = double(source + i) * ratio;
        const auto i0 = uint32_t(std::min(std::floor(x), double(last)));
        const auto i1 = uint32_t(std::min(std::ceil(x), double(last)));
        const float f = float(x - std::floor(x));
        const float* a = wave->GetFrame(i0);
        const float* b = wave->GetFrame(i1);
        for (uint32_t lane = 0; lane < lanes; ++lane)
            out[lane] = (1.0f - f) * a[lane] + f * b[lane];
    }
    endpoint.MixAudio(const_cast<CSeqBlockContext*>(&context), target, int32_t(count),
                      int32_t(lanes), context.scratch);
}

void CSeqClipWave::RecordAudio(ISeqIO& endpoint, const CSeqBlockContext& context,
                               const CSeqSegment& segment)
{
    auto* wave = static_cast<CSeqSharedWave*>(m_media);
    if (wave == nullptr || wave->m_channels == 0)
        return;
    if (wave->m_frames == 0)
        wave->m_sampleRate = uint32_t(context.sampleRate);
    // The frames of the segment that the endpoint recorded (4 floats each).
    int32_t recorded = 0;
    const float* ring = endpoint.GetRecordedAudio(recorded);
    const int32_t available = std::clamp(recorded / 4 - segment.offset, 0, segment.length);
    uint32_t appended = 0;
    if (ring != nullptr && available > 0)
        appended =
            wave->AppendReservedFrames(ring + size_t(segment.offset) * 4, uint32_t(available), 4);
    // The clip is as long as the frames it holds.
    SetLengthInSamples(GetLengthInSamples(context.samplesPerBeat) + appended,
                       context.samplesPerBeat);
}

const platform::Bitmap* CSeqClipWave::RenderPreview(double from, double to, int32_t width,
                                                    int32_t height)
{
    bool fresh = false;
    const platform::Bitmap* preview = CachedPreview(from, to, width, height, fresh);
    if (!fresh)
        return preview;
    const auto* wave = static_cast<const CSeqSharedWave*>(m_media);
    const double samplesPerBeat = SamplesPerBeat(0.0);
    const int64_t first = ToSampleCount(std::round(from * samplesPerBeat));
    const int64_t last = ToSampleCount(std::round(to * samplesPerBeat));
    const auto held = int64_t(wave->m_frames);
    const uint32_t lanes = std::min(wave->m_channels, 4u);
    const float half = float(height) / 2.0f;
    // Per column the largest and the smallest value of its frames: the upper and the lower
    // outline of one closed figure.
    std::vector<platform::PointF> outline(size_t(width) * 2);
    for (int32_t column = 0; column < width; ++column)
    {
        // In doubles: the range of a damaged or very long clip overflows 64-bit products.
        const double span = double(last) - double(first);
        const int64_t begin = ToSampleCount(double(first) + std::floor(span * column / width));
        const int64_t end = std::max<int64_t>(
            ToSampleCount(double(first) + std::floor(span * (column + 1) / width)), begin + 1);
        float high = 0.0f;
        float low = 0.0f;
        bool any = false;
        for (int64_t frame = std::max<int64_t>(begin, 0); frame < std::min(end, held); ++frame)
        {
            const float* values = wave->GetFrame(uint32_t(frame));
            for (uint32_t lane = 0; lane < lanes; ++lane)
            {
                high = any ? std::max(high, values[lane]) : values[lane];
                low = any ? std::min(low, values[lane]) : values[lane];
                any = true;
            }
        }
        const auto x = float(column);
        outline[size_t(column)] = {x, half - high * half};
        outline[size_t(width) * 2 - 1 - size_t(column)] = {x, half - low * half};
    }
    platform::Graphics graphics(m_preview.get());
    platform::Pen centre(platform::Color(kCentreLine), 1.0f);
    graphics.DrawLine(&centre, 0.0f, std::floor(half), float(width), std::floor(half));
    CSmoothingScope smooth(graphics, false);
    platform::SolidBrush black{platform::Color(kInk)};
    graphics.FillPolygon(&black, outline.data(), int(outline.size()));
    return preview;
}

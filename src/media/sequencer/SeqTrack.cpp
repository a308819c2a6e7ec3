#include "media/sequencer/SeqTrack.h"

#include "media/sequencer/GOSeqTrackControls.h"
#include "media/sequencer/SeqBlock.h"
#include "media/sequencer/SeqClipFloat.h"
#include "media/sequencer/SeqClipMidi.h"
#include "media/sequencer/SeqClipWave.h"
#include "media/sequencer/SeqIO.h"
#include "media/sequencer/SeqViewGeometry.h"
#include "media/sequencer/Sequencer.h"
#include "platform/Archive.h"
#include "platform/AudioThread.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "style/UiStyle.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace
{

// Recordings made since the process started, per kind: the number in a new clip's name.
std::atomic<int32_t> g_recordings[3];

// The smallest stored clip: its kind, an empty name, the colour, position, length unit and
// value, offset and medium index.
constexpr uint64_t kMinClipBytes = 4 + 1 + 4 + 8 + 4 + 8 + 8 + 4;

// A recording clip's name: the prefix and up to 11 characters of its number.
constexpr std::string_view kRecordingPrefix = "Recording ";
constexpr size_t kRecordingNameRoom = 32;

// UI style ids of a lane.
constexpr int32_t kColourTrackBackground = 42;
constexpr int32_t kColourTrackSelectedBackground = 43;
constexpr int32_t kColourTrackBorderBottom = 44;
constexpr int32_t kColourTrackGridMainLine = 45;
constexpr int32_t kColourTrackGridSubLine = 46;
constexpr int32_t kColourTrackMuteOverlay = 47;

uint32_t LaneColour(int32_t id)
{
    return GetUiSetting(id)->colour;
}

} // namespace

CSeqTrack::CSeqTrack() = default;

CSeqTrack::~CSeqTrack() = default;

void CSeqTrack::Save(platform::Archive& archive)
{
    archive << m_state << m_height << int32_t(m_clips.size());
    for (const auto& clip : m_clips)
    {
        archive << clip->GetKind();
        clip->Save(archive);
    }
}

void CSeqTrack::Load(platform::Archive& archive, int version)
{
    m_clips.clear();
    if (version < 163)
    {
        const int32_t mute = archive.Get<int32_t>();
        m_state = (m_state & ~0xFF00u) | (mute > 0 ? kMute : 0u);
    }
    else
        archive >> m_state;
    if (version > 163)
        archive >> m_height;
    const int32_t count = archive.Get<int32_t>();
    if (count < 0)
        platform::ThrowFileCorrupted();
    archive.CheckCount(uint64_t(count), kMinClipBytes);
    for (int32_t i = 0; i < count; ++i)
    {
        std::unique_ptr<CSeqClip> clip = CreateClip(archive.Get<int32_t>());
        if (!clip)
            platform::ThrowFileCorrupted();
        clip->Load(archive, version);
        AddClip(std::move(clip));
    }
    SortClips();
}

bool CSeqTrack::SetFlags(uint32_t flags)
{
    // The render thread reads the flags and plays and records under the sequencer's lock: the
    // change and everything that follows from it happen under it too.
    CSequencer* sequencer = m_endpoint != nullptr ? m_endpoint->GetSequencer() : nullptr;
    std::unique_lock<std::recursive_mutex> lock;
    if (sequencer != nullptr)
        lock = std::unique_lock(sequencer->GetLock());
    if (flags == m_state)
        return false;
    const uint32_t old = m_state;
    m_state = flags;
    OnFlagsChanged(old);
    // Last, once the track has ended a recording it no longer makes: a disarmed track lets
    // go of what recording takes, the ended clip included.
    if (sequencer != nullptr)
        PrepareRecording();
    return true;
}

void CSeqTrack::OnFlagsChanged(uint32_t)
{
    if (m_endpoint != nullptr)
        if (CSequencer* sequencer = m_endpoint->GetSequencer())
            sequencer->UpdateSoloState();
}

std::unique_ptr<CSeqClip> CSeqTrack::RemoveClip(CSeqClip* clip)
{
    const auto found = std::find_if(m_clips.begin(), m_clips.end(),
                                    [clip](const auto& listed) { return listed.get() == clip; });
    if (found == m_clips.end())
        return nullptr;
    std::unique_ptr<CSeqClip> removed = std::move(*found);
    m_clips.erase(found);
    return removed;
}

void CSeqTrack::OnRunningChanged(bool running)
{
    if (!running)
        EndRecording();
}

bool CSeqTrack::IsAudible() const
{
    if (IsSoloed())
        return true;
    if (IsMuted())
        return false;
    CSequencer* sequencer = m_endpoint != nullptr ? m_endpoint->GetSequencer() : nullptr;
    return sequencer != nullptr && !sequencer->GetBlockContext().soloActive;
}

bool CSeqTrack::IsRecordArmed() const
{
    if (!IsArmed())
        return false;
    if (IsSoloed())
        return true;
    CSequencer* sequencer = m_endpoint != nullptr ? m_endpoint->GetSequencer() : nullptr;
    return sequencer != nullptr && !sequencer->GetBlockContext().soloActive;
}

std::unique_ptr<CSeqClip> CSeqTrack::CreateClip(int32_t kind)
{
    switch (kind)
    {
    case 0:
        return std::make_unique<CSeqClipWave>(this);
    case 1:
        return std::make_unique<CSeqClipMidi>(this);
    case 2:
        return std::make_unique<CSeqClipFloat>(this);
    default:
        return nullptr;
    }
}

void CSeqTrack::AddClip(std::unique_ptr<CSeqClip> clip)
{
    if (!clip)
        return;
    const bool listed = std::any_of(m_clips.begin(), m_clips.end(),
                                    [&clip](const auto& other) { return other == clip; });
    if (listed)
    {
        SortClips();
        return;
    }
    const double position = clip->GetPosition();
    const auto place =
        std::find_if(m_clips.begin(), m_clips.end(),
                     [position](const auto& other) { return other->GetPosition() > position; });
    const size_t index = size_t(place - m_clips.begin());
    m_clips.push_back(std::move(clip));
    std::rotate(m_clips.begin() + ptrdiff_t(index), m_clips.end() - 1, m_clips.end());
}

void CSeqTrack::SortClips()
{
    std::stable_sort(m_clips.begin(), m_clips.end(),
                     [](const auto& a, const auto& b)
                     { return a->GetPosition() < b->GetPosition(); });
}

void CSeqTrack::Record(const CMidiMessage* message, float value)
{
    CSequencer* sequencer = m_endpoint != nullptr ? m_endpoint->GetSequencer() : nullptr;
    if (sequencer == nullptr)
        return;
    // The audio thread never waits for the lock and never allocates: it stages the event,
    // in a recording clip the last preparation made.
    const bool audioThread = platform::IsAudioThread();
    std::unique_lock lock(sequencer->GetLock(), std::defer_lock);
    if (audioThread)
    {
        if (!lock.try_lock())
            return;
    }
    else
        lock.lock();
    if (!IsRecordArmed() || !sequencer->IsRunning())
        return;
    const double position = sequencer->GetPositionInBeats();
    if (!m_recordingClip)
    {
        if (audioThread && !m_spareClip)
            return;
        StartRecording(position);
        if (!m_recordingClip)
            return;
    }
    const double time = position - m_recordingClip->GetPosition();
    if (!audioThread)
    {
        FlushStaged();
        AddEvent(*m_recordingClip, time, message, value);
        return;
    }
    if (!m_staged || m_stagedCount == m_staged->events.size())
        return;
    StagedEvent& staged = m_staged->events[m_stagedCount];
    staged.length = 0;
    staged.value = value;
    if (message != nullptr)
    {
        if (message->IsEmpty())
            return;
        const uint32_t length = message->m_length;
        if (length <= staged.bytes.size())
            std::copy_n(message->m_bytes, length, staged.bytes.begin());
        else
        {
            // Longer messages share the long room, filled in their order until the next
            // preparation empties it.
            const size_t used = m_staged->longUsed;
            if (length > m_staged->longBytes.size() - used)
                return;
            std::copy_n(message->m_bytes, length, m_staged->longBytes.begin() + used);
            staged.longAt = uint32_t(used);
            m_staged->longUsed = used + length;
        }
        staged.length = length;
    }
    staged.clip = m_recordingClip.get();
    staged.time = time;
    ++m_stagedCount;
}

void CSeqTrack::AddEvent(CSeqClip& clip, double time, const CMidiMessage* message, float value)
{
    if (message != nullptr)
    {
        if (auto* midi = dynamic_cast<CSeqClipMidi*>(&clip))
            midi->AddMidi(time, *message);
    }
    else if (auto* values = dynamic_cast<CSeqClipFloat*>(&clip))
        values->AddValue(time, value);
}

void CSeqTrack::FlushStaged()
{
    FlushStaged(nullptr);
}

void CSeqTrack::FlushStaged(std::vector<std::unique_ptr<CSeqClip>>* released)
{
    for (size_t i = 0; i < m_stagedCount; ++i)
    {
        const StagedEvent& staged = m_staged->events[i];
        CSeqClip* clip = m_recordingClip.get() == staged.clip ? m_recordingClip.get() : nullptr;
        for (const auto& finished : m_finishedClips)
            if (finished.get() == staged.clip)
                clip = finished.get();
        if (clip == nullptr)
            continue;
        if (staged.length == 0)
            AddEvent(*clip, staged.time, nullptr, staged.value);
        else
        {
            const uint8_t* bytes = staged.length <= staged.bytes.size()
                                       ? staged.bytes.data()
                                       : m_staged->longBytes.data() + staged.longAt;
            const CMidiMessage message = CMidiMessage::FromBytes(bytes, staged.length);
            AddEvent(*clip, staged.time, &message, 0.0f);
        }
    }
    m_stagedCount = 0;
    if (m_staged)
        m_staged->longUsed = 0;
    for (auto& finished : m_finishedClips)
        if (finished)
            ListRecording(std::move(finished), released);
}

void CSeqTrack::RecordMidi(const CMidiMessage& message)
{
    Record(&message, 0.0f);
}

void CSeqTrack::RecordValue(float value)
{
    Record(nullptr, value);
}

void CSeqTrack::StartRecording(double position)
{
    // The spare is taken first: an ending recording that holds nothing becomes the next one.
    std::unique_ptr<CSeqClip> clip = std::move(m_spareClip);
    EndRecording();
    if (m_recordingClip)
    {
        // The recording could not end here: it goes on, the spare stays.
        m_spareClip = std::move(clip);
        return;
    }
    if (!clip)
        clip = CreateClip(GetKind());
    if (!clip)
        return;
    clip->SetPosition(position, 0);
    clip->SetLengthInBeats(0.0);
    // Within the room a spare's name has, so that nothing is allocated.
    const int32_t number = ++g_recordings[GetKind()];
    char digits[12];
    const auto written = std::to_chars(digits, digits + sizeof(digits), number);
    clip->m_name.assign(kRecordingPrefix);
    clip->m_name.append(digits, written.ptr);
    clip->SetRecording(true);
    m_recordingClip = std::move(clip);
}

void CSeqTrack::PrepareRecording()
{
    Preparation made;
    PlanPreparation(made);
    MakePreparation(made);
    InstallPreparation(made);
}

void CSeqTrack::PlanPreparation(Preparation& made)
{
    FlushStaged(&made.released);
    made.armed = IsArmed();
    if (!made.armed)
    {
        if (m_spareClip)
            made.released.push_back(std::move(m_spareClip));
        made.staged = std::move(m_staged);
    }
    else
    {
        made.needsStaged = !m_staged;
        made.needsSpare = !m_spareClip;
    }
    PlanAhead(made);
}

void CSeqTrack::MakePreparation(Preparation& made)
{
    if (made.needsStaged)
        made.staged = std::make_unique<StagedEvents>();
    if (made.needsSpare)
    {
        made.spare = CreateClip(GetKind());
        if (made.spare)
        {
            made.spare->m_name.reserve(kRecordingNameRoom);
            PrepareClip(*made.spare);
        }
    }
    MakeAhead(made);
}

void CSeqTrack::InstallPreparation(Preparation& made)
{
    if (IsArmed())
    {
        if (!m_staged)
            m_staged = std::move(made.staged);
        if (!m_spareClip)
            m_spareClip = std::move(made.spare);
    }
    InstallAhead(made);
}

bool CSeqTrack::KeepsRecording(const CSeqClip& clip) const
{
    return !clip.HasNoMedia();
}

void CSeqTrack::EndRecording()
{
    if (!m_recordingClip)
        return;
    if (platform::IsAudioThread())
    {
        // Closing a clip's notes, listing or freeing it allocates: the next preparation adds
        // its staged events and does that off the render thread.
        for (auto& finished : m_finishedClips)
            if (!finished)
            {
                finished = std::move(m_recordingClip);
                return;
            }
        // Not reached: only the spare starts a recording here, so at most two end between
        // preparations. Should it happen, the recording goes on rather than being freed here.
        return;
    }
    FlushStaged();
    ListRecording(std::move(m_recordingClip));
}

void CSeqTrack::ListRecording(std::unique_ptr<CSeqClip> clip,
                              std::vector<std::unique_ptr<CSeqClip>>* released)
{
    if (KeepsRecording(*clip))
    {
        clip->SetRecording(false);
        AddClip(std::move(clip));
        if (ISeqView* view = GetView())
            view->OnRecordingListed();
        return;
    }
    // A clip that holds nothing yet becomes the spare again rather than being made anew.
    if (!m_spareClip && (clip->HasNoMedia() || clip->GetKind() == kSeqMediaWave))
    {
        clip->SetRecording(false);
        m_spareClip = std::move(clip);
    }
    else if (released != nullptr)
        released->push_back(std::move(clip));
}

void CSeqTrackPresetFloat::OnFlagsChanged(uint32_t oldFlags)
{
    CSeqTrack::OnFlagsChanged(oldFlags);
    if (!IsRecordArmed())
        EndRecording();
}

bool CSeqTrackPresetFloat::KeepsRecording(const CSeqClip& clip) const
{
    return clip.GetLengthInBeats() > 0.0;
}

void CSeqTrackPresetFloat::PlaySegment(CSeqBlockContext* context, const CSeqSegment* segment)
{
    if (segment->jump)
        EndRecording();
    if (!PlaysClips())
        return;
    bool found = false;
    float value = 0.0f;
    for (const auto& clip : m_clips)
    {
        float clipValue = 0.0f;
        if (clip->GetKind() == 2 && static_cast<const CSeqClipFloat&>(*clip).GetValueInSegment(
                                        *context, *segment, clipValue))
        {
            value = clipValue;
            found = true;
        }
    }
    if (found)
        m_endpoint->SetAutomatedValue(value);
}

void CSeqTrackPresetFloat::RecordSegment(CSeqBlockContext* context, const CSeqSegment* segment)
{
    if (!m_recordingClip || !IsRecordArmed())
        return;
    AddRecordingToDirtyArea(context->samplesPerBeat);
    m_recordingClip->SetLengthInBeats(
        std::max(segment->endBeat - m_recordingClip->GetPosition(), 0.0));
    AddRecordingToDirtyArea(context->samplesPerBeat);
}

// Drawing in the sequencer view -----------------------------------------------------------------

ISeqView* CSeqTrack::GetView() const
{
    CSequencer* sequencer = m_endpoint != nullptr ? m_endpoint->GetSequencer() : nullptr;
    return sequencer != nullptr ? sequencer->GetView() : nullptr;
}

const CSeqViewGeometry* CSeqTrack::GetViewGeometry() const
{
    const ISeqView* view = GetView();
    return view != nullptr ? view->GetViewGeometry() : nullptr;
}

bool CSeqTrack::IsSelected() const
{
    const ISeqView* view = GetView();
    return view != nullptr && view->GetSelectedTrack() == this;
}

CSeqTrack::Colours CSeqTrack::GetColours() const
{
    return {LaneColour(IsSelected() ? kColourTrackSelectedBackground : kColourTrackBackground),
            LaneColour(kColourTrackBorderBottom), LaneColour(kColourTrackGridMainLine),
            LaneColour(kColourTrackGridSubLine), LaneColour(kColourTrackMuteOverlay)};
}

CGOSeqTrackControls& CSeqTrack::GetControls()
{
    // The kind is known only once the track is made, so the group comes with its first use.
    if (!m_controls)
        m_controls = CGOSeqTrackControls::Create(*this);
    return *m_controls;
}

bool CSeqTrack::SetRect(const platform::RectF& row, float headerWidth)
{
    const bool moved = !(row == m_rect);
    m_rect = row;
    return GetControls().SetRect({row.X, row.Y, headerWidth, row.Height}) || moved;
}

void CSeqTrack::Draw(platform::Graphics& graphics)
{
    const CSeqViewGeometry* view = GetViewGeometry();
    if (!m_inView || !IsShown() || view == nullptr)
        return;
    const Colours colours = GetColours();
    CGOSeqTrackControls& controls = GetControls();
    float left = m_rect.X;
    if (controls.IsVisible())
    {
        controls.Draw(&graphics, 1.0f, {0, 0});
        left = controls.GetRect().X + controls.GetRect().Width;
    }
    const float right = m_rect.X + m_rect.Width;
    const platform::RectF lane{left, m_rect.Y, std::max(right - left, 0.0f), m_rect.Height};
    const float bottom = m_rect.Y + m_rect.Height - 1.0f;
    platform::SolidBrush border{platform::Color(colours.bottomBorder)};
    graphics.FillRectangle(&border, left, bottom, lane.Width, 1.0f);
    platform::SolidBrush background{platform::Color(colours.background)};
    graphics.FillRectangle(&background, lane.X, lane.Y, lane.Width, lane.Height - 1.0f);

    {
        CClipRectScope clip(graphics, lane, platform::CombineMode::Intersect);
        platform::Pen mainLine(platform::Color(colours.mainGridLine), 1.0f);
        platform::Pen subLine(platform::Color(colours.subGridLine), 1.0f);
        for (CSeqGridIterator line(*view, view->XToBeat(left), view->XToBeat(right));
             !line.AtEnd(); line.Next())
        {
            const float x = std::round(view->BeatToX(line.GetBeat()));
            graphics.DrawLine(line.IsSubLine() ? &subLine : &mainLine, x, lane.Y, x, bottom - 1.0f);
        }
        // Last to first, the selected ones at the end so that they lie on top; clips outside
        // the lane make no preview.
        auto shows = [&lane](const CSeqClip& clip)
        {
            const platform::RectF box = clip.GetScreenRect();
            return box.X <= lane.X + lane.Width && box.X + box.Width >= lane.X;
        };
        for (auto clip = m_clips.rbegin(); clip != m_clips.rend(); ++clip)
            if (!(*clip)->m_selected && shows(**clip))
                (*clip)->Draw(graphics);
        for (auto clip = m_clips.rbegin(); clip != m_clips.rend(); ++clip)
            if ((*clip)->m_selected && shows(**clip))
                (*clip)->Draw(graphics);
    }
    if (!IsAudible())
    {
        platform::SolidBrush overlay{platform::Color(colours.muteOverlay)};
        graphics.FillRectangle(&overlay, lane);
    }
}

void CSeqTrack::AddRecordingToDirtyArea(double samplesPerBeat)
{
    if (!m_recordingClip)
        return;
    double from = m_recordingClip->GetPosition();
    double to = from + m_recordingClip->GetLengthInBeats(samplesPerBeat);
    // Only this thread writes the pair, so its own values are read plainly. Until the view
    // takes what was published, the new area widens it; a take that races with this write
    // leaves the next publication wider than needed, never missing a part.
    const uint64_t sequence = m_dirtySequence.load(std::memory_order_relaxed);
    if (m_dirtyTaken.load(std::memory_order_relaxed) != sequence)
    {
        const double publishedFrom = m_dirtyFrom.load(std::memory_order_relaxed);
        const double publishedTo = m_dirtyTo.load(std::memory_order_relaxed);
        if (publishedFrom <= publishedTo)
        {
            from = std::min(from, publishedFrom);
            to = std::max(to, publishedTo);
        }
    }
    m_dirtySequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    m_dirtyFrom.store(from, std::memory_order_relaxed);
    m_dirtyTo.store(to, std::memory_order_relaxed);
    m_dirtySequence.store(sequence + 2, std::memory_order_release);
}

platform::RectF CSeqTrack::TakeDirtyRect(bool clear)
{
    CSequencer* sequencer = m_endpoint != nullptr ? m_endpoint->GetSequencer() : nullptr;
    if (sequencer == nullptr)
        return {};
    // A consistent pair: read again when the render thread wrote meanwhile.
    uint64_t sequence = 0;
    double from = 1.0;
    double to = 0.0;
    for (;;)
    {
        sequence = m_dirtySequence.load(std::memory_order_acquire);
        from = m_dirtyFrom.load(std::memory_order_relaxed);
        to = m_dirtyTo.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((sequence & 1) == 0 && m_dirtySequence.load(std::memory_order_relaxed) == sequence)
            break;
        std::this_thread::yield();
    }
    if (m_dirtyTaken.load(std::memory_order_relaxed) == sequence)
        return {};
    if (clear)
        m_dirtyTaken.store(sequence, std::memory_order_relaxed);
    const CSeqViewGeometry* view = GetViewGeometry();
    if (from > to || view == nullptr)
        return {};
    // The clip's box (see CSeqClip::GetScreenRect) with its anti-aliased outline.
    const float left = view->BeatToX(from) - 1.0f;
    const float right = view->BeatToX(to) + 1.0f;
    return {left, m_rect.Y, right - left, std::max(m_rect.Height - 2.0f, 0.0f)};
}

void CSeqTrack::DrawRecordingClip(platform::Graphics& graphics)
{
    CSequencer* sequencer = m_endpoint != nullptr ? m_endpoint->GetSequencer() : nullptr;
    if (sequencer == nullptr)
        return;
    // Only the copy is made under the lock, so that the render thread, which only tries it,
    // is not kept out while the text is laid out; a recording clip shows no content.
    std::optional<CSeqClip::Frame> frame;
    {
        std::lock_guard lock(sequencer->GetLock());
        if (m_recordingClip && KeepsRecording(*m_recordingClip))
            frame = m_recordingClip->GetFrame();
    }
    if (frame)
        CSeqClip::DrawFrame(graphics, *frame, {});
}

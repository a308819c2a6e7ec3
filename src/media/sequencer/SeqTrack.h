#pragma once
// A track of the sequencer: the timeline of one endpoint. It holds its clips sorted by
// position, plays them into the endpoint segment by segment while the transport runs, records
// into a recording clip while it is armed, and keeps four flags (shown, mute, solo, record
// armed; one byte each from the lowest of the state word) and a height factor.

#include "media/sequencer/SeqClip.h"
#include "media/sequencer/SharedWave.h"
#include "platform/draw/Geometry.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CGOSeqTrackControls;
class CMidiMessage;
class CSeqViewGeometry;
class ISeqIO;
class ISeqView;
struct CSeqBlockContext;
struct CSeqSegment;

namespace platform
{
class Archive;
class Graphics;
} // namespace platform

class CSeqTrack
{
public:
    static constexpr uint32_t kShown = 0x1;
    static constexpr uint32_t kMute = 0x100;
    static constexpr uint32_t kSolo = 0x10000;
    static constexpr uint32_t kRecord = 0x1000000;

    CSeqTrack();
    CSeqTrack(const CSeqTrack&) = delete;
    CSeqTrack& operator=(const CSeqTrack&) = delete;
    virtual ~CSeqTrack();

    // The flags, the height factor, then the clips with their kinds.
    virtual void Save(platform::Archive& archive);
    // Deletes the clips and reads them back, sorted; before version 163 only the mute flag is
    // stored, up to 163 no height. "File corrupted!" for a clip count beyond the stream or a
    // clip kind other than 0, 1 and 2.
    virtual void Load(platform::Archive& archive, int version);
    // 0 audio, 1 MIDI, 2 automation.
    virtual int32_t GetKind() const = 0;
    // False when equal; otherwise, under the sequencer's lock, stores them, tells
    // OnFlagsChanged the old ones and then prepares the recording (see PrepareRecording).
    bool SetFlags(uint32_t flags);
    // Under the sequencer's lock: the solo state follows the flags; a track that no longer
    // records ends its recording here.
    virtual void OnFlagsChanged(uint32_t oldFlags);
    // Takes a clip out of the list; the caller owns it then.
    virtual std::unique_ptr<CSeqClip> RemoveClip(CSeqClip* clip);
    virtual void OnRunningChanged(bool running);
    // Within a block, under the sequencer's lock: play the clips into the endpoint, and take
    // what the endpoint recorded.
    virtual void PlaySegment(CSeqBlockContext*, const CSeqSegment*) {}
    virtual void RecordSegment(CSeqBlockContext*, const CSeqSegment*) {}

    // Soloed, or neither muted nor silenced by another track's solo.
    bool IsAudible() const;
    // Armed, and not silenced by another track's solo (muting does not disarm).
    bool IsRecordArmed() const;
    // A new clip of the kind bound to this track, not listed; null for an unknown kind.
    std::unique_ptr<CSeqClip> CreateClip(int32_t kind);
    // Lists the clip unless it is listed, then sorts. A new clip goes after the clips at or
    // before its position, which allocates nothing while the list has room.
    void AddClip(std::unique_ptr<CSeqClip> clip);
    void SortClips();
    const std::vector<std::unique_ptr<CSeqClip>>& GetClips() const { return m_clips; }

    // From the endpoint while the track is armed and the transport runs: into the recording
    // clip at the song position, a clip made by the first message or value. Under the
    // sequencer's lock. On the audio thread only when the lock is free (else nothing is
    // recorded), into the spare clip, and staged until the next preparation adds it.
    void RecordMidi(const CMidiMessage& message);
    void RecordValue(float value);
    // Ends the recording clip and starts the next one at the position, the spare clip when
    // there is one, a new one otherwise.
    void StartRecording(double position);
    // Off the render thread, under the sequencer's lock: adds the events staged on the audio
    // thread and lists, reuses or frees the recordings ended there; then, while the track is
    // armed, makes what recording on the render thread takes, so that it never allocates
    // there: a spare clip, the staging area, and whatever PrepareClip adds. A disarmed track
    // lets its spare and staging area go.
    void PrepareRecording();
    bool HasSpareClip() const { return m_spareClip != nullptr; }

    // The same preparation, and room for what playing the clips takes on the render thread,
    // in three steps, so that the sequencer's lock is held only to look and to swap: Plan
    // (under the lock) adds what was staged and notes what is missing, Make (without it)
    // builds that, Install (under it) swaps it in. What the track lets go stays in the
    // preparation and is freed without the lock.
    struct Preparation;
    void PlanPreparation(Preparation& made);
    void MakePreparation(Preparation& made);
    void InstallPreparation(Preparation& made);
    // Lists the recording clip when it holds data, reuses or deletes it otherwise. On the
    // audio thread the clip is only set aside for the next preparation.
    void EndRecording();
    CSeqClip* GetRecordingClip() const { return m_recordingClip.get(); }
    // On the GUI thread, without the sequencer's lock: the view's area that recording touched
    // since it was last taken (the lane's clip band over the beats recorded into, a pixel wider
    // on each side for the outline), empty when none or without a view; with clear it starts
    // empty again. The beats are mapped when taken, so the render thread never reads the
    // view's geometry.
    platform::RectF TakeDirtyRect(bool clear);

    // The lane's colours in the sequencer view, UI style values.
    struct Colours
    {
        uint32_t background;
        uint32_t bottomBorder;
        uint32_t mainGridLine;
        uint32_t subGridLine;
        uint32_t muteOverlay;
    };
    // The background of the selected track differs; the others follow the UI style.
    virtual Colours GetColours() const;
    // The header in the view's left column, made on first use for the track's kind.
    CGOSeqTrackControls& GetControls();
    // The row in the view (left, top, full width, height); the header controls take the header
    // column of it. True when anything moved.
    bool SetRect(const platform::RectF& row, float headerWidth);
    const platform::RectF& GetRect() const { return m_rect; }
    // The sequencer's view, and its mapping from beats to pixels; null without.
    ISeqView* GetView() const;
    const CSeqViewGeometry* GetViewGeometry() const;
    // The view exists and shows this track as its selected one.
    bool IsSelected() const;
    // The row: header, bottom border, background, grid, clips (the selected ones on top) and,
    // when the track is silent, the mute overlay. Nothing unless shown and in view.
    void Draw(platform::Graphics& graphics);
    // The recording clip once it holds data: its frame is copied under the sequencer's lock
    // and drawn after it is released.
    void DrawRecordingClip(platform::Graphics& graphics);
    // Set by the view's layout while the row overlaps the tracks area.
    bool m_inView = false;

    void SetState(uint32_t state) { m_state = state; }
    uint32_t GetState() const { return m_state; }
    bool IsShown() const { return (m_state & 0xFFu) != 0; }
    bool IsMuted() const { return (m_state & 0xFF00u) != 0; }
    bool IsSoloed() const { return (m_state & 0xFF0000u) != 0; }
    bool IsArmed() const { return (m_state & 0xFF000000u) != 0; }
    void SetEndpoint(ISeqIO* endpoint) { m_endpoint = endpoint; }
    ISeqIO* GetEndpoint() const { return m_endpoint; }

    float m_height = 1.0f;

protected:
    // Whether the track plays its clips: audible and not armed.
    bool PlaysClips() const { return IsAudible() && !IsRecordArmed(); }
    // Whether a listed clip holds data (a medium; for automation a length above 0).
    virtual bool KeepsRecording(const CSeqClip& clip) const;
    // Readies a new spare clip for the render thread (see PrepareRecording).
    virtual void PrepareClip(CSeqClip&) {}
    // The steps of a preparation that a kind of track adds (see PlanPreparation).
    virtual void PlanAhead(Preparation&) {}
    virtual void MakeAhead(Preparation&) {}
    virtual void InstallAhead(Preparation&) {}

    // Adds a message or, without one, a value to the recording clip (made when none exists)
    // at the song position; on the audio thread it is staged instead (see PrepareRecording).
    void Record(const CMidiMessage* message, float value);
    void AddEvent(CSeqClip& clip, double time, const CMidiMessage* message, float value);
    // Under the sequencer's lock: the recording clip's beats, at the samples per beat, join
    // the dirty area (nothing without a recording clip).
    void AddRecordingToDirtyArea(double samplesPerBeat);
    // Off the render thread: adds the staged events to their clips and lists the clips set
    // aside.
    void FlushStaged();
    // Off the render thread: lists a finished recording that holds data; an empty one becomes
    // the spare or goes to released (freed when it is null).
    void ListRecording(std::unique_ptr<CSeqClip> clip,
                       std::vector<std::unique_ptr<CSeqClip>>* released = nullptr);

    ISeqIO* m_endpoint = nullptr;
    std::unique_ptr<CGOSeqTrackControls> m_controls;
    platform::RectF m_rect{};
    std::vector<std::unique_ptr<CSeqClip>> m_clips;
    std::unique_ptr<CSeqClip> m_recordingClip;
    std::unique_ptr<CSeqClip> m_spareClip;

public:
    // An event recorded on the audio thread, kept until it is added to its clip off it.
    struct StagedEvent
    {
        const CSeqClip* clip = nullptr;
        double time = 0.0;
        float value = 0.0f;
        // 0 for a value. A message up to 64 bytes long is kept here, a longer one (a system
        // exclusive dump) in the long room from longAt on.
        uint32_t length = 0;
        uint32_t longAt = 0;
        std::array<uint8_t, 64> bytes{};
    };
    static constexpr size_t kStagedEvents = 1024;
    // Room for the long messages between two preparations: 65 system exclusive messages of
    // the largest size the MIDI devices deliver. A message that does not fit is not recorded.
    static constexpr size_t kStagedLongBytes = 64 * 1024;
    struct StagedEvents
    {
        std::array<StagedEvent, kStagedEvents> events;
        std::array<uint8_t, kStagedLongBytes> longBytes;
        size_t longUsed = 0;
    };

private:
    void FlushStaged(std::vector<std::unique_ptr<CSeqClip>>* released);

    // Made while the track is armed.
    std::unique_ptr<StagedEvents> m_staged;
    size_t m_stagedCount = 0;
    // Recordings ended on the audio thread, kept for the next preparation. Only the spare
    // starts a recording there, so at most two end between preparations.
    std::array<std::unique_ptr<CSeqClip>, 4> m_finishedClips;

    // A new track is shown.
    uint32_t m_state = kShown;
    // The beats of the dirty area, published by the render thread and taken by the view
    // without the sequencer lock, so that the view never keeps a block from playing: a
    // sequence, odd while the render thread writes, guards the pair, and the view notes the
    // publication it took. None while from lies after to, or once that publication is taken.
    std::atomic<uint64_t> m_dirtySequence{0};
    std::atomic<uint64_t> m_dirtyTaken{0};
    std::atomic<double> m_dirtyFrom{1.0};
    std::atomic<double> m_dirtyTo{0.0};
    static_assert(std::atomic<uint64_t>::is_always_lock_free &&
                  std::atomic<double>::is_always_lock_free);
};

struct CSeqTrack::Preparation
{
    bool armed = false;
    bool needsSpare = false;
    bool needsStaged = false;
    std::unique_ptr<CSeqClip> spare;
    std::unique_ptr<StagedEvents> staged;
    // What the track let go.
    std::vector<std::unique_ptr<CSeqClip>> released;
    // Audio tracks: the recording's medium and the chunk it lacks.
    CSeqSharedWave* recordingWave = nullptr;
    uint32_t channels = 0;
    CSeqSharedWave::Chunk chunk;
    // MIDI tracks: the message room playing takes, and the list made with it.
    size_t messageRoom = 0;
    std::vector<const CMidiMessage*> messages;
};

// The automation track of a preset value: plays the value of the last clip that has one.
class CSeqTrackPresetFloat : public CSeqTrack
{
public:
    int32_t GetKind() const override { return 2; }
    void OnFlagsChanged(uint32_t oldFlags) override;
    void PlaySegment(CSeqBlockContext* context, const CSeqSegment* segment) override;
    void RecordSegment(CSeqBlockContext* context, const CSeqSegment* segment) override;

protected:
    bool KeepsRecording(const CSeqClip& clip) const override;
};

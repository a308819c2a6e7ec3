#pragma once
// The host's transport as process-wide values: tempo, position, bar start, time signature and
// the offline and playing flags. Each value is kept as a double and as a float written at the
// same time, at addresses fixed for the life of the process, so that generated audio code reads
// them directly. Each kind has a changed flag and a list of listeners, which hear of the
// changes when the writer calls NotifyPlaybackInfoListeners.
//
// The host's time information (audio thread) and the sequencer of the exported run times
// write the values; the audio output advances the position while its transport runs. Writers
// take no lock: generated code may read a value while it is written. The listener lists are
// guarded by the process-wide audio mutex, so a listener is not removed while it is called.

#include <cstddef>
#include <cstdint>

class CSynth;

enum PlaybackInfoKind : int32_t
{
    kPlaybackTempo = 0,       // beats per minute
    kPlaybackPosition = 1,    // quarter notes
    kPlaybackBarStart = 2,    // quarter notes
    kPlaybackNumerator = 3,   // time signature
    kPlaybackDenominator = 4, // time signature
    kPlaybackOffline = 5,     // flag: the host renders offline
    kPlaybackPlaying = 6,     // flag: the transport plays
};
constexpr int32_t kPlaybackInfoKindCount = 7;

// Hears of changed playback values. The wrapper keeps the engine of its component: the pass id
// of a notification comes from the first listener's engine, and a listener without engine is
// not called.
class IPlaybackInfoListener
{
public:
    explicit IPlaybackInfoListener(CSynth* synth) : m_listenerEngine(synth) {}
    virtual ~IPlaybackInfoListener() = default;
    virtual void OnPlaybackInfo(int32_t /*kind*/, int32_t /*passId*/) {}

    CSynth* GetListenerEngine() const { return m_listenerEngine; }

private:
    CSynth* m_listenerEngine;
};

// The mask form of a flag: a double with all 64 bits set for true, 0.0 for false.
double MaskFromBool(bool flag);

// Each setter marks its kind changed when the new value differs from the stored one, then
// stores the value and its float copy.
void SetPlaybackTempo(double bpm);
void SetPlaybackNumerator(double numerator);
void SetPlaybackDenominator(double denominator);
void SetPlaybackBarStart(double quarterNotes);
void SetHostPlaybackPosition(double quarterNotes);
// As SetHostPlaybackPosition, then the bar start follows the position and is marked changed
// when it moved.
void SetPlaybackPosition(double quarterNotes);
// Moves the position on; a delta other than 0 marks both the position and the bar start
// changed, whether or not the bar start moved.
void AdvancePlaybackPosition(double deltaQuarterNotes);
// The same advance for a block of samples whose loop moves the position itself: the loop adds
// the delta to *GetPlaybackPositionForAdvance() and its float copy each sample, and calls
// FollowPlaybackBarStart after each sample whose position left [low, high]. Starting the
// block marks what the block's samples would mark, and starts with an empty range, so that
// the first sample follows the bar start.
struct PlaybackAdvance
{
    double* position;
    float* positionFloat;
    double low;
    double high;
};
PlaybackAdvance BeginPlaybackAdvance(double deltaQuarterNotes, int32_t sampleCount);
// The bar start of the position now, as AdvancePlaybackPosition follows it (marked changed
// when it moved), and the range of positions over which it stays the same.
void FollowPlaybackBarStart(PlaybackAdvance& advance);
// Store the mask form; marked changed when the state differs.
void SetOfflineFlag(bool offline);
void SetTransportPlayingFlag(bool playing);

// The start of the bar that holds the position: floor(position / q) * q, with
// q = numerator / denominator * 4 quarter notes per bar.
double ComputeBarStart(double position, double numerator, double denominator);

double GetPlaybackValue(int32_t kind);
float GetPlaybackFloat(int32_t kind);
// A flag reads as true when its double is not 0.0 (NaN included).
bool GetPlaybackFlag(int32_t kind);
bool IsPlaybackInfoChanged(int32_t kind);
// The fixed addresses that generated code reads; null for a kind out of range.
const double* GetPlaybackValueAddress(int32_t kind);
const float* GetPlaybackFloatAddress(int32_t kind);

// Appends the listener to the kind's list unless it is listed already; a kind out of range is
// ignored. Remove takes it out and keeps the order of the others.
void AddPlaybackInfoListener(int32_t kind, IPlaybackInfoListener* listener);
void RemovePlaybackInfoListener(int32_t kind, IPlaybackInfoListener* listener);
size_t CountPlaybackInfoListeners(int32_t kind);

// For each changed kind, in kind order: clears the flag and calls the kind's listeners in list
// order. Every listener called by one notification gets the same pass id, taken from the
// engine of the first listener that has one. Does nothing while another thread holds the audio
// mutex: the flags stay set for the next call.
void NotifyPlaybackInfoListeners();

// For tests: initial values, no changes and no listeners.
void ResetPlaybackInfo();

#pragma once
// Plays the audio of any media location the player library opens and delivers it as two mono
// streams (left and right). The library decodes on its own threads to 16-bit samples and hands
// them over through its stream-memory output; the component keeps them in a ring of about a
// second (input 4 scales it) and, before each audio block, copies one block into a fixed
// buffer that its compiled code plays sample by sample. State and position reach outputs 2 and
// 3 on the GUI thread through sync events.
//
// Inputs: 0 String location, 1 Trigger play, 2 Trigger pause, 3 Trigger stop, 4 Float buffer
// length in seconds. Outputs: 0 Mono left, 1 Mono right, 2 Int state (0 stopped, 1 playing,
// 2 paused), 3 Float position in percent.

#include "engine/GuiThreadHandOver.h"
#include "graph/EngineListeners.h"
#include "primitives/gui/ModalAsk.h"
#include "primitives/system/InstSync.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CCompiledCode;
class CVlcPlayer;

// It hears of the engine's rate too: a host may set its rate after the load has started a
// player, and the frames the library delivers are then converted to the new rate.
class CInstVlcAudioStreamIn : public CInstSync, public IBufferedInput, public ISampleRateListener
{
public:
    static constexpr int16_t kTypeId = 603;
    static constexpr const char* kCodeName = "CInstVlcAudioStreamIn";
    // Frames of one channel in the block buffer; the right channel follows the left.
    static constexpr int32_t kBlockFrames = 8192;
    // The shortest ring, in frames, whatever the rate and input 4 ask for.
    static constexpr int32_t kMinimumRingFrames = 11025;
    // The longest ring in frames, whatever the engine's rate and input 4 ask for (64 MiB for
    // both channels).
    static constexpr int32_t kMostRingFrames = 1 << 23;
    // Sync event ids: audio arrived; audio arrived for the first time since play; the
    // player's state changed.
    static constexpr int32_t kAudioEventId = 0;
    static constexpr int32_t kFirstDataEventId = 1;
    static constexpr int32_t kStateEventId = 2;

    CInstVlcAudioStreamIn(CInstCustom* parent, platform::PointF position);
    ~CInstVlcAudioStreamIn() override;

    // The assembly text stored under kCodeName.
    static const std::string& GetCodeText();

    // The library's callbacks (library threads), reachable for tests. data is the component.
    static void OnPrerender(void* data, uint8_t** buffer, size_t size);
    static void OnPlayerState(void* data);
    static void OnPostrender(void* data, uint8_t* samples, unsigned channels, unsigned rate,
                             unsigned frames, unsigned bitsPerSample, size_t size, int64_t pts);

    // Replaces the ring by one of the frames' length for the engine's rate and input 4, as
    // play does; answers the length. For tests and play.
    int32_t PrepareRing(int32_t passId);

    // IBufferedInput: before every audio block, on the audio thread.
    void OnBufferedInput(int32_t sampleCount) override;

    // ISampleRateListener.
    void OnSampleRateChanged() override;

    // CInstSync: on the GUI thread.
    void OnSyncEvent(SyncEvent& event) override;

    // CInst.
    void L2R_TriggerId(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    void UpdateOutputs() override;
    void OnAttach() override;
    void OnDetach() override;
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition, int index) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index) override;
    int32_t R2L_GetOffset(int32_t passId, int index) override;

    // Reading for tests.
    int32_t GetState() const { return m_state; }
    float GetPosition() const { return m_position; }
    bool IsActive() const { return m_active; }
    int32_t GetRingLength() const { return m_ringLength; }
    int32_t GetReadIndex() const { return m_readIndex.load(std::memory_order_relaxed); }
    int32_t GetWriteIndex() const { return m_writeIndex.load(std::memory_order_relaxed); }
    // How often either index has jumped half a ring away from the other (a side held up too
    // long); what plays shows each jump within half a ring.
    uint32_t GetRingJumps() const { return m_ringJumps.load(std::memory_order_relaxed); }
    // Frame i of the ring: channel 0 left, 1 right.
    float GetRingSample(int channel, int32_t frame) const;
    // Frame i of the current block: channel 0 left, 1 right.
    float GetBlockSample(int channel, int32_t frame) const;
    CCompiledCode* GetCode() const { return m_code.get(); }

private:
    void Play(int32_t passId);
    void Stop();
    void RefreshState();
    void RefreshPosition();
    void SetState(int32_t state);
    // Library thread: frames at the library's rate into the ring at the engine's rate.
    void Render(const int16_t* samples, unsigned channels, unsigned rate, unsigned frames);

    // Guards replacing the ring; the audio thread only tries it.
    std::mutex m_ringLock;
    // Left channel of the current block in 0..8191, right in 8192..16383; the code's p_buffer.
    alignas(16) std::array<float, 2 * kBlockFrames> m_block{};
    // The code's p_counter: the frame it plays next.
    int32_t m_blockCounter = 0;
    std::unique_ptr<CCompiledCode> m_code;
    int32_t m_allocatePassId = -1;
    int32_t m_initDataPassId = -1;
    std::array<int32_t, 4> m_compilePassIds{-1, -1, -1, -1};
    std::vector<int32_t> m_outputOffsets;
    // Made at the first play with something to play, kept until the component goes.
    std::shared_ptr<CVlcPlayer> m_player;
    // Makes the player outside the GUI thread's pass; a play waits for it while this is set.
    CModalAsk m_making;
    // Play, pause and stop are the GUI thread's: a trigger of another thread reaches it there.
    CGuiThreadHandOver m_handOver;
    bool m_playWanted = false;
    int32_t m_state = 0;
    float m_position = 0.0f;
    bool m_active = false;
    // L frames a channel; left frames 0..L-1, right frames L..2L-1. Replaced only while no
    // player runs, under the ring lock.
    int32_t m_ringLength = 0;
    std::unique_ptr<float[]> m_ring;
    // Each written by one side only: the producer the write index, the audio thread the read.
    std::atomic<int32_t> m_writeIndex{0};
    std::atomic<int32_t> m_readIndex{0};
    std::atomic<uint32_t> m_ringJumps{0};
    // The engine's rate, read by the library thread: frames arriving at another rate are
    // converted to it.
    std::atomic<int32_t> m_engineRate{0};
    // Where the next ring frame falls between the last frames received, in source frames
    // from the start of the next chunk (-1 is the last frame of the chunk before), and that
    // frame.
    double m_sourcePhase = 0.0;
    std::array<float, 2> m_lastFrame{};
    std::vector<uint8_t> m_renderBuffer;
    std::atomic<bool> m_firstData{true};
};

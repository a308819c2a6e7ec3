#pragma once
// Plays a video file with the player library and outputs its frames as a bitmap and as a
// vision image. The library decodes on its own threads into memory of the component (RV32:
// blue, green, red and an unused byte a pixel); each frame it finishes for the component is
// announced to the GUI thread through a sync event, where it is copied into the image and the
// bitmap and output 0 fires. Frames arrive continuously while playing, or one per request.
//
// Inputs: 0 String path, 1 Int and 2 Int (not read), 3 Trigger load and play, 4 Trigger next
// frame, 5 Trigger pause, 6 Trigger stop, 7 Boolean frames on request, 8 Trigger request a
// frame, 9 Boolean mute. Outputs: 0 Bitmap frame, 1 Int state (0 stopped, 1 playing,
// 2 paused), 2 Float position in percent.

#include "engine/GuiThreadHandOver.h"
#include "media/vision/VisionImage.h"
#include "primitives/gui/ModalAsk.h"
#include "primitives/system/InstSync.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CVlcPlayer;

class CInstVlcVideoStreamIn : public CInstSync
{
public:
    static constexpr int16_t kTypeId = 661;
    // The largest frame the component takes; larger videos are scaled to fit this box.
    static constexpr int32_t kMaxWidth = 1600;
    static constexpr int32_t kMaxHeight = 1200;
    // How long the size probe waits for the library to find the video's size.
    static constexpr int kProbeSeconds = 30;

    // The two frame buffers the library decodes into and the lock that keeps a frame being
    // written apart from its readers. The lock is taken in the library's lock callback and
    // released in its unlock callback, so it can be released by another thread than took it.
    struct FrameBuffers
    {
        FrameBuffers(CInstVlcVideoStreamIn* owner, int32_t width, int32_t height);

        void Lock();
        void Unlock();

        CInstVlcVideoStreamIn* const owner;
        const int32_t width;
        const int32_t height;
        std::vector<uint8_t> front;
        std::vector<uint8_t> back;
        // Whether the frame being written goes to the front buffer; under the lock.
        bool toFront = false;

    private:
        std::mutex m_mutex;
        std::condition_variable m_released;
        bool m_held = false;
    };

    CInstVlcVideoStreamIn(CInstCustom* parent, platform::PointF position);
    ~CInstVlcVideoStreamIn() override;

    // Sync event ids: a frame was written to the front buffer; the player's state changed.
    static constexpr int32_t kFrameEventId = 0;
    static constexpr int32_t kStateEventId = 1;

    static void OnPlayerState(void* data);
    // The library's video callbacks (library threads); opaque is the frame buffers.
    static void* OnLockFrame(void* opaque, void** planes);
    static void OnUnlockFrame(void* opaque, void* picture, void* const* planes);

    // CInstSync: on the GUI thread.
    void OnSyncEvent(SyncEvent& event) override;

    // CInst.
    uint32_t GetRequiredDllGroups() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;
    void* R2L_GetImage(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;

    // Reading for tests.
    int32_t GetState() const { return m_state; }
    float GetPosition() const { return m_position; }
    bool IsPlaying() const { return m_playing.load(std::memory_order_relaxed); }
    // A frame is wanted: the next decoded frame is output even while paused or on request.
    void RequestFrame();
    int32_t GetVideoWidth() const { return m_videoWidth; }
    int32_t GetVideoHeight() const { return m_videoHeight; }
    int32_t GetProbeCount() const { return m_probeCount; }
    // A load waits for the GUI thread's probe after its pass.
    bool IsLoadWaiting() const { return m_loadWanted; }
    FrameBuffers* GetFrameBuffers() const { return m_buffers.get(); }

private:
    // What the GUI thread found after its pass: the player (made there at the first load) and
    // the size of the video at the path, 0 by 0 when it has none.
    struct Probed
    {
        std::shared_ptr<CVlcPlayer> player;
        std::string path;
        uint32_t width = 0;
        uint32_t height = 0;
    };

    void LoadMedia(const std::string& path);
    // Has the GUI thread make the player if there is none and probe the path's size after its
    // pass, holding no lock; the load goes on in a pass of its own.
    void AskProbe(const std::string& path);
    void TakeProbe(const Probed& probed);
    // Blocks the calling thread until the library knows the video's size or the time is up.
    static bool ProbeSize(CVlcPlayer& instance, const std::string& path, uint32_t& width,
                          uint32_t& height);
    void Start(const std::string& path);
    void SetupFrameBuffers();
    void FreeFrames();
    void Stop();
    // Output 0 when a frame is announced, then state and position.
    void Refresh(bool frame);
    void UpdateState();

    std::unique_ptr<FrameBuffers> m_buffers;
    std::unique_ptr<platform::Bitmap> m_bitmap;
    std::unique_ptr<CVisionImage> m_image;
    // Made at the first load with something to play, kept until the component goes.
    std::shared_ptr<CVlcPlayer> m_player;
    // Loads are the GUI thread's: a trigger of another thread reaches it there.
    CGuiThreadHandOver m_handOver;
    // The making of the player and the size probe, outside the GUI thread's pass.
    CModalAsk m_probing;
    // The path the last load asked for while a probe was under way, or none.
    std::string m_wantedPath;
    bool m_loadWanted = false;
    // The last load got as far as the player: the other triggers reach it.
    bool m_loaded = false;
    // Read by the library's threads.
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_onRequest{false};
    std::atomic<bool> m_frameRequested{false};
    // On request, the pending request has let its one frame through to the front buffer.
    std::atomic<bool> m_requestTaken{false};
    int32_t m_videoWidth = 0;
    int32_t m_videoHeight = 0;
    std::string m_lastPath;
    int32_t m_state = 0;
    float m_position = 0.0f;
    int32_t m_probeCount = 0;
};

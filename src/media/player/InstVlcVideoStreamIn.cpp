#include "media/player/InstVlcVideoStreamIn.h"

#include "engine/AudioEngineLock.h"
#include "engine/Helpers.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverGroups.h"
#include "media/player/VlcPlayer.h"
#include "platform/draw/Bitmap.h"
#include "primitives/gui/InputValues.h"
#include "primitives/system/SyncEvent.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{

constexpr auto kProbePollInterval = std::chrono::milliseconds(10);

} // namespace

CInstVlcVideoStreamIn::FrameBuffers::FrameBuffers(CInstVlcVideoStreamIn* frameOwner,
                                                  int32_t frameWidth, int32_t frameHeight)
    : owner(frameOwner), width(frameWidth), height(frameHeight),
      front(size_t(frameWidth) * size_t(frameHeight) * 4),
      back(size_t(frameWidth) * size_t(frameHeight) * 4)
{
}

void CInstVlcVideoStreamIn::FrameBuffers::Lock()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_released.wait(lock, [this] { return !m_held; });
    m_held = true;
}

void CInstVlcVideoStreamIn::FrameBuffers::Unlock()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
    }
    m_released.notify_one();
}

CInstVlcVideoStreamIn::CInstVlcVideoStreamIn(CInstCustom* parent, platform::PointF position)
    : CInstSync(kTypeId, parent, position)
{
}

CInstVlcVideoStreamIn::~CInstVlcVideoStreamIn()
{
    Stop();
    // The player goes first: its threads write into the frame buffers until it has gone.
    m_player.reset();
    FreeFrames();
}

uint32_t CInstVlcVideoStreamIn::GetRequiredDllGroups()
{
    return kDllGroupVideoPlayer;
}

platform::Bitmap* CInstVlcVideoStreamIn::R2L_GetBitmap(int32_t, int)
{
    return m_bitmap.get();
}

void* CInstVlcVideoStreamIn::R2L_GetImage(int32_t, int)
{
    return m_image.get();
}

int32_t CInstVlcVideoStreamIn::R2L_GetInt(int32_t, int index)
{
    return index == 1 ? m_state : 0;
}

float CInstVlcVideoStreamIn::R2L_GetFloat(int32_t, int index)
{
    return index == 2 ? m_position : 0.0f;
}

void CInstVlcVideoStreamIn::L2R_TriggerId(int32_t passId, int index)
{
    // The player and its frame buffers change on the GUI thread alone, which asks for the
    // library: the audio thread only reads what an earlier search answered.
    if (m_handOver.Defer(*this, index))
        return;
    // The library is searched for outside every pass: before its answer a load goes on to the
    // probe after the pass, which searches; the other inputs have no player to reach.
    if (vlc::VideoLibrarySearched() ? vlc::VideoLibraryIfPresent() == nullptr : index != 3)
        return;
    if (index == 3)
    {
        m_onRequest.store(InputBoolean(*this, 7, passId), std::memory_order_relaxed);
        LoadMedia(InputString(*this, 0, passId));
        if (m_player)
            m_player->SetMute(InputBoolean(*this, 9, passId));
        UpdateState();
        return;
    }
    if (!m_player || !m_loaded)
        return;
    switch (index)
    {
    case 4:
        m_player->NextFrame();
        if (IsPlaying())
            RequestFrame();
        UpdateState();
        break;
    case 5:
        m_player->Pause();
        UpdateState();
        break;
    case 6:
        Stop();
        UpdateState();
        break;
    case 7:
        m_onRequest.store(InputBoolean(*this, 7, passId), std::memory_order_relaxed);
        break;
    case 8:
        if (IsPlaying() && m_onRequest.load(std::memory_order_relaxed))
            RequestFrame();
        break;
    case 9:
        m_player->SetMute(InputBoolean(*this, 9, passId));
        break;
    default:
        break;
    }
}

void CInstVlcVideoStreamIn::RequestFrame()
{
    m_requestTaken.store(false, std::memory_order_relaxed);
    m_frameRequested.store(true, std::memory_order_relaxed);
}

void CInstVlcVideoStreamIn::LoadMedia(const std::string& path)
{
    if (GetSynth() == nullptr ||
        (vlc::VideoLibrarySearched() && vlc::VideoLibraryIfPresent() == nullptr))
        return;
    if (IsPlaying())
        Stop();
    // The frame buffers are replaced below: the player's threads end first.
    if (m_player)
        m_player->Stop();
    m_loaded = false;
    m_loadWanted = false;
    // Nothing to play makes no instance of the library, which costs much of a second.
    if (Trimmed(path).empty())
        return;
    // The media loaded last needs no probe: its size is known.
    if (m_player && path == m_lastPath)
    {
        Start(path);
        return;
    }
    m_loadWanted = true;
    m_wantedPath = path;
    AskProbe(path);
}

void CInstVlcVideoStreamIn::AskProbe(const std::string& path)
{
    // While a probe is under way the load waits for it, and asks again for the path wanted
    // by then.
    m_probing.Ask<Probed>(
        [player = m_player, path]
        {
            Probed probed;
            probed.path = path;
            probed.player = player;
            // The instance is made once, at the first load that needs it, the library searched
            // for first, and serves every later load and size probe. Its frames go to the frame
            // buffers through the memory output; the probe's, on a player without it, go
            // nowhere.
            if (!probed.player)
            {
                const vlc::Library* library = vlc::VideoLibraryIfPresent();
                if (library == nullptr)
                    return probed;
                probed.player = std::make_shared<CVlcPlayer>(
                    *library,
                    std::initializer_list<const char*>{"-I", "dummy", "--ignore-config",
                                                       "--no-video-title-show", "--vout=dummy"});
                if (!probed.player->IsValid())
                    return probed;
                probed.player->SetWindow(0);
            }
            ProbeSize(*probed.player, path, probed.width, probed.height);
            return probed;
        },
        [this](const Probed& probed) { TakeProbe(probed); });
}

void CInstVlcVideoStreamIn::TakeProbe(const Probed& probed)
{
    // No library: no load waits.
    if (!probed.player)
        m_loadWanted = false;
    if (GetSynth() == nullptr || !probed.player || !probed.player->IsValid())
        return;
    if (!m_player)
    {
        probed.player->WatchState(&OnPlayerState, this);
        m_player = probed.player;
    }
    ++m_probeCount;
    if (!m_loadWanted)
        return;
    if (probed.path != m_wantedPath)
    {
        AskProbe(m_wantedPath);
        return;
    }
    m_loadWanted = false;
    // A failed probe keeps the size of the media last loaded: loading that again skips the
    // probe.
    if (probed.width == 0 || probed.height == 0)
        return;
    m_videoWidth = int32_t(std::min<uint32_t>(probed.width, INT32_MAX));
    m_videoHeight = int32_t(std::min<uint32_t>(probed.height, INT32_MAX));
    AudioEngineGuard lock;
    Start(probed.path);
    UpdateState();
}

void CInstVlcVideoStreamIn::Start(const std::string& path)
{
    m_loaded = true;
    if (!m_player->SetMediaLocation(VlcLocation(path), {}))
    {
        FreeFrames();
        return;
    }
    SetupFrameBuffers();
    m_player->Play();
    m_playing.store(true, std::memory_order_relaxed);
    m_lastPath = path;
}

bool CInstVlcVideoStreamIn::ProbeSize(CVlcPlayer& instance, const std::string& path,
                                      uint32_t& width, uint32_t& height)
{
    // The probe's frames go nowhere: a memory output without memory would be written through
    // a null plane.
    CVlcPlayer probe(instance, true);
    if (!probe.SetMediaLocation(VlcLocation(path), {}))
        return false;
    probe.SetMute(true);
    probe.Play();
    width = 0;
    height = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kProbeSeconds);
    while (!probe.GetVideoSize(width, height) || (width == 0 && height == 0))
    {
        // A media that failed to open, or ended without showing a picture, has no size.
        const int state = probe.GetState();
        if (state == CVlcPlayer::kLibraryEnded || state == CVlcPlayer::kLibraryError ||
            std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(kProbePollInterval);
    }
    probe.Stop();
    return width != 0 && height != 0;
}

void CInstVlcVideoStreamIn::SetupFrameBuffers()
{
    if (!m_player || m_videoWidth == 0 || m_videoHeight == 0)
        return;
    const int32_t width = std::clamp(m_videoWidth, 1, kMaxWidth);
    const int32_t height = std::clamp(m_videoHeight, 1, kMaxHeight);
    FreeFrames();
    m_buffers = std::make_unique<FrameBuffers>(this, width, height);
    m_bitmap = std::make_unique<platform::Bitmap>(width, height, platform::kPixelFormat32bppRgb);
    m_image = std::make_unique<CVisionImage>(width, height, 4);
    m_player->SetVideoCallbacks(&OnLockFrame, &OnUnlockFrame, nullptr, m_buffers.get());
    m_player->SetVideoFormat("RV32", uint32_t(width), uint32_t(height), uint32_t(width) * 4);
}

void CInstVlcVideoStreamIn::FreeFrames()
{
    m_bitmap.reset();
    m_image.reset();
    m_buffers.reset();
}

void CInstVlcVideoStreamIn::Stop()
{
    if (IsPlaying() && m_buffers)
    {
        // No frame is announced once the flag has been cleared.
        m_buffers->Lock();
        m_playing.store(false, std::memory_order_relaxed);
        m_buffers->Unlock();
        // Waits for the library's threads, which never wait for this one: the frame lock is
        // free and posting a sync event does not block.
        m_player->Stop();
        return;
    }
    m_playing.store(false, std::memory_order_relaxed);
}

void* CInstVlcVideoStreamIn::OnLockFrame(void* opaque, void** planes)
{
    auto* buffers = static_cast<FrameBuffers*>(opaque);
    if (buffers == nullptr)
    {
        planes[0] = nullptr;
        return nullptr;
    }
    // Held until the frame has been written: the unlock callback releases it.
    buffers->Lock();
    CInstVlcVideoStreamIn* owner = buffers->owner;
    // A frame nobody waits for goes to the back buffer, which nobody reads. On request, a
    // pending request lets this frame alone through; the request itself stays set until the
    // frame is output on the GUI thread.
    bool wanted = owner->m_playing.load(std::memory_order_relaxed);
    if (wanted && owner->m_onRequest.load(std::memory_order_relaxed))
        wanted = owner->m_frameRequested.load(std::memory_order_relaxed) &&
                 !owner->m_requestTaken.exchange(true, std::memory_order_relaxed);
    buffers->toFront = wanted;
    planes[0] = wanted ? buffers->front.data() : buffers->back.data();
    return nullptr;
}

void CInstVlcVideoStreamIn::OnUnlockFrame(void* opaque, void*, void* const*)
{
    auto* buffers = static_cast<FrameBuffers*>(opaque);
    if (buffers == nullptr)
        return;
    const bool announce = buffers->toFront;
    buffers->Unlock();
    if (announce)
        buffers->owner->PostSyncEvent(std::make_unique<SyncEventBool>(true, kFrameEventId));
}

void CInstVlcVideoStreamIn::OnPlayerState(void* data)
{
    static_cast<CInstVlcVideoStreamIn*>(data)->PostSyncEvent(
        std::make_unique<SyncEventBool>(true, kStateEventId));
}

void CInstVlcVideoStreamIn::OnSyncEvent(SyncEvent& event)
{
    const bool frame = event.m_id == kFrameEventId;
    if (frame && m_image && m_buffers)
    {
        const size_t pixels = size_t(m_buffers->width) * size_t(m_buffers->height);
        // A frame handed downstream keeps its pixels: this one goes into pixels of its own.
        if (m_image->SharesPixels())
            m_image = std::make_unique<CVisionImage>(m_buffers->width, m_buffers->height, 4);
        m_buffers->Lock();
        std::memcpy(m_image->GetData(), m_buffers->front.data(), pixels * 4);
        // The bitmap holds its own pixels: blue, green, red as 0xRRGGBB, opaque.
        platform::PixelVector& target = m_bitmap->GetPixels();
        const uint8_t* source = m_buffers->front.data();
        for (size_t i = 0; i < pixels; ++i, source += 4)
            target[i] = 0xFF000000u | uint32_t(source[2]) << 16 | uint32_t(source[1]) << 8 |
                        uint32_t(source[0]);
        m_buffers->Unlock();
    }
    Refresh(frame);
}

void CInstVlcVideoStreamIn::Refresh(bool frame)
{
    // Events come only for frames written to the front buffer. A requested frame is output
    // here, where the request ends: so a frame stepped to while paused is output too.
    if (frame &&
        (m_onRequest.load(std::memory_order_relaxed) || (m_player && m_player->IsPlaying()) ||
         m_frameRequested.load(std::memory_order_relaxed)))
    {
        m_frameRequested.store(false, std::memory_order_relaxed);
        m_requestTaken.store(false, std::memory_order_relaxed);
        TriggerOutput(*this, 0, NewPassId());
    }
    UpdateState();
    float position = 0.0f;
    if (m_state > 0 && m_player)
        position = m_player->GetPosition() * 100.0f;
    else
        position = IsPlaying() ? 100.0f : 0.0f;
    if (position != m_position)
    {
        m_position = position;
        TriggerOutput(*this, 2, NewPassId());
    }
}

void CInstVlcVideoStreamIn::UpdateState()
{
    int32_t state = 0;
    if (m_player && m_player->IsPlaying())
        state = 1;
    else if (m_player && m_player->IsPaused())
        state = 2;
    if (state == m_state)
        return;
    m_state = state;
    TriggerOutput(*this, 1, NewPassId());
}

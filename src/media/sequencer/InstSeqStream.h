#pragma once
// The audio track component: a stream end point whose generated code passes its 4-lane input
// to its output and, each sample, either stores the input in a ring (recording) or adds the
// ring's contents, the clips its track plays, to it (playback). The sequencer fills the ring
// before a block and takes the recording out of it after the block; the code keeps its state
// in three plain cells (mode, counter, ring) bound to its symbols, so the per-sample path has
// no call.

#include "dsp/InstStreamBase.h"
#include "graph/EngineListeners.h"
#include "graph/SampleBuffer.h"
#include "media/sequencer/SeqIO.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CInstSeqStream : public CInstStreamBase, public IStreamEndPoint, public ISeqIO
{
public:
    static constexpr int16_t kTypeId = 804;
    // The name of its code in the library of named code.
    static constexpr const char* kCodeName = "CInstSeqStream";
    // The ring: 65,536 floats, 16,384 frames of 4 lanes.
    static constexpr int32_t kRingFloats = 1 << 16;
    // What the mode tells the code.
    static constexpr int32_t kModeRecord = -1;
    static constexpr int32_t kModeBypass = 0;
    static constexpr int32_t kModePlay = 1;

    // Makes the ring and the code, registers the end points and joins the attach list.
    CInstSeqStream(CInstCustom* parent, platform::PointF position);
    ~CInstSeqStream() override;

    // The text of its code: the stored 32-bit text and an x86_64 section of its own.
    static const std::string& GetCodeText();

    int32_t GetMode() const { return m_mode; }
    int32_t GetCounter() const { return m_counter; }
    const float* GetRing() const { return m_ring.get(); }

    // ISeqIO.
    bool UsesDefaultName() override { return true; }
    std::string GetName() override { return GetLabel(); }
    void SetName(const std::string& name) override { SetLabel(name); }
    // Records when the track is armed, else passes through; clears the block's part of the
    // ring.
    void BeginBlock(CSeqBlockContext* context) override;
    // The level meter follows the block's peak.
    void EndBlock(CSeqBlockContext* context) override;
    // Adds the frames into the ring; the block plays back from here on.
    void MixAudio(CSeqBlockContext* context, int32_t offset, int32_t count, int32_t lanes,
                  const float* source) override;
    const float* GetRecordedAudio(int32_t& count) override;
    double GetValue() override { return m_level.load(std::memory_order_relaxed); }

    // CInst.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    void SetLabel(const std::string& label) override;
    platform::RectF GetLabelRect(platform::PointF point) override;
    void L2R_ReLink(int32_t passId, int index) override;
    bool L2R_StreamIsActive(int32_t passId, int index) override;
    using CInstStreamBase::R2L_AllocateOffsets;
    using CInstStreamBase::R2L_Compile;
    using CInstStreamBase::R2L_InitData;

    // IStreamEndPoint: the component's own requests.
    void R2L_Compile(int32_t passId, int32_t compilePass, unsigned char* codeBuffer,
                     int32_t& codePosition) override;
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess) override;

private:
    void BindFields();

    // Read and written by the generated code through the bound symbols, on the render thread.
    int32_t m_mode = kModeBypass;
    int32_t m_counter = 0;
    SampleBuffer m_ring;
    // The meter, read by the track header.
    std::atomic<float> m_level{0.0f};
};

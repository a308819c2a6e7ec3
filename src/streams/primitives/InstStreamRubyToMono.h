#pragma once
// Plays blocks of samples that a script sends into a mono stream. Each block (a Frame or an
// Array, or a block straight from a stream-to-script bridge) lands in a ring of 8192 samples so
// that it ends a lead ahead of the read position; the code plays the ring at the read position,
// all four lanes alike. The lead starts at 256 and grows to the largest host block seen. Nothing
// clears what was played: when the script stops sending, the ring plays its old contents again.
// The variant without inputs (type 1035) only asks: before every host block it sends the block's
// length along its Value output, for a script to answer with a block for a bridge of type 1033.

#include "graph/EngineListeners.h"
#include "streams/primitives/InstStreamPrimitive.h"

#include <array>

class CInstStreamRubyToMono : public CInstStreamPrimitive, public IBufferedInput
{
public:
    static constexpr int16_t kTypeId = 1033;
    static constexpr int16_t kRequestTypeId = 1035;
    static constexpr int32_t kRingSize = 8192;
    static constexpr int32_t kInitialLead = 256;
    // Events in flight that one bridge may need: one request per block, a few blocks queued.
    static constexpr int32_t kReservedEvents = 8;

    CInstStreamRubyToMono(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstStreamRubyToMono() override;

    int32_t GetLead() const { return m_lead; }
    int32_t GetReadPosition() const { return m_readPosition; }
    const std::array<float, kRingSize>& GetRing() const { return m_ring; }
    // Where a block of count samples starts when it arrives now.
    int32_t GetBlockStart(int32_t count) const;

    // IBufferedInput: before every host block, under the audio mutex.
    void OnBufferedInput(int32_t sampleCount) override;

    // CInst.
    std::string GetName() override;
    std::string GetHelpText() override;
    void T_Event(CTimedEventBase* event, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void OnDetach() override;
    void OnAttach() override;

private:
    // Copies count samples, read by sampleAt, into the ring so that they end at read + lead.
    template <typename SampleAt> void WriteBlock(int32_t count, SampleAt sampleAt);
    float PlainValue(int index) const;

    int32_t m_lead = kInitialLead;
    // The events this bridge asked the event pool to keep.
    int32_t m_wantedEvents = 0;
    std::array<float, kRingSize> m_ring{};
    // Advanced by the code on the audio thread; the symbol p_counter.
    int32_t m_readPosition = 0;
};

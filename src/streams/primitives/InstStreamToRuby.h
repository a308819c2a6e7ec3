#pragma once
// Records lane 0 of a mono stream into a ring of 4096 samples and hands the most recent samples
// to scripts along its Value output, oldest first: type 1034 a block of the host block's length
// after every block, type 1036 as many as a request at its second input asks for. Each send
// takes a block of its own from the frame-block pool and sends it in a pooled event, which a
// script component turns into a new Frame on the interpreter thread: the audio thread never
// allocates, waits, calls the interpreter or touches memory that a script reads. A send finds
// no free block only when scripts fall far behind; it is then dropped and counted.

#include "streams/primitives/InstStreamPrimitiveEndPoint.h"

#include <array>

class CInstStreamToRuby : public CInstStreamPrimitiveEndPoint
{
public:
    static constexpr int16_t kTypeId = 1034;
    static constexpr int16_t kRequestTypeId = 1036;
    static constexpr int32_t kRingSize = 4096;
    // Blocks in flight that one bridge may need before scripts have read the earlier ones: a
    // send after every block for 100 ms at 48 kHz in blocks of 32 samples.
    static constexpr int32_t kReservedBlocks = 48000 / 10 / 32;

    CInstStreamToRuby(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstStreamToRuby() override;

    int32_t GetWritePosition() const { return m_writePosition; }
    int32_t GetDroppedSends() const { return m_droppedSends; }
    // Sends the count most recent samples (at most the ring); nothing for a count below 1.
    void SendFrame(int64_t count);

    // IStreamEndPoint: after every host block.
    void OnBlockEnd(int32_t sampleCount) override;

    // CInst.
    std::string GetHelpText() override;
    // A request at input 1: an integer is the count, anything else 0.
    void T_Event(CTimedEventBase* event, int index) override;
    void L2R_TypeChanged(int32_t passId, int index) override;

private:
    std::array<float, kRingSize> m_ring{};
    // Advanced by the code on the audio thread; the symbol p_counter.
    int32_t m_writePosition = 0;
    int32_t m_droppedSends = 0;
};

#pragma once
// The envelope stream component (type id 481): tells the voices of a poly section where each
// voice stands in its life. Per lane its code keeps a stage value: 1 at note start, 3 while
// sounding, 4 once released, 5 when finished (input 0). Output 0 shows the stage as it was
// before the sample's update, output 1 the voice manager's request for a fast release. All
// instances share one assembled text from the library of named code.

#include "dsp/InstStreamBase.h"
#include "streams/EnvelopeRecord.h"

// The name under which the envelope's code is stored, and its text.
extern const char* const kEnvelopeCodeName;
extern const char* const kEnvelopeCode;

class CInstStreamEnvelope : public CInstStreamBase
{
public:
    CInstStreamEnvelope(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    // The record, or null while the component has no code object.
    const EnvelopeRecord* GetEnvelopeRecord() const;

    void UpdateOutputs() override;
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    void R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

private:
    EnvelopeRecord m_record;
};

#pragma once
// The frame of the stream primitives that reach a Mem or MemArray value of input 0 through the
// code's memory-reference variable "mem": the variable is bound to input 0 at construction, and
// a trigger or a type change at the inputs that say so renews what the code reads.

#include "streams/primitives/InstStreamPrimitive.h"

class CInstStreamMemoryPrimitive : public CInstStreamPrimitive
{
public:
    CInstStreamMemoryPrimitive(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                               const StreamPrimitiveCode& code);

    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_TypeChanged(int32_t passId, int index) override;

protected:
    // What a renewal does: the memory rewritten into the data blocks, by default.
    virtual void UpdateMemory(int32_t passId);
    // The inputs whose trigger or type change renews: input 0, by default.
    virtual bool RenewsOnTrigger(int index) const;
    virtual bool RenewsOnTypeChange(int index) const;
};

#pragma once
// The frame of the stream primitives whose blocks follow the engine's sample rate: they listen
// to the rate from construction until they are detached or destroyed, and again once attached,
// and take part in the module's attach and detach, so that the module forwards its own to them.

#include "graph/EngineListeners.h"
#include "streams/primitives/InstStreamPrimitive.h"

class CInstStreamRatePrimitive : public CInstStreamPrimitive, public ISampleRateListener
{
public:
    // Registers the listener and joins the module's attach list.
    CInstStreamRatePrimitive(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                             const StreamPrimitiveCode& code);
    // Leaves the engine's list of listeners and the module's attach list.
    ~CInstStreamRatePrimitive() override;

    void Attach() override;
    void Detach() override;
    // Registers the listener and rewrites the blocks from the current rate.
    void OnAttach() override;
    void OnDetach() override;
};

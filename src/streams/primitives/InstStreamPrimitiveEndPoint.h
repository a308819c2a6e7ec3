#pragma once
// The frame of the stream primitives that nothing downstream pulls a stream from: each is one
// of the engine's stream end points, which the active audio output compiles into its main sound
// process after its own inputs. It registers while attached, always counts as active, and a
// change of the wiring upstream rebuilds the main process's code with it.

#include "graph/EngineListeners.h"
#include "streams/primitives/InstStreamPrimitive.h"

class CInstStreamPrimitiveEndPoint : public CInstStreamPrimitive, public IStreamEndPoint
{
public:
    // Registers the end point and joins its module's attach list.
    CInstStreamPrimitiveEndPoint(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                                 const StreamPrimitiveCode& code);
    ~CInstStreamPrimitiveEndPoint() override;

    // CInst.
    using CInstStreamBase::R2L_AllocateOffsets;
    using CInstStreamBase::R2L_Compile;
    using CInstStreamBase::R2L_InitData;
    void OnDetach() override;
    void OnAttach() override;
    void L2R_ReLink(int32_t passId, int index) override;
    bool L2R_StreamIsActive(int32_t passId, int index) override;

    // IStreamEndPoint: the component's own requests.
    void R2L_Compile(int32_t passId, int32_t compilePass, unsigned char* codeBuffer,
                     int32_t& codePosition) override;
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess) override;
};

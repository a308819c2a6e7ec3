/*
 * Keeps a stream component that nothing downstream pulls from registered as an engine end point.
 * Construction and attaching register it, detaching and destruction unregister it, and the
 * end-point requests for offsets, code and data go to the base class's versions. A wiring change
 * asks the engine to relink the audio output.
 */
#include "streams/primitives/InstStreamPrimitiveEndPoint.h"

#include "engine/Synth.h"
#include "platform/ProcessState.h"

CInstStreamPrimitiveEndPoint::CInstStreamPrimitiveEndPoint(int16_t typeCode, CInstCustom* parent,
                                                           platform::PointF position,
                                                           const StreamPrimitiveCode& code)
    : CInstStreamPrimitive(typeCode, parent, position, code), IStreamEndPoint(GetSynth())
{
    IStreamEndPoint::Register();
    AddToModuleAttachList();
}

CInstStreamPrimitiveEndPoint::~CInstStreamPrimitiveEndPoint()
{
    IStreamEndPoint::Unregister();
    CSynth* engine = GetSynth();
    // During engine or process shutdown the module's attach list is left alone; a null engine by
    // itself does not count as shutdown.
    const bool takingDown =
        (engine != nullptr && engine->m_closing) || platform::GetProcessState().tearingDown.load();
    if (!takingDown)
        RemoveFromModuleAttachList();
}

void CInstStreamPrimitiveEndPoint::OnDetach()
{
    IStreamEndPoint::Unregister();
    CInstStreamBase::OnDetach();
}

void CInstStreamPrimitiveEndPoint::OnAttach()
{
    // The reverse of OnDetach: the base attaches first and registration comes last.
    CInstStreamBase::OnAttach();
    IStreamEndPoint::Register();
}

void CInstStreamPrimitiveEndPoint::L2R_ReLink(int32_t passId, int)
{
    if (CSynth* engine = GetSynth())
        engine->RelinkAudioOutput(passId);
}

bool CInstStreamPrimitiveEndPoint::L2R_StreamIsActive(int32_t, int)
{
    return true;
}

void CInstStreamPrimitiveEndPoint::R2L_Compile(int32_t passId, int32_t compilePass,
                                               unsigned char* codeBuffer, int32_t& codePosition)
{
    // Slot 0 is passed because end-point requests carry no output index.
    CInstStreamBase::R2L_Compile(passId, compilePass, codeBuffer, codePosition, 0);
}

void CInstStreamPrimitiveEndPoint::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset)
{
    CInstStreamBase::R2L_AllocateOffsets(passId, runningOffset, 0);
}

void CInstStreamPrimitiveEndPoint::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess)
{
    CInstStreamBase::R2L_InitData(passId, soundProcess, 0);
}

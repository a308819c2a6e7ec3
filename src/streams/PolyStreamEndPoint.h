#pragma once
// What a voices-to-poly component asks of the stream end points of its poly section (the
// poly-to-mono components and their kin). An end point is a component of the main section: its
// own code, running in the output's main code, calls the section's poly code once per process
// and per sample through the process table of the voices-to-poly component, then folds the
// four lanes of every process into its mono output. The section's passes reach the components
// above it through the end point's input.

#include <cstdint>

class CInstVoicesToPoly;
class CSoundInitCollector;

class IPolyStreamEndPoint
{
public:
    virtual ~IPolyStreamEndPoint() = default;

    // True for an end point that runs a process list of its own; such an end point is not
    // part of a voices-to-poly component's section.
    virtual bool HasOwnPolyCode() = 0;
    // Remembers the component and binds its code to the component's process table.
    virtual void AttachVoices(CInstVoicesToPoly* voices) = 0;
    // Forgets the component when it is the remembered one.
    virtual void DetachVoices(CInstVoicesToPoly* voices) = 0;
    // Whether the stream below the end point's output is active.
    virtual bool IsActive() { return true; }
    // The section's passes, handed to the end point's input connector.
    virtual void AllocatePolyOffsets(int32_t passId, int32_t& runningOffset) = 0;
    virtual void InitPolySound(int32_t passId, CSoundInitCollector* collector) = 0;
    virtual void CompilePoly(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                             int32_t& codePosition) = 0;
    // Passes L2R_ReLink on along the end point's output.
    virtual void ReLinkMono(int32_t passId) = 0;
    // After the section's code was built: binds again to the remembered component (and takes
    // its poly code, CInstVoicesToPoly::TakePolyCode) and triggers a second output if any.
    virtual void OnPolyProcessesChanged(int32_t passId) = 0;
};

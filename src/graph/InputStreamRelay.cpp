/*
 * Passes stream-compilation requests on to an input connector, one function for each request,
 * without changing the arguments or keeping state. The Bus variants also carry the name of the bus
 * element. The input must not be null, since it is used without a test. Offsets, code positions
 * and end point sets go by reference, so what the connector writes reaches the caller directly.
 */
#include "graph/InputStreamRelay.h"

#include "graph/ConnectorIn.h"

void RelayAllocateOffsets(CConnectorIn* input, int32_t passId, int32_t& runningOffset)
{
    input->R2L_AllocateOffsets(passId, runningOffset);
}

void RelayBusAllocateOffsets(CConnectorIn* input, const std::string& name, int32_t passId,
                             int32_t& runningOffset)
{
    input->R2L_BusAllocateOffsets(name, passId, runningOffset);
}

// The code position is the caller's own variable, so a caller that compiles several inputs in turn
// continues from where the last one left it.
void RelayCompile(CConnectorIn* input, int32_t passId, int32_t stage, unsigned char* codeBuffer,
                  int32_t& codePosition)
{
    input->R2L_Compile(passId, stage, codeBuffer, codePosition);
}

void RelayBusCompile(CConnectorIn* input, const std::string& name, int32_t passId, int32_t stage,
                     unsigned char* codeBuffer, int32_t& codePosition)
{
    input->R2L_BusCompile(name, passId, stage, codeBuffer, codePosition);
}

void RelayInitSound(CConnectorIn* input, int32_t passId, CSoundInitCollector* collector)
{
    input->R2L_InitSound(passId, collector);
}

void RelayInitData(CConnectorIn* input, int32_t passId, CMonoSoundProcess* soundProcess)
{
    input->R2L_InitData(passId, soundProcess);
}

void RelayBusInitData(CConnectorIn* input, const std::string& name, int32_t passId,
                      CMonoSoundProcess* soundProcess)
{
    input->R2L_BusInitData(name, passId, soundProcess);
}

void RelayBusInitSound(CConnectorIn* input, const std::string& name, int32_t passId,
                       CSoundInitCollector* collector)
{
    input->R2L_BusInitSound(name, passId, collector);
}

int32_t RelayBusGetOffset(CConnectorIn* input, const std::string& name, int32_t passId)
{
    return input->R2L_BusGetOffset(name, passId);
}

void RelayBusGetPolyStreamEndPoints(CConnectorIn* input, const std::string& name, int32_t passId,
                                    CInst::EndPointSet& endPoints)
{
    input->R2L_BusGetPolyStreamEndPoints(name, passId, endPoints);
}

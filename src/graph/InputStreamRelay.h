#pragma once
// Stream-compilation requests that a wireless in or an audio output hands to an input
// connector: the input answers them itself (its own slot and combining code with several
// links, or the request passed to its one link). Each only calls the connector's own handler.

#include "graph/Inst.h"

#include <string>

class CConnectorIn;

void RelayAllocateOffsets(CConnectorIn* input, int32_t passId, int32_t& runningOffset);
void RelayBusAllocateOffsets(CConnectorIn* input, const std::string& name, int32_t passId,
                             int32_t& runningOffset);
void RelayCompile(CConnectorIn* input, int32_t passId, int32_t stage, unsigned char* codeBuffer,
                  int32_t& codePosition);
void RelayBusCompile(CConnectorIn* input, const std::string& name, int32_t passId, int32_t stage,
                     unsigned char* codeBuffer, int32_t& codePosition);
void RelayInitSound(CConnectorIn* input, int32_t passId, CSoundInitCollector* collector);
void RelayInitData(CConnectorIn* input, int32_t passId, CMonoSoundProcess* soundProcess);
void RelayBusInitData(CConnectorIn* input, const std::string& name, int32_t passId,
                      CMonoSoundProcess* soundProcess);
void RelayBusInitSound(CConnectorIn* input, const std::string& name, int32_t passId,
                       CSoundInitCollector* collector);
// The input's slot for the element with several links, else the first link's answer; 0
// without link.
int32_t RelayBusGetOffset(CConnectorIn* input, const std::string& name, int32_t passId);
void RelayBusGetPolyStreamEndPoints(CConnectorIn* input, const std::string& name, int32_t passId,
                                    CInst::EndPointSet& endPoints);

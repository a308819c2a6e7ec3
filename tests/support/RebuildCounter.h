#pragma once
// Counts an engine's rebuilds of its stream code: registered with the engine while it lives.

#include "graph/EngineListeners.h"

class RebuildCounter : public IPreCompileListener
{
public:
    explicit RebuildCounter(CSynth* synth) : IPreCompileListener(synth) { Register(); }
    ~RebuildCounter() override { Unregister(); }
    void OnPreCompile() override { ++count; }
    int count = 0;
};

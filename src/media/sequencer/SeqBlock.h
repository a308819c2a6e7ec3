#pragma once
// What the sequencer hands every track and endpoint during a block: the segments the block is
// cut into at the loop end, and the block's context.

#include <cstdint>

// One piece of a block: song positions in samples [start, end) at offset samples from the
// block's start.
struct CSeqSegment
{
    int32_t length = 0;
    uint64_t start = 0;
    uint64_t end = 0;
    int32_t offset = 0;
    double startBeat = 0.0;
    double endBeat = 0.0;
    // The start differs from the end of the segment before (a loop wrap, a moved position or
    // the first block).
    bool jump = false;
};

struct CSeqBlockContext
{
    double sampleRate = 44100.0;
    bool running = false;
    bool loopActive = false;
    double samplesPerBeat = 22050.0;
    int32_t blockLength = 0;
    // 4 floats per frame of the block.
    float* scratch = nullptr;
    uint64_t lastEnd = ~uint64_t(0);
    // Some listed track is soloed.
    bool soloActive = false;
};

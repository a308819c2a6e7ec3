/*
 * Holds the sample count of the current device block, zero between blocks.
 */
#include "media/Sequencer.h"

void CSequencer::PrepareBlock(int32_t sampleCount)
{
    m_blockSampleCount = sampleCount;
}

void CSequencer::FinishBlock()
{
    m_blockSampleCount = 0;
}

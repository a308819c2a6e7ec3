/*
 * Counts the open scopes per thread, so a thread reads as audio until its outermost scope ends.
 */
#include "platform/AudioThread.h"

namespace platform
{

namespace
{

thread_local int t_audioDepth = 0;

} // namespace

AudioThreadScope::AudioThreadScope()
{
    ++t_audioDepth;
}

AudioThreadScope::~AudioThreadScope()
{
    --t_audioDepth;
}

bool IsAudioThread()
{
    return t_audioDepth > 0;
}

} // namespace platform

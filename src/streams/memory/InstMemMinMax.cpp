/*
 * Reduces a block of float frames to four lists: the lowest and highest left and right value of
 * each group of frames. A trigger on either input scans the whole block into local lists, swaps
 * them in under the audio mutex, raises the version and then fires all five outputs. Without a
 * block or a positive group size the lists come out empty and still replace the old ones.
 */
#include "streams/memory/InstMemMinMax.h"

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "graph/MemBlock.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"

#include <algorithm>

CInstMemMinMax::CInstMemMinMax(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

void CInstMemMinMax::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 0 && index != 1)
        return;
    // Built outside, then put in place under the audio mutex, which requests take too.
    std::array<FloatArray, 4> points;
    CMemBlock* block = GetInput(0)->R2L_GetMem(passId);
    int32_t perPoint = GetInput(1)->GetInt(passId);
    uint32_t frames = block != nullptr ? block->GetFrameCount() : 0;
    if (perPoint > 0 && frames > 0)
    {
        // A group larger than the block shrinks to it: 1000 frames per point over 300 frames gives
        // one point.
        uint32_t n = std::min(uint32_t(perPoint), frames);
        // The division rounds up: 10 frames in groups of 4 make 3 points, the last from 2 frames.
        for (FloatArray& values : points)
            values.reserve((frames + n - 1) / n + 5);
        const auto* samples = static_cast<const float*>(block->GetData());
        bool mono = block->GetChannelLayout() == 1;
        std::array<float, 4> point{};
        for (uint32_t i = 0; i < frames; ++i)
        {
            float left = mono ? samples[i] : samples[2 * i];
            float right = mono ? samples[i] : samples[2 * i + 1];
            if (i % n == 0)
                point = {left, left, right, right};
            if (left < point[0])
                point[0] = left;
            if (left > point[1])
                point[1] = left;
            if (right < point[2])
                point[2] = right;
            if (right > point[3])
                point[3] = right;
            // The second test closes a last group that is shorter than n.
            if (i % n == n - 1 || i == frames - 1)
                for (size_t k = 0; k < point.size(); ++k)
                    points[k].push_back(point[k]);
        }
    }
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        // The old lists end up in points and are freed after the lock is let go.
        m_points.swap(points);
        m_pointCount = int32_t(m_points[0].size());
        ++m_version;
    }
    for (int output = 0; output < 5; ++output)
        TriggerOutput(*this, output, passId);
}

void CInstMemMinMax::OnInputUnlinked(int index)
{
    // Unlinking recomputes just as a trigger on that input does.
    L2R_TriggerId(NewPassId(), index);
}

CInst::FloatArray* CInstMemMinMax::R2L_GetFloatArray(int32_t, int index)
{
    return index >= 0 && index < 4
               ? m_answers[size_t(index)].Answer(GetSynth(), m_points[size_t(index)], m_version)
               : nullptr;
}

int32_t CInstMemMinMax::R2L_GetInt(int32_t, int index)
{
    return index == 4 ? m_paintedPointCount.Read(GetSynth(), [this] { return m_pointCount; }) : 0;
}

/*
 * Repeats the rest of the view chain over a range of values. Each pass stores its value, triggers
 * output 1 and then relays the draw under the same pass id, so components that read the value
 * through R2L_GetFloat while drawing get the current one.
 */
#include "primitives/gui/InstDrawLoop.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorOut.h"
#include "graph/PaintCopy.h"
#include "primitives/gui/InputValues.h"

CInstDrawLoop::CInstDrawLoop(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInstViewBase(typeId, parent, position)
{
}

std::string CInstDrawLoop::GetName()
{
    return ComponentText(21486, "Draw Loop");
}

std::string CInstDrawLoop::GetHelpText()
{
    return ComponentText(21485, "Draws what follows it once for each value from start to end");
}

void CInstDrawLoop::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                             float zoom, const platform::RectF& clip, uint32_t flags, int)
{
    const float step = InputFloat(*this, 2, passId);
    if (step == 0.0f)
        return;
    const float start = InputFloat(*this, 1, passId);
    const float end = InputFloat(*this, 3, passId);
    CSynth* engine = GetSynth();
    const bool painting = IsPaintingFor(engine);
    int passes = 0;
    // The end is excluded: 0 to 1 in steps of 0.25 draws at 0, 0.25, 0.5 and 0.75. The pass limit
    // ends a loop whose step is too small to change the value.
    for (float value = start; value < end && passes < kMaxPasses; value += step, ++passes)
    {
        const int32_t loopPassId = NewPassId();
        {
            // While painting, the mutex is only tried, and a failed try ends the whole loop,
            // dropping the remaining passes. The scope releases it before the draw is relayed.
            std::unique_lock<AudioEngineMutex> lock;
            if (painting)
            {
                lock = TryAudioMutexForPaint(engine);
                if (!lock.owns_lock())
                    return;
            }
            m_value.store(value, std::memory_order_relaxed);
            if (CConnectorOut* output = GetOutput(1))
                output->L2R_TriggerId(loopPassId);
        }
        RelayDraw(loopPassId, graphics, origin, zoom, clip, flags);
    }
}

float CInstDrawLoop::R2L_GetFloat(int32_t, int)
{
    return m_value.load(std::memory_order_relaxed);
}

/*
 * Keeps an editable float array and changes it on triggers: input 0 resizes it, input 4 continues
 * a stroke and input 5 replaces the contents. The changes run under the audio mutex, and output 0
 * is fired once the mutex is free again. A stroke lives across several triggers, so Apply
 * remembers the last index, value and pressed state between calls.
 */
#include "primitives/gui/InstFloatArrayDraw.h"

#include "engine/AudioEngineLock.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"
#include "platform/Archive.h"
#include "primitives/flow/ArrayValue.h"
#include "primitives/gui/InputValues.h"

#include <algorithm>

CInstFloatArrayDraw::CInstFloatArrayDraw(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstFloatArrayDraw::GetName()
{
    return ComponentText(21736, "Float Array Draw");
}

std::string CInstFloatArrayDraw::GetHelpText()
{
    return ComponentText(21735, "A float array drawn by mouse strokes.");
}

CInst::FloatArray* CInstFloatArrayDraw::R2L_GetFloatArray(int32_t, int)
{
    return m_answers.Answer(GetSynth(), m_array);
}

void CInstFloatArrayDraw::L2R_TriggerId(int32_t passId, int index)
{
    bool changed = false;
    {
        // The braces around this guard release the mutex before output 0 fires, so what the output
        // sets off does not run inside it.
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        switch (index)
        {
        case 0:
            changed = ResizeArray(passId);
            break;
        case 4:
            changed = Apply(passId);
            break;
        case 5:
            // Replacing reports no change, so output 0 stays quiet.
            Replace(passId);
            break;
        default:
            break;
        }
    }
    if (changed)
        TriggerOutput(*this, 0, passId);
}

bool CInstFloatArrayDraw::ResizeArray(int32_t passId)
{
    // A negative size leaves no elements; a size past what an array holds changes nothing, as
    // for the other array components.
    const int64_t size = std::max<int64_t>(InputInt(*this, 0, passId), 0);
    if (size == int64_t(m_array.size()) || !FitsArrayCap(size))
        return false;
    // Growing keeps the existing elements and adds zeros; shrinking cuts the tail.
    m_array.resize(size_t(size), 0.0f);
    return true;
}

// A press sets the starting point, and later calls draw a line from the previous point up to, but
// not including, the new one. From index 2, value 0 to index 6, value 1 the slope is 0.25 and
// elements 2 to 5 become 0, 0.25, 0.5 and 0.75. Element 6 is written by the next apply.
bool CInstFloatArrayDraw::Apply(int32_t passId)
{
    const int32_t length = int32_t(m_array.size());
    // For an empty array this gives -1, which the checks below turn into no write.
    const auto clamp = [length](int32_t i) { return std::min(std::max(i, 0), length - 1); };
    const bool pressed = InputBoolean(*this, 3, passId);
    if (pressed && !m_previousPressed)
    {
        m_previousIndex = clamp(InputInt(*this, 1, passId));
        m_previousValue = InputFloat(*this, 2, passId);
        m_drawing = true;
        m_previousPressed = true;
    }
    else if (!pressed && m_previousPressed)
    {
        m_drawing = false;
        m_previousPressed = false;
    }
    if (!m_drawing)
        return false;

    const float value = InputFloat(*this, 2, passId);
    const int32_t end = clamp(InputInt(*this, 1, passId));
    const int32_t start = m_previousIndex;
    const float startValue = m_previousValue;
    // Drawing on a copy allows the comparison that tells whether output 0 has to fire.
    FloatArray drawn = m_array;
    // The remembered index can lie past the end if the array was shortened during the stroke.
    const auto inside = [length](int32_t k) { return k >= 0 && k < length; };
    if (start < end)
    {
        const float slope = (value - startValue) / float(end - start);
        for (int32_t k = start; k < end; ++k)
            if (inside(k))
                drawn[size_t(k)] = startValue + float(k - start) * slope;
    }
    else if (start > end)
    {
        const float slope = (value - startValue) / float(end - start);
        for (int32_t k = start; k > end; --k)
            if (inside(k))
                drawn[size_t(k)] = startValue - float(start - k) * slope;
    }
    else if (end >= 0)
    {
        drawn[size_t(end)] = value;
    }
    const bool changed = drawn != m_array;
    if (changed)
        m_array.swap(drawn);
    // Moves on even when nothing changed, so the next line starts at the latest point.
    m_previousIndex = end;
    m_previousValue = value;
    return changed;
}

// The length stays that of this array: with four elements, a replacement {1,2} gives {1,2,0,0}. A
// missing or empty replacement is ignored.
void CInstFloatArrayDraw::Replace(int32_t passId)
{
    FloatArray* replacement = InputFloatArray(*this, 5, passId);
    if (replacement == nullptr || replacement->empty())
        return;
    FloatArray copy(*replacement);
    copy.resize(m_array.size(), 0.0f);
    m_array.swap(copy);
}

void CInstFloatArrayDraw::Load(platform::Archive& archive, int)
{
    // The count comes before the elements, in the order Save writes them.
    const uint32_t count = archive.Get<uint32_t>();
    m_array.clear();
    ReadArrayElements(archive, count, m_array);
}

void CInstFloatArrayDraw::Save(platform::Archive& archive)
{
    // Triggers of any thread change what is saved under the audio mutex.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    archive << uint32_t(m_array.size());
    WriteArrayElements(archive, m_array);
}

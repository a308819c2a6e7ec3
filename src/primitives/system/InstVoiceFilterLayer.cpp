/*
 * Keeps its own copies of the five table columns and gives each voice event that passes through a
 * layer looked up in them. UpdateOutputs refreshes the copies together, a trigger on a column's
 * input refreshes that one, and voice events never pull on the inputs. LayerOf takes no lock: it
 * relies on the audio mutex, under which ReadColumn replaces the columns and the zone count. No
 * layer is remembered per voice, so each event's layer follows its own pitch and velocity and the
 * columns in place at that moment.
 */
#include "primitives/system/InstVoiceFilterLayer.h"

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"

#include <algorithm>
#include <utility>

CInstVoiceFilterLayer::CInstVoiceFilterLayer(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

void CInstVoiceFilterLayer::ReadColumn(int input, int32_t passId)
{
    CConnectorIn* connector = GetInput(input);
    if (connector == nullptr)
        return;
    // The audio thread reads the columns for each voice, under the audio mutex: a trigger of
    // another thread reads the array and puts it in place under the same mutex. The old column
    // is freed after the mutex is let go.
    IntArray column;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        if (const IntArray* values = connector->GetIntArray(passId))
            column = *values;
        std::swap(m_columns[input - 1], column);
        if (input - 1 == kLayer)
            return;
        // Counted again from zero, as the replaced column may have been the longest: lengths 3, 2,
        // 0, 1 give 3 zones, and cutting the first to 1 gives 2.
        m_zoneCount = 0;
        for (int range = kLowNote; range <= kHighVelocity; ++range)
            m_zoneCount = std::max(m_zoneCount, m_columns[range].size());
    }
}

void CInstVoiceFilterLayer::UpdateOutputs()
{
    int32_t passId = NewPassId();
    for (int input = 1; input <= kColumnCount; ++input)
        ReadColumn(input, passId);
}

void CInstVoiceFilterLayer::L2R_TriggerId(int32_t passId, int index)
{
    // Input 0 carries the voices and has no column; it would index m_columns at -1.
    if (index > 0)
        ReadColumn(index, passId);
}

int32_t CInstVoiceFilterLayer::LayerOf(int32_t pitch, int32_t velocity) const
{
    const int32_t note = pitch & 0xFF;
    const int32_t strength = velocity & 0xFF;
    // A column without an entry for the zone sets no bound.
    auto passes = [&](Column column, size_t zone, auto inRange)
    { return zone >= m_columns[column].size() || inRange(m_columns[column][zone]); };
    // The lowest matching zone wins where zones overlap. With lowest notes {0, 60}, highest notes
    // {59} and layers {5}, note 72 fails zone 0 and matches zone 1, which has no upper bound; the
    // layer column is too short for it, so the result is 1.
    for (size_t zone = 0; zone < m_zoneCount; ++zone)
    {
        if (passes(kLowNote, zone, [&](int32_t low) { return note >= low; }) &&
            passes(kHighNote, zone, [&](int32_t high) { return note <= high; }) &&
            passes(kLowVelocity, zone, [&](int32_t low) { return strength >= low; }) &&
            passes(kHighVelocity, zone, [&](int32_t high) { return strength <= high; }))
        {
            const IntArray& layers = m_columns[kLayer];
            return zone < layers.size() ? layers[zone] : static_cast<int32_t>(zone);
        }
    }
    return -1;
}

void CInstVoiceFilterLayer::L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch,
                                         int32_t velocity, int32_t, IVoices* voiceOwner, int)
{
    m_outputs[0]->L2R_VoiceNew(passId, voiceId, pitch, velocity, LayerOf(pitch, velocity),
                               voiceOwner);
}

void CInstVoiceFilterLayer::L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch,
                                            int32_t velocity, int32_t, int)
{
    m_outputs[0]->L2R_VoiceAttack(passId, voiceId, pitch, velocity, LayerOf(pitch, velocity));
}

void CInstVoiceFilterLayer::L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch,
                                            int32_t velocity, int32_t, int)
{
    m_outputs[0]->L2R_VoiceUpdate(passId, voiceId, pitch, velocity, LayerOf(pitch, velocity));
}

void CInstVoiceFilterLayer::L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch,
                                             int32_t velocity, int32_t, int)
{
    m_outputs[0]->L2R_VoiceRelease(passId, voiceId, pitch, velocity, LayerOf(pitch, velocity));
}

#pragma once
// Sorts the voices of a Voices link into layers: a table of zones, each a note range and a
// velocity range with a layer value, gives the layer that each voice carries downstream. Key
// splits and velocity layers are built with it.
//
// Inputs: 0 Voices; 1 to 5 IntArray columns (lowest note, highest note, lowest velocity,
// highest velocity, layer value of each zone). Output 0 Voices. Nothing is saved.

#include "graph/Inst.h"

#include <array>

class CInstVoiceFilterLayer : public CInst
{
public:
    static constexpr int16_t kTypeId = 488;
    // Column numbers (the input index less 1).
    enum Column
    {
        kLowNote,
        kHighNote,
        kLowVelocity,
        kHighVelocity,
        kLayer,
        kColumnCount
    };

    CInstVoiceFilterLayer(CInstCustom* parent, platform::PointF position);

    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity, int32_t tag,
                      IVoices* voiceOwner, int index) override;
    void L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                         int32_t tag, int index) override;
    void L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                         int32_t tag, int index) override;
    void L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                          int32_t tag, int index) override;

    // The layer of a voice by the low 8 bits of its note and velocity: the first matching
    // zone's layer value, the zone's index where the layer column is short, -1 without match.
    int32_t LayerOf(int32_t pitch, int32_t velocity) const;

private:
    // Copies the input's array into its column (empty when the input gives none).
    void ReadColumn(int input, int32_t passId);

    std::array<IntArray, kColumnCount> m_columns;
    // The length of the longest range column.
    size_t m_zoneCount = 0;
};

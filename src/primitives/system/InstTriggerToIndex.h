#pragma once
// A list of trigger inputs that grows as they are linked, always ending with one free input,
// and an output with the index of the input that fired last.

#include "graph/Inst.h"
#include "graph/RequestLock.h"

#include <vector>

class CInstTriggerToIndex final : public CInst
{
public:
    static constexpr int16_t kTypeId = 1085;
    CInstTriggerToIndex(CInstCustom* parent, platform::PointF position);
    // Deletes the pooled connectors.
    ~CInstTriggerToIndex() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // The number of inputs less one.
    void Save(platform::Archive& archive) override;
    // Appends the stored number of inputs after the first (one more for streams before 128).
    void Load(platform::Archive& archive, int version) override;
    // Stores the input's index and fires with the pass id.
    void L2R_TriggerId(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    // Keeps one free input at the end, then fires with a fresh pass id.
    void OnInputUnlinked(int index) override;
    // The index beside every input but the free last one.
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;
    platform::RectF GetLabelRect(platform::PointF point) override;

    // Takes pooled inputs back down to one that carries links (an undone removal), then
    // appends a free input when the last one has links.
    void EnsureSpareInput();
    // Pools the last input while neither of the last two has links.
    void RemoveTrailingInputs();

    // Changed by triggers under the audio mutex.
    int32_t m_lastIndex = 0;
    // Inputs taken off the end of the list, kept for reuse; the last pooled is reused first.
    std::vector<CConnectorIn*> m_spareInputs;

private:
    void AppendInput();

    CPaintKept<int32_t> m_paintedIndex;
};

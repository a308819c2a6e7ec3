#pragma once
// An OWL energy monitor: started on a trigger at input 0, read on triggers at inputs 1 and 2.
// Each read asks the bridge whether the monitor is connected and for its readings, a text of
// the count followed by sensor id and value pairs, and shows the ids, the values and the
// value of the selected sensor.

#include "graph/RequestLock.h"
#include "hardware/InstIOComponentBase.h"
#include "hardware/owl/OwlBridge.h"

#include <memory>
#include <string>

class CInstOWL final : public CInstIOComponentBase
{
public:
    static constexpr int16_t kTypeId = 1032;
    static constexpr int kInStart = 0;
    static constexpr int kInRead = 1;
    static constexpr int kInSelected = 2;
    static constexpr int kOutStarted = 0;
    static constexpr int kOutStatus = 1;
    static constexpr int kOutIds = 2;
    static constexpr int kOutValues = 3;
    static constexpr int kOutSelected = 4;

    CInstOWL(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Every output, each with a fresh pass id.
    void UpdateOutputs() override;
    uint32_t GetRequiredDllGroups() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;

    const std::string& GetStatus() const { return m_status; }

private:
    // Makes the bridge on first use and calls the method; 0 on success. A failure drops the
    // bridge, so that the next call binds again.
    int32_t CallBridge(const std::string& method, OwlValue& result);
    void Start();
    bool IsAvailable();
    void ReadData(int32_t passId);
    // Takes the readings of a query text: ids, values and the selected one.
    void TakeReadings(const std::string& text, int32_t selected);
    void TriggerOutputs(bool includingStarted);

    std::unique_ptr<IOwlBridge> m_bridge;
    // Changed by the triggers under the audio mutex; each requesting thread but the audio thread
    // is answered copies of its own.
    bool m_started = false;
    bool m_connected = false;
    std::string m_status = "Not Started";
    float m_selectedValue = 0;
    FloatArray m_values;
    IntArray m_ids;
    CPaintKept<bool> m_paintedStarted;
    CPaintKept<std::string> m_paintedStatus;
    CPaintKept<float> m_paintedSelected;
    CThreadAnswers<FloatArray> m_valuesAnswers;
    CThreadAnswers<IntArray> m_idsAnswers;
};

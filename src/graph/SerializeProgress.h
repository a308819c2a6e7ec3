#pragma once
// The progress counter of a long save or load. The operation makes one (usually on its stack)
// and attaches it to the engine, which then points to it; the module writer and reader advance
// it, and it moves a progress bar and lets the user-interface thread handle its waiting
// messages, among them the Cancel click of the progress dialog that sets the cancel flag.

#include <cstdint>

class CSynth;

namespace platform
{
class IProgressBar;
}

class CSerializeProgress
{
public:
    CSerializeProgress() = default;
    // Detaches when still the engine's active progress, so that an operation left by an
    // exception leaves no dangling pointer behind.
    ~CSerializeProgress();
    CSerializeProgress(const CSerializeProgress&) = delete;
    CSerializeProgress& operator=(const CSerializeProgress&) = delete;

    // Starts counting to total and becomes the engine's active progress (engine may be null).
    void Attach(CSynth* synth, int32_t total);
    // The engine's active progress becomes null, when it is this one.
    void Detach();
    // Advances the position by count, up to the total; nothing after a cancel.
    void Step(int32_t count);
    void Complete();
    // The control that shows the position (not owned; null for none).
    void SetProgressBar(platform::IProgressBar* progressBar);
    void UpdateBar();

    void Cancel() { m_cancel = true; }
    bool IsCancelled() const { return m_cancel; }
    int32_t GetPosition() const { return m_position; }
    int32_t GetTotal() const { return m_total; }

private:
    int32_t Percent() const { return m_step != 0 ? m_position / m_step : m_position; }

    int32_t m_position = 0;
    int32_t m_total = 0;
    // Steps per visible percent: total / 100.
    int32_t m_step = 0;
    bool m_cancel = false;
    CSynth* m_owner = nullptr;
    platform::IProgressBar* m_progressBar = nullptr;
};

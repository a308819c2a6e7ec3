#pragma once
// Pause counts of the audio devices of the exported run times, process-wide. Batch changes
// raise them so that a device's callback does not render a half-changed graph. The device
// layers stop and start their drivers on the first pause and the last resume.

#include <cstdint>

// The first pause stops the ASIO driver; a resume at 0 does nothing.
void PauseAsio();
void ResumeAsio();
int32_t GetAsioPauseCount();

// Raised and lowered without lower bound.
void PauseDirectSound();
void ResumeDirectSound();
int32_t GetDirectSoundPauseCount();

// Both counts back to 0; for tests.
void ResetAudioDevicePauses();

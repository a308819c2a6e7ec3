#pragma once
// The DirectSound-shaped device host: the one duplex stream of the process (interleaved
// 16-bit stereo at the engine's rate, blocks of 256 frames) and the engine that owns it. The
// stream's timer thread hands each block to the owning engine, or plays silence while the
// device is paused or has no owner.

#include <cstdint>

class CDirectSound;
class CSynth;

// Frames of one block of the host's stream.
constexpr int32_t kDirectSoundBlockFrames = 256;

// A negative index takes the default device of its direction.
bool OpenDirectSoundDevice(int32_t inputDevice, int32_t outputDevice, int32_t sampleRate);
void CloseDirectSoundDevice();
// Closes the stream when the engine owns it, and forgets the owner (the engine goes).
void CloseDirectSoundForEngine(CSynth* engine);
// The engine of the focused window drives the device.
void TakeOverDirectSound(CSynth* engine);
CSynth* GetDirectSoundOwner();
void SetDirectSoundOwner(CSynth* engine);
bool IsDirectSoundOpen();
// The open stream; null when none.
CDirectSound* GetDirectSoundStream();
// The open stream's rate, else 0.
double GetDirectSoundSampleRate();

// The stream's callback: the owner's capture and render steps, or silence.
int32_t DirectSoundEngineCallback(double streamTime, const void* input, void* output,
                                  int32_t frames, void* user);
